/*
 * Checks how the product header completes its theme, lays out its row, takes the pointer and
 * follows the components put in its slots. The layout tests share one struct that owns both the
 * header and the slotted components; a test sizes the header or changes a component and then reads
 * the bounds back directly. No message loop is run in between, so the header has to lay itself out
 * within the call that changed it. The expected positions are arithmetic on the slot widths, so a
 * width changed in the struct has to be changed in the tests as well.
 */
#include "kit/appkit/ui/ProductHeader.h"

#include "kit/appkit/ui/Brand.h"
#include "tests/kit/appkit/ui/KitFixtures.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvex::appkit::chrome;

namespace {

// The header as the application sets it up: one register with the compare
// cell hidden, sessions in the preset cell, and three trailing slots.
struct AppLikeHeader {
    // Slot 0 leads the row and slots 1, 3 and 4 trail it. Slot 2 stays empty here, so that a test
    // can fill it between the stamp and the device.
    explicit AppLikeHeader(bool leading)
    {
        header.compare().setVisible(false);
        header.presets().setList(kittest::sessionList());
        if (leading)
            header.setSlot(0, &lead, 60);
        header.setSlot(1, &stamp, 110);
        header.setSlot(3, &device, 160);
        header.setSlot(4, &gear, 30);
    }
    // Declared before the header and so destroyed after it: the header's slots point at live
    // components until the header itself is gone.
    juce::Component lead, stamp, device, gear;
    ProductHeader header { kittest::kProduct, {}, ChromeTheme {}, { 34.0f, 70.0f, 0 }, 1 };
};

} // namespace

TEST(ProductHeader, FillsInTheBrandTypefaceWhenTheThemeHasNone)
{
    ProductHeader plain(kittest::kProduct, {}, ChromeTheme {}, {}, 1);
    EXPECT_EQ(plain.theme().typeface, korvex::appkit::brandTypeface());
    EXPECT_FLOAT_EQ(plain.theme().tracking, 0.06f);

    ChromeTheme own;
    own.typeface = juce::Font(12.0f).getTypefacePtr();
    own.tracking = 0.01f;
    ProductHeader themed(kittest::kProduct, {}, own, {}, 12);
    EXPECT_EQ(themed.theme().typeface, own.typeface);
    EXPECT_FLOAT_EQ(themed.theme().tracking, 0.01f);
    // Twelve registers are asked for and eight reported: the count is capped, not taken as given.
    EXPECT_EQ(themed.compare().registerCount(), 8);
}

