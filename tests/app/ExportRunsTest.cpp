// The Export page's runs through the main component: IR files into an empty
// folder and the session bundle on the desktop, on the job thread under the
// panel, with their exact status texts, the refusals, a file that appears
// mid-run and Cancel.

#include "tests/app/ExportHubFixture.h"

#include "app/logic/ExportJobs.h"

#include "kit/sql/SqliteApi.h"
#include "platform/Folders.h"
#include "tests/ChildProcess.h"
#include "tests/Readers.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <sys/mount.h>
#include <sys/resource.h>
#include <csignal>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::hub::messageOf;
using testsupport::quoted;

// Holds a job in one phase until it is cancelled or let go.
struct Hold {
    // Only a call with exactly this phase is held; the others pass straight through.
    std::string phase;
    // Lets the job go on. When it is set before the run starts, the job does not wait at all, but
    // onHold is still called.
    std::atomic<bool> go { false };
    // Set on the job's thread once onHold has returned, so a test that sees it true knows onHold
    // is finished and the job is standing still.
    std::atomic<bool> held { false };
    // Called on the job's thread. It is not guarded, so it has to be assigned before the job
    // starts.
    std::function<void(tarn::ui::JobRun&)> onHold;

    // The returned function keeps a pointer to this Hold, which therefore has to outlive every job
    // that passes through it.
    std::function<void(const char*, tarn::ui::JobRun&)> seam()
    {
        return [this](const char* p, tarn::ui::JobRun& run) {
            if (p != phase)
                return;
            if (onHold)
                onHold(run);
            held = true;
            // A cancelled run leaves the loop too, so clicking Cancel is enough to free the job
            // and go never has to be set.
            while (!go && !run.cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
};

// Runs real exports in a home folder of the test's own. HOME and TMPDIR point into it, so the
// desktop, the folder a chooser starts in and the temporary files all land where a test can list
// them.
class ExportRuns : public test::hub::ExportHubTest {
protected:
    void SetUp() override
    {
        // The base goes first, because dir is needed for the paths below.
        ExportHubTest::SetUp();
        home = dir / "home";
        fs::create_directories(home / "Desktop");
        fs::create_directories(home / "tmp");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // The base is torn down while HOME and TMPDIR still point into the test's home; only then
        // are the variables put back.
        ExportHubTest::TearDown();
        ::setenv("HOME", oldHome.c_str(), 1);
        ::unsetenv("TMPDIR");
    }

    // A hub whose choosers answer `folder` and whose jobs pass `hold`.
    void remake(Hold* hold = nullptr)
    {
        // Taken before the hub is destroyed, since the session is reached through it.
        const auto id = hub->session->id; // the fixture's session
        destroyHub();
        CaptureComponent::Seams seams;
        // Records each request and replies without a dialog. answer is read when the chooser is
        // opened, so a test may set or change it after remake.
        seams.chooseFiles = [this](const CaptureComponent::ChooserRequest& request) {
            asked.push_back(request);
            juce::Array<juce::File> files;
            if (!answer.empty())
                files.add(juce::File(answer.string()));
            return files;
        };
        if (hold != nullptr)
            seams.jobPhase = hold->seam();
        hub = &makeHub(seams);
        // The library and the session in use belong to the new hub, so both are fetched again; the
        // session is found by the id kept above.
        library = hub->library();
        hub->session = library->findSession("find", id).value();
        hub->exportTab.authorEditor.setText("Ada Lovelace", false);
    }

    // Two microphones at 48 kHz and 1024 samples, each and their mix.
    void tick()
    {
        auto& page = hub->exportTab;
        // Everything is unticked first, so the result does not depend on what the page ticks by
        // itself.
        for (auto& b : page.lengths)
            b.setToggleState(false, juce::dontSendNotification);
        for (auto& b : page.rates)
            b.setToggleState(false, juce::dontSendNotification);
        page.lengths[0].setToggleState(true, juce::dontSendNotification);
        page.rates[1].setToggleState(true, juce::dontSendNotification);
        page.perMic.setToggleState(true, juce::dontSendNotification);
        page.blend.setToggleState(true, juce::dontSendNotification);
        page.raw.setToggleState(false, juce::dontSendNotification);
    }

    // A ready session: a complete rig in the form and `takes` captured
    // takes of two microphones, the first in view; the page in view.
    void ready(int count = 1)
    {
        const auto v30 = cab("V30 (2x12)");
        formShows(completeRig(v30));
        for (int i = 0; i < count; ++i)
            capture(2, completeRig(v30));
        takesInView(0);
        hub->showPage(CaptureComponent::exportPage);
        tick();
    }

    // Pumps until the job has ended, then once more for messages that were posted last. As the
    // ASSERT returns only from this helper, a timeout does not stop the calling test.
    void waitForTheJob()
    {
        ASSERT_TRUE(test::pumpUntil([&] { return !hub->job.running(); }, 60000));
        test::pump();
    }

    juce::String status() const { return hub->exportTab.statusLabel.getText(); }

    // Creating a folder that exists does nothing, so a second call returns the folder with
    // whatever it holds by then.
    fs::path emptyFolder() const
    {
        fs::create_directories(home / "out");
        return home / "out";
    }

    // What is left under the platform's temporary base. A base that was never made counts as
    // empty.
    static std::vector<std::string> leftInTemp()
    {
        const auto base = korvex::platform::temporaryBase();
        return fs::exists(base) ? testsupport::listing(base) : std::vector<std::string> {};
    }

    fs::path home;
    std::string oldHome;
    // The folder the next chooser returns; empty stands for a chooser closed without a choice.
    fs::path answer;
    // Every request in order, so its size also tells how many choosers were opened.
    std::vector<CaptureComponent::ChooserRequest> asked;
};

} // namespace

TEST_F(ExportRuns, IrFilesFollowThePlanIntoAnEmptyFolderAndAFullOneIsRefused)
{
    remake();
    ready();
    const auto out = emptyFolder();
    // A hidden file does not count: the export into this folder has to go ahead. The refusal
    // further down also speaks of 1 item, the 48kHz folder, although .hidden is still there.
    std::ofstream(out / ".hidden") << "x";
    answer = out;
    const auto plan = hub->prepareTakeInView();
    // Both layers of the result are checked, because the code below reaches through them to the
    // files.
    ASSERT_TRUE(plan && *plan);
    std::vector<std::string> planned;
    for (const auto& f : (*plan)->files)
        planned.push_back(f.path);
    // Two mics and their mix at one rate and one length make 3 files.
    ASSERT_EQ(planned.size(), 3u);

    hub->exportTab.filesButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !asked.empty(); }, 10000));
    EXPECT_EQ(asked[0].title, "Export deliverables into an empty folder");
    EXPECT_EQ(asked[0].start, juce::File((home / "Desktop").string()));
    EXPECT_EQ(asked[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    ASSERT_TRUE(test::pumpUntil([&] { return status().endsWith(juce::String(out.string())); }, 60000)) << status();
    waitForTheJob();

    EXPECT_EQ(status(), "3 files exported to " + juce::String(out.string()));
    std::vector<std::string> wavs;
    // The listing goes down into subfolders. Only the .wav files are compared with the plan, which
    // leaves .hidden out; each must have 1024 samples at 48000 Hz in one channel.
    for (const auto& name : testsupport::listing(out))
        if (name.ends_with(".wav")) {
            wavs.push_back(name);
            EXPECT_TRUE(testsupport::wavReads(out / name, { 1024, 48000, 1 })) << name;
        }
    // The plan has an order of its own, so it is sorted to match the listing.
    std::sort(planned.begin(), planned.end());
    EXPECT_EQ(wavs, planned) << "the tree is the plan";
    EXPECT_TRUE(hub->exportTab.revealButton.isVisible());
    EXPECT_EQ(hub->exportTab.revealButton.getButtonText(), "Show in folder");
    EXPECT_EQ(hub->exportTab.lastTarget, juce::File(out.string()));
    {
        // With no xdg-open to be found, the button says what is missing.
        const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        // An existing but empty folder as the whole PATH, so the search for a program finds
        // nothing.
        fs::create_directories(home / "no-programs");
        ::setenv("PATH", (home / "no-programs").c_str(), 1);
        hub->exportTab.revealButton.triggerClick();
        // The click is only posted. It has to run here, before PATH is put back, or it would
        // search the real one.
        test::pump();
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(status(), "The folder could not be shown: no program to show folders was found (xdg-open).");
    }
    EXPECT_TRUE(hub->exportTab.filesButton.isEnabled());

    // Again into the same folder: it now holds "48kHz".
    hub->exportIrFiles(juce::File(out.string()));
    // The folder is checked before a job is started, so the refusal is complete when exportIrFiles
    // returns.
    EXPECT_FALSE(hub->job.running());
    EXPECT_FALSE(hub->exportTab.revealButton.isVisible());
    EXPECT_EQ(status(), "Nothing was exported: the folder was not empty.");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "This folder is not empty");
    EXPECT_EQ(messageOf(*boxes[0]),
              juce::String(out.string()) + " already holds 1 item(s). Export writes only into an EMPTY folder, so "
                                           "nothing gets mixed up or overwritten. Pick an empty folder, or make a new "
                                           "one in the folder picker.");
    EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), (juce::StringArray { "Choose another folder...", "Cancel" }));
    // The box's button opens the chooser again; with an empty answer it returns nothing and no
    // second export begins.
    answer.clear();
    test::hub::answer(*boxes[0], "Choose another folder...");
    ASSERT_TRUE(test::pumpUntil([&] { return asked.size() == 2; }, 10000));
    EXPECT_EQ(asked[1].start, juce::File(out.string())) << "the chooser opens where it was refused";
}

