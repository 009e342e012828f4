// The Session page's controls through the main component and its session
// operations: the list opens and deletes, the notes typed go to the session
// left, "Clone session..." asks with the name and " 2", the deleted sessions
// come back or go for good.

#include "tests/app/RoadFixture.h"

namespace {

using test::hub::RoadTest;
using test::pumpUntil;

class SessionPageWiring : public RoadTest {
protected:
    CaptureComponent& hubWith(const std::string& sql)
    {
        makeLibrary(data / "library.db", sql);
        return makeRoadHub();
    }

    static int rowOf(const CaptureComponent& hub, const std::string& name)
    {
        for (std::size_t i = 0; i < hub.sessions.size(); ++i)
            if (hub.sessions[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // A click on the list's row at x from the row's left edge.
    static void click(SessionList& list, int row, float x)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at(x, 10.0f);
        const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &list, &list, now, at, now, 1, false);
        list.listBoxItemClicked(row, event);
    }

    std::string storedNotes(CaptureComponent& hub, const std::string& name)
    {
        const auto listed = hub.library()->listSessions("read");
        for (const auto& row : listed.value())
            if (row.name == name)
                return row.notes.value_or("");
        ADD_FAILURE() << "no session " << name;
        return {};
    }

    void answerLast(const juce::String& button)
    {
        ASSERT_NE(lastBox(), nullptr);
        test::hub::answer(*lastBox(), button);
        pumpUntil(nullptr, 50);
    }
};

constexpr const char* kTwoSessions = R"(
INSERT INTO session (name, author, distance_unit_id, last_opened_at, notes) VALUES ('A', 'Me', 2, 3000, 'A''s notes');
INSERT INTO session (name, author, distance_unit_id, last_opened_at, notes) VALUES ('B', 'Me', 2, 2000, 'B''s notes');
)";

} // namespace

TEST_F(SessionPageWiring, TheListOpensAndDeletesAndWhatWasTypedIsStoredForTheSessionLeft)
{
    auto& hub = hubWith(kTwoSessions);
    ASSERT_EQ(hub.session->name, "A");
    auto& tab = hub.sessionTab;
    EXPECT_EQ(tab.notes.getText(), "A's notes");

    tab.notes.moveCaretToEnd();
    tab.notes.insertTextAtCaret(" and more");
    pumpUntil(nullptr, 10);
    ASSERT_TRUE(tab.notesSave.isTimerRunning());

    const float name = 10.0f;
    const float cross = static_cast<float>(tab.sessions.list.getVisibleRowWidth() - 10);
    click(tab.sessions, rowOf(hub, "B"), name);
    ASSERT_EQ(hub.session->name, "B");
    EXPECT_EQ(storedNotes(hub, "A"), "A's notes and more");
    EXPECT_EQ(storedNotes(hub, "B"), "B's notes");
    EXPECT_EQ(tab.notes.getText(), "B's notes");
    EXPECT_FALSE(tab.notesSave.isTimerRunning());

    // The "×" of the other row asks, then moves it to the deleted sessions.
    click(tab.sessions, rowOf(hub, "A"), cross);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().message, "Move \"A\" to Deleted sessions? You can restore it there, or delete it forever.");
    answerLast("Delete");
    EXPECT_EQ(rowOf(hub, "A"), -1);
    ASSERT_TRUE(tab.deletedButton.isVisible());
    EXPECT_EQ(tab.deletedButton.getButtonText(), "Deleted (1)...");

    // Restored, then deleted again and for good through the panel.
    tab.deletedButton.triggerClick();
    pumpUntil(nullptr, 50);
    ASSERT_NE(hub.deletedPanel.findParentComponentOfClass<juce::DialogWindow>(), nullptr);
    hub.deletedPanel.onRestore(0);
    EXPECT_NE(rowOf(hub, "A"), -1);
    EXPECT_FALSE(tab.deletedButton.isVisible());

    click(tab.sessions, rowOf(hub, "A"), cross);
    answerLast("Delete");
    hub.deletedPanel.onForget(0);
    EXPECT_EQ(shown.back().message, "Delete \"A\" forever: every take, mix and recording? This cannot be undone.");
    answerLast("Delete forever");
    EXPECT_TRUE(hub.deletedSessions.empty());
    EXPECT_FALSE(tab.deletedButton.isVisible());
    EXPECT_EQ(hub.session->name, "B");

    // The open session deleted while its notes wait for their save: they go
    // with it, and come back with it.
    tab.notes.moveCaretToEnd();
    tab.notes.insertTextAtCaret(", kept");
    pumpUntil(nullptr, 10);
    ASSERT_TRUE(tab.notesSave.isTimerRunning());
    click(tab.sessions, rowOf(hub, "B"), cross);
    answerLast("Delete");
    ASSERT_NE(hub.session->name, "B");
    ASSERT_EQ(hub.deletedSessions.size(), 1u);
    hub.deletedPanel.onRestore(0);
    EXPECT_EQ(storedNotes(hub, "B"), "B's notes, kept");
}

TEST_F(SessionPageWiring, ARenameStillBeingTypedOutlivesTheMenuAndIsStoredForTheSessionLeft)
{
    auto& hub = hubWith(kTwoSessions);
    auto& title = hub.sessionTab.title;
    title.showEditor();
    ASSERT_NE(title.getCurrentTextEditor(), nullptr);
    title.getCurrentTextEditor()->setText("A renamed", false);

    // The header's session menu reads the sessions again as it opens.
    hub.header.onSessionMenuOpening(hub.header);
    ASSERT_TRUE(title.isBeingEdited());
    EXPECT_EQ(title.getText(true), "A renamed");

    // Another session clicked before the focus left the title.
    click(hub.sessionTab.sessions, rowOf(hub, "B"), 10.0f);
    ASSERT_EQ(hub.session->name, "B");
    EXPECT_NE(rowOf(hub, "A renamed"), -1);
    EXPECT_EQ(rowOf(hub, "A"), -1);
    EXPECT_FALSE(title.isBeingEdited());
    EXPECT_EQ(title.getText(), "B");
}

TEST_F(SessionPageWiring, CloneAsksWithTheNameAndTwoAndKeepsTheRig)
{
    auto& hub = hubWith(kTwoSessions);
    hub.sessionTab.cloneButton.triggerClick();
    pumpUntil(nullptr, 20);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(shown.back().title, "Clone the session");
    EXPECT_EQ(lastBox()->getTextEditorContents("v"), "A 2");
    const auto rig = hub.sessionTab.form.rig();
    answerLast("OK");
    ASSERT_EQ(hub.session->name, "A 2");
    const auto cloned = hub.library()->currentRig("rig", hub.session->id).value();
    ASSERT_TRUE(cloned.has_value());
    EXPECT_EQ(cloned->rig.instrument, rig.instrument);
    EXPECT_EQ(cloned->rig.ampType, rig.ampType);
}
