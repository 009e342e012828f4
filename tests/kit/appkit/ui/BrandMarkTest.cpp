/*
 * Checks a brand mark made of a logo, two lines of text and, unless compact, a badge: its
 * measures, its colours, what it paints and what a click does. The layout is asked for by height
 * alone, before the mark has a size, and is empty when nothing is to be drawn. The painting tests
 * set a size and look at the pixels; the mouse tests also put the mark on screen and move a
 * simulated pointer over it.
 */
#include "kit/appkit/ui/BrandMark.h"

#include "tests/kit/appkit/ui/KitFixtures.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

using korvex::appkit::chrome::BrandMark;

namespace {

bool blank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

} // namespace

TEST(BrandMark, LaysItsTwoLinesOutForAHeight)
{
    struct Row {
        int height;
        bool compact;
        bool drawn;
    };
    for (const auto& row : { Row { 0, true, false }, Row { 11, true, false }, Row { 11, false, false },
                             Row { 12, true, true }, Row { 70, true, true }, Row { 70, false, true },
                             Row { 300, false, true } }) {
        SCOPED_TRACE(testing::Message() << "height " << row.height << (row.compact ? " compact" : ""));
        BrandMark mark(kittest::kProduct, [](juce::Graphics&, juce::Rectangle<float>, bool) {});
        mark.setCompact(row.compact);
        const auto layout = mark.layoutFor(row.height);
        // The logo is a square 11 less than the height, never below 0. At height 70 its side is
        // 59, so the text starts at 47 + 59 + 18 = 124, or at 116 when compact.
        const float a = std::max(0.0f, row.height - 11.0f);
        ASSERT_EQ(layout.has_value(), row.drawn);
        if (!row.drawn) {
            // With nothing drawn the mark still asks for the logo's room and its gap, twice over
            // when not compact: at height 11 that is 36, or 10 when compact.
            EXPECT_EQ(mark.widthForHeight(row.height), juce::roundToInt(row.compact ? a + 10.0f : 2 * (a + 18.0f)));
            continue;
        }
        EXPECT_FLOAT_EQ(layout->logoLeft, 47.0f) << "without logoLeft";
        EXPECT_FLOAT_EQ(layout->logoSide, a);
        EXPECT_FLOAT_EQ(layout->textLeft, 47.0f + a + (row.compact ? 10.0f : 18.0f));
        // The two lines stand inside the logo square's height, the second below the first.
        EXPECT_GT(layout->nameBaseline, 5.0f);
        EXPECT_GT(layout->productBaseline, layout->nameBaseline);
        EXPECT_LE(layout->productBaseline, 5.0f + a);
        // The width covers what is drawn (the text, or the badge after it) and 2 more.
        const float drawnRight = row.compact ? layout->textLeft + layout->textWidth : layout->badge.getRight();
        // The width counts from the logo's left edge at 47, so that offset is taken off.
        EXPECT_EQ(mark.widthForHeight(row.height), juce::roundToInt(drawnRight - 47.0f + 2.0f));
        if (!row.compact) {
            EXPECT_FLOAT_EQ(layout->badge.getX(), layout->textLeft + layout->textWidth + 18.0f);
        }
    }
}

TEST(BrandMark, SetsTheProductNameAsWideAsTheMakersWithinItsLimits)
{
    struct Row {
        std::string_view maker, name;
        float ratio; // of the second line's size to the first's; 0: between the limits
    };
    // The second line is sized to be as wide as the first, within 0.8 to 1.6 times the first's
    // size. X would need far more and stops at 1.6; the long name under V would need less and
    // stops at 0.8.
    for (const auto& row : { Row { "Vorlane Audio Works", "X", 1.6f }, Row { "V", "A very long product name", 0.8f },
                             Row { "Vorlane", "Ferrow", 0.0f } }) {
        SCOPED_TRACE(std::string(row.name));
        BrandMark mark(kittest::productNamed(row.maker, row.name), {});
        const auto layout = mark.layoutFor(70);
        ASSERT_TRUE(layout.has_value());
        const float ratio = layout->productSize / layout->nameSize;
        if (row.ratio > 0.0f) {
            EXPECT_NEAR(ratio, row.ratio, 1e-5f);
        } else {
            EXPECT_TRUE(ratio > 0.8f && ratio < 1.6f) << ratio;
        }
    }
}

TEST(BrandMark, ShowsTypographicApostrophesAndDrawsNothingWithoutAText)
{
    BrandMark mark(kittest::productNamed("Vorlane's", "It's"), {});
    // The straight apostrophe becomes U+2019, whose UTF-8 bytes are e2 80 99.
    EXPECT_EQ(mark.makerName(), juce::String::fromUTF8("Vorlane\xe2\x80\x99s"));
    EXPECT_EQ(mark.productName(), juce::String::fromUTF8("It\xe2\x80\x99s"));

    // A maker's name alone is not enough for a layout.
    BrandMark empty(kittest::productNamed("Vorlane", ""), {});
    EXPECT_FALSE(empty.layoutFor(70).has_value());
    empty.setSize(300, 70);
    EXPECT_TRUE(blank(test::ui::picture(empty)));
    EXPECT_EQ(empty.widthForHeight(70), 2 * (59 + 18)) << "the room of the logo and the badge only";
}

TEST(BrandMark, PaintsOnlyAboveHeightEleven)
{
    BrandMark mark(kittest::kProduct, {});
    mark.setSize(400, 11);
    EXPECT_TRUE(blank(test::ui::picture(mark)));
    mark.setSize(400, 70);
    EXPECT_FALSE(blank(test::ui::picture(mark)));
}

TEST(BrandMark, HoverBrightensEachLineUnlessItHasAHoverColour)
{
    BrandMark mark(kittest::kProduct, {});
    mark.setLineColours(juce::Colour(0xff806040), juce::Colour(0xff204060));
    // The first line has no hover colour, so it is brightened by 0.3; the second shows the given
    // colour as it is.
    mark.setHoverColours(std::nullopt, juce::Colour(0xffff8a3d));
    mark.setSize(mark.widthForHeight(70), 70);
    test::ui::OnScreen shown(mark);
    test::ui::Mouse mouse;

    EXPECT_EQ(mark.shownNameColour(), juce::Colour(0xff806040));
    mouse.move(mark, test::ui::Mouse::centreOf(mark));
    ASSERT_TRUE(mark.isHovered());
    EXPECT_EQ(mark.shownNameColour(), juce::Colour(0xff806040).brighter(0.3f));
    EXPECT_EQ(mark.shownProductColour(), juce::Colour(0xffff8a3d));
    mouse.move(mark, { -20.0f, -20.0f });
    EXPECT_FALSE(mark.isHovered());
    EXPECT_EQ(mark.shownProductColour(), juce::Colour(0xff204060));
}

TEST(BrandMark, OpensThePageOnlyForAReleaseInsideIt)
{
    BrandMark mark(kittest::kProduct, {});
    std::vector<juce::String> opened;
    // Collects the addresses, so the test can count how often the page would open.
    mark.openLink = [&](const juce::URL& url) { opened.push_back(url.toString(true)); };
    mark.setSize(mark.widthForHeight(70), 70);
    test::ui::OnScreen shown(mark);
    test::ui::Mouse mouse;

    // Pressed inside but released at y = 120, below the mark's height of 70.
    mouse.dragFromTo(mark, { 20, 20 }, { 20, 120 });
    EXPECT_TRUE(opened.empty()) << "released outside";

    mouse.click(mark, { 20, 20 });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://maker.example/audio-tools/ferrow");
}
