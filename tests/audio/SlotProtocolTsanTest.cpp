// The engine's hand-overs under ThreadSanitizer (this program is built with
// -fsanitize=thread and halts on the first report). A message-side thread
// hammers the slots, the recorder, the capture, the scope and the live IR
// while a simulated audio thread runs the device callback. Every buffer the
// message side writes carries a pattern, and both sides check the patterns
// they read: a sample from a buffer that the other side was rewriting breaks
// the pattern, even where the sanitizer would not see the race.

#include "audio/AudioEngine.h"

#include "tests/audio/EngineHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

// Sample values: a clip of generation g at index i is g * 1000 + i % 1000
// (g in 1 .. 49); the live input is 50000 + t % 1000; the capture's input is
// 60000 + t % 1000; the second playback slot plays the clip values negated.
constexpr int kClipLength = 3000; // a multiple of 1000: a looped clip keeps its pattern
constexpr float kLiveBase = 50000.0f;
constexpr float kCaptureBase = 60000.0f;
constexpr int kCaptureLength = 1500;

struct Counters {
    std::atomic<int> violations{0};
    std::atomic<int> blocks{0};
    std::atomic<int> clips{0};
    std::atomic<int> records{0};
    std::atomic<int> captures{0};
    std::atomic<int> irChanges{0};
    std::atomic<int> scopes{0};
};

int nearest(float v)
{
    return static_cast<int>(std::lround(v));
}

// One block's outputs come from a single holder: a run of one source's pattern,
// possibly followed by silence (a one-shot clip that ended), nothing else.
bool blockIsWhole(const float* out, int n)
{
    int previous = 0; // 0: nothing yet
    bool silent = false;
    for (int j = 0; j < n; ++j) {
        const int v = nearest(out[j]);
        if (v == 0) {
            silent = true;
            continue;
        }
        if (silent)
            return false;
        if (previous != 0) {
            const int step = std::abs(v) - std::abs(previous);
            const bool sameSign = (v < 0) == (previous < 0);
            const bool next = step == 1 || step == -999; // index + 1, modulo 1000
            if (!sameSign || !next || std::abs(v) / 1000 != std::abs(previous) / 1000)
                return false;
        }
        previous = v;
    }
    return true;
}

bool isSampleValue(float x)
{
    const int v = std::abs(nearest(x));
    return v == 0 || (v >= 1000 && v < 51000);
}

void audioThread(tarn::AudioEngine& engine, Counters& counters, const std::atomic<bool>& stop)
{
    const int sizes[] = {64, 100, 256, 512};
    std::vector<float> live(512), captured(512), out0(512), out1(512);
    const float* inputs[] = {live.data(), captured.data()};
    float* outputs[] = {out0.data(), out1.data()};
    long t = 0;
    for (int b = 0; !stop.load(std::memory_order_relaxed); ++b) {
        const int n = sizes[b % 4];
        for (int j = 0; j < n; ++j) {
            live[static_cast<std::size_t>(j)] = kLiveBase + static_cast<float>((t + j) % 1000);
            captured[static_cast<std::size_t>(j)] = kCaptureBase + static_cast<float>((t + j) % 1000);
        }
        t += n;
        engine.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, n, {});
        // (A capture block plays 0.125, which counts as silence here.)
        if (!blockIsWhole(out0.data(), n) || out1 != out0)
            counters.violations.fetch_add(1);
        counters.blocks.fetch_add(1, std::memory_order_relaxed);
    }
}

void writeClip(tarn::AudioEngine::Slot& slot, int generation, float sign)
{
    for (int i = 0; i < kClipLength; ++i)
        slot.samples[static_cast<std::size_t>(i)] = sign * static_cast<float>(generation * 1000 + i % 1000);
    slot.length = kClipLength;
    slot.position = 0;
}

bool clipIntact(const tarn::AudioEngine::Slot& slot, int generation, float sign)
{
    for (int i = 0; i < kClipLength; ++i)
        if (slot.samples[static_cast<std::size_t>(i)] != sign * static_cast<float>(generation * 1000 + i % 1000))
            return false;
    return true;
}

