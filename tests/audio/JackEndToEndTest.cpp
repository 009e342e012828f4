// The engine on a JACK server with the dummy backend (see JackCabinet.h): the
// capture pipeline turns what the engine recorded into IRs, which must be the
// fixture cabinet's.

#include "audio/AudioEngine.h"
#include "audio/Pipeline.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/JackCabinet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <vector>

namespace {

// Six microphones on inputs 0, 2, 3, 5, 6 and 7, at different distances and levels.
const std::vector<test::CabinetMicrophone> kMicrophones = {
    {0, 0, 1.0f}, {2, 37, 0.8f}, {3, 120, 0.5f}, {5, 5, 0.9f}, {6, 300, 0.3f}, {7, 64, 0.7f},
};

class JackEndToEnd : public test::JackCabinetTest {
protected:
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
};

TEST_F(JackEndToEnd, CaptureRecoversTheCabinetOnEveryMicrophone)
{
    openDevice();
    startCabinet(kMicrophones);
    ASSERT_TRUE(captureCleanly([&] { startCapture(1.0); })) << "the server skipped cycles during every attempt";
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(engine->interrupted.load());

    std::vector<std::vector<double>> recordings;
    for (std::size_t m = 0; m < kMicrophones.size(); ++m)
        recordings.emplace_back(engine->recordings[m].begin(), engine->recordings[m].end());
    const auto result = tq::run(recordings, engine->sweep, engine->sampleRate, 0.5);
    ASSERT_TRUE(result.ok);
    for (const auto& r : result.reports)
        EXPECT_TRUE(r.ok) << r.reason;
    expectCabinet(result, kMicrophones, offlineCabinet(engine->sweep, engine->sampleRate));
    // The loudest microphone's response reaches the pipeline's 0.98.
    double peak = 0.0;
    for (double v : result.irs[0])
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.98, 1e-9);
}

TEST_F(JackEndToEnd, ServerStoppedMidSweepInterruptsTheCapture)
{
    openDevice();
    startCabinet(kMicrophones);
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
