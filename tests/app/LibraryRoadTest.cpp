// The library road through the main component, over real library files:
// the check of another library and its question, the switch, the fault
// dialog, the recent libraries and the library copy.

#include "app/logic/RecentLibraries.h"
#include "kit/sql/SqliteApi.h"

#include "tests/FailingCalls.h"
#include "tests/app/RoadFixture.h"
#include "tests/audio/ScriptedDevices.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::hub::RoadTest;

// Paths are UTF-8 bytes here, and a juce::String made straight from a char pointer expects plain
// ASCII, so file names with other characters need fromUTF8.
juce::String textOf(const fs::path& path) { return juce::String::fromUTF8(path.c_str()); }

// An SQLite file of another program.
void makeForeignDatabase(const fs::path& path)
{
    // The file is a sound SQLite database with a foreign table, so opening it meets the "not a
    // Ferrow library" refusal and not the one for a damaged file.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(db, "CREATE TABLE note (text TEXT); INSERT INTO note VALUES ('theirs')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Another process that holds the file's lock, as another window of the
// program does, until it is destroyed. Only calls that are safe after a fork
// run in the child.
class LockHolder {
public:
    // Returns only after the child has reported whether it got the lock, so a hub made next meets
    // the lock already in place. Callers check held(), since a failed pipe, fork or lock leaves it
    // false.
    explicit LockHolder(const fs::path& path)
    {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        pid_ = ::fork();
        // The child must close its copy of the parent's write end. If it kept one, its read below
        // would never see the end of the pipe, and the destructor would wait forever.
        if (pid_ == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            // The lock belongs to this open file and lasts until the child exits. LOCK_NB makes a
            // lock held elsewhere an immediate 'n'; waiting for it would leave the parent stuck in
            // its own read.
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(toParent[1], &held, 1);
            // Nothing is ever written to this pipe: the read returns when the parent closes its
            // end, or when the parent process dies. _exit then skips the exit handlers and stream
            // buffers inherited from the test process.
            char c;
            (void)!::read(toChild[0], &c, 1);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        // Keeping this end open is what keeps the child, and so the lock, alive.
        toChild_ = toChild[1];
        char held = 0;
        // The parent has closed its own write end by now, so a child that dies without answering
        // gives a read of 0 bytes and held_ stays false.
        held_ = ::read(toParent[0], &held, 1) == 1 && held == 'y';
        ::close(toParent[0]);
    }
    // The order matters: closing the pipe lets the child go, and waiting first would never return.
    // Once this is done the child has exited and its lock is gone.
    ~LockHolder()
    {
        if (toChild_ >= 0)
            ::close(toChild_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    bool held() const { return held_; }

private:
    // With -1 in both fields the destructor does nothing after a constructor that returned early.
    pid_t pid_ = -1;
    int toChild_ = -1;
    bool held_ = false;
};

} // namespace

// Every entry of the road asks the guards in their order; the first that
// holds says why in its own words, and nothing else happens.
TEST_F(RoadTest, EveryStepOfTheRoadStopsAtTheFirstGuardThatHolds)
{
    const auto other = dir / "other.ferrowlibrary";
    makeLibrary(other);
    // Five ways into the road, from the menu entry down to the switch itself. The inner ones are
    // called directly to show that each asks the guards again, since the state may change between
    // the question and its answer.
    const std::pair<const char*, std::function<void(CaptureComponent&)>> entries[] = {
        { "openAnotherLibrary", [](CaptureComponent& hub) { hub.openAnotherLibrary(); } },
        { "askToSwitch", [&](CaptureComponent& hub) { hub.askToSwitch(other); } },
        { "askAfterCheck",
          [&](CaptureComponent& hub) { hub.askAfterCheck(other, tarn::library::Result<fs::path>(other)); } },
        { "switchLibrary", [&](CaptureComponent& hub) { hub.switchLibrary(other); } },
        { "useLibrary", [&](CaptureComponent& hub) { hub.useLibrary(other); } },
    };
    // Row k puts guard k and every later one in place.
    const std::pair<const char*, std::function<void(CaptureComponent&)>> guards[] = {
        { "The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page.",
          [](CaptureComponent& hub) { hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>(); } },
        { "Wait for the capture to finish.", [](CaptureComponent& hub) { hub.capturing = true; } },
        { "A DI sample is being recorded: stop it with Rec and keep or drop it, then switch libraries.",
          [](CaptureComponent& hub) { hub.recorder.saving = true; } },
        { "Close the open dialog first, then switch libraries.",
          [](CaptureComponent& hub) { hub.showNotice("Another box"); } },
    };
    auto& hub = makeRoadHub();
    const auto inUse = hub.holder.path;
    for (std::size_t k = 0; k < std::size(guards); ++k) {
        for (const auto& [entry, run] : entries) {
            SCOPED_TRACE(std::string(entry) + ": " + guards[k].first);
            // With the later guards also in place, the message proves the order. For k = 1 a
            // capture runs, a recording is being saved and a box is open, yet only "Wait for the
            // capture to finish." may appear.
            for (std::size_t later = k; later < std::size(guards); ++later)
                guards[later].second(hub);
            // Counted after the guards are set, because the last guard shows a box of its own.
            const auto before = shown.size();
            run(hub);
            // Gives a chooser or a check that was wrongly started time to show itself before the
            // lists are looked at.
            test::pumpUntil(nullptr, 50);
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().message, guards[k].first);
            EXPECT_TRUE(requests.empty()) << "no chooser";
            EXPECT_FALSE(hub.road.checking) << "no check";
            EXPECT_EQ(hub.holder.path, inUse);
            // All four guards are taken away again, including the dialog slot, so the next entry
            // meets only those its own round sets.
            hub.keptCapture.reset();
            hub.capturing = false;
            hub.recorder.saving = false;
            hub.dialogSlot.release();
        }
    }

    // Without a library every entry stops, silently.
    destroyHub();
    // A folder under the library's name makes the open fail, which leaves a hub without a library.
    // The first hub is destroyed before, so the file is no longer in use when it is removed.
    fs::remove(data / "library.db");
    fs::create_directories(data / "library.db");
    shown.clear();
    auto& without = makeRoadHub();
    ASSERT_EQ(without.library(), nullptr);
    for (const auto& [entry, run] : entries) {
        SCOPED_TRACE(entry);
        run(without);
        test::pumpUntil(nullptr, 50);
        EXPECT_TRUE(shown.empty());
        EXPECT_TRUE(requests.empty());
        EXPECT_FALSE(without.road.checking);
    }
}

TEST_F(RoadTest, OneCheckRunsAtATimeAndOnlyTheNewestRequestWaits)
{
    // This library is never made, so its check ends in a refusal.
    const auto missing = dir / "missing.ferrowlibrary";
    makeLibrary(dir / "b.ferrowlibrary");
    makeLibrary(dir / "c.ferrowlibrary");
    auto& hub = makeRoadHub();

    // Two recent libraries chosen quickly: the first one's check runs, and
    // its refusal is dropped for the second path.
    hub.update.settings.setValue("library.recent.2", textOf(missing));
    hub.update.settings.setValue("library.recent.3", textOf(dir / "b.ferrowlibrary"));
    ASSERT_EQ(hub.recentForMenu().size(), 3u);
    // Indexes count from 0 in the menu's list: 0 is the library in use, 1 the missing one and 2 is
    // b. Both calls come before any message is handled, so the second arrives while the first is
    // still being dealt with.
    hub.openRecentLibrary(1);
    hub.openRecentLibrary(2);
    ASSERT_TRUE(shownCount(1));
    // The expected box is already there; the extra wait gives the first request's refusal time to
    // appear, and the count is then checked again.
    test::pumpUntil(nullptr, 200);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Switch to b.ferrowlibrary? The library you use now stays where it is:\n"
                                    + textOf(hub.holder.path));
    EXPECT_EQ(shown[0].buttons, (juce::StringArray { "Open", "Cancel" }));
    test::hub::answer(*lastBox(), "Cancel");

    // A third request while one runs and one waits takes the waiting one's place.
    hub.askToSwitch(missing);
    hub.askToSwitch(dir / "b.ferrowlibrary");
    // The missing library is being checked and b waits; c takes b's place, so the only question is
    // about c and neither the refusal nor b is shown.
    hub.askToSwitch(dir / "c.ferrowlibrary");
    ASSERT_TRUE(shownCount(2));
    test::pumpUntil(nullptr, 200);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].message.startsWith("Switch to c.ferrowlibrary?"));
    EXPECT_EQ(hub.holder.path, fs::canonical(data / "library.db")) << "Cancel kept the library in use";
}

