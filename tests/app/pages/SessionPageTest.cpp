// The Session page on its own: its layout, the notes' autosave and flush, the
// title's rename, and the deleted-sessions panel's rows and buttons.

#include "app/panels/DeletedSessionsPanel.h"
#include "app/pages/SessionTab.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

using test::pumpUntil;

// The notes' saves, in order.
struct Saves {
    std::vector<juce::String> texts;
    // The callback keeps a pointer to this object, so it must stay where it was built for as long
    // as the tab may report notes. It also replaces any handler set earlier.
    explicit Saves(SessionTab& tab)
    {
        tab.onNotesChanged = [this](const juce::String& text) { texts.push_back(text); };
    }
};

// Types at the end of the notes, as keystrokes do; the editor tells of it by a
// posted message.
void type(SessionTab& tab, const juce::String& text)
{
    // Inserting happens at the caret, which need not be at the end after showNotes().
    tab.notes.moveCaretToEnd();
    tab.notes.insertTextAtCaret(text);
    // Gives the posted change message time to arrive. Without it the checks that follow would run
    // before the tab knows of the typing.
    pumpUntil(nullptr, 10);
}

} // namespace

TEST(SessionTab, TheRightColumnGrowsWithThePageAndTheRowsFollowTheVisibleButtons)
{
    SessionTab tab;
    juce::ComboBox unit;
    // The tab only gets a pointer: the box stays the test's own, and the tab places it beside the
    // units label.
    tab.setUnitBox(&unit);
    struct Row {
        int width;
        int column;
    };
    // The content is 844, 984, 1544 and 244 wide. The column is 260 at the first width, 344 = 984
    // - 640 at the second and 420 at the widest. On the narrowest page it takes all 244.
    for (const auto& row : { Row { 900, 260 }, Row { 1040, 344 }, Row { 1600, 420 }, Row { 300, 244 } }) {
        SCOPED_TRACE(row.width);
        tab.setSize(row.width, 760);
        const int content = row.width - 56;
        EXPECT_EQ(tab.sessions.getWidth(), row.column);
        EXPECT_EQ(tab.sessions.getRight(), 28 + content);
        EXPECT_EQ(tab.listCaption.getBounds(), juce::Rectangle<int>(28 + content - row.column, 78, row.column, 16));
        // The form gets what the column and a gap of 24 leave, between 0 and 1000. At 1600 that is
        // 1100, cut to 1000; at 300 it would be -24, so the form has no width.
        EXPECT_EQ(tab.form.getBounds(),
                  juce::Rectangle<int>(28, 78, std::max(0, std::min(content - row.column - 24, 1000)), 124));
    }

    tab.setSize(1280, 880);
    EXPECT_EQ(tab.caption.getBounds(), juce::Rectangle<int>(28, 8, 1224, 16));
    EXPECT_EQ(tab.title.getBounds(), juce::Rectangle<int>(28, 28, 1224, 32));
    EXPECT_EQ(tab.unitsLabel.getBounds(), juce::Rectangle<int>(28, 212, 190, 28));
    EXPECT_EQ(unit.getBounds(), juce::Rectangle<int>(218, 213, 90, 26));
    EXPECT_EQ(tab.notesCaption.getBounds(), juce::Rectangle<int>(28, 252, 780, 16));
    EXPECT_EQ(tab.notes.getBounds(), juce::Rectangle<int>(28, 272, 780, 84));
    EXPECT_EQ(tab.newSessionButton.getBounds(), juce::Rectangle<int>(28, 374, 170, 34));
    EXPECT_EQ(tab.newSessionNote.getBounds(), juce::Rectangle<int>(214, 374, 594, 34));
    EXPECT_EQ(tab.importButton.getBounds(), juce::Rectangle<int>(28, 506, 170, 34));
    EXPECT_EQ(tab.statusLabel.getBounds(), juce::Rectangle<int>(28, 558, 780, 60));
    EXPECT_EQ(tab.sessions.getBounds(), juce::Rectangle<int>(832, 100, 420, 708)) << "8 above the content's end";

    tab.importButton.setVisible(false);
    tab.importNote.setVisible(false);
    tab.deletedButton.setVisible(true);
    // Called by hand, since changing a button's visibility does not change the tab's size.
    tab.resized();
    // Without the import row, what follows moves up by 44.
    EXPECT_EQ(tab.statusLabel.getY(), 558 - 44);
    EXPECT_EQ(tab.deletedButton.getBounds(), juce::Rectangle<int>(1092, 782, 160, 26));
    // The button ends where the list ended before, at y 808, so the list now stops 12 px above the
    // button's top.
    EXPECT_EQ(tab.sessions.getBottom(), 782 - 4 - 8);
}

