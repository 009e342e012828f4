// The "Make pack" dialog on its own: the layout of its take rows and its
// problems list, its states, the licence choice and field in step, and the
// dimming of a take switched off.

#include "app/panels/PackDialog.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>

using tarn::ui::PackDialog;

using test::pump;
using test::pumpUntil;

namespace {

// Ticks every mic and mix whatever `on` says, so a row built with `on` false is a take switched
// off whose own ticks are still set. take("Take 1", 5, 2) gives "1: SM57" to "5: SM57", "Mix 1"
// and "Mix 2".
PackDialog::TakeRow take(const juce::String& title, int mics, int mixes, bool on = true)
{
    PackDialog::TakeRow row { title, on, {}, {} };
    for (int i = 1; i <= mics; ++i)
        row.mics.push_back({ juce::String(i) + ": SM57", "SM57", true });
    for (int i = 1; i <= mixes; ++i)
        row.mixes.push_back({ "Mix " + juce::String(i), true });
    return row;
}

std::vector<ExportGateList::Row> problems(int n)
{
    std::vector<ExportGateList::Row> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({ "Take " + juce::String(i + 1) + ": tick at least one mix.", false, {} });
    return rows;
}

} // namespace

TEST(PackDialog, TakeRowsShareTheirWidthAndTheProblemsListStopsAt182)
{
    PackDialog dialog;
    dialog.setTakes({ take("Take 1", 5, 2), take("Take 2", 1, 0) });
    auto& list = dialog.takeList;
    // 160 is two rows of 80: three lines of 24 (title, mics, mixes) and 8 below them. The second
    // row's title therefore sits at y 80.
    list.setSize(500, 160);
    const auto& five = *list.items[0];
    const auto& one = *list.items[1];

    EXPECT_EQ(five.take.getBounds(), juce::Rectangle<int>(0, 0, 500, 24));
    EXPECT_EQ(five.micsLabel.getBounds(), juce::Rectangle<int>(24, 24, 52, 24));
    // The toggles share the 424 left after the indent and the label. 424 / 5 rounds down to 84, so
    // the fifth runs from 412 to 496 and the last 4 pixels stay empty.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(five.mics[i]->getBounds(), juce::Rectangle<int>(76 + 84 * static_cast<int>(i), 24, 84, 24))
            << "(500 - 24 - 52) / 5 each";
    // Two mixes halve the same 424, so the second starts at 76 + 212 = 288 and ends exactly at
    // 500.
    EXPECT_EQ(five.mixes[1]->getBounds(), juce::Rectangle<int>(76 + 212, 48, 212, 24));
    EXPECT_EQ(one.take.getY(), 80);
    EXPECT_EQ(one.mics[0]->getBounds(), juce::Rectangle<int>(76, 104, 220, 24)) << "one mic: at most 220";
    EXPECT_TRUE(one.mixesLabel.isVisible()) << "a take without mixes still shows the label";
    EXPECT_TRUE(one.mixes.empty());

    // The problems list takes its content's height up to 182 and scrolls
    // beyond; without rows it goes and the take list takes its room.
    const auto takesAlone = [&] {
        // Measured with no problems listed, as the baseline from which each case below subtracts.
        dialog.setProblems({});
        return dialog.takeViewport.getHeight();
    }();
    const struct {
        int rows;
        int height;
    } lists[] = { { 0, 0 }, { 1, 26 }, { 3, 78 }, { 7, 182 }, { 40, 182 } };
    // At 26 a row, seven rows reach 182 exactly, so the eighth is the first to need scrolling.
    // Forty rows make a list 1040 tall behind a view of 182.
    for (const auto& l : lists) {
        SCOPED_TRACE(l.rows);
        dialog.setProblems(problems(l.rows));
        EXPECT_EQ(dialog.problemsViewport.getHeight(), l.height);
        EXPECT_EQ(dialog.problemsViewport.isVisible(), l.height > 0);
        // A visible list costs the takes its height and a gap of 8: three rows take 78 + 8 = 86. A
        // hidden one must give back the gap as well.
        EXPECT_EQ(dialog.takeViewport.getHeight(), takesAlone - (l.height > 0 ? l.height + 8 : 0));
        EXPECT_EQ(dialog.gateList.getHeight(), 26 * l.rows) << "the list itself is as tall as its rows";
        EXPECT_EQ(dialog.takeList.getHeight(), 160);
    }
    // Holds for the last case, whose forty rows leave the problems list visible at its full 182.
    EXPECT_EQ(dialog.problemsViewport.getBottom() + 8, dialog.progressBar.getY() - 6);
    // The test never sizes the dialog, so these bounds rest on the 720 by 700 it takes for itself.
    // The button lands at (506, 600), 32 tall and centred in a strip of 36, hence the 2.
    EXPECT_EQ(dialog.saveButton.getBounds(),
              juce::Rectangle<int>(720 - 14 - 200, 700 - 14 - 46 - 6 - 36 + 2, 200, 32));
    EXPECT_EQ(dialog.resultLine.getBounds(), juce::Rectangle<int>(14, 700 - 14 - 46, 720 - 28, 46));
}