TEST_F(RoadTest, ACheckWhoseWorldChangedMeanwhileChangesNothing)
{
    const auto other = dir / "other.ferrowlibrary";
    makeLibrary(other);
    auto& hub = makeRoadHub();
    const auto inUse = hub.holder.path;

    // "Open" answered while another check runs.
    hub.askToSwitch(other);
    // No messages are handled between the two calls, so the check's result cannot have been
    // delivered yet and the refusal does not depend on timing.
    hub.useLibrary(other);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Another library is still being checked: try again in a moment.");

    // That notice is the open dialog the check's result then meets.
    ASSERT_TRUE(shownCount(2));
    EXPECT_EQ(shown[1].message, "Close the open dialog first, then switch libraries.");
    test::pumpUntil(nullptr, 200);
    EXPECT_EQ(shown.size(), 2u) << "no question";
    EXPECT_EQ(hub.holder.path, inUse);

    // A result that comes after the hub is gone reaches nothing.
    test::hub::answer(*lastBox(), "OK");
    // The notice has to be answered first, or the open-dialog guard would stop this request before
    // any check began.
    hub.askToSwitch(other);
    destroyHub();
    test::pumpUntil(nullptr, 300);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(RoadTest, TheHubsTeardownStopsAndWaitsForACheckStillRunning)
{
    const auto other = dir / "other.ferrowlibrary";
    makeLibrary(other);
    auto& hub = makeRoadHub();
    // Both flags are atomic because the hook sets them on the check's thread while the test reads
    // them on the message thread.
    std::atomic<bool> entered { false };
    std::atomic<bool> stopped { false };
    hub.seams.switchCheckStarts = [&](tarn::ui::JobRun& run) {
        entered = true;
        // The loop plays a slow check that ends when asked to. Its limit of 30000 sleeps of 1 ms,
        // about half a minute, turns a teardown that never cancels into a failed expectation and
        // not an endless test.
        for (int i = 0; i < 30000 && !run.cancel.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = run.cancel.load();
    };
    hub.askToSwitch(other);
    ASSERT_TRUE(test::pumpUntil([&] { return entered.load(); }, 10000));
    destroyHub();
    // Read straight after the destructor with no pumping between, so it is true only if the
    // teardown waited for the thread. The hook also uses this test's local variables, which is
    // another reason it must be over by now.
    EXPECT_TRUE(stopped) << "the check was asked to stop, and waited for";
    test::pumpUntil(nullptr, 100);
    EXPECT_TRUE(shown.empty()) << "its result reaches nothing";
}

TEST_F(RoadTest, ASwitchOpensTheOtherLibraryOrLeavesTheOneInUseAsItWas)
{
    const auto foreign = dir / "theirs.db";
    makeForeignDatabase(foreign);
    const auto empty = dir / "empty.ferrowlibrary";
    makeLibrary(empty);
    auto& hub = makeRoadHub();
    const auto inUse = hub.holder.path;
    const auto firstSession = hub.session->id;

    // The library in use itself.
    hub.askToSwitch(data / "." / "library.db");
    ASSERT_TRUE(shownCount(1));
    // The path given has a "." in it and differs as text from the one in use, so the library is
    // recognised by the file it leads to. The notice still shows the path as it was given.
    EXPECT_EQ(shown[0].message, "The library was not opened: it is the library in use.\n\n"
                                    + textOf(data / "." / "library.db")
                                    + "\n\nThe library open now stays as it is.");
    test::hub::answer(*lastBox(), "OK");

    // A file that opens as no library of ours: the status line comes back,
    // and what plays goes on.
    hub.engine.noiseOn = true;
    ASSERT_TRUE(hub.engine.secondPlayback.start(1));
    ASSERT_TRUE(hub.engine.source.start(2));
    hub.recorder.pendingClip = { 0.5f };
    hub.recorder.clipPending = true;
    hub.reviewTab.playLiveButton.setToggleState(true, juce::dontSendNotification);
    // Gathers six signs of playing or queued sound into one list: all must still be true after the
    // refused switch and all false after the successful one.
    const auto sounding = [&] {
        return std::vector<bool> { hub.engine.noiseOn.load(), hub.engine.secondPlayback.kind() != 0,
                                   hub.engine.source.kind() != 0, hub.recorder.clipPending,
                                   !hub.recorder.pendingClip.empty(), hub.reviewTab.playLiveButton.getToggleState() };
    };
    hub.showStatus("Where it was");
    // Called directly, without the check and its question, so here it is the opening itself that
    // finds the file is foreign.
    hub.useLibrary(foreign);
    EXPECT_EQ(sounding(), std::vector<bool>(6, true));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].message, "The library was not opened: the file is not a Ferrow library.\n\n" + textOf(foreign)
                                    + "\n\nThe library open now stays as it is.");
    EXPECT_EQ(hub.statusSnapshot().text, "Where it was");
    EXPECT_EQ(hub.holder.path, inUse);
    EXPECT_EQ(hub.session->id, firstSession);
    test::hub::answer(*lastBox(), "OK");

    // A library without sessions gets one, and is remembered; nothing
    // sounds any more.
    hub.useLibrary(empty);
    // No messages are pumped before this line: the switch is complete when useLibrary() returns.
    // The path kept is the canonical one, which is why the test resolves it too.
    ASSERT_EQ(hub.holder.path, fs::canonical(empty));
    EXPECT_EQ(sounding(), std::vector<bool>(6, false));
    ASSERT_EQ(hub.sessions.size(), 1u);
    EXPECT_EQ(hub.session->name, "Untitled session");
    EXPECT_EQ(hub.statusSnapshot().text, "The library in use is now " + textOf(fs::canonical(empty)) + ".");
    EXPECT_EQ(hub.update.settings.getValue("library.path"), textOf(fs::canonical(empty)));
    // The new library goes to the front of the recent list and the former one moves to second
    // place, ready for switching back.
    EXPECT_EQ(hub.update.settings.getValue("library.recent.1"), textOf(fs::canonical(empty)));
    EXPECT_EQ(hub.update.settings.getValue("library.recent.2"), textOf(inUse));
}

