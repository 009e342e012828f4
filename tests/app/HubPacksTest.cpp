// Opening packs through the main component: the chooser, drags and drops, the
// opening on its thread under the panel, cancel, the packs-on note, the
// failure box, one opening at a time and a hub destroyed mid-opening.

#include "tests/app/HubFixture.h"
#include "tests/app/Watchdog.h"
#include "tests/ui/Window.h"

#include "kit/zip/ZipWriter.h"
#include "persist/PackFile.h"
#include "tests/model/PackFixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using test::hub::HubTest;
using test::hub::messageOf;

// Holds a job in a phase until the test lets it go or the job is cancelled.
struct Gate {
    std::atomic<bool> open { false };
    std::atomic<int> entered { 0 };
    std::atomic<bool> sawCancel { false };

    std::function<void(const char*, tarn::ui::JobRun&)> seam()
    {
        return [this](const char*, tarn::ui::JobRun& run) {
            ++entered;
            while (!open && !run.cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawCancel = run.cancel.load();
        };
    }
};

struct HubPacks : HubTest {
    std::filesystem::path pack;

    void SetUp() override
    {
        HubTest::SetUp();
        pack = dir / "Blue Room.ferrowpack";
        auto written = tarn::packexport::writePackFile(pack, packfixture::valid(), 268435456, {});
        ASSERT_TRUE(written) << written.refused().message;
    }

    // A zip of those (name, file) entries.
    std::filesystem::path zipOf(const std::string& name, const std::vector<std::pair<std::string, std::filesystem::path>>& files)
    {
        std::vector<korvex::zip::Entry> entries;
        for (const auto& [entry, file] : files)
            entries.push_back(korvex::zip::Entry::file(entry, file));
        const auto target = dir / name;
        EXPECT_EQ(korvex::zip::writeZip(target, std::move(entries), {}).failure, korvex::zip::Failure::none);
        return target;
    }

    // Opens the file and waits for the outcome.
    void openAndWait(CaptureComponent& hub, const std::filesystem::path& file)
    {
        hub.openPackFile(juce::File(file.string()));
        ASSERT_TRUE(hub.job.running());
        ASSERT_TRUE(test::pumpUntil([&] { return !hub.job.running() && hub.packImport == nullptr; }, 60000))
            << "the opening and the import end";
        test::pump();
    }

    // The status line of the page in view.
    static juce::String statusInView(CaptureComponent& hub)
    {
        switch (hub.pageInView()) {
        case CaptureComponent::capturePage: return hub.statusText;
        case CaptureComponent::mixPage: return hub.reviewTab.statusLabel.getText();
        case CaptureComponent::exportPage: return hub.exportTab.statusLabel.getText();
        default: return hub.sessionTab.statusLabel.getText();
        }
    }

    std::size_t sessionCount(CaptureComponent& hub)
    {
        auto listed = hub.library()->listSessions("test");
        return listed ? listed.value().size() : 0;
    }

    // A pack of 30 takes, each of two microphones of a quarter second and
    // eight mixes: hundreds of pieces for the import.
    std::filesystem::path bigPack()
    {
        auto contents = packfixture::valid();
        contents.takes.clear();
        for (std::int32_t number = 1; number <= 30; ++number) {
            auto take = packfixture::take(number, 12000);
            for (int m = 1; m < 8; ++m) {
                auto mix = take.mixes[0];
                mix.name = "Mix " + std::to_string(m);
                take.mixes.push_back(mix);
            }
            contents.takes.push_back(std::move(take));
        }
        const auto file = dir / "Big Room.ferrowpack";
        auto written = tarn::packexport::writePackFile(file, contents, 268435456, {});
        EXPECT_TRUE(written) << written.refused().message;
        return file;
    }

