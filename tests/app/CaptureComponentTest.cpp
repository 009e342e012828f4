// The main component: construction over a scratch data folder, teardown, the
// status line of the page in view, the page keys, the dialog slot and the
// engine's end of a sweep.

#include "app/logic/Product.h"
#include "library/Refusal.h"

#include "tests/app/HubFixture.h"
#include "tests/audio/ScriptedDevices.h"
#include "tests/ui/Window.h"

#include <juce_data_structures/juce_data_structures.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::hub::HubTest;
using test::hub::messageOf;

// Whether another open file can take the library's lock now (it cannot while
// a hub holds the library).
bool lockIsFree(const fs::path& file)
{
    // flock locks belong to the open file description, not to the process. This fresh open
    // therefore conflicts with a lock that a hub in this same process holds, which lets one test
    // process see both sides.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as not free, so a true result also means that the file
    // exists.
    if (fd < 0)
        return false;
    // LOCK_NB makes the call return at once with an error when the lock is taken, instead of
    // waiting for the holder. A lock won here goes again with the close below, so asking leaves
    // nothing behind.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// A device whose own thread calls the audio callback every millisecond, as a
// driver does, and counts the blocks in which something wrote its outputs
// (the engine playing its test noise; the device manager alone writes silence).
class RunningDevice : public juce::AudioIODevice {
public:
    // The counter belongs to the test and must outlive the device. It is atomic because the device
    // thread raises it while the test reads it.
    explicit RunningDevice(std::atomic<int>& engineBlocks)
        : juce::AudioIODevice("Running", "Running"), engineBlocks_(engineBlocks)
    {
    }
    // Closing also joins the thread. Destroying a std::thread that is still joinable would end the
    // whole process.
    ~RunningDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64 }; }
    int getDefaultBufferSize() override { return 64; }
    // The asked channels, rate and block size are ignored, since this device has one fixed format.
    // An empty string is JUCE's sign for success.
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        open_ = true;
        return {};
    }
    void close() override
    {
        // The thread is joined before the device counts as closed, so no callback can run on a
        // closed device.
        stop();
        open_ = false;
    }
    bool isOpen() override { return open_; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        // A second start without a stop must first end the old thread, because assigning over a
        // joinable std::thread terminates the program.
        stop();
        // The callback is prepared on the calling thread before the device thread exists, so its
        // first block cannot arrive ahead of the preparation.
        callback->audioDeviceAboutToStart(this);
        // The flag is raised before the thread is made. Raised afterwards, the loop could find it
        // still false and end without playing a block.
        running_ = true;
        thread_ = std::thread([this, callback] {
            // The buffers live on the device thread's own stack frame and hold 64 samples, the
            // same number that is passed to the callback and reported as the buffer size. The
            // input is a constant 0.25 on both channels.
            std::vector<float> in(64, 0.25f), out1(64), out2(64);
            const float* inputs[] = { in.data(), in.data() };
            float* outputs[] = { out1.data(), out2.data() };
            // The flag is looked at between blocks, so a stop waits for at most the block in
            // progress and the short sleep after it.
            while (running_) {
                callback->audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 64, {});
                // The first sample of each channel stands for the block. A block counts once even
                // if both channels carry sound, and a block of zeros does not count.
                if (out1[0] != 0.0f || out2[0] != 0.0f)
                    ++engineBlocks_;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // The stop notice comes from the device thread after its last block. Since stop()
            // joins that thread, the notice has been delivered by the time stop() returns.
            callback->audioDeviceStopped();
        });
    }
    void stop() override
    {
        // The flag has to fall before the join, or the loop would run on and the join would wait
        // forever. With no thread running the call does nothing, so close() and start() can use it
        // freely.
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    // The device counts as playing from start() until stop() has joined the thread.
    bool isPlaying() override { return thread_.joinable(); }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 64; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // The value is a bit set: 3 is binary 11, so channels 0 and 1 are active. That matches the two
    // buffers handed to the callback for each direction.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    std::atomic<int>& engineBlocks_;
    // Written by whoever starts or stops the device and read by the device thread, hence atomic.
    // The plain open_ below is not touched by that thread.
    std::atomic<bool> running_ { false };
    std::thread thread_;
    bool open_ = false;
};

// Lets the device manager find and create a RunningDevice like that of any other driver. It passes
// the test's block counter on to each device it makes, so the counter must outlive this type as
// well.
class RunningType : public juce::AudioIODeviceType {
public:
    explicit RunningType(std::atomic<int>& engineBlocks)
        : juce::AudioIODeviceType("Running"), engineBlocks_(engineBlocks)
    {
    }
    // There is nothing to scan for: the one device name is fixed.
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return { "Running" }; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    // Any device has index 0, as the list holds a single name; -1 is JUCE's answer for no device.
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // By JUCE's convention the caller owns the returned device and deletes it, which runs the
        // destructor that joins the thread.
        return new RunningDevice(engineBlocks_);
    }