TEST_F(ExportRuns, WhatStopsAnExportBeforeItWritesSaysWhy)
{
    remake();
    ready();
    const auto out = emptyFolder();

    // Nothing ticked.
    for (auto* b : { &hub->exportTab.perMic, &hub->exportTab.blend })
        b->setToggleState(false, juce::dontSendNotification);
    // Called directly and not through the button, so that the export's own checks are tested and
    // not just the button's state.
    hub->exportIrFiles(juce::File(out.string()));
    EXPECT_EQ(status(), "Nothing exported - check the boxes (and capture first).");
    tick();

    // No take in view.
    hub->selectedTake = -1;
    hub->exportIrFiles(juce::File(out.string()));
    EXPECT_EQ(status(), "Nothing captured yet.");
    hub->selectedTake = 0;

    // The library refuses a read the take needs: its refusal is what the
    // status says, and nothing is written.
    hub->holder.store->state.connection.exec("ALTER TABLE mix_master RENAME TO mix_master_away");
    hub->exportIrFiles(juce::File(out.string()));
    // The take is read before the job begins, so a failed read starts no job and the folder stays
    // empty.
    EXPECT_FALSE(hub->job.running());
    EXPECT_TRUE(status().startsWith("The take could not be opened: ")) << status();
    EXPECT_FALSE(status().contains("Export incomplete"));
    EXPECT_TRUE(testsupport::listing(out).empty());
}