TEST_F(RoadTest, AChangeThatCannotBeSavedFirstIsLostOnlyWhenTheUserSwitchesAnyway)
{
    const auto other = dir / "other.ferrowlibrary";
    makeLibrary(other);
    auto& hub = makeRoadHub();
    const auto inUse = hub.holder.path;
    // A temporary trigger exists only in the connection that made it and is not written to the
    // file. Storing the author fails for this hub, while the same library opened again later is
    // unaffected.
    onHub(hub, "CREATE TEMP TRIGGER no_author BEFORE UPDATE OF author ON session BEGIN SELECT RAISE(ABORT, 'no'); END");
    // Without a notification the new author is only text in the editor, so the attempt to store it
    // is made by the switch.
    hub.exportTab.authorEditor.setText("Someone", juce::dontSendNotification);

    // Cancel has to come first: it leaves the library and the unsaved author as they were for the
    // second round, while "Switch anyway" leaves that library for good.
    for (const char* answer : { "Cancel", "Switch anyway" }) {
        SCOPED_TRACE(answer);
        const auto before = shown.size();
        hub.switchLibrary(other);
        ASSERT_TRUE(shownCount(before + 1));
        const auto& asked = shown.back();
        EXPECT_TRUE(asked.message.startsWith("A change could not be saved first: ")) << asked.message;
        EXPECT_TRUE(asked.message.endsWith(".\n\nSwitch anyway? The unsaved change is lost."));
        EXPECT_EQ(asked.buttons, (juce::StringArray { "Switch anyway", "Cancel" }));
        test::hub::answer(*lastBox(), answer);
    }
    // Cancel kept the library; "Switch anyway" left the author unsaved.
    ASSERT_TRUE(test::pumpUntil([&] { return hub.holder.path == fs::canonical(other); }, 10000));
    // The former library can be opened as a file once the hub has moved to the other one, which
    // the wait above ensures. Reading it back shows the author from before the edit.
    auto old = tarn::library::openFile(inUse, tarn::library::OpenKind::anotherFile, [](const std::string&) {});
    ASSERT_TRUE(old.ok());
    const auto sessions = old.value().store->library.listSessions("read");
    ASSERT_TRUE(sessions.ok());
    EXPECT_EQ(sessions.value().front().author, "Vorlane");
}