TEST(PackDialog, TheButtonSavesWhenIdleAndCancelsOnceWhileBuilding)
{
    PackDialog dialog;
    int saves = 0;
    int cancels = 0;
    dialog.onSave = [&] { ++saves; };
    dialog.onCancel = [&] { ++cancels; };
    std::atomic<double> progress { 0.0 };
    // True only when all seven are enabled; a single disabled one makes it false.
    auto fieldsEnabled = [&] {
        return dialog.titleField.isEnabled() && dialog.authorField.isEnabled() && dialog.licenceField.isEnabled()
            && dialog.creditsField.isEnabled() && dialog.notesField.isEnabled() && dialog.licenceChoice.isEnabled()
            && dialog.takeList.isEnabled();
    };

    const struct {
        const char* state;
        int problems;
        bool busy;
        const char* button;
        bool enabled;
    } states[] = {
        { "idle with problems", 2, false, "Save pack...", false },
        { "idle, no problems", 0, false, "Save pack...", true },
        { "building", 2, true, "Cancel", true },
    };
    // The states run in order on one dialog. The last leaves it building with two problems listed,
    // and the progress and cancel checks below start from there. It also shows that problems
    // disable saving but not cancelling.
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        dialog.setProblems(problems(s.problems));
        dialog.setBusy(s.busy, [&progress] { return progress.load(); });
        EXPECT_EQ(dialog.saveButton.getButtonText(), s.button);
        EXPECT_EQ(dialog.saveButton.isEnabled(), s.enabled);
        EXPECT_EQ(fieldsEnabled(), !s.busy);
        EXPECT_EQ(dialog.progressBar.isVisible(), s.busy);
        EXPECT_EQ(dialog.busy(), s.busy);
    }
    EXPECT_EQ(dialog.progressValue, 0.0);
    // Nothing tells the dialog of the new value; it has to call the function given to setBusy
    // again. The double is handed on unchanged, so comparing with == is exact.
    progress = 0.42;
    EXPECT_TRUE(pumpUntil([&] { return dialog.progressValue == 0.42; }, 5000)) << "polled every 50 ms";

    // Cancelling: the second press finds the button disabled.
    dialog.saveButton.triggerClick();
    // triggerClick only posts its click, so both are queued before pump() handles the first.
    dialog.saveButton.triggerClick();
    pump();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(dialog.saveButton.getButtonText(), "Cancelling...");
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    // A cancel is a request: the fields stay locked until setBusy(false) reports that the build
    // has ended.
    EXPECT_FALSE(fieldsEnabled());

    // The two problems from the table are still listed, so the button needs both calls before it
    // is enabled and saves again.
    dialog.setBusy(false, {});
    dialog.setProblems({});
    dialog.saveButton.triggerClick();
    pump();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(dialog.progressBar.isVisible());
}

