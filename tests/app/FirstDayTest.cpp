// A user's first day through the real main component, on a JACK server with
// the dummy backend started by the test and our cabinet client playing a known
// cabinet into the inputs; every question is answered through the hub's seams.
//
// A watchdog times how long the message thread went without turning in each
// step and prints it as "WATCHDOG step longest-ms". With FERROW_TOUR_DIR set,
// every page is written there as a PNG at each step ("2-capture-mix.png").

#include "tests/app/JackHub.h"
#include "tests/app/Watchdog.h"
#include "tests/app/RoadFixture.h"
#include "tests/audio/JackCabinet.h"
#include "tests/audio/EngineHarness.h"
#include "tests/audio/JackServer.h"
#include "tests/Readers.h"
#include "tests/library/TestFiles.h"

#include "app/start/Arguments.h"
#include "app/start/SingleInstance.h"
#include "persist/PackReader.h"
#include "persist/SameContents.h"

#include "platform/Folders.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/Store.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tarn::library;
using test::pumpUntil;
using test::Watchdog;

// A client of the test's own on the server, fed by the engine's first output:
// it records what the engine wrote, as the server hands it on. record() asks
// for `size` samples from the next cycle on; recorded() says they are in.
class OutputTap {
public:
    explicit OutputTap(std::size_t size)
        : samples(size)
    {
    }
    ~OutputTap()
    {
        if (client_ != nullptr)
            jack_client_close(client_);
    }
    OutputTap(const OutputTap&) = delete;
    OutputTap& operator=(const OutputTap&) = delete;

    bool open(const char* source)
    {
        jack_status_t status {};
        client_ = jack_client_open("road_tap", JackNoStartServer, &status);
        if (client_ == nullptr)
            return false;
        port_ = jack_port_register(client_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        return port_ != nullptr && jack_set_process_callback(client_, &OutputTap::process, this) == 0
               && jack_activate(client_) == 0 && jack_connect(client_, source, jack_port_name(port_)) == 0;
    }

    void record() { ++asked_; }
    bool recorded() const { return filled_.load() == asked_.load(); }

    std::vector<float> samples;

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto& tap = *static_cast<OutputTap*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(tap.port_, frames));
        const int asked = tap.asked_.load();
        if (asked != tap.serving_) {
            tap.serving_ = asked;
            tap.at_ = 0;
        }
        if (tap.filled_.load() == asked)
            return 0;
        for (jack_nframes_t j = 0; j < frames && tap.at_ < tap.samples.size(); ++j)
            tap.samples[tap.at_++] = in[j];
        if (tap.at_ == tap.samples.size())
            tap.filled_.store(asked);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<int> asked_ { 0 };
    std::atomic<int> filled_ { 0 };
    int serving_ = 0; // the process thread's own
    std::size_t at_ = 0;
};