TEST_F(ExportRuns, AFileThatAppearsMidRunIsNotReplacedAndCountsAsFailed)
{
    Hold hold;
    hold.phase = "files";
    remake(&hold);
    ready();
    const auto out = emptyFolder();
    const auto plan = hub->prepareTakeInView();
    ASSERT_TRUE(plan && *plan);
    // The second of the three planned files, so there is one to write before it and one after it.
    const auto theirs = out / (*plan)->files[1].path;
    // Runs on the job's thread at the files phase, when the folder has already been accepted as
    // empty. That is how a foreign file can stand in the way of a run that was allowed to start.
    hold.onHold = [&](tarn::ui::JobRun&) {
        fs::create_directories(theirs.parent_path());
        std::ofstream(theirs) << "theirs";
    };
    // Only onHold is needed here, so the job is told in advance not to wait.
    hold.go = true;
    hub->exportIrFiles(juce::File(out.string()));
    waitForTheJob();
    // The reason is built with failureText from a tally of one failed file, so this test fixes the
    // counts, 1 failed and 2 written, and leaves the wording of the reason to that function.
    EXPECT_EQ(status(), "Export incomplete: 1 file(s) could not be made, 2 written to " + juce::String(out.string())
                            + ". " + tarn::takeexport::failureText([&] {
                                  tarn::DeliverableTally t;
                                  t.failed = 1;
                                  t.failedFiles = { (*plan)->files[1].path };
                                  t.error = std::make_error_code(std::errc::file_exists);
                                  t.errorFile = (*plan)->files[1].path;
                                  return t;
                              }()));
    EXPECT_EQ(testsupport::contentOf(theirs), "theirs");
    EXPECT_FALSE(hub->exportTab.revealButton.isVisible()) << "only a run without failures offers the folder";
}