TEST(PackDialog, TheLicenceChoiceAndTheFieldKeepEachOtherInStep)
{
    const auto cc = PackDialog::presetText(PackDialog::ccBy);
    const auto music = PackDialog::presetText(PackDialog::freeForMusic);
    ASSERT_TRUE(cc.endsWith("The licence's own text governs: https://creativecommons.org/licenses/by/4.0/legalcode"));
    // Relies on the preset containing "share": without it, replace would hand back the same text
    // and the case would type an unedited preset.
    const auto ccEdited = cc.replace("share", "shark");

    // Each step: the choice picked (0: none) or the field typed, then what
    // both show.
    struct Step {
        int choose; // -1: the text typed
        juce::String typed;
        int choice;
        juce::String field;
    };
    // Choices are 1 for CC BY, 2 for free for music, 3 for own words and 0 for none. Picking own
    // words clears a preset left untouched, whereas editing a preset moves the choice to 3 and
    // keeps the text. Once the choice is 3, typing even the exact CC BY text leaves it there. A
    // field of blanks counts as empty for the choice, yet keeps its blanks.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        { "CC BY writes its text", { { 1, {}, 1, cc } } },
        { "free for music writes its text", { { 2, {}, 2, music } } },
        { "own words after CC BY clears it", { { 1, {}, 1, cc }, { 3, {}, 3, "" } } },
        { "own words after an edited CC text keeps it",
          { { 1, {}, 1, cc }, { -1, ccEdited, 3, ccEdited } } },
        { "one letter changed is own words", { { 2, {}, 2, music }, { -1, music + "!", 3, music + "!" } } },
        { "typing with nothing chosen is own words", { { -1, "Mine.", 3, "Mine." } } },
        { "one preset after the other", { { 1, {}, 1, cc }, { 2, {}, 2, music } } },
        { "own words stay own words", { { -1, "Mine.", 3, "Mine." }, { -1, cc, 3, cc } } },
        { "emptying the field clears the choice", { { 1, {}, 1, cc }, { -1, " \n ", 0, " \n " } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, since the first step of each expects nothing chosen and an
        // empty field.
        PackDialog dialog;
        int changes = 0;
        dialog.onChanged = [&] { ++changes; };
        int expected = 0;
        for (const auto& s : c.steps) {
            if (s.choose >= 0)
                dialog.licenceChoice.setSelectedId(s.choose, juce::sendNotificationSync);
            else
                dialog.licenceField.setText(s.typed, true); // as typing does: the change arrives posted
            pump();
            // Picking a preset also rewrites the field, and typing may also move the choice. That
            // second, internal change must not be reported, so the count rises by one a step.
            ++expected;
            EXPECT_EQ(dialog.licenceChoice.getSelectedId(), s.choice);
            EXPECT_EQ(dialog.licenceField.getText(), s.field);
            EXPECT_EQ(changes, expected) << "every change re-plans once";
        }
    }
}

TEST(PackDialog, ATakeSwitchedOffDimsItsRowWhoseTogglesStillClick)
{
    PackDialog dialog;
    int changes = 0;
    dialog.onChanged = [&] { ++changes; };
    dialog.setTakes({ take("Take 1", 2, 1), take("Take 2", 1, 1, false) });
    test::ui::OnScreen shown(dialog);
    test::ui::Mouse mouse;
    auto& first = *dialog.takeList.items[0];
    auto& second = *dialog.takeList.items[1];
    // In hundredths: the alpha is kept in 8 bits.
    auto alphas = [](const PackDialog::TakeList::Item& item) {
        // Two labels, then the mics, then the mixes: 2 + 2 + 1 = 5 values for the first take and 2
        // + 1 + 1 = 4 for the second. The take's own toggle is left out.
        std::vector<const juce::Component*> parts { &item.micsLabel, &item.mixesLabel };
        for (const auto& t : item.mics)
            parts.push_back(t.get());
        for (const auto& t : item.mixes)
            parts.push_back(t.get());
        std::vector<int> out;
        for (auto* c : parts)
            out.push_back(juce::roundToInt(c->getAlpha() * 100.0f));
        return out;
    };
    EXPECT_EQ(alphas(first), std::vector<int>(5, 100));
    EXPECT_EQ(alphas(second), std::vector<int>(4, 45)) << "dimmed from the start";

    mouse.click(first.take, test::ui::Mouse::centreOf(first.take));
    EXPECT_FALSE(first.take.getToggleState());
    EXPECT_EQ(alphas(first), std::vector<int>(5, 45));
    EXPECT_EQ(changes, 1);

    mouse.click(*first.mics[1], test::ui::Mouse::centreOf(*first.mics[1]));
    mouse.click(*second.mixes[0], test::ui::Mouse::centreOf(*second.mixes[0]));
    EXPECT_FALSE(first.mics[1]->getToggleState()) << "a dimmed toggle still takes a click";
    EXPECT_FALSE(second.mixes[0]->getToggleState());
    // One change for the take and one for each of the two dimmed toggles.
    EXPECT_EQ(changes, 3);

    const auto rows = dialog.takeList.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].on);
    // Switching a take off leaves its ticks alone: mic 1 is still on, and mic 2 is off only
    // because it was clicked.
    EXPECT_TRUE(rows[0].mics[0].on);
    EXPECT_FALSE(rows[0].mics[1].on);
    EXPECT_EQ(rows[0].mics[1].name, "SM57") << "the second text as given";
    EXPECT_FALSE(rows[1].on);
    EXPECT_FALSE(rows[1].mixes[0].on);
}