// How far `got` is from the looped clip `loop` played through `ir` from the
// clip position that fits its start best (the road cannot know where the
// clip stood when the recording began), relative to the reference's peak.
double loopedMixError(const std::vector<float>& got, const std::vector<float>& loop, const std::vector<float>& ir)
{
    const std::size_t n = loop.size();
    if (n == 0 || ir.empty() || got.size() < 1024)
        return 1.0;
    // Enough turns of the loop that every clip position has a full history.
    const std::size_t turns = ir.size() / n + 2;
    std::vector<float> looped(turns * n);
    for (std::size_t i = 0; i < looped.size(); ++i)
        looped[i] = loop[i % n];
    const auto full = test::convolved(looped, ir);
    // steady[k]: the output when clip position k is the newest sample in.
    const std::vector<double> steady(full.begin() + static_cast<std::ptrdiff_t>((turns - 1) * n),
                                     full.begin() + static_cast<std::ptrdiff_t>(turns * n));
    constexpr std::size_t probe = 512;
    std::size_t best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (std::size_t q = 0; q < n; ++q) {
        double sum = 0.0;
        for (std::size_t i = 0; i < probe && sum < bestSum; ++i) {
            const double d = static_cast<double>(got[i]) - steady[(q + i) % n];
            sum += d * d;
        }
        if (sum < bestSum) {
            bestSum = sum;
            best = q;
        }
    }
    std::vector<double> want(got.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        want[i] = steady[(best + i) % n];
    return test::relativeError(got, want);
}

// The cabinet's IR measured offline, as the engine's own JACK test has it.
struct Offline : test::JackCabinetTest {
    using test::JackCabinetTest::offlineCabinet;
};

// Mic A..D on inputs 1..4 at growing distances, the room on input 5, later
// and quieter; the noise's held peaks come out within -26..-12 dB.
const std::vector<test::CabinetMicrophone> kMics = {
    { 0, 0, 0.7f }, { 1, 3, 0.65f }, { 2, 7, 0.6f }, { 3, 12, 0.55f }, { 4, 41, 0.5f }
};
const char* const kPlaces[] = { "grille_a", "grille_b", "grille_c", "grille_d", "room" };

class FirstDay : public test::hub::RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        // Another process that takes the library's write lock when told,
        // forked before this process opens the file or starts a thread.
        writer.emplace(librarytest::holdWriteLock(data / "library.db", true));
        watchdog = std::make_unique<Watchdog>();
        ASSERT_TRUE(server.start()) << "jackd did not start";
        ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";
        home = dir / "home";
        fs::create_directories(home / "Desktop");
        fs::create_directories(home / "tmp");
        oldHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
        if (const char* tour = std::getenv("FERROW_TOUR_DIR"); tour != nullptr && *tour != '\0') {
            tourDir = tour;
            fs::create_directories(tourDir);
        }
    }

    void TearDown() override
    {
        destroyHub(); // before the server goes
        player.stop();
        server.stop();
        if (writer && !writerDone) {
            writer->kill();
            writer->finish();
        }
        watchdog.reset();
        RoadTest::TearDown();
        ::setenv("HOME", oldHome.c_str(), 1);
        ::unsetenv("TMPDIR");
    }

    // Ends a step: its watchdog line, and its pictures for the tour.
    void stepDone(const std::string& step)
    {
        pumpUntil(nullptr, 50);
        std::printf("WATCHDOG %s %.1f ms\n", step.c_str(), watchdog->takeLongest());
        std::fflush(stdout);
        if (tourDir.empty() || owned == nullptr)
            return;
        auto& hub = *owned;
        const int shown = hub.pages.index;
        const char* const names[] = { "session", "capture", "mix", "export" };
        for (int page = 0; page < 4; ++page) {
            hub.showPage(page);
            pumpUntil(nullptr, 50);
            const auto image = hub.createComponentSnapshot(hub.getLocalBounds(), true, 1.0f);
            juce::File file(juce::String((tourDir / (step + "-" + names[page] + ".png")).native()));
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat().writeImageToStream(image, out);
        }
        hub.showPage(shown);
        pumpUntil(nullptr, 50);
        watchdog->takeLongest(); // the pictures are the tour's, not the step's
    }

    // The hub started as the program's window starts it (on screen at the
    // window's first size, the library opened after its first frame, then
    // the device), with JUCE's JACK type among its devices and JACK chosen.
    CaptureComponent& startHub()
    {
        auto& hub = makeRoadHub(CaptureComponent::LibraryStart::afterFirstPaint);
        hub.deviceManager.addAudioDeviceType(
            std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        hub.setSize(1280, 880);
        hub.addToDesktop(0);
        hub.setVisible(true);
        hub.openAudioDevice();
        EXPECT_TRUE(pumpUntil([&] { return !hub.startWaits && hub.openDevice() != nullptr; }, 10000))
            << "the start did not open the library and the device";
        hub.setupPanel.onPick("JACK", "system", "system", { 0, 1 });
        EXPECT_TRUE(pumpUntil([&] { return hub.deviceRule.chosenIsOpen(); }, 10000));
        return hub;
    }

    void startCabinet(const std::vector<test::CabinetMicrophone>& mics)
    {
        test::startCabinet(player, server.name(), mics);
    }

    static bool levelsSet(CaptureComponent& hub) { return test::hub::levelsSet(hub); }

    // Clicks Capture and waits until the take is stored or asked about.
    // False when the server skipped cycles during the sweep (the recording
    // is then broken, as a dropout on real hardware would break it).
    bool captureClicked(CaptureComponent& hub)
    {
        auto* device = hub.openDevice();
        const int xruns = device != nullptr ? device->getXRunCount() : 0;
        hub.captureTab.captureButton.triggerClick();
        EXPECT_TRUE(pumpUntil([&] { return hub.capturing; }, 5000)) << hub.statusText;
        EXPECT_TRUE(pumpUntil([&] { return !hub.engine.capturing.load(); }, 30000)) << "the sweep did not end";
        device = hub.openDevice();
        const bool clean = device == nullptr || device->getXRunCount() == xruns;
        EXPECT_TRUE(pumpUntil([&] { return !hub.captureRunning(); }, 30000)) << "the capture did not end";
        if (!clean)
            std::printf("the server skipped %d cycles during the sweep\n", device->getXRunCount() - xruns);
        return clean;
    }

    // Captures until the take's IRs are the cabinet's (three tries),
    // answering "Replace" when a retake of the same set-up asks. A sweep
    // during which the server skipped cycles may be broken, as a dropout on
    // real hardware would break it: only then is it taken again.
    std::optional<Take> captureTake(CaptureComponent& hub)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!levelsSet(hub))
                return std::nullopt;
            const auto asked = shown.size();
            const bool clean = captureClicked(hub);
            if (attempt > 0 && shown.size() > asked && boxes.back() != nullptr
                && boxes.back()->getName().startsWith("Replace Take "))
                test::hub::answer(*boxes.back(), "Replace");
            pumpUntil([&] { return hub.questionCapture == nullptr; }, 5000);
            auto stored = takes();
            if (stored.empty())
                return std::nullopt;
            const auto last = *std::max_element(stored.begin(), stored.end(),
                                                [](const Take& a, const Take& b) { return a.number < b.number; });
            if (clean || cabinetError(hub, last) < 1e-5)
                return last;
        }
        ADD_FAILURE() << "the server skipped cycles during every sweep";
        return std::nullopt;
    }

    // How far the take's IRs are from the cabinet as an offline run gives
    // it, at each microphone's delay and level (infinite when unreadable).
    double cabinetError(CaptureComponent& hub, const Take& take)
    {
        const Watchdog::Pause checking(*watchdog);
        auto audio = hub.library()->loadTakeAudio("read", take.id, AudioRole::ir);
        if (!audio.ok() || audio.value().channels.size() != kMics.size())
            return HUGE_VAL;
        const auto reference = Offline::offlineCabinet(hub.capture.sweep, 48000.0);
        double worst = 0.0;
        for (std::size_t m = 0; m < kMics.size(); ++m) {
            const auto& ir = audio.value().channels[m].samples;
            const double level = kMics[m].gain / kMics[0].gain;
            const auto delay = static_cast<std::size_t>(kMics[m].delay);
            for (std::size_t i = 0; i + delay < ir.size() && i < reference.size(); ++i)
                worst = std::max(worst, std::abs(ir[i + delay] - level * reference[i]));
        }
        return worst;
    }

    // Grille places A..D and the room on, each with its input, a model and
    // a distance.
    static void placeMics(CaptureComponent& hub)
    {
        const char* const models[] = { "SM57", "MD421", "R121", "e906", "C414" };
        // In the catalog, as "Add model..." puts a new one there.
        auto& lib = *hub.library();
        for (const char* name : models) {
            const auto listed = lib.models<MicModelTag>("read").value();
            if (std::none_of(listed.begin(), listed.end(), [&](const auto& m) { return m.name == name; })) {
                ASSERT_TRUE(lib.addModel<MicModelTag>("add", name).ok()) << name;
            }
        }
        hub.micModels = lib.models<MicModelTag>("read").value();
        for (std::size_t p = 0; p < kMics.size(); ++p) {
            hub.places[p].on = true;
            hub.places[p].model = models[p];
            hub.places[p].distanceMm = p < 4 ? 10.0 * static_cast<double>(p + 1) : 1500.0;
            hub.setInput(static_cast<int>(p), kMics[p].input);
        }
        hub.setupChanged();
    }

    std::vector<Take> takes()
    {
        auto listed = owned->library()->listTakes("read", owned->session->id);
        EXPECT_TRUE(listed.ok());
        return listed.ok() ? listed.value() : std::vector<Take> {};
    }

    test::JackServer server { 48000.0 };
    test::ChildProcess player;
    std::optional<librarytest::Child> writer;
    bool writerDone = false;
    std::unique_ptr<Watchdog> watchdog;
    fs::path tourDir;
    fs::path home;
    std::string oldHome;
};

