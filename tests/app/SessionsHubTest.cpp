// Sessions, takes and catalog models through the main component, over a
// real library in the scratch data folder.

#include "tests/app/RoadFixture.h"

namespace {

namespace fs = std::filesystem;
using test::hub::RoadTest;
using tarn::library::Id;
using tarn::library::SessionTag;

// Sets up the library by SQL, finds sessions by name and answers boxes for the tests below. They
// read and call the hub's own members directly, and use onHub to change rows without the hub
// knowing or to make a step fail.
class SessionsHub : public RoadTest {
protected:
    // The hub over a library that holds the SQL's rows.
    CaptureComponent& hubWith(const std::string& sql)
    {
        // The rows must be in the file before the hub is built, because the hub is made with the
        // default start, in its constructor, and the tests expect the sessions in its list
        // straight away.
        makeLibrary(data / "library.db", sql);
        return makeRoadHub();
    }

    // The sessions of the hub's list by name, in its order.
    static juce::StringArray names(const CaptureComponent& hub)
    {
        juce::StringArray texts;
        for (const auto& row : hub.sessions)
            texts.add(juce::String::fromUTF8(row.name.c_str()));
        return texts;
    }

    // Gives the first row with that name, or -1 when there is none. Rows shift when a session
    // leaves the list, so the tests look a row up just before they use it.
    static int rowOf(const CaptureComponent& hub, const std::string& name)
    {
        for (std::size_t i = 0; i < hub.sessions.size(); ++i)
            if (hub.sessions[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    // Answers the box the hub shows last and waits for what that posted.
    void answerLast(const juce::String& button)
    {
        // A failed ASSERT ends only this helper; the test that called it runs on to its next
        // check.
        ASSERT_NE(lastBox(), nullptr);
        test::hub::answer(*lastBox(), button);
        test::pumpUntil(nullptr, 50);
    }
};

// The times fall from A to C and the list shows the last opened first, so the rows are A, B, C and
// the hub starts with A open.
constexpr const char* kThreeSessions = R"(
INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('A', 'Me', 2, 3000);
INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('B', 'Me', 2, 2000);
INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('C', 'Me', 2, 1000);
)";

} // namespace

// Follows three deletions through their boxes: the open session in the last row, a row whose
// session is opened while its question is still up, and then all that is left.
TEST_F(SessionsHub, DeletingASessionOpensTheNextRowOrANewOne)
{
    auto& hub = hubWith(kThreeSessions);
    ASSERT_EQ(names(hub), (juce::StringArray { "A", "B", "C" }));
    ASSERT_EQ(hub.session->name, "A") << "the session opened last";

    // The last row's successor is the first row.
    hub.openSessionAt(2);
    ASSERT_EQ(hub.session->name, "C");
    hub.deleteSession();
    // shown keeps boxes after they close, so its size counts every box so far and the next
    // question is shown[1].
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Move \"C\" to Deleted sessions? You can restore it there, or delete it forever.");
    EXPECT_EQ(shown[0].buttons, (juce::StringArray { "Delete", "Cancel" }));
    answerLast("Delete");
    // C was in row 2, the end of the list, so the choice wraps round to row 0, which is A.
    EXPECT_EQ(hub.session->name, "A");
    ASSERT_EQ(hub.deletedSessions.size(), 1u);
    EXPECT_EQ(hub.deletedSessions[0].name, "C");

    // A row's question answered after its session was opened does nothing.
    hub.deleteSessionAt(rowOf(hub, "B"));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].message, "Move \"B\" to Deleted sessions? You can restore it there, or delete it forever.");
    // B becomes the open session between the question and its answer. The Delete that follows must
    // then leave it alone, so the deleted list still holds only C.
    hub.openSessionAt(rowOf(hub, "B"));
    answerLast("Delete");
    EXPECT_EQ(hub.session->name, "B");
    EXPECT_EQ(hub.deletedSessions.size(), 1u);

    // The only session left: a new untitled one takes its place.
    hub.deleteSessionAt(rowOf(hub, "A"));
    answerLast("Delete");
    // A was deleted from its row while B stayed open, so B is now the only session and deleting it
    // leaves the list empty. The deleted ones are then C, A and B.
    hub.deleteSession();
    answerLast("Delete");
    EXPECT_EQ(names(hub), (juce::StringArray { "Untitled session" }));
    EXPECT_EQ(hub.session->name, "Untitled session");
    EXPECT_EQ(hub.deletedSessions.size(), 3u);
}