namespace {

// Adds one scripted device to each hub, so that a missing current device means the hub held it
// back and not that there was none to open.
class FaultDialog : public RoadTest {
protected:
    CaptureComponent& makeFaultHub(CaptureComponent::LibraryStart start = CaptureComponent::LibraryStart::inConstructor)
    {
        auto& hub = makeRoadHub(start);
        hub.deviceManager.addAudioDeviceType(
            std::make_unique<test::ScriptedType>("Fake", std::vector<std::string> { "Interface A" }));
        return hub;
    }

    // A hub on a data folder made again and arranged, with no box shown yet.
    CaptureComponent& makeFaultHubOn(const std::function<void()>& arrange,
                                     CaptureComponent::LibraryStart start = CaptureComponent::LibraryStart::inConstructor)
    {
        // The folder is emptied first and arranged after its settings are written, because a hub
        // started in its constructor reads both at once. No hub may be alive on the folder when
        // this runs. Boxes from an earlier row are cleared so that counts start at zero.
        fs::remove_all(data);
        test::writeQuietSettings(data);
        arrange();
        shown.clear();
        return makeFaultHub(start);
    }

    // The settings object writes its changes to disk when it is destroyed at the end of this
    // function, so the path is in the file before a hub is made. It must therefore be called
    // before the hub that should read it.
    void remember(const fs::path& path)
    {
        juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
        settings.setValue("library.path", textOf(path));
    }
};

} // namespace