TEST_F(FirstDay, FromAnEmptyDataFolderToTheTakes)
{
    // 1. An empty data folder: the default library, an untitled session, the
    // JACK device, the header's line.
    ASSERT_FALSE(fs::exists(data / "library.db"));
    auto& hub = startHub();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(fs::is_regular_file(data / "library.db"));
    ASSERT_NE(hub.library(), nullptr);
    ASSERT_TRUE(hub.session.has_value());
    EXPECT_EQ(hub.session->name, "Untitled session");
    ASSERT_TRUE(pumpUntil([&] { return hub.header.device.text.endsWith("48 kHz"); }, 10000));
    EXPECT_EQ(hub.header.device.text, "system" + juce::String::fromUTF8(" \xc2\xb7 ") + "48 kHz");
    EXPECT_FALSE(hub.header.device.attention);
    EXPECT_TRUE(shown.empty()) << "a first start asks nothing: " << shown.front().title;
    stepDone("1-start");

    // 2. The session named, its rig described, four grille places and the
    // room on, each with an input, a model and a distance; one 5 s sweep.
    hub.sessionTab.title.setText("Cab day", juce::sendNotificationSync);
    pumpUntil(nullptr, 50);
    EXPECT_EQ(hub.session->name, "Cab day");
    auto& form = hub.sessionTab.form;
    for (auto* box : { &form.instrumentBox, &form.enclosureBox, &form.backBox, &form.countBox, &form.sizeBox,
                       &form.tweeterBox, &form.cabBox, &form.ampTypeBox })
        if (box->getSelectedId() == 0 && box->getNumItems() > 0)
            box->setSelectedId(box->getItemId(0), juce::sendNotificationSync);
    pumpUntil(nullptr, 50);
    ASSERT_TRUE(hub.reachablePages().capture) << form.missingFields().joinIntoString(", ");
    hub.showPage(CaptureComponent::capturePage);
    ASSERT_TRUE(pumpUntil([&] { return hub.inputCount >= 5; }, 10000)) << "inputs: " << hub.inputCount;
    placeMics(hub);
    startCabinet(kMics);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(hub.captureTab.sweepBox.getSelectedId(), 5) << "the 5 s sweep is the first choice";
    const auto first = captureTake(hub);
    ASSERT_TRUE(first.has_value()) << hub.statusText;
    EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved to Cab day (5 mics, one sweep)")
                || hub.statusText.startsWith("Take 1 replaced in Cab day"))
        << hub.statusText;
    EXPECT_LT(cabinetError(hub, *first), 1e-5) << "the IRs are the cabinet's";
    {
        auto channels = hub.library()->channels("read", first->id);
        ASSERT_TRUE(channels.ok());
        ASSERT_EQ(channels.value().size(), kMics.size());
        for (std::size_t m = 0; m < kMics.size(); ++m) {
            EXPECT_EQ(channels.value()[m].slot, std::optional<std::string>(kPlaces[m]));
            EXPECT_EQ(channels.value()[m].input, std::optional<int>(kMics[m].input + 1));
        }
    }
    // Then a radius scan of Mic A in three stops, 5 mm apart, on short sweeps.
    hub.captureTab.sweepBox.setSelectedId(0, juce::dontSendNotification);
    hub.engine.sweepLength = 1.0;
    auto& row = hub.captureTab.legends[0];
    // Mic A moved to where the scan starts: a set-up of its own.
    const double start = std::max(0.0, hub.places[0].radiusMm) + 20.0;
    hub.places[0].radiusMm = start;
    hub.setupChanged();
    row.stepEditor.setText("5", false);
    row.edgeEditor.setText(juce::String(start + 10.0), false);
    row.scan.triggerClick();
    pumpUntil(nullptr, 50);
    ASSERT_TRUE(hub.places[0].scanOn);
    std::vector<double> radii;
    for (int stop = 0; stop < 3; ++stop) {
        radii.push_back(hub.places[0].radiusMm);
        ASSERT_TRUE(levelsSet(hub));
        captureClicked(hub);
        pumpUntil([&] { return hub.questionCapture == nullptr; }, 5000);
        EXPECT_TRUE(hub.statusText.startsWith("Take " + juce::String(stop + 2) + " saved to Cab day"))
            << hub.statusText;
    }
    EXPECT_EQ(radii, (std::vector<double> { start, start + 5.0, start + 10.0 }));
    auto stored = takes();
    ASSERT_EQ(stored.size(), 4u);
    for (int stop = 0; stop < 3; ++stop) {
        const auto& take = *std::find_if(stored.begin(), stored.end(),
                                         [&](const Take& t) { return t.number == stop + 2; });
        const auto channels = hub.library()->channels("read", take.id).value();
        ASSERT_FALSE(channels.empty());
        EXPECT_EQ(channels[0].setup.radiusMm, std::optional<double>(radii[static_cast<std::size_t>(stop)]))
            << "take " << take.number;
    }
    stepDone("2-capture");

    // 3. On the Mix page: a fader, phase and shift, the master's filters set
    // on the graph; the mix is stored as the user's and the spectra follow;
    // a factory DI clip plays through the mix on the device.
    hub.takes = takes();
    const auto firstIndex = [&] {
        for (std::size_t t = 0; t < hub.takes.size(); ++t)
            if (hub.takes[t].id == first->id)
                return static_cast<int>(t);
        return -1;
    }();
    ASSERT_GE(firstIndex, 0);
    hub.loadTake(firstIndex);
    hub.showPage(CaptureComponent::mixPage);
    pumpUntil(nullptr, 50);
    auto& mix = hub.reviewTab;
    ASSERT_EQ(mix.strips.size(), kMics.size());
    ASSERT_NE(mix.masterStrip, nullptr);
    const auto curvesBefore = mix.spectrum.curves;
    auto& strip = *mix.strips[1];
    strip.fader.startedDragging();
    strip.fader.setValue(-6.0, juce::sendNotificationSync);
    strip.fader.stoppedDragging();
    strip.phaseKnob.setValue(180.0, juce::sendNotificationSync);
    strip.phaseKnob.onEdited();
    strip.shiftKnob.setValue(0.5, juce::sendNotificationSync);
    strip.shiftKnob.onEdited();
    mix.spectrum.onLegendPick(-1); // the master's filters on, and set on the graph
    mix.masterStrip->hpfButton.triggerClick();
    mix.masterStrip->lpfButton.triggerClick();
    mix.spectrum.onFilterChange(80.0, 12, 8000.0, 12);
    mix.spectrum.onFilterCommit();
    pumpUntil(nullptr, 100);
    {
        auto stored = hub.library()->listMixes("read", first->id);
        ASSERT_TRUE(stored.ok());
        ASSERT_EQ(stored.value().size(), 1u);
        const auto& saved = stored.value()[0];
        EXPECT_FALSE(saved.fromPack);
        EXPECT_DOUBLE_EQ(saved.strips[1].strip.gainDb, -6.0);
        EXPECT_DOUBLE_EQ(saved.strips[1].strip.shiftMs, 0.5);
        EXPECT_NE(saved.strips[1].strip.phaseDeg, 0.0);
        EXPECT_TRUE(saved.master.hpf.on && saved.master.lpf.on);
        EXPECT_DOUBLE_EQ(saved.master.hpf.hz, 80.0);
    }
    EXPECT_FALSE(hub.mixEdited);
    ASSERT_EQ(mix.spectrum.curves.size(), curvesBefore.size());
    bool changed = false;
    for (std::size_t c = 0; c < curvesBefore.size(); ++c)
        changed = changed || mix.spectrum.curves[c].points != curvesBefore[c].points;
    EXPECT_TRUE(changed) << "the spectra follow the mix";
    ASSERT_FALSE(hub.factoryClips.empty()) << "the factory DI clips are built in";
    mix.playStopButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return hub.engine.source.kind() == 1u; }, 5000)) << mix.statusLabel.getText();
    EXPECT_EQ(mix.statusLabel.getText(), "Playing the mix - turn the mixer knobs to hear changes live.");
    // Our client plays the engine's output back into the inputs: the clip is
    // heard through the mix.
    hub.engine.inputPeaks[0].store(0.0f);
    EXPECT_TRUE(pumpUntil([&] { return hub.engine.inputPeaks[0].load() > 0.0f; }, 10000));
    {
        // What the engine writes is the clip at the device rate through the
        // mix at the device rate, at its level. A try during which the server
        // skipped cycles may be broken; three tries.
        OutputTap tap(24000);
        ASSERT_TRUE(tap.open("JUCEJack:out_1")) << "the road's own client did not connect";
        EXPECT_TRUE(pumpUntil([&] { return hub.engine.convolver.state() == 0; }, 10000)) << "the mix faded in";
        double error = 1.0;
        for (int attempt = 0; attempt < 3 && !(error < 1e-4); ++attempt) {
            tap.record();
            ASSERT_TRUE(pumpUntil([&] { return tap.recorded(); }, 20000)) << "the engine's output was not recorded";
            const Watchdog::Pause checking(*watchdog);
            auto heard = hub.playbackIr();
            const float gain = hub.monitorGain(heard);
            for (float& v : heard)
                v *= gain;
            error = loopedMixError(tap.samples, hub.resampledClip(), heard);
            std::printf("the engine's output is %g from the clip through the mix\n", error);
        }
        EXPECT_LT(error, 1e-4) << "the engine plays the clip through the resampled mix";
    }
    mix.playStopButton.triggerClick();
    EXPECT_TRUE(pumpUntil([&] { return hub.engine.source.kind() == 0u; }, 5000));
    stepDone("3-mix");

    // 4. The take's IRs at two rates and two lengths, then the bundle, with
    // a file of the user's on the desktop where the bundle would go.
    hub.selectedTake = firstIndex;
    hub.refreshExportGate();
    hub.showPage(CaptureComponent::exportPage);
    pumpUntil(nullptr, 50);
    auto& page = hub.exportTab;
    for (auto& b : page.lengths)
        b.setToggleState(false, juce::sendNotificationSync);
    for (auto& b : page.rates)
        b.setToggleState(false, juce::sendNotificationSync);
    page.lengths[0].setToggleState(true, juce::sendNotificationSync); // 1024
    page.lengths[1].setToggleState(true, juce::sendNotificationSync); // 2048
    page.rates[0].setToggleState(true, juce::sendNotificationSync);   // 44.1 kHz
    page.rates[1].setToggleState(true, juce::sendNotificationSync);   // 48 kHz
    page.perMic.setToggleState(true, juce::sendNotificationSync);
    page.blend.setToggleState(true, juce::sendNotificationSync);
    page.raw.setToggleState(false, juce::sendNotificationSync);
    for (const auto& held : page.gateList.rows())
        ADD_FAILURE() << "held back: " << held.text;
    const auto plan = hub.prepareTakeInView();
    ASSERT_TRUE(plan && *plan) << page.statusLabel.getText();
    ASSERT_EQ((*plan)->files.size(), 2u * 2u * (kMics.size() + 1)) << "each mic and the mix, at each rate and length";
    const auto out = home / "out";
    fs::create_directories(out);
    chosen.push_back(out);
    page.filesButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return page.statusLabel.getText().endsWith(juce::String(out.string())); }, 60000))
        << page.statusLabel.getText();
    ASSERT_TRUE(pumpUntil([&] { return !hub.job.running(); }, 60000));
    EXPECT_EQ(page.statusLabel.getText(),
              juce::String((*plan)->files.size()) + " files exported to " + juce::String(out.string()));
    std::vector<std::string> planned, written;
    std::optional<Watchdog::Pause> checking(std::in_place, *watchdog);
    for (const auto& file : (*plan)->files) {
        planned.push_back(file.path);
        EXPECT_TRUE(testsupport::wavReads(out / file.path, { file.frames, static_cast<long long>(file.rate), 1 }))
            << file.path;
    }
    for (const auto& name : testsupport::listing(out))
        if (fs::is_regular_file(out / name))
            written.push_back(name);
    std::sort(planned.begin(), planned.end());
    EXPECT_EQ(written, planned) << "the folder holds the plan and nothing else";
    checking.reset();

    const auto users = home / "Desktop" / "Cab day_bundle.zip";
    std::ofstream(users) << "the user's own file";
    page.bundleButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return page.statusLabel.getText().startsWith("Session bundle saved"); }, 60000))
        << page.statusLabel.getText();
    ASSERT_TRUE(pumpUntil([&] { return !hub.job.running(); }, 60000));
    const auto zip = home / "Desktop" / "Cab day_bundle (2).zip";
    EXPECT_TRUE(page.statusLabel.getText().contains(juce::String(zip.string()))) << page.statusLabel.getText();
    EXPECT_EQ(testsupport::bytesOf(users), "the user's own file");
    checking.emplace(*watchdog);
    const auto unpacked = home / "bundle";
    fs::create_directories(unpacked);
    EXPECT_EQ(testsupport::run("unzip -q " + testsupport::quoted(zip) + " -d " + testsupport::quoted(unpacked)).status,
              0);
    EXPECT_EQ(testsupport::run("xmllint --html --noout " + testsupport::quoted(unpacked / "report.html") + " 2>&1").text,
              "")
        << "the HTML report parses cleanly";
    const auto md = testsupport::bytesOf(unpacked / "report.md");
    EXPECT_TRUE(md.starts_with("# ")) << md.substr(0, 80);
    EXPECT_NE(md.find("Cab day"), std::string::npos);
    EXPECT_EQ(fs::exists(korvex::platform::temporaryBase()) ? testsupport::listing(korvex::platform::temporaryBase())
                                                            : std::vector<std::string> {},
              std::vector<std::string> {})
        << "nothing is left in the temporary folder";
    checking.reset();
    stepDone("4-export");

    // 5. A pack of the session, and quit.
    hub.setPacksEnabled(true);
    ASSERT_TRUE(page.packButton.isEnabled());
    page.packButton.triggerClick();
    auto& dialog = hub.packMaker.dialog();
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    EXPECT_EQ(dialog.titleField.getText(), "Cab day");
    dialog.licenceChoice.setSelectedId(tarn::ui::PackDialog::ccBy, juce::sendNotificationSync);
    ASSERT_TRUE(dialog.gateList.rows().empty()) << dialog.gateList.rows()[0].text;
    const auto packZip = home / "Cab day.zip";
    chosen.push_back(packZip);
    dialog.saveButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return dialog.resultLine.getText().startsWith("Pack saved: "); }, 60000))
        << dialog.resultLine.getText();
    ASSERT_TRUE(pumpUntil([&] { return !hub.packMaker.building(); }, 60000));
    // What was sealed: the pack file in the zip, read as a stranger's pack.
    checking.emplace(*watchdog);
    const auto unzipped = home / "pack";
    ASSERT_EQ(testsupport::run("unzip -q " + testsupport::quoted(packZip) + " -d " + testsupport::quoted(unzipped)).status,
              0);
    fs::path packFile;
    for (const auto& name : testsupport::listing(unzipped))
        if (name.ends_with(".ferrowpack"))
            packFile = unzipped / name;
    ASSERT_FALSE(packFile.empty()) << "the zip holds the pack file";
    auto sealed = tarn::pack::read(packFile, korvex::platform::temporaryBase(), {});
    ASSERT_TRUE(sealed) << sealed.refused().message << " " << sealed.refused().detail << " " << packFile;
    checking.reset();
    ASSERT_FALSE(hub.captureUnsaved());
    hub.askBeforeQuit([this] { ++quits; });
    EXPECT_EQ(quits, 1) << "nothing unsaved: it quits at once";
    stepDone("5-pack");
    destroyHub();
    player.stop();

    // Another user's first start: no FERROW_DATA_DIR, so one instance rules,
    // and the user's folders on a second empty scratch folder. The first
    // instance is this process, its hand-off opening the pack as the
    // program's does; the second is the program itself, given the pack.
    const auto other = dir / "other";
    fs::create_directories(other / "bin");
    {
        std::ofstream opener(other / "bin" / "xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (other / "opened").native() << "'\n";
    }
    fs::permissions(other / "bin" / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
    const auto firstData = data;
    ::unsetenv("FERROW_DATA_DIR");
    ::setenv("XDG_RUNTIME_DIR", (other / "run").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (other / "share").c_str(), 1);
    ::setenv("HOME", other.c_str(), 1);
    ::setenv("PATH", ((other / "bin").native() + ":" + oldPath).c_str(), 1);
    data = other / "share" / "Ferrow";
    test::writeQuietSettings(data);
    {
        std::unique_ptr<tarn::SingleInstance> instance;
        instance = std::make_unique<tarn::SingleInstance>([this](const tarn::HandOff& handOff) {
            const auto pack = tarn::packArgument(handOff.arguments);
            const auto file = pack ? tarn::resolveArgument(*pack, handOff.workingDirectory) : std::nullopt;
            if (file && owned != nullptr)
                owned->openPackFile(*file);
        });
        ASSERT_EQ(instance->role(), tarn::SingleInstance::Role::first);
        auto& first = makeRoadHub();
        pumpUntil(nullptr, 50);
        const auto sessionsBefore = first.library()->listSessions("read").value().size();
        test::ChildProcess second;
        ASSERT_TRUE(second.start({ "env", "-u", "FERROW_DATA_DIR", FERROW_APP_BINARY, packFile.native() },
                                 (other / "second.log").native()));
        std::optional<int> exited;
        ASSERT_TRUE(pumpUntil(
            [&] {
                exited = second.exitCode(0);
                return exited.has_value();
            },
            30000))
            << "the second start ended";
        EXPECT_EQ(*exited, 0) << testsupport::bytesOf(other / "second.log");
        ASSERT_TRUE(pumpUntil([&] { return first.job.running() || first.fromPack; }, 10000))
            << "the first instance was handed the pack";
        ASSERT_TRUE(pumpUntil([&] { return !first.job.running() && first.packImport == nullptr; }, 60000));
        pumpUntil(nullptr, 50);
        ASSERT_TRUE(first.session.has_value());
        EXPECT_TRUE(first.fromPack) << "the pack's session opens read-only";
        EXPECT_EQ(first.pageInView(), CaptureComponent::mixPage);
        EXPECT_EQ(first.library()->listSessions("read").value().size(), sessionsBefore + 1);
        auto opened = first.holder.store->packs.packOf("read", first.session->id);
        ASSERT_TRUE(opened.ok());
        EXPECT_TRUE(tarn::pack::sameContents(opened.value(), sealed.value().contents))
            << "the opened pack holds what was sealed";
        first.header.onOpenPackReport();
        ASSERT_TRUE(pumpUntil([&] { return fs::exists(other / "opened"); }, 10000)) << "the report page was opened";
        pumpUntil(nullptr, 200);
        const auto report = juce::String(testsupport::bytesOf(other / "opened")).trim();
        EXPECT_TRUE(report.endsWith(".html")) << report;
        EXPECT_TRUE(fs::is_regular_file(report.toStdString())) << report;
        stepDone("5-open-elsewhere");
        destroyHub();
        instance.reset();
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_DATA_HOME");
    data = firstData;
    ::setenv("FERROW_DATA_DIR", data.c_str(), 1);

    // Back on the first data folder, on the device again.
    auto& back = startHub();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(back.session.has_value());
    EXPECT_EQ(back.session->name, "Cab day");
    stepDone("6-start-again");

    // 6. Another capture while another process holds the library busy: it
    // stays pending; once the library is free, closing the window with
    // "Save and quit" stores it, and the next start shows it.
    back.showPage(CaptureComponent::capturePage);
    ASSERT_TRUE(pumpUntil([&] { return back.inputCount >= 5; }, 10000)) << "inputs: " << back.inputCount;
    placeMics(back);
    back.places[0].distanceMm = 25.0; // a new set-up: no question about Take 1
    back.setupChanged();
    startCabinet(kMics);
    if (HasFatalFailure())
        return;
    back.captureTab.sweepBox.setSelectedId(0, juce::dontSendNotification);
    back.engine.sweepLength = 1.0;
    // At the profile's own busy time-out: the watchdog sees what the store waits.
    ASSERT_TRUE(levelsSet(back));
    writer->signal();
    char holding = 0;
    ASSERT_TRUE(writer->wait(&holding) && holding == 'y');
    captureClicked(back);
    EXPECT_NE(back.keptCapture, nullptr);
    EXPECT_TRUE(back.statusText.startsWith("The take was not saved: ")) << back.statusText;
    stepDone("6-busy-library");
    writer->signal();
    writerDone = true;
    EXPECT_EQ(writer->finish(), 0);
    EXPECT_EQ(takes().size(), 4u);

    const auto asked = shown.size();
    back.askBeforeQuit([this] { ++quits; });
    ASSERT_TRUE(shownCount(asked + 1));
    EXPECT_EQ(shown.back().title, "Quit");
    test::hub::answer(*boxes.back(), "Save and quit");
    ASSERT_TRUE(pumpUntil([&] { return quits == 2; }, 10000)) << back.statusText;
    EXPECT_EQ(takes().size(), 5u);
    stepDone("6-save-and-quit");
    destroyHub();

    auto& next = makeRoadHub();
    pumpUntil(nullptr, 50);
    ASSERT_TRUE(next.session.has_value());
    EXPECT_EQ(next.session->name, "Cab day");
    EXPECT_EQ(next.takes.size(), 5u);
    destroyHub();
    const auto check = korvex::sql::openConnection(data / "library.db", korvex::sql::OpenMode::Existing);
    EXPECT_EQ(korvex::sql::pragmaText(check, "integrity_check", "integrity_check"), "ok");
    const auto otherCheck
        = korvex::sql::openConnection(other / "share" / "Ferrow" / "library.db", korvex::sql::OpenMode::Existing);
    EXPECT_EQ(korvex::sql::pragmaText(otherCheck, "integrity_check", "integrity_check"), "ok");
    // The pack's report page stays for the browser, as it must.
    std::vector<std::string> left;
    if (fs::exists(korvex::platform::temporaryBase()))
        for (const auto& name : testsupport::listing(korvex::platform::temporaryBase()))
            if (!name.starts_with("ferrow-reports"))
                left.push_back(name);
    EXPECT_EQ(left, std::vector<std::string> {}) << "every other temporary folder is gone";
}

} // namespace