    // Opens the file and runs the loop one message at a time until the
    // opening has handed the pack to the library's import.
    static void openUntilImporting(CaptureComponent& hub, const std::filesystem::path& file)
    {
        hub.importSliceMs = 0; // one piece a slice
        hub.openPackFile(juce::File(file.string()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (hub.packImport == nullptr && std::chrono::steady_clock::now() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_NE(hub.packImport, nullptr) << "the import runs on after the opening; " << statusInView(hub) << " "
                                           << hub.job.running();
    }
};

} // namespace

TEST_F(HubPacks, EveryFailureEndsInTheBoxWithItsReasonAndTheFileName)
{
    auto& hub = makeHub();
    const auto damaged = dir / "damaged.ferrowpack";
    std::ofstream(damaged) << std::string(4096, 'x');
    const auto twoPacks = zipOf("two.zip", { { "a/a.ferrowpack", pack }, { "b/b.ferrowpack", pack } });
    const auto noPack = zipOf("none.zip", { { "readme.txt", damaged } });
    struct Row {
        std::filesystem::path file;
        juce::String message;
    };
    const Row rows[] = {
        { data / "library.db", "it is the library in use, not a pack.\n\nlibrary.db" },
        { twoPacks, "the zip holds more than one pack: unzip it and open them one by one.\n\ntwo.zip" },
        { noPack, "the zip holds no pack (a .ferrowpack file).\n\nnone.zip" },
        { damaged, juce::String() }, // the reader's reason for a file that is no pack
        { dir / "missing.ferrowpack", juce::String() },
    };
    const auto before = sessionCount(hub);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.string());
        const auto shown = boxes.size();
        openAndWait(hub, row.file);
        EXPECT_FALSE(hub.packOpenPanel.isVisible());
        ASSERT_EQ(boxes.size(), shown + 1);
        auto& box = boxes.back();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getName(), "The pack was not opened");
        EXPECT_EQ(test::hub::buttonsOf(*box), juce::StringArray { "OK" });
        const auto message = messageOf(*box);
        if (row.message.isNotEmpty())
            EXPECT_EQ(message, row.message);
        else
            EXPECT_TRUE(message.endsWith(".\n\n" + juce::String(row.file.filename().string()))) << message;
    }
    EXPECT_EQ(sessionCount(hub), before) << "nothing reached the library";

    // A stranger's file name: the box and the log show its controls escaped.
    struct Lines : juce::Logger {
        juce::StringArray lines;
        void logMessage(const juce::String& message) override { lines.add(message); }
    } log;
    juce::Logger::setCurrentLogger(&log);
    const auto hostile = dir / "evil\x1b[2J\xE2\x80\xAEgnp.exe.ferrowpack";
    std::filesystem::copy_file(damaged, hostile);
    openAndWait(hub, hostile);
    juce::Logger::setCurrentLogger(nullptr);
    ASSERT_NE(boxes.back(), nullptr);
    EXPECT_TRUE(messageOf(*boxes.back()).endsWith(".\n\nevil\\x1B[2J\\u202Egnp.exe.ferrowpack")) << messageOf(*boxes.back());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("pack: evil\\x1B[2J\\u202Egnp.exe.ferrowpack not opened: ")) << log.lines[0];

    // Only the last box stands: each replaced the one before.
    int standing = 0;
    for (const auto& box : boxes)
        standing += box != nullptr ? 1 : 0;
    EXPECT_EQ(standing, 1);
}

TEST_F(HubPacks, APackOrItsZipBecomesASessionOfTheLibrary)
{
    auto& hub = makeHub();
    const auto zip = zipOf("Blue Room.zip", { { "__MACOSX/Blue Room/._Blue Room.ferrowpack", pack },
                                             { "Blue Room/Blue Room.ferrowpack", pack } });
    const auto before = sessionCount(hub);
    openAndWait(hub, zip);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sessionCount(hub), before + 1);
    // The same pack again brings no second session.
    openAndWait(hub, pack);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(sessionCount(hub), before + 1);
}