TEST_F(FaultDialog, OffersTheDefaultLibraryOnlyWhereItCanHelp)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        fs::path shownPath;
        // Null where the reason's exact words are not checked; the message's start and its closing
        // path still are.
        const char* why;
        bool offersDefault;
    };
    // Lives outside the rows because the lock has to outlast the function that takes it, through
    // the making of the hub and the checks.
    std::unique_ptr<LockHolder> holder;
    const auto theirs = dir / "theirs.ferrowlibrary";
    // The default library is offered when the remembered file is gone. It is not offered when the
    // default itself is the damaged file, nor when the remembered library is there and merely open
    // elsewhere.
    const Row rows[] = {
        { "a remembered library that was moved away", [&] { remember(dir / "moved.ferrowlibrary"); },
          dir / "moved.ferrowlibrary", "the file is not there (its drive may be unplugged, or it was moved or renamed)",
          true },
        { "a damaged default library", [&] { std::ofstream(data / "library.db") << std::string(20000, 'x'); },
          data / "library.db", nullptr, false },
        { "a remembered library open in another window",
          [&] {
              makeLibrary(theirs);
              remember(theirs);
              // The library is made and remembered first; the lock is then taken by another
              // process, so the hub meets it as it would meet a second window.
              holder = std::make_unique<LockHolder>(theirs);
              ASSERT_TRUE(holder->held());
          },
          theirs, "it is open in another Ferrow window, or in another program", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto& hub = makeFaultHubOn(row.arrange);
        ASSERT_EQ(hub.library(), nullptr);
        // Asking for the device without a library must leave exactly one dialog, not one from the
        // start and another from this call.
        hub.openAudioDevice();
        ASSERT_EQ(shown.size(), 1u);
        const auto path = textOf(row.shownPath);
        EXPECT_TRUE(shown[0].message.startsWith("The library could not be opened: ")) << shown[0].message;
        EXPECT_TRUE(shown[0].message.endsWith(".\n\n" + path)) << shown[0].message;
        if (row.why != nullptr) {
            EXPECT_EQ(shown[0].message, juce::String("The library could not be opened: ") + row.why + ".\n\n" + path);
        }
        const juce::StringArray withDefault { "Choose another...", "Use the default library", "Quit" };
        const juce::StringArray withoutDefault { "Choose another...", "Quit" };
        EXPECT_EQ(shown[0].buttons, row.offersDefault ? withDefault : withoutDefault);
        EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice(), nullptr) << "no device without a library";
        // The hub goes before the next row deletes and rebuilds the data folder under it; the lock
        // is then released for that row.
        destroyHub();
        holder.reset();
    }
}