// A full disk, a file size limit, a read-only folder and one the user may
// not write: the status line counts what was made and says why the rest was
// not. Each is made in a child (a limit, a mount of its own, another user),
// which writes the take in view as the job does and gives back the status.
TEST_F(ExportRuns, AFullDiskOrAFolderThatCannotBeWrittenIsNamedOnTheStatusLine)
{
    remake();
    ready();
    hub->exportTab.lengths[2].setToggleState(true, juce::dontSendNotification); // 4096 as well as 1024
    const auto out = emptyFolder();
    // All may read and enter these folders, only the owner may write. The parents need it as well,
    // or the other user would fail on the way to out and not on writing in it.
    for (const auto& folder : { dir, home, out })
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                            | fs::perms::others_read | fs::perms::others_exec);
    const auto plan = hub->prepareTakeInView();
    ASSERT_TRUE(plan && *plan);
    const auto& files = (*plan)->files;
    // Two mics and the mix at two lengths: 3 x 2 = 6.
    ASSERT_EQ(files.size(), 6u);
    // The first file in plan order that is too long for the size limit, and so the one the status
    // line has to name.
    std::string firstLong;
    for (const auto& f : files)
        if (f.frames == 4096 && firstLong.empty())
            firstLong = f.path;
    // Writes a copy of the plan and words the outcome. It needs neither the message loop nor the
    // job thread, so it can run inside a child process.
    const auto written = [&, prepared = **plan] {
        tarn::ui::JobRun run;
        const auto tally = tarn::exportjob::writeTakeFiles(juce::File(out.string()), prepared, run);
        return tarn::exportjob::filesOutcome(tally, juce::File(out.string())).toStdString();
    };
    const std::string incomplete = "Export incomplete: ";
    const std::string folderText = " written to " + out.string() + ". ";
    const struct {
        const char* name;
        std::function<std::string()> run;
        std::string want; // the whole text, or its end after "Export incomplete: "
        bool whole;
    } rows[] = {
        { "a file size limit",
          [&] {
              return test::runInChild([&] {
                  // The default action of SIGXFSZ would end the child at the first write past the
                  // limit. Ignored, it lets the write fail with an error that can be reported.
                  std::signal(SIGXFSZ, SIG_IGN);
                  // A file of 1024 samples fits exactly; the take's IRs are longer.
                  const rlimit limit { 44 + 3 * 1024, 44 + 3 * 1024 };
                  // The limit is 44 + 3 * 1024 = 3116 bytes. The three files of 1024 samples stay
                  // within it, while 4096 samples at the same size each would take 44 + 12288 =
                  // 12332, so three files fail.
                  return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? written() : "no limit";
              });
          },
          incomplete + "3 file(s) could not be made, 3" + folderText + firstLong
              + " could not be written (a file size limit was reached).",
          true },
        { "a full disk",
          [&] {
              // The mount covers out only within the child's own namespace and goes away with it.
              // How many files fit into 16k is left open, so this row checks just the start and
              // the end of the text.
              return test::inMountNamespace([&] {
                  return ::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=16k,mode=0755") == 0 ? written() : "no mount";
              });
          },
          " could not be written (the disk is full).", false },
        { "a read-only folder",
          [&] {
              return test::inMountNamespace([&] {
                  // A folder has to be a mount point before it can be remounted read-only, so it
                  // is first bound onto itself. The flags then change that mount alone and not the
                  // file system beneath it.
                  return test::bindMount(out, out)
                          && ::mount(nullptr, out.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
                      ? written()
                      : "no mount";
              });
          },
          incomplete + "6 file(s) could not be made, 0" + folderText + files[0].path
              + " could not be written (the folder is read-only).",
          true },
        { "a folder of another user", [&] { return storetest::runAsNobody(written); },
          incomplete + "6 file(s) could not be made, 0" + folderText + files[0].path
              + " could not be written (permission denied).",
          true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string told = row.run();
        if (told == test::kNoMountNamespace)
            continue; // this system gives the test no mount of its own
        if (row.whole) {
            EXPECT_EQ(told, row.want);
        } else {
            EXPECT_TRUE(told.starts_with(incomplete)) << told;
            EXPECT_TRUE(told.ends_with(row.want)) << told;
        }
        // The size limit row leaves its three files in the real folder, so each row gets a new
        // one. The permissions are set again because the last row depends on them.
        fs::remove_all(out);
        fs::create_directories(out);
        fs::permissions(out, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                            | fs::perms::others_read | fs::perms::others_exec);
    }
}

TEST_F(ExportRuns, TheWindowStaysLiveUnderThePanelAndCancelSaysWhatWasWritten)
{
    Hold hold;
    hold.phase = "files";
    remake(&hold);
    ready();
    const auto out = emptyFolder();
    hold.onHold = [](tarn::ui::JobRun& run) { run.progress = 0.5; };
    hub->exportIrFiles(juce::File(out.string()));
    // From here on the job stands still, so the checks below cannot race with its progress.
    ASSERT_TRUE(test::pumpUntil([&] { return hold.held.load(); }, 10000));

    bool posted = false;
    hub->later([&posted] { posted = true; });
    EXPECT_TRUE(test::pumpUntil([&] { return posted; }, 10000)) << "a posted call runs while the job is held";
    EXPECT_TRUE(hub->packOpenPanel.isVisible());
    EXPECT_EQ(hub->packOpenPanel.title.getText(), "Exporting the files");
    EXPECT_EQ(hub->packOpenPanel.fileLabel.getText(), juce::String(out.string()));
    // The panel picks the value up some time after the job has set it, hence the wait.
    EXPECT_TRUE(test::pumpUntil([&] { return hub->packOpenPanel.progress == 0.5; }, 10000))
        << "the bar follows the job";
    // A pack dropped on the window now would compete with the running job, so the drag is turned
    // down.
    EXPECT_FALSE(hub->isInterestedInFileDrag({ "/x/a.ferrowpack" }));
    EXPECT_FALSE(hub->exportTab.filesButton.isEnabled()) << "the actions wait while a job runs";

    // Cancelling ends the loop in Hold. The job is held at the start of the files phase, before
    // the first file, and so the count below is 0.
    hub->packOpenPanel.cancelButton.triggerClick();
    waitForTheJob();
    EXPECT_FALSE(hub->packOpenPanel.isVisible());
    EXPECT_EQ(status(), "Export cancelled: 0 file(s) written to " + juce::String(out.string()) + ".");
    EXPECT_FALSE(hub->exportTab.revealButton.isVisible());
}

TEST_F(ExportRuns, TheBundleHoldsTheReportsThenTheTakesFilesAndNamesWhatWasLeftOut)
{
    remake();
    const auto v30 = cab("V30 (2x12)");
    formShows(completeRig(v30));
    // One complete take in view and two that are held back: one without a rig, one without its
    // tweeter.
    capture(2, completeRig(v30));
    capture(2, std::nullopt, false);
    auto partial = completeRig(v30);
    partial.tweeter.reset();
    capture(1, partial);
    takesInView(0);
    hub->showPage(CaptureComponent::exportPage);
    tick();
    // A copy, so that the texts can be compared with the status line after the run.
    const auto heldRows = hub->exportTab.gateList.rows();
    ASSERT_EQ(heldRows.size(), 2u);

    hub->exportTab.bundleButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return status().startsWith("Session bundle saved"); }, 60000)) << status();
    waitForTheJob();
    EXPECT_EQ(hub->packOpenPanel.title.getText(), "Making the bundle");
    const auto zip = home / "Desktop" / "Session_bundle.zip";
    // The 3 deliverables are the two mics and the mix of the take in view. The held takes follow
    // in the order of their rows, with the same texts.
    EXPECT_EQ(status(), "Session bundle saved (3 deliverables + the report): " + juce::String(zip.string())
                            + "\nLeft out (2): " + heldRows[0].text + "; " + heldRows[1].text);
    // unzip -Z1 prints one entry name per line in archive order, so the positions show that the
    // reports were put in first.
    const auto entries = juce::StringArray::fromLines(testsupport::run("unzip -Z1 " + quoted(zip)).text);
    ASSERT_GE(entries.size(), 5);
    EXPECT_EQ(entries[0], "report.html");
    EXPECT_EQ(entries[1], "report.md");
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(entries[i].startsWith("deliverables/48kHz/1024/")) << entries[i];
    const auto md = testsupport::run("unzip -p " + quoted(zip) + " report.md").text;
    const auto html = testsupport::run("unzip -p " + quoted(zip) + " report.html").text;
    // Both checks are needed: this one shows that there are line breaks at all, the next that no
    // line feed stands without its carriage return.
    EXPECT_NE(md.find("\r\n"), std::string::npos);
    EXPECT_EQ(juce::String(md).replace("\r\n", "").containsChar('\n'), false) << "every line ends in CR LF";
    EXPECT_FALSE(juce::String(html).containsAnyOf("\r\n")) << "the HTML report is one line";
    EXPECT_EQ(hub->exportTab.lastTarget, juce::File(zip.string()));
    EXPECT_EQ(leftInTemp(), std::vector<std::string> {});

    // A second bundle takes the next name and leaves the first as it was.
    const auto first = testsupport::contentOf(zip);
    hub->exportBundle();
    waitForTheJob();
    EXPECT_TRUE(status().startsWith("Session bundle saved (3 deliverables + the report): "
                                    + juce::String((home / "Desktop" / "Session_bundle (2).zip").string())))
        << status();
    EXPECT_EQ(testsupport::contentOf(zip), first);

    // No take in view: the reports alone.
    hub->selectedTake = -1;
    // Unlike the files export, which is refused without a take in view, the bundle is still made.
    hub->exportBundle();
    waitForTheJob();
    EXPECT_TRUE(status().startsWith("Session bundle saved (0 deliverables + the report): ")) << status();
}