private:
    std::atomic<int>& engineBlocks_;
};

// Builds a refusal that carries just a code; the other fields keep their defaults. It lets a test
// report a library failure without provoking one.
tarn::library::detail::Refusal refusal(std::int32_t code)
{
    tarn::library::detail::Refusal r;
    r.code = code;
    return r;
}

} // namespace

// Each row writes its switches to the settings file, builds a hub over the data folder and checks
// what construction made of them: the feature flags, the toggles in the setup panel, the library,
// the session and the page in view.
TEST_F(HubTest, ConstructionReadsTheSwitchesOpensTheDefaultLibraryAndItsFirstSession)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        bool radiusScan, irImport, packs;
    };
    const Row rows[] = {
        { "no switch keys", {}, false, false, false },
        { "two of them on", { { "radiusScan", "1" }, { "packs", "1" } }, true, false, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The extra scope matters: a PropertiesFile saves its pending changes when it is
            // destroyed, so the keys are on disk before the hub reads them.
            juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
            // All three keys go first, so a key that a row does not name is really absent. In the
            // second row irImport has no key and must read as off.
            for (const char* key : { "radiusScan", "irImport", "packs" })
                settings.removeValue(key);
            for (const auto& [key, value] : row.keys)
                settings.setValue(key, value);
        }
        auto& hub = makeHub();
        EXPECT_EQ(hub.features.radiusScan, row.radiusScan);
        EXPECT_EQ(hub.features.irImport, row.irImport);
        EXPECT_EQ(hub.features.packs, row.packs);
        // The toggles must agree with the flags, or the panel would show a state other than the
        // one in use.
        EXPECT_EQ(hub.setupPanel.radiusScan.getToggleState(), row.radiusScan);
        EXPECT_EQ(hub.setupPanel.irImport.getToggleState(), row.irImport);
        EXPECT_EQ(hub.setupPanel.packs.getToggleState(), row.packs);

        // A fatal check, since going on without a library would make the session checks below
        // meaningless.
        ASSERT_NE(hub.library(), nullptr);
        EXPECT_TRUE(fs::is_regular_file(data / "library.db")) << "the default library is made";
        // The new library's untitled session states no rig yet: its page is the Session page.
        ASSERT_TRUE(hub.session.has_value());
        EXPECT_EQ(hub.session->name, "Untitled session");
        EXPECT_EQ(hub.pageInView(), CaptureComponent::sessionPage);
        EXPECT_EQ(hub.pages.shown, &hub.sessionTab);
        EXPECT_EQ(hub.sessionTab.getParentComponent(), &hub.pages) << "only the page in view is in the stack";
        EXPECT_EQ(hub.captureTab.getParentComponent(), nullptr);
        EXPECT_TRUE(hub.header.isVisible() && hub.pages.isVisible() && hub.nav.isVisible());
        EXPECT_FALSE(hub.packOpenPanel.isVisible());
        EXPECT_EQ(hub.nav.names[1], "Capture");
        EXPECT_EQ(hub.nav.reasons[2], "Capture a take first");
        EXPECT_EQ(hub.captureTab.readyLine.names[0], "Device (Setup)");
        EXPECT_EQ(hub.distanceUnitBox.getText(), "cm");
        EXPECT_EQ(hub.distanceUnitBox.getParentComponent(), &hub.sessionTab);
        EXPECT_EQ(hub.engine.source.samples.size(), 5952000u) << "the DI source is sized once, at start";
        EXPECT_TRUE(hub.engine.secondPlayback.samples.empty());
        EXPECT_TRUE(boxes.empty());
        // This hub goes before the next row rewrites the settings file and builds its own.
        destroyHub();
    }
}