TEST(SessionTab, NotesAreSavedOnceAfterTheLastKeystrokeOrAtOnceWhenTheFocusGoes)
{
    SessionTab tab;
    tab.setSize(1280, 880);
    Saves saves(tab);

    type(tab, "a");
    // A running timer stands for text that is typed but not yet saved.
    EXPECT_TRUE(tab.notesSave.isTimerRunning());
    EXPECT_EQ(tab.notesSave.getTimerInterval(), 800);
    type(tab, "b");
    EXPECT_TRUE(saves.texts.empty()) << "each keystroke postpones the save";
    // Called directly in place of waiting 800 ms. The callback has to stop the timer itself, or
    // the same text would be saved again and again.
    tab.notesSave.timerCallback();
    EXPECT_FALSE(tab.notesSave.isTimerRunning());
    ASSERT_EQ(saves.texts, std::vector<juce::String> { "ab" });

    // Shown by the main component: no save starts.
    tab.showNotes("the other session's");
    pumpUntil(nullptr, 10);
    EXPECT_FALSE(tab.notesSave.isTimerRunning());
    // Flushing saves only when a save is pending, so shown text is not written back.
    tab.flushNotes();
    EXPECT_EQ(saves.texts.size(), 1u) << "nothing was pending";

    // Typed, then another session's notes shown: the typed text is saved
    // first, and the shown text is never saved in its place.
    type(tab, "!");
    // The pending save has to run before the editor's text is replaced, while the old session's
    // notes are still in it.
    tab.showNotes("new");
    EXPECT_FALSE(tab.notesSave.isTimerRunning());
    ASSERT_EQ(saves.texts.size(), 2u);
    EXPECT_EQ(saves.texts[1], "the other session's!");
    EXPECT_EQ(tab.notes.getText(), "new");

    // The focus goes: saved at once, and the timer is stopped.
    test::ui::OnScreen shown(tab);
    tab.notes.grabKeyboardFocus();
    type(tab, "?");
    tab.title.grabKeyboardFocus();
    // The change of focus may arrive through the message loop, so the test waits for the third
    // save. ASSERT, because the next line reads that entry.
    ASSERT_TRUE(pumpUntil([&] { return saves.texts.size() == 3; }, 2000));
    EXPECT_EQ(saves.texts[2], "new?");
    EXPECT_FALSE(tab.notesSave.isTimerRunning());
}

TEST(SessionTab, TheTitleRenamesThroughItsCallback)
{
    SessionTab tab;
    std::vector<juce::String> renames;
    tab.onRename = [&renames](const juce::String& text) { renames.push_back(text); };
    // Setting the title from the program with dontSendNotification must not count as a rename. The
    // synchronous notification below calls back before setText() returns, so no pumping is needed.
    tab.title.setText("Old", juce::dontSendNotification);
    EXPECT_TRUE(renames.empty());
    tab.title.setText("New name", juce::sendNotificationSync);
    EXPECT_EQ(renames, std::vector<juce::String> { "New name" });
    EXPECT_TRUE(tab.title.isEditableOnSingleClick());
    EXPECT_TRUE(tab.title.isEditableOnDoubleClick());
    // Leaving the title's editor by a click elsewhere keeps the typed name.
    EXPECT_FALSE(tab.title.doesLossOfFocusDiscardChanges());
    EXPECT_FALSE(tab.deletedButton.isVisible());
}