TEST_F(ExportRuns, AReportThatCannotReadATakesMicrophonesKeepsItsRowAndNamesIt)
{
    remake();
    ready();
    hub->loadTake(0);
    // The change is sent synchronously, so the mix counts as edited by the next line. That edit
    // gives the bundle something to store before it reads the report.
    hub->reviewTab.strips[0]->fader.setValue(-2.0, juce::sendNotificationSync);
    ASSERT_TRUE(hub->mixEdited);

    // The bundle's first write (the edit stored before it) arms a refusal of
    // the next read of a take's channels: the report's, not the files'.
    enum { waiting, armed, refused } state = waiting;
    auto* db = hub->holder.store->state.connection.handle();
    // SQLite calls this as a transaction is about to commit. Returning 0 lets the commit go on;
    // any other value would turn it into a rollback.
    sqlite3_commit_hook(
        db,
        [](void* at) {
            auto& s = *static_cast<decltype(state)*>(at);
            if (s == waiting)
                s = armed;
            return 0;
        },
        &state);
    // SQLite asks the authorizer while it compiles a statement, and SQLITE_DENY makes that
    // compilation fail. The report thus meets an ordinary read error with the table itself left
    // intact.
    sqlite3_set_authorizer(
        db,
        [](void* at, int action, const char* table, const char*, const char*, const char*) {
            auto& s = *static_cast<decltype(state)*>(at);
            if (action != SQLITE_READ || s != armed || table == nullptr || std::string_view(table) != "take_channel")
                return SQLITE_OK;
            s = refused;
            return SQLITE_DENY;
        },
        &state);
    hub->exportBundle();
    // Both hooks hold the address of a local variable, so they are removed as soon as exportBundle
    // returns. The state checked next shows that the refused read took place within that call.
    sqlite3_set_authorizer(db, nullptr, nullptr);
    sqlite3_commit_hook(db, nullptr, nullptr);

    ASSERT_EQ(state, refused);
    EXPECT_TRUE(status().startsWith("The take's channels could not be read: ")) << status();
    waitForTheJob();
    // The take keeps its row, without its microphones, and is named.
    const auto zip = home / "Desktop" / "Session_bundle.zip";
    // The refusal costs the report its microphones but no files: all 3 deliverables are there, and
    // the final status takes the place of the read error.
    EXPECT_EQ(status(), "Session bundle saved (3 deliverables + the report): " + juce::String(zip.string())
                            + "\nNot read in full for the report (1): Take 1");
    const auto md = testsupport::run("unzip -p " + quoted(zip) + " report.md").text;
    EXPECT_NE(md.find("Take 1"), std::string::npos) << md;
    EXPECT_EQ(leftInTemp(), std::vector<std::string> {});
}