TEST_F(FaultDialog, ComesBackUntilALibraryOpensOrTheUserQuits)
{
    const auto moved = dir / "moved.ferrowlibrary";
    remember(moved);
    const auto foreign = dir / "theirs.db";
    makeForeignDatabase(foreign);
    auto& hub = makeFaultHub();
    hub.openAudioDevice();
    ASSERT_EQ(shown.size(), 1u);

    // Another program's SQLite file, then a cancelled chooser: the dialog
    // comes back with the chosen file's fault, then as it was.
    chosen = { foreign, fs::path() };
    // The chooser uses up the listed answers in order: the foreign file for this click, then an
    // empty path, which counts as a cancel, for the next.
    test::hub::answer(*lastBox(), "Choose another...");
    ASSERT_TRUE(shownCount(2));
    EXPECT_EQ(shown[1].message, "The library could not be opened: the file is not a Ferrow library.\n\n" + textOf(foreign));
    test::hub::answer(*lastBox(), "Choose another...");
    ASSERT_TRUE(shownCount(3));
    // After the cancel the dialog repeats the fault of the file chosen last, not that of the
    // library first remembered.
    EXPECT_EQ(shown[2].message, shown[1].message);
    EXPECT_EQ(requests, (std::vector<juce::String> { "Open another library", "Open another library" }));

    // A notice that takes the dialog's place does not quit.
    hub.showNotice("Something else");
    test::hub::answer(*lastBox(), "OK");
    EXPECT_EQ(quits, 0);
    // The notice took the dialog's place and its answer was only "OK", so the fault has to be
    // shown again before "Quit" can be pressed.
    hub.showLibraryFault();
    test::hub::answer(*lastBox(), "Quit");
    // Quitting is only counted in the fixture, so the hub lives on and the same test can go on to
    // the default library.
    ASSERT_TRUE(test::pumpUntil([&] { return quits == 1; }, 5000));

    // The default library, which becomes the remembered one.
    hub.showLibraryFault();
    // Three buttons mean the default library is among the choices, as in the table of the test
    // before.
    ASSERT_EQ(shown.back().buttons.size(), 3);
    test::hub::answer(*lastBox(), "Use the default library");
    ASSERT_TRUE(test::pumpUntil([&] { return hub.library() != nullptr; }, 10000));
    EXPECT_EQ(hub.holder.path, fs::canonical(data / "library.db"));
    // The default is remembered by having no path stored at all. If the moved library's path
    // stayed, the next start would fail on it again.
    EXPECT_FALSE(hub.update.settings.containsKey("library.path"));
    EXPECT_TRUE(hub.header.isVisible() && hub.pages.isVisible() && hub.nav.isVisible());
    EXPECT_EQ(hub.captureTab.toolbarHolder.isVisible(), hub.pageInView() == CaptureComponent::capturePage);
    EXPECT_TRUE(hub.session.has_value());
    EXPECT_NE(hub.deviceManager.getCurrentAudioDevice(), nullptr) << "the device opens once a library is open";
}

TEST_F(FaultDialog, TheWindowsStartPaintsFirstThenOpensItsLibraryOrShowsTheDialog)
{
    struct Row {
        const char* name;
        std::function<void()> arrange;
        bool opens;
    };
    const Row rows[] = {
        { "a new default library", [] {}, true },
        { "a remembered library that was moved away", [&] { remember(dir / "moved.ferrowlibrary"); }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // In this mode the constructor leaves the library alone, and the first painted frame
        // starts the work. The checks up to the window's showing therefore describe the state in
        // between.
        auto& hub = makeFaultHubOn(row.arrange, CaptureComponent::LibraryStart::afterFirstPaint);
        // Before the first frame nothing reaches the library: none is made,
        // the pages wait hidden, the device and a pack wait for the start.
        EXPECT_EQ(hub.library(), nullptr);
        EXPECT_FALSE(fs::exists(data / "library.db"));
        EXPECT_FALSE(hub.header.isVisible() || hub.pages.isVisible() || hub.nav.isVisible()
                     || hub.captureTab.toolbarHolder.isVisible());
        // Both requests come too early and must be kept, not dropped or refused: no device opens,
        // no job runs and no box appears.
        hub.openAudioDevice();
        hub.openPackFile(juce::File((dir / "asked.ferrowpack").string()));
        EXPECT_FALSE(hub.job.running());
        EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE(shown.empty());

        // A real window is needed because only a shown component gets painted, and the start waits
        // for that paint.
        hub.addToDesktop(0);
        hub.setVisible(true);
        ASSERT_TRUE(test::pumpUntil([&] { return !hub.startWaits; }, 10000)) << "the first frame came";
        EXPECT_FALSE(hub.factoryClips.empty()) << "the DI clips come with the library";
        // The source's buffer has its full size in both rows, whether or not a library was opened.
        EXPECT_EQ(hub.engine.source.samples.size(), static_cast<std::size_t>(CaptureComponent::sourceCapacity));
        if (row.opens) {
            ASSERT_NE(hub.library(), nullptr);
            EXPECT_TRUE(fs::is_regular_file(data / "library.db"));
            EXPECT_TRUE(hub.header.isVisible() && hub.pages.isVisible() && hub.nav.isVisible());
            EXPECT_TRUE(hub.captureTab.toolbarHolder.isVisible() == (hub.pages.index == CaptureComponent::capturePage));
            ASSERT_TRUE(hub.session.has_value());
            EXPECT_EQ(hub.session->name, "Untitled session");
            EXPECT_NE(hub.deviceManager.getCurrentAudioDevice(), nullptr);
            // The pack asked for meanwhile is opened now (it is not there).
            ASSERT_TRUE(test::pumpUntil([&] { return !shown.empty(); }, 10000));
            // The pack file was never made, so this notice is the proof that the early request was
            // remembered and carried out.
            EXPECT_EQ(shown.back().title, "The pack was not opened");
        } else {
            EXPECT_EQ(hub.library(), nullptr);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_TRUE(shown[0].message.startsWith("The library could not be opened: ")) << shown[0].message;
            EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice(), nullptr) << "no device without a library";
            // Time for a pack notice to arrive if the request had been carried out after all; the
            // count must stay at the one fault dialog.
            test::pumpUntil(nullptr, 100);
            EXPECT_EQ(shown.size(), 1u) << "the pack is not opened without a library";
        }
        destroyHub();
    }
}

