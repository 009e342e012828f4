/*
 * Checks the preset cell: which choice a step leads to, what its buttons report, how wide it wants
 * to be and how it shortens a name. The tests fill a PresetList, hand it over with setList and
 * then read the cell or click it. A choice is a mode and an index: 1 with -1 for none, 2 with a
 * place in presets, 3 with a place in userPresets. The cell only reports a step through its
 * callback; the owner is expected to answer with a new list.
 */
#include "kit/appkit/ui/PresetSlotCell.h"

#include "kit/appkit/ui/Brand.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

using namespace korvex::appkit::chrome;

namespace {

// For the tests that measure text, so that the widths come from the embedded font.
ChromeTheme brandTheme()
{
    ChromeTheme theme;
    theme.typeface = korvex::appkit::brandTypeface();
    theme.tracking = 0.06f;
    return theme;
}

// Two groups, the first preset in the second group, and two user presets: the
// steps go none, p1, p2, p0, u0, u1.
PresetList sampleList()
{
    PresetList list;
    list.groups = { "Clean", "Drive" };
    list.presets = { { 1, "p0" }, { 0, "p1" }, { 0, "p2" } };
    list.userPresets = { "u0", "u1" };
    return list;
}

} // namespace

TEST(PresetSlotCell, StepsThroughEveryChoiceAndWrapsRound)
{
    struct Row {
        int mode, index;
        const char* current;
        int step;
        PresetChoice wanted;
    };
    // The six choices form a ring, none at 0 and u1 at 5. A user preset is found by its name, as
    // its index is -1. A current choice that is not in the list leads to none in either direction.
    // The last row starts at place 1: 1 + 13 = 14, and 14 modulo 6 is 2, which is p2.
    for (const auto& row : { Row { 1, -1, "", +1, { 2, 1 } }, Row { 1, -1, "", -1, { 3, 1 } },
                             Row { 3, -1, "u1", +1, { 1, -1 } }, Row { 3, -1, "u1", -1, { 3, 0 } },
                             Row { 2, 0, "p0", +1, { 3, 0 } }, Row { 2, 2, "p2", +1, { 2, 0 } },
                             Row { 2, 9, "gone", +1, { 1, -1 } }, Row { 3, -1, "nobody", -1, { 1, -1 } },
                             Row { 2, 1, "p1", +13, { 2, 2 } } }) {
        SCOPED_TRACE(testing::Message() << row.current << " by " << row.step);
        PresetSlotCell cell { ChromeTheme {} };
        auto list = sampleList();
        list.mode = row.mode;
        list.index = row.index;
        list.current = row.current;
        cell.setList(list);
        EXPECT_EQ(cell.stepFrom(row.step), row.wanted);
    }
}

TEST(PresetSlotCell, ArrowsStepAndTheNameOpensTheMenu)
{
    PresetSlotCell cell { ChromeTheme {} };
    auto list = sampleList();
    list.mode = 2;
    list.index = 1;
    list.current = "p1";
    cell.setList(list);
    cell.setSize(200, 34);
    std::vector<PresetChoice> steps;
    juce::Component* menuAnchor = nullptr;
    cell.onStep = [&](PresetChoice c) { steps.push_back(c); };
    cell.onOpenMenu = [&](juce::Component& c) { menuAnchor = &c; };

    test::ui::OnScreen shown(cell);
    test::ui::Mouse mouse;
    mouse.click(cell, cell.nextButton().getBounds().getCentre().toFloat());
    mouse.click(cell, cell.previousButton().getBounds().getCentre().toFloat());
    mouse.click(cell, cell.item().getBounds().getCentre().toFloat());
    // Both steps start from p1, as the click on the next arrow does not change the cell itself;
    // had it moved to p2, the previous arrow would have reported p1.
    EXPECT_EQ(steps, (std::vector<PresetChoice> { { 2, 2 }, { 1, -1 } }));
    EXPECT_EQ(menuAnchor, &cell.item());
    EXPECT_FALSE(cell.nextButton().getWantsKeyboardFocus());
}

TEST(PresetSlotCell, WantsTheWidthOfItsWidestEntry)
{
    PresetSlotCell cell { brandTheme() };
    auto list = sampleList();
    list.label = "Preset";
    EXPECT_TRUE(cell.setList(list)) << "the first list";
    const int widest = cell.itemWidth("p0", "Preset");
    // The entry for no choice is measured without the label, so either one can be the widest.
    EXPECT_EQ(cell.listWidth(), std::max(widest, cell.itemWidth("Default", {})));
    EXPECT_FALSE(cell.setList(list)) << "the same entries";

    list.mode = 2;
    list.index = 0;
    list.current = "p0";
    // The return value tells whether the entries changed, not whether the selection did.
    EXPECT_FALSE(cell.setList(list)) << "another choice of the same entries";
    EXPECT_EQ(cell.item().label, "Preset");

    list.presets.push_back({ 0, "A much longer preset name" });
    EXPECT_TRUE(cell.setList(list));
    EXPECT_EQ(cell.listWidth(), cell.itemWidth("A much longer preset name", "Preset"));

    list.mode = 1;
    cell.setList(list);
    EXPECT_EQ(cell.item().label, "") << "no label without a choice";
}

TEST(PresetSlotCell, ShortensANameWiderThanItsGrant)
{
    PresetSlotCell cell { brandTheme() };
    auto list = sampleList();
    list.presets = { { 0, "Bright Crunch Rhythm" } };
    list.mode = 2;
    list.index = 0;
    list.current = "Bright Crunch Rhythm";
    cell.setList(list);
    cell.setSize(400, 34);

    cell.setGivenWidth(400);
    EXPECT_EQ(cell.item().shownText(), "Bright Crunch Rhythm") << "it fits";
    // The grant of 400 is an upper limit, not a width to fill.
    EXPECT_EQ(cell.item().getWidth(), cell.itemWidth("Bright Crunch Rhythm", {})) << "no wider than it needs";

    cell.setGivenWidth(70);
    EXPECT_EQ(cell.item().getWidth(), 70);
    const auto shown = cell.item().shownText();
    EXPECT_TRUE(shown.endsWith("...")) << shown;
    // Without its three dots the text must be a beginning of the name, so nothing is cut from the
    // middle.
    EXPECT_TRUE(juce::String("Bright Crunch Rhythm").startsWith(shown.dropLastCharacters(3)));
    // A cut right after "Bright " has to give "Bright..." and not "Bright ...".
    EXPECT_FALSE(shown.dropLastCharacters(3).endsWith(" ")) << "no blank before the dots";
    // The dots count towards the 70 px as well.
    EXPECT_LE(cell.item().textWidth(shown), 70.0f);
}