TEST(ProductHeader, LaysItsRowOutAtEveryWidth)
{
    struct Row {
        int width;
        bool leading;
        bool fits; // room for the whole preset list and the row from x 0
    };
    for (const auto& row : { Row { 1600, false, true }, Row { 1280, false, true }, Row { 1040, true, true },
                             Row { 700, false, false }, Row { 700, true, false }, Row { 300, false, false } }) {
        SCOPED_TRACE(testing::Message() << "width " << row.width << (row.leading ? " with the leading slot" : ""));
        AppLikeHeader h(row.leading);
        auto& header = h.header;
        header.setSize(row.width, 70);
        const auto blister = header.blister().getBounds();
        const auto compare = header.compare().getBounds();
        const auto presets = header.presets().getBounds();
        // The trailing slots end 8 px from the right edge with 6 px between neighbours. At width
        // 1280 this is 1272, which puts the gear at x 1244, the device at 1078 and the stamp at
        // 962.
        const int right = row.width - 8;

        EXPECT_EQ(blister.getHeight(), 70);
        EXPECT_EQ(blister.getWidth(), 52 + header.mark().widthForHeight(70));
        EXPECT_EQ(header.mark().getBounds(), blister.withZeroOrigin());
        // Trailing slots from the right edge, last first, 2 in and 4 down.
        EXPECT_EQ(h.gear.getBounds(), juce::Rectangle<int>(right - 30 + 2, 4, 26, 26));
        EXPECT_EQ(h.device.getBounds(), juce::Rectangle<int>(right - 36 - 160 + 2, 4, 156, 26));
        EXPECT_EQ(h.stamp.getBounds(), juce::Rectangle<int>(right - 36 - 166 - 110 + 2, 4, 106, 26));

        EXPECT_EQ(compare.getWidth(), 82) << "the hidden compare cell keeps its room";
        // The cell needs 48 px beyond the width given to its list, so it is still 96 wide when the
        // list is down to 48.
        EXPECT_EQ(presets.getWidth(), header.presets().givenWidth() + 48);
        EXPECT_GE(presets.getX(), compare.getRight());
        EXPECT_LE(presets.getX() - compare.getRight(), 40);
        if (row.leading) {
            // Unlike the trailing components, the leading one gets its slot's full width and the
            // bar's height of 34.
            EXPECT_EQ(h.lead.getBounds(), juce::Rectangle<int>(blister.getRight() + 2, 0, 60, 34));
            EXPECT_GE(compare.getX(), h.lead.getRight() + 14);
        } else {
            EXPECT_GE(compare.getX(), blister.getRight());
        }
        if (row.fits) {
            EXPECT_EQ(blister.getX(), 0);
            EXPECT_EQ(header.presets().givenWidth(), header.presets().listWidth());
            // Taking off 2 undoes the stamp's inset and reaches its slot's edge; the 6 px gap and
            // the 8 px margin follow. At width 1280 the limit is 962 - 16 = 946.
            EXPECT_LE(presets.getRight(), h.stamp.getX() - 2 - 6 - 8) << "8 px before the trailing items";
        } else {
            EXPECT_LT(blister.getX(), 0) << "the row starts left of the header";
            EXPECT_EQ(header.presets().givenWidth(), 48) << "the preset list is never squeezed below 48";
        }
    }
}

TEST(ProductHeader, TakesThePointerOnlyOnTheBarAndTheBlister)
{
    AppLikeHeader h(false);
    h.header.setSize(1280, 70);
    const auto blister = h.header.blister().getBounds();
    // The bar is 34 high and the blister 70, so y 20 meets the bar while y 44 is below it and
    // counts only over the blister.
    EXPECT_TRUE(h.header.hitTest(1000, 20));
    EXPECT_TRUE(h.header.hitTest(blister.getCentreX(), 34 + 10)) << "inside the blister";
    EXPECT_FALSE(h.header.hitTest(blister.getRight() + 20, 34 + 10)) << "below the bar, outside the blister";
}

TEST(ProductHeader, RelaysItsRowWhenASlottedComponentHidesOrGoes)
{
    AppLikeHeader h(false);
    h.header.setSize(1280, 70);
    const int stampX = h.stamp.getX();

    h.device.setVisible(false);
    // 166 is the device's slot of 160 and the 6 px gap that goes with it.
    EXPECT_EQ(h.stamp.getX(), stampX + 166) << "the hidden device button gives its room";
    h.device.setVisible(true);
    EXPECT_EQ(h.stamp.getX(), stampX);

    auto extra = std::make_unique<juce::Component>();
    h.header.setSlot(2, extra.get(), 50);
    EXPECT_EQ(h.stamp.getX(), stampX - 56);
    // The component is deleted without a call to the header, which has to notice it, empty slot 2
    // and take back the 50 + 6 px.
    extra.reset();
    EXPECT_EQ(h.header.slotComponent(2), nullptr) << "a deleted component is forgotten";
    EXPECT_EQ(h.stamp.getX(), stampX);

    // Declared after h, so it is destroyed first and the header sees a slotted component go once
    // more at the end of the test.
    juce::Component other;
    h.header.setSlot(3, &other, 160);
    EXPECT_EQ(h.device.getParentComponent(), nullptr) << "the replaced component is let go";
    EXPECT_EQ(other.getParentComponent(), &h.header);
}