TEST_F(ExportRuns, TheBundlesNameComesFromTheSessionsAndAMissingDesktopIsNotMade)
{
    remake();
    ready();
    // 200 characters of 3 bytes each, 600 bytes in all, far more than the 255 bytes Linux file
    // systems commonly allow for one name.
    const auto cjk = juce::String::repeatedString(juce::String::fromUTF8("\xe9\x9f\xb3"), 200);
    struct Row {
        juce::String session;
        juce::String file;
    };
    // The slash and the leading dot are dropped from the names. The long one is cut between
    // characters: 79 x 3 bytes and the 11 of "_bundle.zip" make 248.
    const Row rows[] = {
        { "a/b", "ab_bundle.zip" },
        { ".x", "x_bundle.zip" },
        { cjk, juce::String::repeatedString(juce::String::fromUTF8("\xe9\x9f\xb3"), 79) + "_bundle.zip" },
    };
    for (const auto& row : rows) {
        // Only the hub's copy of the session is renamed; the bundle takes its name from there.
        hub->session->name = row.session.toStdString();
        hub->exportBundle();
        waitForTheJob();
        const auto zip = home / "Desktop" / row.file.toStdString();
        EXPECT_EQ(status(), "Session bundle saved (3 deliverables + the report): " + juce::String(zip.string()));
        EXPECT_TRUE(fs::is_regular_file(zip)) << zip;
    }

    // The desktop folder that user-dirs.dirs names; without one, the home
    // folder, and the line says so. No desktop folder is made.
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Schreibtisch");
    // The comment line has to be passed over and $HOME replaced by the home folder.
    std::ofstream(home / ".config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    // With the usual folder gone, the bundle can reach a desktop only through the entry in
    // user-dirs.dirs.
    fs::remove_all(home / "Desktop");
    hub->session->name = "Blue";
    hub->exportTab.bundleButton.triggerClick();
    waitForTheJob();
    EXPECT_EQ(status(), "Session bundle saved (3 deliverables + the report): "
                            + juce::String((home / "Schreibtisch" / "Blue_bundle.zip").string()));
    // Now the configured folder is missing too. The bundle goes to the home folder, and the extra
    // line names Desktop under it as the folder that was not found.
    fs::remove_all(home / "Schreibtisch");
    hub->exportTab.bundleButton.triggerClick();
    waitForTheJob();
    EXPECT_EQ(status(), "Session bundle saved (3 deliverables + the report): "
                            + juce::String((home / "Blue_bundle.zip").string()) + "\nThere is no desktop folder ("
                            + juce::String((home / "Desktop").string()) + "): the bundle went to "
                            + juce::String(home.string()) + ".");
    EXPECT_TRUE(fs::is_regular_file(home / "Blue_bundle.zip"));
    EXPECT_FALSE(fs::exists(home / "Desktop")) << "no desktop is made";

    // Never created, so neither a desktop nor a home folder can be found and the bundle has
    // nowhere to go.
    const auto gone = home / "gone";
    ::setenv("HOME", gone.c_str(), 1);
    hub->exportTab.bundleButton.triggerClick();
    // The posted click must be handled while HOME still points to the missing folder.
    test::pump();
    ::setenv("HOME", home.c_str(), 1);
    EXPECT_FALSE(hub->job.running());
    EXPECT_EQ(status(), "The bundle was not made: there is no desktop folder (" + juce::String((gone / "Desktop").string())
                            + ") and no home folder (" + juce::String(gone.string()) + ").");
}

TEST_F(ExportRuns, ACancelledBundleLeavesNoZipAndNoTemporaryFolder)
{
    // One round stops at the files and the other at the zip, so both stages are checked for
    // leftovers.
    for (const std::string phase : { "files", "zip" }) {
        SCOPED_TRACE(phase);
        // Declared inside the loop, yet it outlives the job, because each round waits for the job
        // before it ends.
        Hold hold;
        hold.phase = phase;
        remake(&hold);
        // remake opens the same session again, so the take captured in the first round is still
        // there. The second round only brings it into view and sets the ticks.
        if (phase == "files")
            ready();
        else {
            takesInView(0);
            hub->showPage(CaptureComponent::exportPage);
            tick();
        }
        hub->exportBundle();
        ASSERT_TRUE(test::pumpUntil([&] { return hold.held.load(); }, 10000));
        hub->packOpenPanel.cancelButton.triggerClick();
        waitForTheJob();
        EXPECT_EQ(status(), "The bundle was not made: it was cancelled.");
        EXPECT_TRUE(testsupport::listing(home / "Desktop").empty());
        EXPECT_EQ(leftInTemp(), std::vector<std::string> {});
    }
}