TEST_F(HubTest, TheStartLibraryIsTheRememberedOneElseTheDefault)
{
    // The result is not kept, so the test holds no library open when the hub of the fourth row
    // opens this file.
    const auto other = dir / "other.ferrowlibrary";
    ASSERT_TRUE(tarn::library::openFile(other, tarn::library::OpenKind::defaultFile, {}).ok());
    const auto defaultLibrary = data / "library.db";
    // A missing value for remembered means that the key is absent, while an empty path means that
    // the key is stored with an empty text. Both rows must lead to the default library, but they
    // take different ways into the settings.
    struct Row {
        const char* name;
        std::optional<fs::path> remembered;
        std::optional<fs::path> opened; // none: no library
        bool defaultMade;
    };
    const Row rows[] = {
        { "nothing remembered", std::nullopt, defaultLibrary, true },
        { "an empty text", fs::path(), defaultLibrary, true },
        { "the default's own text, which is made when missing", defaultLibrary, defaultLibrary, true },
        { "another library", other, other, false },
        { "a library that is gone", dir / "gone.ferrowlibrary", std::nullopt, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The default file is removed for each row, so finding it afterwards proves that this
        // row's hub made it and not an earlier one.
        fs::remove(defaultLibrary);
        {
            juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
            // Without this the first row's meaning, no key at all, would depend on what the
            // settings held before.
            settings.removeValue("library.path");
            if (row.remembered)
                settings.setValue("library.path", juce::String::fromUTF8(row.remembered->c_str()));
        }
        auto& hub = makeHub();
        // The last two rows expect no default file: a remembered library must not cause the
        // default to be made on the side, not even when the remembered one is gone.
        EXPECT_EQ(fs::exists(defaultLibrary), row.defaultMade);
        if (row.opened) {
            ASSERT_NE(hub.library(), nullptr);
            // Compares the files themselves and not the spelling of their paths.
            EXPECT_TRUE(fs::equivalent(hub.holder.path, *row.opened));
        } else {
            EXPECT_EQ(hub.library(), nullptr);
            // There is no silent fallback. For gone.ferrowlibrary the hub ends up with no library,
            // keeps that path as the failed one and gives the code for a file that is gone.
            EXPECT_EQ(hub.failedPath, *row.remembered);
            EXPECT_EQ(hub.lastFault.code, tarn::library::detail::Refusal::gone);
        }
        destroyHub();
    }
}

TEST_F(HubTest, WithoutALibraryTheHeaderPagesAndChainStayHiddenAndNoDeviceOpens)
{
    fs::create_directories(data / "library.db"); // the default library cannot be made there
    std::atomic<int> requests { 0 };
    // The seam counts the requests and hands back an empty pointer, so the test causes no network
    // traffic.
    auto& hub = makeHub({ .makeRequest = [&requests](const juce::URL&, const juce::String&, int) {
        ++requests;
        return std::unique_ptr<korvex::appkit::UpdateChecker::Request>();
    } });
    EXPECT_EQ(hub.library(), nullptr);
    EXPECT_NE(hub.lastFault.code, tarn::library::detail::Refusal::internal) << "the refusal is kept";
    EXPECT_EQ(hub.failedPath, data / "library.db");
    EXPECT_FALSE(hub.header.isVisible());
    EXPECT_FALSE(hub.pages.isVisible());
    EXPECT_FALSE(hub.nav.isVisible());
    EXPECT_FALSE(hub.captureTab.toolbarHolder.isVisible()) << "the Capture page's row goes with the page";
    // Showing the fault and laying out again are both ways in which the toolbar row could come
    // back by accident. It must stay hidden after them.
    hub.showLibraryFault();
    hub.resized();
    EXPECT_FALSE(hub.captureTab.toolbarHolder.isVisible());

    // Without a library this call must have no effect at all: no device, no started rule and no
    // update request.
    hub.openAudioDevice();
    EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE(hub.deviceRule.started);
    EXPECT_EQ(requests, 0);
}

// The stored device names go into settings, a scripted type offers two devices, and the one that
// opens is compared with the wanted one. Each row also expects exactly one update request, since
// the check is made due every time.
TEST_F(HubTest, OpeningTheDeviceTakesTheWantedOneElseTheDefaultAndChecksForUpdatesWhenDue)
{
    struct Row {
        const char* name;
        const char* wanted; // stored as "audio.input" and "audio.output"
        bool present;
        const char* opened;
        int failures;
    };
    const Row rows[] = {
        { "nothing stored", nullptr, true, "Interface A", 0 },
        { "a wanted device", "Interface B", true, "Interface B", 0 },
        { "a wanted device that is gone", "Interface B", false, "Interface A", 1 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
            settings.removeValue("updateAutoCheck"); // a first start: the check is due
            settings.removeValue("updateLastCheckEpoch");
            settings.setValue("audio.type", row.wanted != nullptr ? "Fake" : "");
            settings.setValue("audio.input", row.wanted != nullptr ? row.wanted : "");
            settings.setValue("audio.output", row.wanted != nullptr ? row.wanted : "");
        }
        // The hub's seam holds a reference to this counter, so the hub has to be destroyed at the
        // end of the row, before the counter goes out of scope.
        std::atomic<int> requests { 0 };
        auto& hub = makeHub({ .makeRequest = [&requests](const juce::URL&, const juce::String&, int) {
            ++requests;
            return std::unique_ptr<korvex::appkit::UpdateChecker::Request>();
        } });
        auto type = std::make_unique<test::ScriptedType>("Fake", std::vector<std::string> { "Interface A", "Interface B" });
        // Presence is scripted before the type is moved into the device manager, as the local
        // pointer is empty after that.
        type->script("Interface B").present = row.present;
        hub.deviceManager.addAudioDeviceType(std::move(type));

        hub.openAudioDevice();
        EXPECT_TRUE(hub.deviceRule.started);
        auto* device = hub.deviceManager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getName(), row.opened);
        // In the last row Interface B is stored but absent: the default, Interface A, opens
        // instead and the miss is counted, giving 1. With nothing stored the same default opens,
        // but that is no failure.
        EXPECT_EQ(hub.deviceRule.failures, row.failures);
        // The request does not have to be made inside openAudioDevice(), so messages are pumped
        // until it shows up. The wait ends at the first request.
        EXPECT_TRUE(test::pumpUntil([&] { return requests == 1; }, 10000)) << "the update check is due";
        destroyHub();
        // The device manager goes last: the scripted type it owns goes with it.
    }
}