// Two sessions are deleted already, C at 6000 and B at 5000, so C comes first in the list. C can
// go and B is refused: the test expects C to stay gone, B to remain, and the status to tell of the
// refusal.
TEST_F(SessionsHub, EmptyingDeletedSessionsStopsAtTheFirstRefusal)
{
    auto& hub = hubWith(std::string(kThreeSessions)
                        + "UPDATE session SET deleted_at = 5000 WHERE name = 'B';"
                          "UPDATE session SET deleted_at = 6000 WHERE name = 'C';");
    ASSERT_EQ(hub.deletedSessions.size(), 2u);
    ASSERT_EQ(hub.deletedSessions[1].name, "B") << "the last deleted first";
    // RAISE(ABORT) fails the DELETE statement that meets it and undoes that statement's changes.
    // The WHEN clause limits this to B, so the delete of C goes through.
    onHub(hub, "CREATE TEMP TRIGGER keep_b BEFORE DELETE ON session WHEN old.name = 'B' "
               "BEGIN SELECT RAISE(ABORT, 'kept'); END");

    hub.emptyDeleted();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Delete all 2 deleted sessions forever: every take, mix and recording in them? "
                                "This cannot be undone.");
    answerLast("Delete forever");
    ASSERT_EQ(hub.deletedSessions.size(), 1u);
    EXPECT_EQ(hub.deletedSessions[0].name, "B");
    const auto status = hub.statusSnapshot().text;
    EXPECT_TRUE(status.startsWith("The session was not deleted: ")) << status;
    EXPECT_FALSE(status.containsChar('\n')) << "one line";
}

// The name is passed in, while the author and the unit are read from the page's controls. Blank
// name and author give the defaults, and blanks around a text are cut: " Room 1 " is stored as
// "Room 1".
TEST_F(SessionsHub, ANewSessionTakesItsNameAuthorAndUnitFromThePages)
{
    auto& hub = makeRoadHub();
    struct Row {
        const char* name;
        const char* author;
        const char* unit;
        const char* storedName;
        const char* storedAuthor;
    };
    const Row rows[] = {
        { "  ", "", "cm", "Untitled session", "Vorlane" },
        { " Room 1 ", " Ann ", "in", "Room 1", "Ann" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.storedName);
        // Set without a notification, so that no change listener acts on the session open now and
        // the values are first used by createSession.
        hub.exportTab.authorEditor.setText(row.author, juce::dontSendNotification);
        hub.distanceUnitBox.setText(row.unit, juce::dontSendNotification);
        ASSERT_TRUE(hub.createSession(row.name, false));
        EXPECT_EQ(hub.session->name, row.storedName);
        EXPECT_EQ(hub.session->author, row.storedAuthor);
        EXPECT_EQ(hub.session->distanceUnit, row.unit);
        // The new session is also the one opened last, so it heads the list.
        EXPECT_EQ(hub.sessions.front().id, hub.session->id) << "the list was read again";
    }
}

// Each row gives the text typed, whether the library refuses it, what saveNotes returns and what
// the open session holds afterwards. Text of blanks only is saved with success but held as no
// notes at all.
TEST_F(SessionsHub, NotesAreStoredAsTypedAndHeldTrimmed)
{
    auto& hub = makeRoadHub();
    struct Row {
        const char* typed;
        bool refused;
        bool stored;
        std::optional<std::string> held;
    };
    // The order matters: the last row is refused and expects no notes because the row before it
    // left none. With " ok \n" just before it, the held value would still be "ok".
    const Row rows[] = {
        { " ok \n", false, true, "ok" },
        { "   ", false, true, std::nullopt },
        { "late", true, false, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The trigger stays on the connection once it is made, so each later save would fail too;
        // the refused row has to come last.
        if (row.refused)
            onHub(hub, "CREATE TEMP TRIGGER no_notes BEFORE UPDATE OF notes ON session "
                       "BEGIN SELECT RAISE(ABORT, 'no'); END");
        EXPECT_EQ(hub.saveNotes(row.typed), row.stored);
        EXPECT_EQ(hub.session->notes, row.held);
        if (row.refused) {
            EXPECT_EQ(hub.sessionTab.statusLabel.getText(), "The notes were not saved");
        }
    }
}

// The takes of the second session have sweeps of 15, 10.0000001 and 7 seconds, from the oldest to
// the newest. The box has no 7, so the newest take is passed over and the one before it gives 10,
// its tiny excess ignored; the 15 of the oldest is not used. The test then clones and deletes
// takes in the same session.
TEST_F(SessionsHub, OpeningASessionTakesTheNewestKnownSweepLength)
{
    auto& hub = hubWith(R"(
INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('Old', 'Me', 2, 2000);
INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('Takes', 'Me', 2, 1000);
INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface)
    VALUES (2, 1, NULL, 1, 1700000000000, '0.1.0', 'Interface');
INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface)
    VALUES (2, 2, NULL, 1, 1700000001000, '0.1.0', 'Interface');
INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface)
    VALUES (2, 3, 'Room', 1, 1700000002000, '0.1.0', 'Interface');
INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20, 20000, 15, 1.6);
INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (2, 20, 20000, 10.0000001, 1.6);
INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (3, 20, 20000, 7, 1.6);
UPDATE session SET last_take_number = 3 WHERE id = 2;
)");
    // Each item's id is its length in seconds, so the selected id can be compared with a length
    // directly.
    for (const int seconds : { 5, 10, 15, 20 })
        hub.captureTab.sweepBox.addItem(juce::String(seconds) + " s", seconds);
    // No take has a 5-second sweep, so the 10 expected below can only come from opening the
    // session.
    hub.captureTab.sweepBox.setSelectedId(5, juce::dontSendNotification);
    ASSERT_TRUE(hub.openSession(hub.sessions[1].id));
    EXPECT_EQ(hub.captureTab.sweepBox.getSelectedId(), 10) << "the newest take whose length the box holds";
    ASSERT_EQ(hub.takes.size(), 3u);
    EXPECT_EQ(hub.selectedTake, 2) << "the last take is in view";

    // Its clone starts with the default name, and is the take in view after.
    hub.cloneTake();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->getTextEditorContents("v"), "Room (copy of 3)");
    answerLast("OK");
    ASSERT_EQ(hub.takes.size(), 4u);
    // The clone is added at the end, at index 3, and the view moves to it from index 2.
    EXPECT_EQ(hub.selectedTake, 3);
    EXPECT_EQ(hub.takes[3].name, "Room (copy of 3)");

    // Deleting the take in view puts the last one left in view.
    hub.selectedTake = 1;
    // Index 1 is the take numbered 2. It has no name, so the question calls it "Take 2".
    hub.deleteTake();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Delete take");
    EXPECT_EQ(shown[1].message, "Delete Take 2 from the session? Its audio and its mixes go with it.");
    answerLast("Delete");
    ASSERT_EQ(hub.takes.size(), 3u);
    // Numbers are not given out again: takes 1 and 3 and the clone are left, so number 3 moves up
    // to index 1 and the last index is 2.
    EXPECT_EQ(hub.takes[1].number, 3);
    EXPECT_EQ(hub.selectedTake, 2);
}

// Rows written behind the hub's back show whether the lists were read again: "Zed" can appear in
// the form only after a fresh read, even when the command itself was refused.
TEST_F(SessionsHub, CatalogCommandsReadTheListsAgainWhateverTheyGave)
{
    auto& hub = makeRoadHub();
    // Searches the form's lists at the time of each call, so the same check works before and after
    // a reload.
    const auto has = [&hub](const char* name) {
        for (const auto& entry : hub.sessionTab.form.lists.speakerModels)
            if (entry.name == name)
                return true;
        return false;
    };
    onHub(hub, "INSERT INTO speaker_model (name, factory) VALUES ('Zed', 0)");
    hub.addCatalogModel(CabForm::speaker, "V30");
    EXPECT_EQ(hub.statusSnapshot().text, "The model was not added: the name is taken.");
    EXPECT_TRUE(has("Zed")) << "the lists were read again";

    hub.addCatalogModel(CabForm::speaker, "Custom 12");
    EXPECT_TRUE(has("Custom 12"));

    // One list that cannot be read: the others are there, one line for all.
    onHub(hub, "CREATE TEMP TABLE speaker_size (x)");
    // Clears the line left by the commands above, so the text checked next comes from loadCatalog.
    // SQLite looks up a plain table name among the temporary tables first, so the one-column table
    // hides the real one and reading the sizes fails.
    hub.showStatus({});
    hub.loadCatalog();
    const auto status = hub.statusSnapshot().text;
    EXPECT_TRUE(status.startsWith("The cabinet's lists could not be read: ")) << status;
    EXPECT_FALSE(status.containsChar('\n'));
    // The list that failed is empty instead of keeping its earlier rows, and the lists that could
    // be read are filled.
    EXPECT_TRUE(hub.sessionTab.form.lists.speakerSizes.empty());
    EXPECT_FALSE(hub.sessionTab.form.lists.instruments.empty());
    EXPECT_TRUE(has("Custom 12"));
}