TEST(SlotProtocol, DataIsTouchedOnlyByItsHolder)
{
    auto engine = std::make_unique<tarn::AudioEngine>();
    engine->source.samples.assign(kClipLength, 0.0f);
    engine->secondPlayback.samples.assign(kClipLength, 0.0f);
    engine->recorder.samples.assign(800, 0.0f);
    engine->audioDeviceAboutToStart(nullptr); // rate and block stay; the convolver is prepared
    // A unit tap and then zeros, so that the patterns hold exactly while the
    // long partitions run their steps.
    std::vector<float> unit(20000, 0.0f);
    unit[0] = 1.0f;
    ASSERT_TRUE(engine->convolver.setIr(unit.data(), static_cast<int>(unit.size())));
    {
        // The first IR fades in from silence: let it finish before the patterns count.
        std::vector<float> in(512, 0.0f), out(512);
        const float* i[] = {in.data()};
        float* o[] = {out.data()};
        engine->source.start(2);
        while (engine->convolver.state() != 0)
            engine->audioDeviceIOCallbackWithContext(i, 1, o, 1, 512, {});
        engine->source.take();
    }

    Counters counters;
    std::atomic<bool> stop{false};
    std::thread audio([&] { audioThread(*engine, counters, stop); });

    std::mt19937 rng(7);
    int generation = 1;
    int sourceGeneration = 0, secondGeneration = 0;
    bool capturePending = false;
    // At least 1.5 s, and on a loaded machine until every hand-over has
    // happened often enough for the run to mean something (within a minute).
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        return counters.blocks.load() > 200 && counters.clips.load() > 20 && counters.records.load() > 3
            && counters.captures.load() > 1 && counters.irChanges.load() > 5 && counters.scopes.load() > 3;
    };
    const auto running = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed < std::chrono::milliseconds(1500) || (!enough() && elapsed < std::chrono::seconds(60));
    };
    while (running()) {
        switch (rng() % 9) {
        case 0: { // a new DI clip, one-shot or looped
            const auto former = engine->source.take();
            if (former & tarn::AudioEngine::busyBit)
                break; // the audio thread is inside a block: retry later
            if (sourceGeneration != 0 && !clipIntact(engine->source, sourceGeneration, 1.0f))
                counters.violations.fetch_add(1);
            generation = generation % 49 + 1;
            sourceGeneration = generation;
            writeClip(engine->source, generation, 1.0f);
            engine->loop.exchange((rng() & 1) != 0);
            if (!engine->source.start(1))
                counters.violations.fetch_add(1); // a taken, idle slot always starts
            counters.clips.fetch_add(1);
            break;
        }
        case 1: // the live input, with the recorder armed (and resized) as it runs
            if (!(engine->source.take() & tarn::AudioEngine::busyBit))
                engine->source.start(2);
            if (!(engine->recorder.take() & tarn::AudioEngine::busyBit)) {
                // The recorder runs only while the source is live, so its stretches
                // may have gaps; every sample must still be a live-input sample.
                const auto& r = engine->recorder;
                for (int k = 0; k < r.recorded; ++k) {
                    const float v = r.samples[static_cast<std::size_t>(k)];
                    if (v < kLiveBase || v >= kLiveBase + 1000.0f || v != std::floor(v)) {
                        counters.violations.fetch_add(1);
                        break;
                    }
                }
                if (r.recorded > 0)
                    counters.records.fetch_add(1);
                engine->recorder.position = 0;
                engine->recorder.recorded = 0;
                engine->recorder.samples.assign(400 + rng() % 800, 0.0f);
                engine->recorder.start(1);
            }
            break;
        case 2:
            engine->source.stop();
            break;
        case 3: { // the second playback slot, which plays negated clips
            if (engine->secondPlayback.take() & tarn::AudioEngine::busyBit)
                break;
            if (secondGeneration != 0 && !clipIntact(engine->secondPlayback, secondGeneration, -1.0f))
                counters.violations.fetch_add(1);
            generation = generation % 49 + 1;
            secondGeneration = generation;
            writeClip(engine->secondPlayback, generation, -1.0f);
            engine->secondPlayback.start(1);
            break;
        }
        case 4:
            engine->secondPlayback.stop();
            break;
        case 5: // a new live IR (the same one, so the patterns hold through the fade)
            if (engine->convolver.setIr(unit.data(), static_cast<int>(unit.size())))
                counters.irChanges.fetch_add(1);
            break;
        case 6: // the capture: checked when done, restarted now and then
            if (engine->capturing.load(std::memory_order_acquire))
                break;
            if (capturePending) {
                const auto& rec = engine->recordings[0];
                for (int k = 1; k < kCaptureLength; ++k) {
                    const int step = nearest(rec[static_cast<std::size_t>(k)]) - nearest(rec[static_cast<std::size_t>(k - 1)]);
                    if (step != 1 && step != -999) {
                        counters.violations.fetch_add(1);
                        break;
                    }
                }
                counters.captures.fetch_add(1);
                capturePending = false;
            }
            if (rng() % 8 == 0) {
                engine->playback.assign(kCaptureLength, 0.125);
                test::armCapture(*engine, {1});
                capturePending = true;
            }
            break;
        case 7: // the scope copy
            if (engine->scopeCopyFull.load(std::memory_order_acquire)) {
                for (float v : engine->scopeCopy)
                    if (!isSampleValue(v)) {
                        counters.violations.fetch_add(1);
                        break;
                    }
                engine->scopeCopyFull.store(false, std::memory_order_release);
                counters.scopes.fetch_add(1);
            }
            break;
        default: // the meters
            for (auto& p : engine->inputPeaks)
                p.exchange(0.0f);
            break;
        }
        std::this_thread::yield();
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(counters.violations.load(), 0);
    // Enough of each hand-over happened for the run to mean something.
    EXPECT_GT(counters.blocks.load(), 200);
    EXPECT_GT(counters.clips.load(), 20);
    EXPECT_GT(counters.records.load(), 3);
    EXPECT_GT(counters.captures.load(), 1);
    EXPECT_GT(counters.irChanges.load(), 5);
    EXPECT_GT(counters.scopes.load(), 3);
}

} // namespace