TEST(DeletedSessionsPanel, ADeletedSessionsDetailGivesItsLocalDateTakesAndMegabytes)
{
    const char* zone = std::getenv("TZ");
    // Copied, because setenv() may invalidate the string getenv() returned. The pointer itself is
    // later only compared with null, to tell an unset TZ from an empty one. In POSIX notation
    // "JST-9" is nine hours ahead of UTC.
    const std::string was = zone != nullptr ? zone : "";
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    // 2026-03-13 20:00 UTC is already the 14th in Tokyo.
    const std::int64_t at = 1773432000000;
    struct Row {
        std::int64_t takes;
        std::int64_t bytes;
        const char* detail;
    };
    // Megabytes are counted as 1,000,000 bytes, with one decimal below ten million bytes and none
    // from there on. So 9,999,999 rounds to "10.0 MB" and one byte more gives "10 MB". Only a
    // count of 1 reads "take"; 0 takes the plural.
    const Row rows[] = {
        { 1, 4'260'000, "deleted 2026-03-14  \xc2\xb7  1 take  \xc2\xb7  4.3 MB" },
        { 0, 0, "deleted 2026-03-14  \xc2\xb7  0 takes  \xc2\xb7  0.0 MB" },
        { 2, 9'999'999, "deleted 2026-03-14  \xc2\xb7  2 takes  \xc2\xb7  10.0 MB" },
        { 3, 10'000'000, "deleted 2026-03-14  \xc2\xb7  3 takes  \xc2\xb7  10 MB" },
        { 12, 123'456'789, "deleted 2026-03-14  \xc2\xb7  12 takes  \xc2\xb7  123 MB" },
    };
    // EXPECT, not ASSERT: a fatal failure would return before the time zone is put back, and later
    // tests in the process would run in the wrong one.
    for (const auto& row : rows)
        EXPECT_EQ(DeletedSessionsPanel::detailOf(at, row.takes, row.bytes), juce::String::fromUTF8(row.detail));
    if (zone != nullptr)
        ::setenv("TZ", was.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(DeletedSessionsPanel, RowsHaveTheirButtonsAndNoRowsShowTheEmptyText)
{
    DeletedSessionsPanel panel;
    EXPECT_EQ(panel.getWidth(), 660);
    EXPECT_EQ(panel.getHeight(), 420);
    EXPECT_TRUE(panel.emptyLabel.isVisible());
    EXPECT_FALSE(panel.emptyButton.isEnabled());
    // The panel sets its own size. Within margins of 12 the list gets 660 - 24 = 636 by 420 - 50 -
    // 12 = 358.
    EXPECT_EQ(panel.list.getBounds(), juce::Rectangle<int>(12, 50, 636, 358));
    EXPECT_EQ(panel.emptyLabel.getBounds(), panel.list.getBounds());
    EXPECT_EQ(panel.emptyButton.getBounds(), juce::Rectangle<int>(548, 12, 100, 28));
    EXPECT_EQ(panel.explanation.getBounds(), juce::Rectangle<int>(12, 12, 524, 28));

    std::vector<juce::String> calls;
    panel.onRestore = [&calls](int row) { calls.push_back("restore " + juce::String(row)); };
    panel.onForget = [&calls](int row) { calls.push_back("forget " + juce::String(row)); };
    panel.onEmpty = [&calls] { calls.push_back("empty"); };
    panel.setRows({ { "First", "deleted 1" }, { "Second", "deleted 2" } });
    EXPECT_FALSE(panel.emptyLabel.isVisible());
    EXPECT_TRUE(panel.emptyButton.isEnabled());

    // The list view creates the row components itself, so the second one is fetched by its number.
    // The cast gives null if there is none or it is of another type.
    auto* view = dynamic_cast<DeletedSessionsPanel::RowView*>(panel.list.getComponentForRowNumber(1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->name.getText(), "Second");
    EXPECT_EQ(view->detail.getText(), "deleted 2");
    // Laid out from the right edge: a margin of 8, forget (120), a gap of 8 and restore (90). The
    // name ends 8 px before restore.
    EXPECT_EQ(view->forget.getBounds(), juce::Rectangle<int>(view->getWidth() - 128, 7, 120, 26));
    EXPECT_EQ(view->restore.getBounds(), juce::Rectangle<int>(view->getWidth() - 226, 7, 90, 26));
    EXPECT_EQ(view->name.getBounds(), juce::Rectangle<int>(8, 4, view->getWidth() - 242, 16));
    view->restore.triggerClick();
    view->forget.triggerClick();
    panel.emptyButton.triggerClick();
    // triggerClick() only posts the click, so the callbacks run here, in the order of the clicks.
    pumpUntil(nullptr, 20);
    EXPECT_EQ(calls, (std::vector<juce::String> { "restore 1", "forget 1", "empty" }));

    // The rows' components go with the rows, so view must not be used from here on.
    panel.setRows({});
    EXPECT_TRUE(panel.emptyLabel.isVisible());
    EXPECT_FALSE(panel.emptyButton.isEnabled());
    EXPECT_EQ(panel.list.getComponentForRowNumber(0), nullptr);
}