// The same missing rig is asked for twice. Neither take gets a rig, but only the one whose source
// is "capture" puts a failure in the status line; for the imported one the line stays empty.
TEST_F(SessionsHub, OnlyACapturedTakesRigIsReadAndItsFailureTold)
{
    auto& hub = makeRoadHub();
    tarn::library::Take take;
    take.rig = tarn::library::Id<tarn::library::RigTag>(99); // no such rig
    for (const char* source : { "file_import", "capture" }) {
        SCOPED_TRACE(source);
        take.source = source;
        // Cleared on each pass, so a message from one source cannot count for the next.
        hub.showStatus({});
        EXPECT_FALSE(hub.takeRig(take).has_value());
        EXPECT_EQ(hub.statusSnapshot().text.startsWith("The take's rig could not be read: "),
                  take.source == "capture");
    }
}

// Answer 0 leaves both the kept capture and the status line as they were. Answer 1 drops the
// capture and replaces the line, so a line is shown first to make the difference visible.
TEST_F(SessionsHub, OnlyTheDiscardAnswerDropsTheCaptureNotStored)
{
    auto& hub = makeRoadHub();
    hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>();
    hub.showResult("Kept", 1);
    hub.discardAnswer(0);
    EXPECT_NE(hub.keptCapture, nullptr);
    EXPECT_EQ(hub.statusText, "Kept");
    hub.discardAnswer(1);
    EXPECT_EQ(hub.keptCapture, nullptr);
    EXPECT_EQ(hub.statusText, "The capture was discarded: nothing was saved.");
    EXPECT_EQ(hub.statusLevel, 0);
}