TEST_F(RoadTest, ARecentFileThatWentIsOfferedUntilTheNextCheck)
{
    const auto kept = dir / "kept.ferrowlibrary";
    const auto gone = dir / "gone.ferrowlibrary";
    makeLibrary(kept);
    makeLibrary(gone);
    {
        // The inner block ends the settings object, which writes the file before the hub reads it.
        juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
        settings.setValue("library.recent.1", textOf(kept));
        settings.setValue("library.recent.2", textOf(gone));
    }
    auto& hub = makeRoadHub();
    // The start recorded the default library first and checked the list.
    ASSERT_TRUE(test::pumpUntil([&] { return !hub.road.recentsChecking; }, 10000));
    // Removed only after the check made at the start is over, so the list kept in memory still
    // holds this file.
    fs::remove(gone);

    // Puts the mark for the library in use into the text, so one comparison covers names, order
    // and which entry is current.
    const auto names = [](const std::vector<tarn::ui::AppHeader::RecentLibrary>& entries) {
        juce::StringArray texts;
        for (const auto& entry : entries)
            texts.add(entry.name + (entry.current ? " (in use)" : ""));
        return texts;
    };
    // The list is returned at once as it is known, and the call starts a check in the background.
    // The missing file is thus still listed here and has gone from the next call after that check,
    // which keeps a slow drive from holding up the menu.
    EXPECT_EQ(names(hub.recentForMenu()),
              (juce::StringArray { "library.db (in use)", "kept.ferrowlibrary", "gone.ferrowlibrary" }));
    ASSERT_TRUE(test::pumpUntil([&] { return !hub.road.recentsChecking; }, 10000));
    const auto entries = hub.recentForMenu();
    EXPECT_EQ(names(entries), (juce::StringArray { "library.db (in use)", "kept.ferrowlibrary" }));
    EXPECT_EQ(entries[1].folder, textOf(dir));
}