// Two things run while the hub is destroyed: a device thread playing noise through the engine and
// a background job. The job records what it sees during teardown, and the checks afterwards read
// the order of events from those records.
TEST_F(HubTest, TeardownStopsTheAudioBeforeAnythingGoesAndJoinsAPackOpeningBeforeTheLibraryCloses)
{
    auto& hub = makeHub();
    hub.stopTimer(); // its tick would stop the noise: the noise button is not on screen
    std::atomic<int> engineBlocks { 0 };
    // The type must be known to the device manager before the device is opened, or there would be
    // no running device to pick.
    hub.deviceManager.addAudioDeviceType(std::make_unique<RunningType>(engineBlocks));
    hub.engine.noiseOn = true; // the engine writes its outputs in every block it plays
    hub.openAudioDevice();
    ASSERT_NE(hub.deviceManager.getCurrentAudioDevice(), nullptr);
    // More than ten blocks with sound prove that the engine is really being called before teardown
    // begins. Without this a silent engine would pass the later checks.
    ASSERT_TRUE(test::pumpUntil([&] { return engineBlocks > 10; }, 10000)) << "the audio thread enters the engine";

    // A pack opening in progress: it runs until it is asked to stop, and then
    // looks at what is still there before it ends.
    struct Seen {
        // The -1 marks a job that did not get this far. Both counts would then be equal, so the
        // separate check for more than 10 blocks is what makes that case fail.
        int blocksWhenCancelled = -1;
        int blocksLater = -1;
        bool libraryStillHeld = false;
    } seen;
    const auto libraryFile = data / "library.db";
    // The job writes to seen by reference. This works because destroying the hub joins the job
    // while seen is still in scope.
    ASSERT_TRUE(hub.job.start<int>(
        [&seen, &engineBlocks, libraryFile](tarn::ui::JobRun& run) {
            // The job ends on request and not by itself, so it is certain to be still running when
            // teardown starts.
            while (!run.cancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // If the audio were still connected at this point, the pause would add about fifty
            // blocks and the second count would be higher. Equal counts mean that the engine was
            // cut off before the job was told to stop.
            seen.blocksWhenCancelled = engineBlocks.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // some fifty device blocks
            seen.blocksLater = engineBlocks.load();
            // Read from inside the job, the one place where a library closed before the join would
            // show.
            seen.libraryStillHeld = !lockIsFree(libraryFile);
            return 0;
        },
        [](int) {}));

    // After this the job's thread has been joined, so its records can be read without a lock.
    destroyHub();
    EXPECT_GT(seen.blocksWhenCancelled, 10);
    EXPECT_EQ(seen.blocksLater, seen.blocksWhenCancelled) << "no block reached the engine once it was removed";
    EXPECT_TRUE(seen.libraryStillHeld) << "the opening was joined while the library was open";
    EXPECT_TRUE(lockIsFree(libraryFile)) << "the library is closed with the hub";
}

// Leaves three things open in the hub, a posted call, a message box and a dialog, then destroys it
// and checks that none of them acts or survives.
TEST_F(HubTest, TeardownDropsDeferredCallsAndClosesItsWindowsWithoutAnswers)
{
    auto& hub = makeHub();
    bool ran = false;
    int answers = 0;
    hub.later([&ran] { ran = true; });
    hub.showBox(hub.dialogSlot,
                hub.makeBox(juce::MessageBoxIconType::QuestionIcon, "Ferrow", "Switch?", { "Open", "Cancel" }),
                [&answers](int) { ++answers; });
    // The content is a member of the hub, so the dialog may show it but must not delete it.
    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned(&hub.deletedPanel);
    options.dialogTitle = "Deleted sessions";
    // The safe pointer turns null when the window is deleted, which is how the test can still ask
    // about it after the hub is gone.
    juce::Component::SafePointer<juce::DialogWindow> dialog(options.launchAsync());
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_NE(dialog, nullptr);

    destroyHub();
    // Messages are pumped for a while so that a call or an answer that wrongly survived gets its
    // chance to run. Without the pumping the next two checks would prove nothing.
    test::pumpUntil(nullptr, 100);
    EXPECT_FALSE(ran) << "a deferred call posted before the hub went is dropped";
    EXPECT_EQ(answers, 0) << "a box open at destruction closes without answering";
    EXPECT_EQ(boxes[0], nullptr);
    EXPECT_EQ(dialog, nullptr) << "the deleted-sessions dialog goes with the hub";
}

// Goes through every pairing of five pages, where -1 is no page, with zero, one or two nested
// holds. Each time two failures are reported, and the test looks at where the text lands and when.
TEST_F(HubTest, ALibraryFailureReachesThePageInViewOrWaitsForTheOutermostHold)
{
    auto& hub = makeHub();
    const juce::String first = "The take was not renamed: the name is taken.";
    const juce::String second = "The mix was not saved: another window or program is writing the library - try again.";
    // The Capture page keeps its status in the hub itself and the others in their own label. With
    // no page in view the session page's label takes the text.
    const auto statusOf = [&hub](int page) {
        switch (page) {
        case 1: return hub.statusText;
        case 2: return hub.reviewTab.statusLabel.getText();
        case 3: return hub.exportTab.statusLabel.getText();
        default: return hub.sessionTab.statusLabel.getText();
        }
    };
    for (const int page : { -1, 0, 1, 2, 3 }) {
        for (const int holds : { 0, 1, 2 }) {
            SCOPED_TRACE("page " + std::to_string(page) + ", holds " + std::to_string(holds));
            hub.showPage(page);
            // The word "before" marks a line that nothing has written to since the round began.
            for (juce::Label* label : std::initializer_list<juce::Label*> { &hub.sessionTab.statusLabel, &hub.reviewTab.statusLabel,
                                                                      &hub.exportTab.statusLabel })
                label->setText("before", juce::dontSendNotification);
            hub.statusText = "before";
            hub.clipWarning = "Mic A clipped";
            hub.clipWarningShown = {};
            // The first refusal is kept until it is cleared, so one left from an earlier round
            // would hide whether this round recorded its own.
            hub.held.firstRefusal.reset();
            {
                // The holds sit in optionals so that the inner one can be ended by hand while the
                // outer one still stands. The outer one ends with this block, and that is when the
                // collected text is shown.
                std::optional<CaptureComponent::StatusHold> outer, inner;
                if (holds >= 1)
                    outer.emplace(hub);
                if (holds >= 2)
                    inner.emplace(hub);
                // The two failures carry different codes, so the check on the first refusal can
                // tell which of them was kept.
                hub.libraryFailed("The take was not renamed", refusal(tarn::library::detail::Refusal::nameTaken));
                hub.libraryFailed("The mix was not saved", refusal(tarn::library::detail::Refusal::busy));
                if (holds > 0) {
                    EXPECT_EQ(statusOf(page), "before") << "nothing is shown while held";
                    inner.reset();
                    EXPECT_EQ(statusOf(page), "before") << "an inner hold shows nothing when it ends";
                }
            }
            // Without a hold each failure replaces the line, so the second one remains. With one
            // or two holds both are collected and appear together, in order, one per line.
            EXPECT_EQ(statusOf(page), holds == 0 ? second : first + "\n" + second);
            ASSERT_TRUE(hub.held.firstRefusal.has_value());
            EXPECT_EQ(hub.held.firstRefusal->code, tarn::library::detail::Refusal::nameTaken);
            EXPECT_FALSE(hub.held.holding);
            EXPECT_TRUE(hub.held.collected.isEmpty());
            if (page == 1) {
                EXPECT_EQ(hub.statusLevel, 0);
                // Without a hold two lines are shown: the first takes the waiting clip warning and
                // the second takes the now empty one, which leaves "". With a hold there is a
                // single showing, so "Mic A clipped" stays.
                EXPECT_EQ(hub.clipWarningShown, holds == 0 ? "" : "Mic A clipped")
                    << "each line shown moves the waiting clip warning on and empties it";
                EXPECT_TRUE(hub.clipWarning.isEmpty());
                // With an input to capture from, the line under the Capture
                // button shows the status, after the clip warning shown.
                hub.inputCount = 1;
                hub.refreshReadiness();
                EXPECT_EQ(hub.captureTab.statusLabel.getText(), holds == 0 ? second : "Mic A clipped")
                    << "the page shows the first line, the rest in its tooltip";
                // Set back so that the next round again starts without an input.
                hub.inputCount = 0;
            } else {
                EXPECT_EQ(hub.clipWarning, "Mic A clipped") << "other pages leave the capture status alone";
                EXPECT_EQ(hub.statusText, "before");
            }
        }
    }
}

// Each row puts the hub into a known state, sends one key straight to its handler and compares
// four results: whether the key was consumed, the page, the number of page changes and what
// reached the overlay.
TEST_F(HubTest, PageKeysSwitchToPagesThatCanBeReachedUnlessAnOverlayIsUp)
{
    auto& hub = makeHub();
    // Claims every key it is given. A row that expects an unconsumed key with the overlay up
    // therefore also shows that the hub did not pass that key on.
    struct Overlay : juce::Component {
        int escapes = 0;
        bool keyPressed(const juce::KeyPress& key) override
        {
            escapes += key.isKeyCode(juce::KeyPress::escapeKey) ? 1 : 0;
            return true;
        }
    } overlay;
    int changes = 0;
    // The hub's own handler is kept and called from the counting one, so page changes still have
    // their normal effect.
    const auto rowChange = hub.pages.onChange;
    hub.pages.onChange = [&changes, rowChange] {
        ++changes;
        rowChange();
    };
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Row {
        const char* name;
        bool overlayUp, takes, fromPack;
        int startPage;
        juce::KeyPress key;
        bool consumed;
        int page;
        int escapes;
    };
    // Keys count from 1 and pages from 0, so key 4 leads to page 3. A digit whose page cannot be
    // reached is still consumed, as in "3 without takes": the key is used up and page 1 stays.
    const Row rows[] = {
        { "overlay: a digit is swallowed", true, true, false, 1, juce::KeyPress('1'), true, 1, 0 },
        { "overlay: zero too", true, true, false, 1, juce::KeyPress('0'), true, 1, 0 },
        { "overlay: a shifted digit is not", true, true, false, 1, juce::KeyPress('1', shift, 0), false, 1, 0 },
        { "overlay: Escape reaches it", true, false, false, 1, juce::KeyPress(juce::KeyPress::escapeKey), true, 1, 1 },
        { "overlay: other keys pass", true, false, false, 1, juce::KeyPress('a'), false, 1, 0 },
        { "1 always", false, false, false, 1, juce::KeyPress('1'), true, 0, 0 },
        { "2 without a described rig", false, false, false, 0, juce::KeyPress('2'), true, 0, 0 },
        { "2 for a pack's session", false, false, true, 0, juce::KeyPress('2'), true, 1, 0 },
        { "3 without takes", false, false, false, 1, juce::KeyPress('3'), true, 1, 0 },
        { "4 without takes", false, false, false, 0, juce::KeyPress('4'), true, 0, 0 },
        { "3 with a take", false, true, false, 1, juce::KeyPress('3'), true, 2, 0 },
        { "4 with a take", false, true, false, 1, juce::KeyPress('4'), true, 3, 0 },
        { "Ctrl+1", false, true, false, 1, juce::KeyPress('1', ctrl, 0), false, 1, 0 },
        { "5", false, true, false, 1, juce::KeyPress('5'), false, 1, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.showPage(row.startPage);
        // The takes are set directly. One empty take is enough to make the Review and Export pages
        // reachable.
        hub.takes.assign(row.takes ? 1 : 0, tarn::library::Take {});
        hub.fromPack = row.fromPack;
        if (row.overlayUp)
            hub.addAndMakeVisible(overlay);
        overlay.escapes = 0;
        // Cleared after the start page is shown, since getting there can be a change in itself.
        changes = 0;
        EXPECT_EQ(hub.keyPressed(row.key), row.consumed);
        EXPECT_EQ(hub.pageInView(), row.page);
        EXPECT_EQ(changes, row.page != row.startPage ? 1 : 0);
        EXPECT_EQ(overlay.escapes, row.escapes);
        // The overlay is taken out after each row so that it cannot swallow the keys of the next
        // one. Removing it when it was not added has no effect.
        hub.removeChildComponent(&overlay);
    }

    changes = 0;
    hub.showPage(hub.pageInView());
    EXPECT_EQ(changes, 0) << "showing the page in view changes nothing";
    // A number outside the pages is taken as no page, which reads back as -1 and counts as one
    // change.
    hub.showPage(7);
    EXPECT_EQ(hub.pageInView(), -1);
    EXPECT_EQ(hub.pages.shown, nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(hub.nav.steps[0].current) << "with no page in view the chain marks its first step";

    // On the screen a key goes to the page that has the focus and up to the hub.
    test::ui::OnScreen window(hub);
    hub.takes.assign(1, tarn::library::Take {});
    hub.showPage(CaptureComponent::capturePage);
    // A key press goes to the component with the focus, so the focus must lie in the page or the
    // hub before the press can mean anything.
    ASSERT_TRUE(hub.captureTab.hasKeyboardFocus(true) || hub.hasKeyboardFocus(true));
    test::ui::press(hub, juce::KeyPress('4'));
    EXPECT_EQ(hub.pageInView(), CaptureComponent::exportPage);
}

TEST_F(HubTest, TheDialogSlotHoldsOneBoxAndOnlyTheUserAnswersIt)
{
    auto& hub = makeHub();
    std::vector<int> faultAnswers, switchAnswers;
    hub.showBox(hub.dialogSlot,
                hub.makeBox(juce::MessageBoxIconType::WarningIcon, "Ferrow", "The library could not be opened.",
                            { "Choose another...", "Use the default library", "Quit" }),
                [&](int result) { faultAnswers.push_back(result); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), juce::StringArray({ "Choose another...", "Use the default library", "Quit" }));

    // The notice uses the same slot as the fault box, so showing it pushes that box out.
    hub.showNotice("Close the open dialog first, then switch libraries.");
    test::pumpUntil(nullptr, 100);
    EXPECT_TRUE(faultAnswers.empty()) << "a replaced box never answers (its 0 would be Quit)";
    EXPECT_EQ(boxes[0], nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1]->getName(), "Ferrow");
    EXPECT_EQ(messageOf(*boxes[1]), "Close the open dialog first, then switch libraries.");
    EXPECT_EQ(test::hub::buttonsOf(*boxes[1]), juce::StringArray({ "OK" }));

    // Both ways of ending a box by hand must answer: Escape gives 0 and the first button gives 1.
    for (const auto& [how, expected] : { std::pair<const char*, int> { "Escape", 0 }, { "Open", 1 } }) {
        SCOPED_TRACE(how);
        hub.showBox(hub.dialogSlot, hub.makeBox(juce::MessageBoxIconType::QuestionIcon, "Ferrow", "Switch?", { "Open", "Cancel" }),
                    [&](int result) { switchAnswers.push_back(result); });
        // The list of boxes grows with each one shown, so the last entry is the box of this round.
        auto* box = boxes.back().getComponent();
        ASSERT_NE(box, nullptr);
        // The key is sent through the juce::Component base class, where the handler is public.
        if (std::string(how) == "Escape")
            static_cast<juce::Component*>(box)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            test::hub::answer(*box, how);
        // The answer may arrive through the message loop, so it is waited for and not expected at
        // once.
        ASSERT_TRUE(test::pumpUntil([&] { return !switchAnswers.empty(); }, 5000));
        EXPECT_EQ(switchAnswers, std::vector<int> { expected });
        EXPECT_TRUE(test::pumpUntil([&] { return boxes.back() == nullptr; }, 5000)) << "a dismissed box is deleted";
        // Emptied so that the wait in the next round cannot end on the old answer.
        switchAnswers.clear();
    }
}

TEST_F(HubTest, APromptAnswersItsTrimmedTextOnlyForOk)
{
    auto& hub = makeHub();
    struct Row {
        const char* typed;
        const char* button;
        std::vector<juce::String> answers;
    };
    // The first row shows the trimming: "  Room 2 " is answered as "Room 2". A text of blanks is
    // empty once trimmed and gives no answer, even with OK.
    const Row rows[] = {
        { "  Room 2 ", "OK", { "Room 2" } },
        { "   ", "OK", {} },
        { "Room 2", "Cancel", {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " " + row.button);
        std::vector<juce::String> answers;
        hub.showPrompt(hub.dialogSlot, "Rename the session", "Untitled session",
                       [&answers](const juce::String& text) { answers.push_back(text); });
        auto* box = boxes.back().getComponent();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getName(), "Rename the session");
        // Looked up by name and checked first, because the lines below use the editor without
        // asking again.
        ASSERT_NE(box->getTextEditor("v"), nullptr);
        EXPECT_EQ(box->getTextEditorContents("v"), "Untitled session");
        box->getTextEditor("v")->setText(row.typed);
        test::hub::answer(*box, row.button);
        // Waits for the box to be gone and not for an answer, since two of the three rows expect
        // none.
        test::pumpUntil([&] { return boxes.back() == nullptr; }, 5000);
        EXPECT_EQ(answers, row.answers);
    }
}

TEST_F(HubTest, AChooserIsAnsweredThroughTheSeamByAPostedCall)
{
    std::vector<CaptureComponent::ChooserRequest> asked;
    // Just a name to pass along; nothing in this test opens the file.
    const juce::File chosen("/libraries/other.ferrowlibrary");
    // The seam takes the place of the file dialog: it notes what was asked and returns the chosen
    // file at once.
    auto& hub = makeHub({ .chooseFiles = [&](const CaptureComponent::ChooserRequest& request) {
        asked.push_back(request);
        return juce::Array<juce::File> { chosen };
    } });
    // A real dialog would be kept here. It must stay empty when the seam answers.
    std::unique_ptr<juce::FileChooser> slot;
    std::vector<juce::File> got;
    hub.chooseFiles(slot, { "Open another library", juce::File("/home"), "*.ferrowlibrary;*.db",
                            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                    [&got](const juce::Array<juce::File>& files) { got.assign(files.begin(), files.end()); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Open another library");
    EXPECT_EQ(asked[0].patterns, "*.ferrowlibrary;*.db");
    EXPECT_TRUE(got.empty()) << "the answer comes later, as a dialog's would";
    EXPECT_TRUE(test::pumpUntil([&got] { return !got.empty(); }, 5000));
    EXPECT_EQ(got, std::vector<juce::File> { chosen });
    EXPECT_EQ(slot, nullptr) << "no dialog was made";
}

// Uses the alert holder without a hub. Three boxes are ended in three ways, replaced, answered and
// released, and one answer is expected in total.
TEST(OwnedAlert, AnswersOnlyForTheBoxTheUserEnds)
{
    tarn::ui::OwnedAlert alert;
    std::vector<std::string> answers;
    const auto box = [](const char* name) {
        auto w = std::make_unique<juce::AlertWindow>(name, "", juce::MessageBoxIconType::NoIcon);
        w->addButton("Replace", 1);
        w->addButton("Keep both", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        return w;
    };
    // Puts the box's name in front of the result, so the list shows which box answered and not
    // merely how many did.
    const auto record = [&answers](const char* name) {
        return [&answers, name](int result) { answers.push_back(std::string(name) + " " + std::to_string(result)); };
    };
    alert.show(box("first"), record("first"));
    // Watches the first box, which the next call is expected to delete.
    juce::Component::SafePointer<juce::AlertWindow> first(alert.window());
    alert.show(box("second"), record("second"));
    // Checked straight after the call, so the old box has to be gone by the time show() returns.
    EXPECT_EQ(first, nullptr) << "the second box closes the first";
    test::hub::answer(*alert.window(), "Replace");
    // The third box takes the place of the answered one; the answer of the second must still be in
    // the list at the end.
    alert.show(box("third"), record("third"));
    // Releasing closes the box without an answer, so "third" must not appear below and no window
    // is left.
    alert.release();
    // Gives a late answer from the first or third box time to arrive before the list is compared.
    test::pumpUntil(nullptr, 100);
    EXPECT_EQ(answers, std::vector<std::string> { "second 1" });
    EXPECT_EQ(alert.window(), nullptr);
}

// Follows the end of a sweep in two steps: a call on another thread raises a flag, and the hub's
// timer later turns it into an update on the message thread.
TEST_F(HubTest, TheEndOfASweepOnTheAudioThreadBecomesTheUpdateThroughTheTimer)
{
    auto& hub = makeHub();
    EXPECT_FALSE(hub.captureEndPending());
    // A plain thread plays the part of the audio thread, as the engine's callback must work
    // without the message thread.
    std::thread audio([&hub] { hub.engine.captureDone(); });
    // After the join the flag is settled. No messages have been pumped yet, so the timer cannot
    // have picked it up before the checks below.
    audio.join();
    EXPECT_TRUE(hub.captureFinished.load()) << "the audio thread only raised the flag";
    EXPECT_FALSE(hub.isUpdatePending());
    EXPECT_TRUE(hub.captureEndPending()) << "the capture counts as running until the update ran";
    // Pumping lets the timer see the flag and the update run, after which the capture no longer
    // counts as pending.
    EXPECT_TRUE(test::pumpUntil([&hub] { return !hub.captureEndPending(); }, 5000));
}