// Calls the header's callbacks as its menus would and checks the hub behind them. The steps build
// on each other: which session is open, its name and the number of boxes shown carry over from one
// to the next.
TEST_F(SessionsHub, TheHeadersCommandsReachTheSessionsAndTheLibrary)
{
    auto& hub = hubWith(kThreeSessions);
    auto& header = hub.header;
    const auto typeAndAnswer = [&](const juce::String& text) {
        ASSERT_NE(lastBox(), nullptr);
        lastBox()->getTextEditor("v")->setText(text);
        answerLast("OK");
    };

    // The session menu reads the sessions again as it opens.
    onHub(hub, "INSERT INTO session (name, author, distance_unit_id, last_opened_at) VALUES ('D', 'Me', 2, 500)");
    header.onSessionMenuOpening(header);
    ASSERT_EQ(names(hub), (juce::StringArray { "A", "B", "C", "D" }));
    EXPECT_EQ(header.sessions().names.size(), 4u);
    // The index is the row of the open session, which is still A after D was added at the end.
    EXPECT_EQ(header.sessions().index, 0);

    // A session chosen there (by its id) opens, unless a capture is not
    // stored yet; an id no longer in the list opens nothing.
    const auto idC = header.sessions().ids[2];
    // While a capture is kept, choosing a session and renaming must both show the same notice
    // instead of doing their work, and leave A open.
    hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>();
    for (const auto& pick : std::vector<std::function<void()>> { [&] { header.onSessionChosen(idC); },
                                                                 [&] { header.onRenameSession(); } }) {
        const auto before = shown.size();
        pick();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_TRUE(shown.back().message.startsWith("The last capture is not saved yet")) << shown.back().message;
        EXPECT_EQ(hub.session->name, "A");
        answerLast("OK");
    }
    // With the capture gone the same choice goes through, which shows that it alone was holding
    // the commands back.
    hub.keptCapture.reset();
    header.onSessionChosen(424242);
    EXPECT_EQ(hub.session->name, "A");
    header.onSessionChosen(idC);
    EXPECT_EQ(hub.session->name, "C");
    EXPECT_EQ(header.sessions().index, 2);

    // Rename starts with the name; the list and the menu take the new one.
    header.onRenameSession();
    EXPECT_EQ(shown.back().title, "Rename the session");
    EXPECT_EQ(lastBox()->getTextEditorContents("v"), "C");
    typeAndAnswer(" Cab room ");
    EXPECT_EQ(hub.session->name, "Cab room");
    EXPECT_EQ(header.sessions().names[2], "Cab room");
    // Blanks, the same name, or an answer for a session no longer open
    // rename nothing.
    hub.showStatus({});
    // The first two texts are answered for the session still open. For "Later", A is opened while
    // the box is up, so neither A nor "Cab room" may take the new name.
    for (const char* text : { "  ", "Cab room", "Later" }) {
        SCOPED_TRACE(text);
        header.onRenameSession();
        if (juce::String(text) == "Later")
            hub.openSessionAt(rowOf(hub, "A"));
        typeAndAnswer(text);
        EXPECT_EQ(names(hub), (juce::StringArray { "A", "B", "Cab room", "D" }));
        EXPECT_EQ(hub.statusSnapshot().text, "");
    }

    header.onNewSession();
    EXPECT_EQ(shown.back().title, "New session name");
    typeAndAnswer("E");
    EXPECT_EQ(hub.session->name, "E");
    header.onDeleteSession();
    EXPECT_EQ(shown.back().message, "Move \"E\" to Deleted sessions? You can restore it there, or delete it forever.");
    answerLast("Cancel");

    // The gear menu.
    header.onDeletedSessions();
    auto* window = hub.deletedPanel.findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE(window, nullptr);
    window->exitModalState(0);
    // The window goes only when the message loop turns, so the test waits until the panel has no
    // dialog above it before it goes on.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return hub.deletedPanel.findParentComponentOfClass<juce::DialogWindow>() == nullptr; }, 5000));
    const auto recents = header.recentLibraries();
    ASSERT_EQ(recents.size(), 1u);
    EXPECT_EQ(recents[0].name, "library.db");
    EXPECT_TRUE(recents[0].current);
    const auto before = shown.size();
    // The only recent entry is the library in use, so choosing it brings the refusal.
    header.onOpenRecent(0);
    ASSERT_TRUE(shownCount(before + 1));
    EXPECT_TRUE(shown.back().message.startsWith("The library was not opened: it is the library in use."));
    answerLast("OK");
    // One empty path for each of the two choosers below, taken from the front in turn. The titles
    // in requests prove that both were really asked.
    chosen = { fs::path(), fs::path() };
    header.onOpenAnotherLibrary();
    header.onExportLibrary();
    // Gives a box that comes late time to appear before the boxes are counted.
    test::pumpUntil(nullptr, 100);
    EXPECT_EQ(requests, (std::vector<juce::String> { "Open another library", "Export library" }));
    EXPECT_EQ(shown.size(), before + 1) << "cancelled choosers do nothing";
}

// Starts with every place reset and one radius too large, and calls rigChanged twice: the first
// call corrects the places, the second finds nothing left to do.
TEST_F(SessionsHub, ARigChangeKeepsOnePlaceOnAndTheGrilleInsideTheSpeaker)
{
    auto& hub = makeRoadHub();
    for (auto& place : hub.places)
        place = {};
    hub.places[2].radiusMm = 200.0; // beyond a 12-inch cone, the size of a rig that states none
    hub.statusText = "Last take: clean";
    const auto changed = hub.rigChanged();
    // One flag for each place, set where its setup was altered. Place 2 had its radius cut from
    // 200 to 141, so its flag is set; place 0 was only turned on, and its flag is not.
    EXPECT_EQ(changed, (std::array<bool, 6> { false, false, true, false, false, false }));
    EXPECT_TRUE(hub.places[0].on) << "no place was on";
    EXPECT_DOUBLE_EQ(hub.places[2].radiusMm, 141.0);
    EXPECT_TRUE(hub.statusText.isEmpty()) << "the notes on the last take went with the places";

    hub.statusText = "Last take: clean";
    // The places already fit the rig, so no flag is set and the status line stays. It is cleared
    // only when a place was altered, as in the first call.
    EXPECT_EQ(hub.rigChanged(), (std::array<bool, 6> {}));
    EXPECT_EQ(hub.statusText, "Last take: clean");
}