TEST_F(HubPacks, AnOpenedPackShowsItsSessionOnTheMixPageAndSaysWhenItWasOpenedBefore)
{
    auto& hub = makeHub();
    hub.setPacksEnabled(false);
    openAndWait(hub, pack);
    ASSERT_TRUE(hub.session);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(hub.pageInView(), CaptureComponent::mixPage);
    EXPECT_TRUE(hub.fromPack);
    EXPECT_EQ(hub.takes.size(), packfixture::valid().takes.size());
    const auto name = juce::String::fromUTF8(hub.session->name.c_str());
    const auto status = [&hub] { return hub.reviewTab.statusLabel.getText(); };
    EXPECT_EQ(status(), "The pack is open as the session \"" + name
                            + "\". Guitarist's packs are on now (Setup): Make pack... is on the Export page.");

    openAndWait(hub, pack);
    EXPECT_EQ(status(), "This pack was opened before: its session \"" + name + "\" is open.");

    ASSERT_TRUE(hub.library()->removeTake("test", hub.takes.front().id).ok());
    openAndWait(hub, pack);
    EXPECT_EQ(status(), "This pack was opened before: its session \"" + name
                            + "\" is open, without the takes deleted from it. To bring the pack in afresh, delete "
                              "that session first.");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HubPacks, AStrangersSessionNameIsShownWithItsControlsEscaped)
{
    auto& hub = makeHub();
    auto contents = packfixture::valid();
    contents.card.title = "Cab\xE2\x80\xAEgnp.exe\x1b[2J";
    const auto hostile = dir / "hostile.ferrowpack";
    ASSERT_TRUE(tarn::packexport::writePackFile(hostile, contents, 268435456, {}));
    openAndWait(hub, hostile);
    ASSERT_TRUE(hub.session);
    EXPECT_TRUE(hub.reviewTab.statusLabel.getText().startsWith(
        "The pack is open as the session \"Cab\\u202Egnp.exe\\x1B[2J\"."))
        << hub.reviewTab.statusLabel.getText();
}

TEST_F(HubPacks, OneOpeningAtATimeUnderThePanelWhichCancelsIt)
{
    Gate gate;
    auto& hub = makeHub({ .jobPhase = gate.seam() });
    hub.setPacksEnabled(false);
    hub.openPackFile(juce::File(pack.string()));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.entered == 1; }, 10000));

    // The window stays live: a posted call runs, and the panel is up over it.
    bool posted = false;
    hub.later([&posted] { posted = true; });
    EXPECT_TRUE(test::pumpUntil([&] { return posted; }, 10000));
    EXPECT_TRUE(hub.packOpenPanel.isVisible());
    EXPECT_EQ(hub.packOpenPanel.getBounds(), hub.getLocalBounds());
    EXPECT_EQ(hub.packOpenPanel.title.getText(), "Opening the pack");
    EXPECT_EQ(hub.packOpenPanel.fileLabel.getText(), "Blue Room.ferrowpack");
    EXPECT_EQ(hub.packOpenPanel.progress, -1.0) << "the bar runs endlessly";
    EXPECT_TRUE(hub.features.packs) << "opening a pack switches packs on";
    EXPECT_FALSE(hub.isInterestedInFileDrag({ pack.string() })) << "no drag while a job runs";

    // A second opening is told to wait; the first goes on.
    hub.openPackFile(juce::File(pack.string()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(messageOf(*boxes[0]), "A pack is being opened: wait for it, then open the next one.");
    test::hub::answer(*boxes[0], "OK");
    EXPECT_TRUE(hub.job.running());
    EXPECT_EQ(gate.entered, 1);

    hub.packOpenPanel.cancelButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !hub.job.running(); }, 60000));
    EXPECT_TRUE(gate.sawCancel);
    EXPECT_FALSE(hub.packOpenPanel.isVisible());
    EXPECT_EQ(statusInView(hub), "The pack was not opened: the opening was cancelled. Guitarist's packs are on now "
                              "(Setup): Make pack... is on the Export page.");
    EXPECT_EQ(boxes.size(), 1u) << "a cancel shows no box";

    // The note comes once; the next opening starts its panel afresh.
    gate.entered = 0;
    hub.openPackFile(juce::File(pack.string()));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.entered == 1; }, 10000));
    EXPECT_TRUE(hub.packOpenPanel.cancelButton.isEnabled());
    EXPECT_EQ(hub.packOpenPanel.cancelButton.getButtonText(), "Cancel");
    hub.packOpenPanel.cancelButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return !hub.job.running(); }, 60000));
    EXPECT_EQ(statusInView(hub), "The pack was not opened: the opening was cancelled.");
}

TEST_F(HubPacks, AHubDestroyedMidOpeningStopsAndJoinsIt)
{
    Gate gate;
    auto& hub = makeHub({ .jobPhase = gate.seam() });
    hub.openPackFile(juce::File(pack.string()));
    ASSERT_TRUE(test::pumpUntil([&] { return gate.entered == 1; }, 10000));
    destroyHub();
    EXPECT_TRUE(gate.sawCancel) << "the thread was asked to stop and joined before the hub went";
    test::pumpUntil(nullptr, 50); // the opening's posted call finds no hub
}

