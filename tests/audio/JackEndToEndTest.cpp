// The engine in a real JUCE AudioDeviceManager on a JACK server with the dummy
// backend. A client of our own plays a known cabinet: it takes the engine's
// sweep output, convolves it with a fixture IR and feeds six of the engine's
// inputs, each with its own delay and level. The capture pipeline then turns
// what the engine recorded into IRs, which must be the fixture's.

#include "audio/AudioEngine.h"
#include "audio/Fft.h"
#include "audio/Pipeline.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/JackServer.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <vector>

namespace {

struct Microphone {
    int input;    // the engine's input channel
    int delay;    // samples, on top of the loop's own latency
    float gain;
};

// Six microphones on inputs 0, 2, 3, 5, 6 and 7, at different distances and levels.
const std::vector<Microphone> kMicrophones = {
    {0, 0, 1.0f}, {2, 37, 0.8f}, {3, 120, 0.5f}, {5, 5, 0.9f}, {6, 300, 0.3f}, {7, 64, 0.7f},
};

// A short cabinet-like IR whose magnitude stays below 1.5, so that the 0.5
// sweep never comes near clipping.
std::vector<float> fixtureIr()
{
    std::vector<float> h(160);
    double sum = 0.0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const double t = static_cast<double>(i);
        h[i] = static_cast<float>(std::exp(-t / 25.0) * (std::cos(2.0 * std::numbers::pi * 0.045 * t) +
                                                         0.3 * std::sin(2.0 * std::numbers::pi * 0.17 * t)));
        sum += std::abs(h[i]);
    }
    for (auto& v : h)
        v = static_cast<float>(v * 1.5 / sum);
    return h;
}

class JackEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        engine = std::make_unique<tarn::AudioEngine>();
        engine->source.samples.assign(1024, 0.0f);
        engine->captureDone = [this] { done.fetch_add(1); };
        ASSERT_TRUE(server.start()) << "jackd did not start";
        ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";
    }

    void TearDown() override
    {
        if (manager)
            manager->removeAudioCallback(engine.get());
        manager.reset();
        player.stop();
        server.stop();
        juce::MessageManager::deleteInstance();
    }

    // The server's "system" device with all eight inputs and two outputs on.
    void openDevice()
    {
        manager = std::make_unique<juce::AudioDeviceManager>();
        ASSERT_TRUE(test::JackServer::waitUntilManagerLists(*manager)); // makes and scans the types
        manager->setCurrentAudioDeviceType("JACK", true);
        auto setup = manager->getAudioDeviceSetup();
        setup.inputDeviceName = "system";
        setup.outputDeviceName = "system";
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        setup.inputChannels.setRange(0, 8, true);
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.clear();
        setup.outputChannels.setRange(0, 2, true);
        const auto error = manager->setAudioDeviceSetup(setup, true);
        ASSERT_TRUE(error.isEmpty()) << error;
        auto* device = manager->getCurrentAudioDevice();
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->getTypeName(), "JACK");
        manager->addAudioCallback(engine.get());
        ASSERT_EQ(engine->sampleRate, 48000.0);
    }

    void startCabinet()
    {
        const auto path = test::scratchFolder() + "/" + server.name() + "-cabinet.f32";
        {
            const auto ir = fixtureIr();
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(ir.data()), static_cast<std::streamsize>(ir.size() * sizeof(float)));
        }
        std::vector<std::string> args = {FERROW_CABINET_PLAYER, path, "JUCEJack:out_1"};
        for (const auto& m : kMicrophones)
            args.push_back(std::to_string(m.delay) + ":" + std::to_string(m.gain) + ":JUCEJack:in_" +
                           std::to_string(m.input + 1));
        ASSERT_TRUE(player.start(args, test::scratchFolder() + "/" + server.name() + "-cabinet.log", true));
        ASSERT_EQ(player.readLine(10000), "ready") << "the cabinet client did not connect";
    }

    // As the capture page does: the capture members first, then the flag.
    void startCapture(double seconds)
    {
        engine->sweepLength = seconds;
        engine->prepareSweep();
        std::vector<int> inputs;
        for (const auto& m : kMicrophones)
            inputs.push_back(m.input);
        test::armCapture(*engine, inputs);
    }

    test::JackServer server;
    test::ChildProcess player;
    std::unique_ptr<tarn::AudioEngine> engine;
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::atomic<int> done{0};
};