namespace {

// Fails the flush of any folder; files flush as usual.
int folderSyncFails(int fd)
{
    // Stands in for fsync during one export. Flushing a folder is what makes a new file name in it
    // durable, so this failure leaves a complete copy whose place on the drive is unconfirmed.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

} // namespace

TEST_F(RoadTest, TheLibraryCopyGoesWhereTheUserSaidAndTellsWhatBecameOfIt)
{
    fs::create_directories(dir / "out");
    std::ofstream(dir / "out" / "old.db") << "the user's file";
    std::ofstream(dir / "out" / "taken.ferrowlibrary") << "another file";
    auto& hub = makeRoadHub();
    const auto out = [&](const char* name) { return textOf(dir / "out" / name); };
    struct Row {
        const char* chosen;
        bool folderFlushFails;
        juce::String status; // empty: a notice
        juce::String notice;
    };
    // A name without an extension gets ".ferrowlibrary" added. The chooser was asked about
    // "old.db" itself, so that file is replaced; it was asked about "taken", not about the
    // "taken.ferrowlibrary" that results, so that file is left alone and the export refused.
    const Row rows[] = {
        { "backup", false, "The library was exported to " + out("backup.ferrowlibrary") + ".", {} },
        { "old.db", false, "The library was exported to " + out("old.db") + ".", {} },
        { "taken", false, {},
          "The library was not exported: a file with that name is already there - choose another name.\n\n"
              + out("taken.ferrowlibrary") },
        { "unconfirmed.ferrowlibrary", true,
          "The library was exported to " + out("unconfirmed.ferrowlibrary")
              + ", but the drive did not confirm it was written: check the copy before you rely on it.",
          {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen);
        // "Before" is a marker: the wait below ends when it changes or a box appears, and a
        // refused export has to bring it back.
        hub.showStatus("Before");
        const auto before = shown.size();
        chosen = { dir / "out" / row.chosen };
        // A new swap for each row, so the failing flush of the last row does not reach the others.
        testsupport::FileCallsSwap swap;
        if (row.folderFlushFails)
            swap.calls().fsync = folderSyncFails;
        hub.exportLibrary();
        ASSERT_TRUE(test::pumpUntil(
            [&] { return shown.size() > before || hub.statusSnapshot().text != "Before"; }, 10000));
        // Put back only when the outcome is in, because the copy may still be running after
        // exportLibrary() returns.
        swap.restore();
        if (row.notice.isEmpty()) {
            EXPECT_EQ(shown.size(), before);
            EXPECT_EQ(hub.statusSnapshot().text, row.status);
        } else {
            ASSERT_EQ(shown.size(), before + 1);
            EXPECT_EQ(shown.back().message, row.notice);
            EXPECT_EQ(hub.statusSnapshot().text, "Before") << "the status line comes back";
        }
    }
    // The file held plain text before, so passing the library check shows that the export took its
    // place.
    EXPECT_TRUE(tarn::library::transfer::check(dir / "out" / "old.db").ok()) << "replaced, as the chooser asked";
    // The four are backup.ferrowlibrary, old.db, taken.ferrowlibrary and
    // unconfirmed.ferrowlibrary. The unconfirmed copy stays, and no temporary file is left beside
    // them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 4) << "no partial copy";
    EXPECT_EQ(requests.front(), "Export library");

    // The library in use.
    chosen = { data / "library.db" };
    hub.exportLibrary();
    // The count is 2 because the "taken" row showed the first notice.
    ASSERT_TRUE(shownCount(2));
    EXPECT_EQ(shown.back().message, "The library was not exported: it is the library in use - choose another name.\n\n"
                                        + textOf(data / "library.db"));

    // A cancelled chooser stores nothing, not even the author typed.
    hub.exportTab.authorEditor.setText("Someone", juce::dontSendNotification);
    // The empty path is a cancel. The typed author stays in the editor alone, since nothing may be
    // stored before a destination is chosen.
    chosen = { fs::path() };
    hub.exportLibrary();
    test::pumpUntil(nullptr, 100);
    EXPECT_EQ(hub.session->author, "Vorlane");
}

// Ids start again in each library: after a switch the notes shown are the new
// session's, even where its id is the one the former library's session had.
TEST_F(RoadTest, TheNotesShownAfterASwitchAreTheNewLibrarysEvenUnderTheSameSessionId)
{
    const auto other = dir / "other.ferrowlibrary";
    makeLibrary(other);
    auto& hub = makeRoadHub();
    const auto before = hub.session->id;
    hub.showPage(CaptureComponent::sessionPage);
    hub.sessionTab.notes.moveCaretToEnd();
    hub.sessionTab.notes.insertTextAtCaret("Mics 2 cm off the grille.");
    test::pumpUntil(nullptr, 20);
    // Stores the typed notes now, so the assertion that follows proves the first library really
    // holds them before the switch.
    hub.sessionTab.flushNotes();
    ASSERT_EQ(hub.library()->findSession("read", before).value().notes.value_or(""), "Mics 2 cm off the grille.");

    hub.useLibrary(other);
    ASSERT_EQ(hub.holder.path, fs::canonical(other));
    ASSERT_TRUE(hub.session);
    // The equal ids are the point of the case: a page that compared ids alone would take this for
    // the session it already shows and keep the old text.
    EXPECT_EQ(hub.session->id, before);
    EXPECT_EQ(hub.sessionTab.notes.getText(), "");
    // A second flush would write any leftover text into the new library's session under that same
    // id; reading back an empty string shows that nothing was carried over.
    hub.sessionTab.flushNotes();
    EXPECT_EQ(hub.library()->findSession("read", hub.session->id).value().notes.value_or(""), "");
}