TEST_F(HubPacks, DragsAndDropsTakeOnePackOrZip)
{
    auto& hub = makeHub();
    struct Row {
        juce::StringArray files;
        bool wanted;
    };
    const Row rows[] = {
        { { "/x/Blue.ferrowpack" }, true },
        { { "/x/Blue.zip" }, true },
        { { "/x/BLUE.FERROWPACK" }, true },
        { { "/x/a.ferrowpack", "/x/b.ferrowpack" }, false },
        { { "/x/notes.txt" }, false },
        { { "/x/.ferrowpack" }, false },
        { { "/x/.zip" }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.files.joinIntoString(" "));
        EXPECT_EQ(hub.isInterestedInFileDrag(row.files), row.wanted);
        if (!row.wanted) {
            hub.filesDropped(row.files, 10, 10);
            test::pump();
            EXPECT_FALSE(hub.job.running()) << "an unwanted drop is ignored";
        }
    }
    // A wanted drop opens the file.
    const auto before = sessionCount(hub);
    hub.filesDropped({ pack.string() }, 10, 10);
    ASSERT_TRUE(test::pumpUntil([&] { return sessionCount(hub) == before + 1; }, 60000));
    EXPECT_TRUE(boxes.empty());
}

// A pack renamed cab.wav, and a zip of it renamed too, wherever a file comes
// in: passed at the start, dropped, loaded as a DI file, imported as IRs.
TEST_F(HubPacks, APackUnderAnotherNameIsKnownWhereverItComesIn)
{
    auto& hub = makeHub();
    ASSERT_NE(hub.library(), nullptr);
    const auto wav = dir / "cab.wav";
    std::filesystem::copy_file(pack, wav);
    const auto flac = dir / "cab.flac";
    std::filesystem::copy_file(zipOf("zipped.zip", { { "Blue Room/Blue Room.ferrowpack", pack } }), flac);
    const auto library = dir / "old.wav";
    std::filesystem::copy_file(data / "library.db", library);
    const auto notes = dir / "notes.txt";
    std::ofstream(notes) << "notes";
    const juce::String told = "cab.wav is a Ferrow pack: open it with Open pack...";

    // At the start, on the page the window opens on, held on the Capture page.
    hub.showPage(CaptureComponent::capturePage);
    hub.startArgumentsLeft({ juce::File(wav.string()), juce::File(library.string()), juce::File(notes.string()) });
    hub.refreshReadiness();
    EXPECT_EQ(hub.statusText, told + "\nold.wav is a Ferrow library: open it with Open another library...\n"
                                  + juce::String(notes.string()) + " was not opened: it is no Ferrow pack.");
    EXPECT_EQ(hub.captureTab.statusLabel.getText(), told) << "the first line, over the device's hint";

    // Dropped: the window takes it and says so; nothing opens.
    const auto sessions = sessionCount(hub);
    for (const auto& file : { wav, flac }) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(hub.isInterestedInFileDrag({ file.string() }));
        hub.showResult({}, 0);
        hub.filesDropped({ file.string() }, 10, 10);
        test::pump();
        EXPECT_FALSE(hub.job.running());
        EXPECT_EQ(hub.statusText, juce::String(file.filename().string()) + " is a Ferrow pack: open it with Open pack...");
    }
    EXPECT_FALSE(hub.isInterestedInFileDrag({ notes.string() }));
    EXPECT_EQ(sessionCount(hub), sessions);

    // As a DI file and as IR files on the Mix page.
    hub.loadDiFile(juce::File(wav.string()));
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), told);
    hub.features.irImport = true;
    hub.importIrFiles({ juce::File(wav.string()) });
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "No IR was added.  " + told);
    EXPECT_TRUE(boxes.empty());
}

