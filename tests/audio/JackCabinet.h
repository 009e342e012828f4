#pragma once

// The engine in a real JUCE AudioDeviceManager on a JACK server with the dummy
// backend, and a client of our own that plays a known cabinet: it takes the
// engine's sweep output, convolves it with a fixture IR and feeds some of the
// engine's inputs, each with its own delay and level.

#include "audio/AudioEngine.h"
#include "kit/blend/Fft.h"
#include "audio/Pipeline.h"

#include "tests/audio/JackServer.h"

#include <gtest/gtest.h>

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace test {

struct CabinetMicrophone {
    int input;    // the engine's input channel
    int delay;    // samples, on top of the loop's own latency
    float gain;
};

// A short cabinet-like IR whose magnitude stays below 1.5, so that the 0.5
// sweep never comes near clipping.
inline std::vector<float> cabinetFixtureIr()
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

// Our client (`player`, FERROW_CABINET_PLAYER) plays the known cabinet from
// the engine's first output into the microphones' inputs on the server of that
// name (a second client's adds to the first's), a few periods with the loop
// closed before it returns.
inline void startCabinet(ChildProcess& player, const std::string& server,
                         const std::vector<CabinetMicrophone>& microphones)
{
    player.stop();
    const auto path = scratchFolder() + "/" + server + "-cabinet.f32";
    {
        const auto ir = cabinetFixtureIr();
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(ir.data()), static_cast<std::streamsize>(ir.size() * sizeof(float)));
    }
    std::vector<std::string> args = {FERROW_CABINET_PLAYER, path, "JUCEJack:out_1"};
    for (const auto& m : microphones)
        args.push_back(std::to_string(m.delay) + ":" + std::to_string(m.gain) + ":JUCEJack:in_" +
                       std::to_string(m.input + 1));
    ASSERT_TRUE(player.start(args, scratchFolder() + "/" + server + "-cabinet.log", true));
    ASSERT_EQ(player.readLine(10000), "ready") << "the cabinet client did not connect";
    pumpUntil(nullptr, 100);
}

class JackCabinetTest : public ::testing::Test {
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
        ASSERT_TRUE(JackServer::waitUntilManagerLists(*manager)); // makes and scans the types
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

    void startCabinet(const std::vector<CabinetMicrophone>& microphones)
    {
        test::startCabinet(player, server.name(), microphones);
    }

    // Runs the capture that `start` arms until one completes without a cycle
    // the server skipped (an xrun, on a loaded machine, breaks the recording
    // just as a dropout on real hardware would, and says nothing about the
    // engine), three times at most. True when one did.
    bool captureCleanly(const std::function<void()>& start)
    {
        auto* device = manager->getCurrentAudioDevice();
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int xrunsBefore = device->getXRunCount();
            done.store(0);
            start();
            const double seconds = static_cast<double>(engine->playback.size()) / engine->sampleRate;
            EXPECT_TRUE(pumpUntil([&] { return done.load() > 0; }, static_cast<int>(seconds * 1000) + 5000))
                << "the capture did not complete";
            pumpUntil(nullptr, 50); // lets a late xrun report arrive
            if (device->getXRunCount() == xrunsBefore)
                return true;
        }
        return false;
    }

    // The cabinet's IR as the pipeline gives it, measured offline in double
    // precision without any device (late enough that the onset search finds
    // its pre-roll, as on the device).
    static std::vector<double> offlineCabinet(const tq::Sweep& sweep, double rate)
    {
        const auto ir = cabinetFixtureIr();
        std::vector<double> late(1000, 0.0);
        late.insert(late.end(), ir.begin(), ir.end());
        auto played = tq::convolve(sweep.signal, late);
        played.resize(sweep.signal.size());
        const auto offline = tq::run({played}, sweep, rate, 0.5);
        EXPECT_TRUE(offline.ok);
        return offline.irs.empty() ? std::vector<double>{} : offline.irs[0];
    }

    // Every microphone's IR is the cabinet's at its own delay and level.
    static void expectCabinet(const tarn::CaptureResult& result, const std::vector<CabinetMicrophone>& microphones,
                              const std::vector<double>& reference)
    {
        ASSERT_EQ(result.irs.size(), microphones.size());
        for (std::size_t m = 0; m < microphones.size(); ++m) {
            // Arrival-time and level differences survive the common cut and gain.
            EXPECT_EQ(result.delays[m], microphones[m].delay) << "mic " << m;
            EXPECT_EQ(result.latencies[m] - result.latencies[0], static_cast<std::uint64_t>(microphones[m].delay));
            const auto& got = result.irs[m];
            const double level = microphones[m].gain / microphones[0].gain;
            const auto delay = static_cast<std::size_t>(microphones[m].delay);
            double worst = 0.0;
            for (std::size_t i = 0; i + delay < got.size() && i < reference.size(); ++i)
                worst = std::max(worst, std::abs(got[i + delay] - level * reference[i]));
            EXPECT_LT(worst, 1e-5) << "mic " << m << " differs from the cabinet";
        }
    }

    JackServer server;
    ChildProcess player;
    std::unique_ptr<tarn::AudioEngine> engine;
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::atomic<int> done{0};
};

} // namespace test
