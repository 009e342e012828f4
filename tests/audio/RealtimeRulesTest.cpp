// The audio thread allocates nothing and takes no locks: the engine's
// callback runs on a thread marked as the audio thread for a long stretch
// while the message side changes IRs, clips, recorder and captures (the
// counters are RealtimeCounters.h's).

#include "audio/AudioEngine.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/RealtimeCounters.h"
#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// The counters see what they should, or a zero below would mean nothing.
TEST(RealtimeRules, TheCountersSeeAllocationsAndLocksOnTheMarkedThread)
{
    test::realtime::resetCounts();
    std::mutex mutex;
    std::thread([&] {
        test::realtime::AudioThread marked;
        // At least two heap allocations: the vector object itself and its buffer of 1000 floats,
        // hence the bound of 2 below.
        auto* p = new std::vector<float>(1000);
        delete p;
        { std::lock_guard<std::mutex> lock(mutex); }
    }).join();
    { std::lock_guard<std::mutex> lock(mutex); } // not marked: not counted
    EXPECT_GE(test::realtime::allocations(), 2);
    // Exact, because one lock is taken under the marker and the main thread's own lock follows the
    // join. A count of 2 would mean that unmarked threads are counted too.
    EXPECT_EQ(test::realtime::locks(), 1);
}

TEST(RealtimeRules, TheCallbackNeitherAllocatesNorLocks)
{
    auto engine = std::make_unique<tarn::AudioEngine>();
    // Source and recorder get their 48000 samples here, before the audio thread exists; the
    // 20000-sample length set for the source below stays inside that.
    engine->source.samples.assign(48000, 0.0f);
    engine->recorder.samples.assign(48000, 0.0f);
    int completed = 0;
    engine->captureDone = [&completed] { ++completed; };
    engine->sampleRate = 48000.0;
    engine->sweepLength = 1.0; // clamped to the shortest capture sweep the settings allow
    engine->prepareSweep();
    engine->audioDeviceAboutToStart(nullptr);
    const std::vector<std::vector<float>> irs = {fixture::cabinetIr(24000, 1), fixture::cabinetIr(48000, 2),
                                                  fixture::cabinetIr(700, 3)};

    // The counts belong to the whole process, so this clears whatever the test above provoked on
    // purpose.
    test::realtime::resetCounts();
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<int> fades{0};
    std::thread audio([&] {
        std::mt19937 rng(3);
        std::vector<float> in(2048), out(2048);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
        const float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {out.data(), out.data()};
        const int sizes[] = {32, 64, 100, 256, 512, 1024};
        // The marker is made after the vectors and so is destroyed before them: neither their
        // allocation nor their release happens on a marked thread.
        test::realtime::AudioThread marked;
        while (!stop.load(std::memory_order_relaxed)) {
            // Counts blocks that begin in state 2, not separate fades: one fade seen by five
            // callbacks adds five.
            if (engine->convolver.state() == 2)
                fades.fetch_add(1, std::memory_order_relaxed);
            // Sometimes a block longer than the scratch block, as a device may send.
            engine->audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, sizes[rng() % 6], {});
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    std::mt19937 rng(5);
    int ir = 0, changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (std::chrono::steady_clock::now() < end) {
        switch (rng() % 6) {
        case 0:
            // The index moves on only when setIr accepts, so a refused IR is offered again on a
            // later pass and changes counts accepted ones alone.
            if (engine->convolver.setIr(irs[static_cast<std::size_t>(ir)].data(),
                                        static_cast<int>(irs[static_cast<std::size_t>(ir)].size()))) {
                ir = (ir + 1) % 3;
                ++changes;
            }
            break;
        case 1:
            // The fields are written only when take() comes back without the busy bit, and start()
            // comes last, once length, position and loop are set.
            if (!(engine->source.take() & tarn::AudioEngine::busyBit)) {
                engine->source.length = 20000;
                engine->source.position = 0;
                engine->loop.exchange((rng() & 1) != 0);
                engine->source.start(1 + rng() % 2);
            }
            break;
        case 2:
            if (!(engine->recorder.take() & tarn::AudioEngine::busyBit)) {
                engine->recorder.position = 0;
                engine->recorder.recorded = 0;
                engine->recorder.start(1);
            }
            break;
        case 3:
            // About one pass in 120 draws this (1/6 * 1/20), and a capture already running is left
            // alone.
            if (rng() % 20 == 0 && !engine->capturing.load(std::memory_order_acquire))
                test::armCapture(*engine, {0, 1});
            break;
        case 4:
            engine->noiseOn.exchange((rng() & 1) != 0);
            if (engine->scopeCopyFull.load(std::memory_order_acquire))
                engine->scopeCopyFull.store(false, std::memory_order_release);
            break;
        default:
            for (auto& p : engine->inputPeaks)
                p.exchange(0.0f);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    // Joining first makes the relaxed block and fade counts final before they are read below.
    audio.join();

    EXPECT_EQ(test::realtime::allocations(), 0);
    EXPECT_EQ(test::realtime::locks(), 0);
    // These floors keep the zeros above from passing on an idle run: callbacks, accepted IRs and
    // state 2 must all have occurred.
    EXPECT_GT(blocks.load(), 1000);
    EXPECT_GT(changes, 10);
    EXPECT_GT(fades.load(), 10);
}

} // namespace