// With no desktop chooser installed, JUCE's own chooser opens inside the
// main window, so it can never open behind it.
TEST_F(HubPacks, JucesOwnChooserOpensInsideTheMainWindow)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop chooser is installed here";
    auto& hub = makeHub();
    hub.seams.chooseFiles = nullptr;
    hub.openPackChooser();
    juce::Component::SafePointer<juce::FileChooserDialogBox> box;
    test::pumpUntil([&] { return (box = test::ui::childOfType<juce::FileChooserDialogBox>(hub)) != nullptr; }, 5000);
    ASSERT_NE(box, nullptr) << "the chooser is a part of the main window";
    EXPECT_EQ(box->getName(), "Open a pack");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(hub.getLocalBounds().contains(box->getBounds()));
    box->exitModalState(0);
    test::pumpUntil([&] { return box == nullptr; }, 5000);
    EXPECT_FALSE(hub.job.running()) << "nothing chosen, nothing opened";
}

TEST_F(HubPacks, TheChooserAsksForAPackOrAZipAndOpensTheOneChosen)
{
    std::vector<CaptureComponent::ChooserRequest> asked;
    juce::Array<juce::File> answer;
    auto& hub = makeHub({ .chooseFiles = [&](const CaptureComponent::ChooserRequest& request) {
        asked.push_back(request);
        return answer;
    } });
    hub.header.onOpenPack(); // cancelled
    test::pumpUntil(nullptr, 20);
    EXPECT_FALSE(hub.job.running());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Open a pack");
    EXPECT_EQ(asked[0].patterns, "*.ferrowpack;*.zip");
    EXPECT_EQ(asked[0].start, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));
    EXPECT_EQ(asked[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);

    // The Session page's "Open pack..." asks too.
    answer.add(juce::File(pack.string()));
    const auto before = sessionCount(hub);
    hub.sessionTab.openPackButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return sessionCount(hub) == before + 1; }, 60000));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(asked.size(), 2u);
}

// The Setup panel's packs switch: "Make pack..." with its note on the Export
// page and "Open pack..." in the header's session menu come and go with it,
// and the Export page is laid out without the pack row.
TEST_F(HubPacks, ThePacksSwitchShowsAndHidesThePackControls)
{
    auto& hub = makeHub();
    auto& page = hub.exportTab;
    hub.showPage(CaptureComponent::exportPage);
    const auto offersOpenPack = [&hub] {
        for (const auto& entry : hub.header.sessionMenu())
            if (entry.id == tarn::ui::AppHeader::openPack)
                return true;
        return false;
    };
    ASSERT_FALSE(hub.features.packs) << "off until the user turns it on";
    for (const bool on : { true, false, true }) {
        SCOPED_TRACE(on ? "on" : "off");
        hub.setupPanel.packs.triggerClick();
        test::pumpUntil(nullptr, 20);
        ASSERT_EQ(hub.setupPanel.packs.getToggleState(), on);
        EXPECT_EQ(hub.features.packs, on);
        EXPECT_EQ(page.packButton.isVisible(), on);
        EXPECT_EQ(page.choiceTexts[2].isVisible(), on);
        EXPECT_EQ(offersOpenPack(), on);
        EXPECT_TRUE(hub.sessionTab.openPackButton.isVisible()) << "the Session page always opens a pack";
        // The pack row sits under the bundle's; without it what follows moves up.
        const int below = page.bundleButton.getBottom();
        if (on) {
            EXPECT_GT(page.packButton.getY(), below);
        }
        EXPECT_GT(page.statusLabel.getY(), on ? page.packButton.getBottom() : below);
        EXPECT_LT(page.statusLabel.getY(), below + (on ? 60 : 20));
    }
}

// A pack carries the author's IRs only: its session's "raw recordings" is
// off and says why, and one's own session finds it free again.
TEST_F(HubPacks, ThePacksSessionTurnsTheRawRecordingsOffAndSaysWhy)
{
    auto& hub = makeHub();
    const auto own = hub.session->id;
    auto& raw = hub.exportTab.raw;
    raw.triggerClick();
    test::pumpUntil(nullptr, 20);
    ASSERT_TRUE(raw.getToggleState());
    ASSERT_TRUE(raw.isEnabled());
    EXPECT_EQ(raw.getTooltip(), "");

    openAndWait(hub, pack);
    ASSERT_TRUE(hub.fromPack);
    EXPECT_FALSE(raw.getToggleState());
    EXPECT_FALSE(raw.isEnabled());
    EXPECT_EQ(raw.getTooltip(), "A pack carries no recordings: the author's IRs only.");
    EXPECT_FALSE(hub.exportTab.selection().raw);

    hub.header.onSessionChosen(own.value);
    test::pumpUntil(nullptr, 20);
    ASSERT_FALSE(hub.fromPack);
    EXPECT_TRUE(raw.isEnabled());
    EXPECT_EQ(raw.getTooltip(), "");
    EXPECT_FALSE(raw.getToggleState()) << "left off, as the pack's session left it";
    raw.triggerClick();
    test::pumpUntil(nullptr, 20);
    EXPECT_TRUE(raw.getToggleState());
}