TEST_F(JackEndToEnd, CaptureRecoversTheCabinetOnEveryMicrophone)
{
    openDevice();
    startCabinet();
    test::pumpUntil(nullptr, 100); // a few periods with the loop closed

    // A cycle that the server skipped (an xrun, on a loaded machine) breaks the
    // recording just as a dropout on real hardware would; such a take says
    // nothing about the engine, so it is captured again, a few times at most.
    auto* device = manager->getCurrentAudioDevice();
    bool clean = false;
    for (int attempt = 0; attempt < 3 && !clean; ++attempt) {
        const int xrunsBefore = device->getXRunCount();
        done.store(0);
        startCapture(1.0);
        const double seconds = static_cast<double>(engine->playback.size()) / engine->sampleRate;
        ASSERT_TRUE(test::pumpUntil([&] { return done.load() > 0; }, static_cast<int>(seconds * 1000) + 5000))
            << "the capture did not complete";
        test::pumpUntil(nullptr, 50); // lets a late xrun report arrive
        clean = device->getXRunCount() == xrunsBefore;
    }
    ASSERT_TRUE(clean) << "the server skipped cycles during every attempt";
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(engine->interrupted.load());

    std::vector<std::vector<double>> recordings;
    for (std::size_t m = 0; m < kMicrophones.size(); ++m)
        recordings.emplace_back(engine->recordings[m].begin(), engine->recordings[m].end());
    const auto result = tq::run(recordings, engine->sweep, engine->sampleRate, 0.5);
    ASSERT_TRUE(result.ok);
    for (const auto& r : result.reports)
        EXPECT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(result.irs.size(), kMicrophones.size());

    // The same cabinet, measured offline in double precision without any device
    // (late enough that the onset search finds its pre-roll, as on the device).
    const auto ir = fixtureIr();
    std::vector<double> late(1000, 0.0);
    late.insert(late.end(), ir.begin(), ir.end());
    auto played = tq::convolve(engine->sweep.signal, late);
    played.resize(engine->sweep.signal.size());
    const auto offline = tq::run({played}, engine->sweep, engine->sampleRate, 0.5);
    ASSERT_TRUE(offline.ok);
    const auto& reference = offline.irs[0];

    for (std::size_t m = 0; m < kMicrophones.size(); ++m) {
        // Arrival-time and level differences survive the common cut and gain.
        EXPECT_EQ(result.delays[m], kMicrophones[m].delay) << "mic " << m;
        EXPECT_EQ(result.latencies[m] - result.latencies[0], static_cast<std::uint64_t>(kMicrophones[m].delay));
        const auto& got = result.irs[m];
        const double level = kMicrophones[m].gain / kMicrophones[0].gain;
        double worst = 0.0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(kMicrophones[m].delay) < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i + static_cast<std::size_t>(kMicrophones[m].delay)] - level * reference[i]));
        EXPECT_LT(worst, 1e-5) << "mic " << m << " differs from the cabinet";
    }
    // The loudest microphone's response reaches the pipeline's 0.98.
    double peak = 0.0;
    for (double v : result.irs[0])
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.98, 1e-9);
}

TEST_F(JackEndToEnd, ServerStoppedMidSweepInterruptsTheCapture)
{
    openDevice();
    startCabinet();
    startCapture(5.0);
    test::pumpUntil(nullptr, 400); // well inside the sweep
    ASSERT_TRUE(engine->capturing.load());

    server.stop(SIGTERM);
    EXPECT_TRUE(test::pumpUntil([&] { return engine->interrupted.load(); }, 5000)) << "no interruption reported";
    EXPECT_FALSE(engine->capturing.load());
    test::pumpUntil(nullptr, 300);
    EXPECT_EQ(done.load(), 0) << "an interrupted capture must not complete";
}

} // namespace