TEST_F(HubPacks, ABigPackIsTakenInSlicesUnderThePanelWhileTheLoopTurnsAndCancelLeavesNothing)
{
    const auto file = bigPack();
    auto& hub = makeHub();
    const auto before = sessionCount(hub);
    openUntilImporting(hub, file);
    EXPECT_FALSE(hub.job.running());
    EXPECT_TRUE(hub.packOpenPanel.isVisible()) << "the panel stays up over the window";
    EXPECT_EQ(hub.packOpenPanel.title.getText(), "Opening the pack");
    EXPECT_FALSE(hub.isInterestedInFileDrag({ pack.string() })) << "no drag while a pack is taken in";

    // The loop turns between the slices: a timer ticks and the panel counts
    // the takes while the import goes on.
    test::Ticks ticks;
    ticks.startTimer(2);
    ASSERT_TRUE(test::pumpUntil([&] { return ticks.count >= 3 || hub.packImport == nullptr; }, 60000));
    ASSERT_NE(hub.packImport, nullptr) << "the import ended before the timer ticked three times";
    ticks.stopTimer();
    EXPECT_TRUE(hub.packOpenPanel.fileLabel.getText().startsWith("Big Room.ferrowpack: take "))
        << hub.packOpenPanel.fileLabel.getText();
    EXPECT_TRUE(hub.packOpenPanel.fileLabel.getText().endsWith(" of 30"));

    // A second pack waits for this one.
    hub.openPackFile(juce::File(pack.string()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(messageOf(*boxes[0]), "A pack is being opened: wait for it, then open the next one.");
    test::hub::answer(*boxes[0], "OK");
    EXPECT_FALSE(hub.job.running());

    // Cancel rolls the import back: no session, no box.
    hub.packOpenPanel.cancelButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil([&] { return hub.packImport == nullptr; }, 60000));
    EXPECT_FALSE(hub.packOpenPanel.isVisible());
    EXPECT_EQ(statusInView(hub), "The pack was not opened: the opening was cancelled. Guitarist's packs are on now "
                                 "(Setup): Make pack... is on the Export page.");
    EXPECT_EQ(sessionCount(hub), before);
    EXPECT_EQ(boxes.size(), 1u);

    // Taken in to its end, the pack is its session with every take.
    hub.importSliceMs = 20;
    openAndWait(hub, file);
    ASSERT_TRUE(test::pumpUntil([&] { return hub.packImport == nullptr; }, 60000));
    EXPECT_EQ(sessionCount(hub), before + 1);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::mixPage);
    EXPECT_EQ(hub.takes.size(), 30u);
    EXPECT_FALSE(hub.packOpenPanel.isVisible());
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(HubPacks, AHubClosedOrQuitMidImportLeavesTheLibraryAsItWas)
{
    const auto file = bigPack();
    std::size_t before = 0;
    {
        auto& hub = makeHub();
        before = sessionCount(hub);
        openUntilImporting(hub, file);
        test::pumpUntil(nullptr, 20);
        ASSERT_NE(hub.packImport, nullptr);
        destroyHub();
    }
    test::pumpUntil(nullptr, 50); // the next slice's posted call finds no hub
    {
        auto& hub = makeHub();
        EXPECT_EQ(sessionCount(hub), before);
        openUntilImporting(hub, file);
        bool quit = false;
        hub.askBeforeQuit([&quit] { quit = true; });
        EXPECT_TRUE(quit);
        EXPECT_EQ(hub.packImport, nullptr);
        EXPECT_FALSE(hub.packOpenPanel.isVisible());
        EXPECT_EQ(sessionCount(hub), before);
        test::pumpUntil(nullptr, 50);
        EXPECT_EQ(sessionCount(hub), before);
    }
}
