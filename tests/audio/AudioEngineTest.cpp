/*
 * Drives the audio engine's device callback by hand, one block at a time, and compares what it
 * plays and records sample by sample. Tests put data into the engine's slots, start them and then
 * run blocks, so the audio side and the message side share one thread and the results are
 * repeatable. Device faults are a table of named functions, each with an engine of its own. Later
 * tests cover what has precedence at the outputs, the impulse response and its tail, bad samples,
 * the scope and the peaks. The last one checks the slot word by which both sides agree on who owns
 * the data.
 */
#include "audio/AudioEngine.h"

#include "kit/blend/Fft.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

namespace {

using test::Io;

// Several tests count on this size: eight blocks are the 2048 samples of the scope ring, and
// samples 256 to 511 are the second block.
constexpr int kBlock = 256;

// An engine that has already been started on a stub device. The device is declared first, so it
// exists before the start and is still there when the engine is destroyed.
struct Engine {
    Engine(double rate = 48000.0, int block = kBlock) : device(rate, block)
    {
        engine = std::make_unique<tarn::AudioEngine>();
        // Room for the tests' clips. A test with a longer signal assigns a larger buffer before it
        // starts one.
        engine->source.samples.assign(10000, 0.0f);
        engine->recorder.samples.assign(0, 0.0f);
        // Runs inside the callback; the count shows a second call and the thread id shows who made
        // it.
        engine->captureDone = [this] {
            ++done;
            doneThread = std::this_thread::get_id();
        };
        engine->audioDeviceAboutToStart(&device);
    }

    // Lets a test write e-> for the engine, while e.done and e.device with a dot are the fixture's
    // own.
    tarn::AudioEngine& operator*() { return *engine; }
    tarn::AudioEngine* operator->() { return engine.get(); }

    test::StubDevice device;
    std::unique_ptr<tarn::AudioEngine> engine;
    int done = 0;
    std::thread::id doneThread;
};

// Starts at scale and not at 0, and each sample differs from the one before: a late start, a
// skipped sample and silence all show up in an exact comparison. ramp(3) is 0.001, 0.002, 0.003.
std::vector<float> ramp(int n, float scale = 0.001f)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = scale * static_cast<float>(i + 1);
    return v;
}

// ---------------------------------------------------------------- capture

TEST(AudioEngine, CaptureRecordsTheMappedInputsAndEndsWithinItsLastBlock)
{
    Engine e;
    Io io(3, 2, kBlock);
    // 778 samples: three whole blocks and 10 samples of the fourth, so the capture has to end in
    // the middle of a block.
    const int length = 3 * kBlock + 10;
    // The first recording takes input 2 and the second takes input 0, so a mapping that was
    // ignored or swapped would show.
    test::beginCapture(*e, {2, 0}, length);
    for (int b = 0; b < 4; ++b) {
        const long t0 = io.run(*e, kBlock);
        EXPECT_EQ(e.done, b == 3 ? 1 : 0) << "block " << b;
        for (int j = 0; j < kBlock; ++j) {
            const long k = t0 + j;
            // From sample 778 on, the rest of the fourth block must be silent. The cast matches
            // the float written to the outputs, so the values can be compared exactly.
            const float played = k < length ? static_cast<float>(e->playback[static_cast<std::size_t>(k)]) : 0.0f;
            ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], played) << k;
            ASSERT_EQ(io.outputs[1][static_cast<std::size_t>(j)], played) << k;
        }
    }
    EXPECT_FALSE(e->capturing.load());
    EXPECT_FALSE(e->interrupted.load());
    EXPECT_EQ(e.doneThread, std::this_thread::get_id()); // the callback's own thread
    for (int k = 0; k < length; ++k) {
        ASSERT_EQ(e->recordings[0][static_cast<std::size_t>(k)], Io::value(2, k)) << k;
        ASSERT_EQ(e->recordings[1][static_cast<std::size_t>(k)], Io::value(0, k)) << k;
    }

    // Later blocks fall through to silence and leave the recordings alone.
    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][0], 0.0f);
    EXPECT_EQ(e.done, 1);
}

TEST(AudioEngine, PrepareSweepPlaysTheCaptureSweepAtTheEngineRate)
{
    Engine e(44100.0);
    e->sweepLength = 10.0;
    e->prepareSweep();
    EXPECT_EQ(e->sweep.settings.rate, 44100.0);
    EXPECT_EQ(e->sweep.settings.seconds, 10.0);
    EXPECT_EQ(e->sweep.settings.tailSeconds, 1.6);
    ASSERT_EQ(e->playback.size(), e->sweep.signal.size());
    // 10 s at 44100 are 441000 samples and the tail of 1.6 s adds 70560.
    EXPECT_EQ(e->playback.size(), 441000u + 70560u);
    // Safe to walk both ranges only because the sizes were asserted equal above.
    EXPECT_TRUE(std::equal(e->playback.begin(), e->playback.end(), e->sweep.signal.begin()));
}

// ---------------------------------------------------------------- faults

struct Fault {
    // Becomes the test's name through the generator below, so it must be unique and made of
    // letters, digits and underscores.
    std::string name;
    // Returns void, which the ASSERT macros need: a failed one returns from the function that
    // contains it.
    std::function<void()> run;
};

class AudioEngineFault : public ::testing::TestWithParam<Fault> {};

TEST_P(AudioEngineFault, IsHandled)
{
    GetParam().run();
}

// Starts a capture of six blocks, plays two, changes the device and checks that the capture is
// given up. The rate and block are those expected after the change.
void interruptedBy(const std::function<void(Engine&)>& deviceChange, double rate, int block)
{
    Engine e;
    Io io(2, 2, 4096);
    test::beginCapture(*e, {0, 1}, 6 * kBlock);
    io.run(*e, kBlock);
    io.run(*e, kBlock);
    deviceChange(e);
    EXPECT_FALSE(e->capturing.load());
    EXPECT_TRUE(e->interrupted.load());
    EXPECT_EQ(e->sampleRate, rate);
    EXPECT_EQ(e->blockSize, block);
    EXPECT_EQ(e->scratch.size(), static_cast<std::size_t>(block));
    // Eight blocks are more than the four that were left, so a capture that secretly went on would
    // reach its end and count as done.
    for (int b = 0; b < 8; ++b)
        io.run(*e, kBlock);
    EXPECT_EQ(e.done, 0) << "an interrupted capture must not complete";
    // 2 * kBlock is the first sample that the third block would have written.
    EXPECT_EQ(e->recordings[0][2 * kBlock], 0.0f) << "nothing is recorded after the interruption";
    EXPECT_EQ(io.outputs[0][0], 0.0f);
}

std::vector<Fault> faults()
{
    // The table only holds functions; an engine is built when its test runs, so the entries do not
    // affect one another.
    return {
        {"DeviceStopsMidSweep",
         [] { interruptedBy([](Engine& e) { e->audioDeviceStopped(); }, 48000.0, kBlock); }},
        {"DeviceRestartsMidSweep",
         [] {
             interruptedBy(
                 [](Engine& e) {
                     // This device is gone before the next block runs, so the engine has to take
                     // the rate and block size during the call.
                     test::StubDevice other(96000.0, 16); // too small a block counts as 32
                     e->audioDeviceAboutToStart(&other);
                 },
                 96000.0, 32);
         }},
        {"BlockGrowsWithoutARestart",
         [] {
             // The device sends blocks longer than the scratch block (and than
             // the convolver's block) without a new start: every sample plays.
             Engine e;
             // 1124 samples, four blocks and a rest of 100, so that a split into scratch-sized
             // parts also has to handle a short last part.
             const int n = 4 * kBlock + 100;
             Io io(1, 2, n);
             test::settleBypass(*e, io, kBlock);
             const auto clip = ramp(3000);
             test::startClip(*e, clip);
             io.run(*e, n);
             for (int j = 0; j < n; ++j)
                 ASSERT_EQ(io.outputs[1][static_cast<std::size_t>(j)], clip[static_cast<std::size_t>(j)]) << j;
             EXPECT_EQ(e->source.position, n);

             // A slot starts only when idle, so the clip is taken out before kind 2, the live
             // input, can start.
             e->source.take();
             // Twice the block's length, so a full recorder cannot be what ends the recording.
             e->recorder.samples.assign(static_cast<std::size_t>(2 * n), 0.0f);
             e->recorder.start(1);
             e->source.start(2);
             const long t0 = io.run(*e, n);
             EXPECT_EQ(e->recorder.recorded, n);
             for (int j = 0; j < n; ++j) {
                 ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], Io::value(0, t0 + j)) << j;
                 ASSERT_EQ(e->recorder.samples[static_cast<std::size_t>(j)], Io::value(0, t0 + j)) << j;
             }

             test::beginCapture(*e, {0}, n);
             io.run(*e, n);
             EXPECT_EQ(e.done, 1);
             EXPECT_EQ(e->recordings[0][static_cast<std::size_t>(n - 1)], Io::value(0, io.time - 1));
         }},
        {"DeviceRestartsWhileATailRings",
         [] {
             // The restart drops the IR: nothing is left to ring, and the noise plays at once.
             Engine e;
             Io io(1, 2, kBlock);
             test::settleIr(*e, io, kBlock, fixture::cabinetIr(24000, 3));
             // The clip is shorter than one block, so its slot is idle after a single run while
             // the 24000 samples of the response would ring for more than 90 blocks.
             test::startClip(*e, ramp(100));
             io.run(*e, kBlock);
             ASSERT_EQ(e->source.word.load(), 0u);
             e->audioDeviceAboutToStart(&e.device);
             e->noiseOn.store(true);
             io.run(*e, kBlock);
             EXPECT_NE(io.outputs[0][0], io.outputs[0][1]) << "noise, not the silent rest of a tail";
         }},
        {"InputsMappedToAbsentChannels",
         [] {
             Engine e;
             Io io(3, 2, kBlock);
             io.inPtrs[1] = nullptr;
             // With three inputs, 3 is past the end, -1 is no channel and 1 is null. These three
             // record zeros, and the valid 2 at the end shows that a bad entry does not stop the
             // ones after it.
             test::beginCapture(*e, {0, 3, -1, 1, 2}, kBlock);
             io.run(*e, kBlock);
             EXPECT_EQ(e.done, 1);
             for (int k = 0; k < kBlock; ++k) {
                 ASSERT_EQ(e->recordings[0][static_cast<std::size_t>(k)], Io::value(0, k));
                 ASSERT_EQ(e->recordings[1][static_cast<std::size_t>(k)], 0.0f);
                 ASSERT_EQ(e->recordings[2][static_cast<std::size_t>(k)], 0.0f);
                 ASSERT_EQ(e->recordings[3][static_cast<std::size_t>(k)], 0.0f);
                 ASSERT_EQ(e->recordings[4][static_cast<std::size_t>(k)], Io::value(2, k));
             }
             EXPECT_EQ(e->inputPeaks[1].load(), 0.0f) << "a null channel keeps its peak";
         }},
        {"MoreThan64Inputs",
         [] {
             Engine e;
             Io io(70, 2, kBlock);
             test::beginCapture(*e, {69}, kBlock);
             io.run(*e, kBlock);
             // The test signal rises with time, so a block's peak is its last sample. Only the
             // first 64 inputs have a peak.
             for (int c = 0; c < 64; ++c)
                 ASSERT_FLOAT_EQ(e->inputPeaks[static_cast<std::size_t>(c)].exchange(0.0f), Io::value(c, kBlock - 1)) << c;
             EXPECT_EQ(e->recordings[0][10], Io::value(69, 10)) << "capture is not limited to the metered inputs";
         }},
        {"OneShotClipShorterThanABlock",
         [] {
             Engine e;
             Io io(1, 2, kBlock);
             test::settleBypass(*e, io, kBlock);
             const auto clip = ramp(100);
             test::startClip(*e, clip);
             io.run(*e, kBlock);
             for (int j = 0; j < kBlock; ++j)
                 ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], j < 100 ? clip[static_cast<std::size_t>(j)] : 0.0f) << j;
             EXPECT_EQ(e->source.word.load(), 0u) << "a finished one-shot clip leaves the slot idle";
             // Stops at the clip's end and does not count the silent rest of the block.
             EXPECT_EQ(e->source.position, 100);
         }},
        {"LoopedClipWraps",
         [] {
             Engine e;
             Io io(1, 2, kBlock);
             test::settleBypass(*e, io, kBlock);
             e->loop.store(true);
             const auto clip = ramp(100);
             test::startClip(*e, clip);
             io.run(*e, kBlock);
             for (int j = 0; j < kBlock; ++j)
                 ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], clip[static_cast<std::size_t>(j % 100)]) << j;
             EXPECT_EQ(e->source.kind(), 1u);
             // 256 samples go twice through the 100 and 56 further, all within one block.
             EXPECT_EQ(e->source.position, kBlock % 100);
         }},
        {"EmptyClipWithLoopOn",
         [] {
             Engine e;
             Io io(1, 2, kBlock);
             test::settleBypass(*e, io, kBlock);
             e->loop.store(true);
             // With no samples there is no position to wrap to. The block must still end, in
             // silence, and the clip stays in its slot because a looped clip does not finish.
             test::startClip(*e, {});
             io.run(*e, kBlock);
             for (int j = 0; j < kBlock; ++j)
                 ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], 0.0f) << j;
             EXPECT_EQ(e->source.kind(), 1u);
             EXPECT_EQ(e->source.position, 0);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, AudioEngineFault, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- what plays

TEST(AudioEngine, OneSourceFeedsTheOutputsInOrderOfPrecedence)
{
    // Everything that can play is switched on at once, then the winner is removed block by block,
    // so each step shows the next in line.
    Engine e;
    Io io(1, 3, kBlock);
    io.outPtrs[1] = nullptr; // a channel the device leaves out
    test::settleBypass(*e, io, kBlock);
    e->noiseOn.store(true);
    const auto clip = ramp(5000, 1e-4f);
    test::startClip(*e, clip);
    // 0.75 is above the clip's highest value, 0.5, and outside the noise's range, so the output
    // tells which source is playing.
    e->secondPlayback.samples.assign(5000, 0.75f);
    e->secondPlayback.length = 5000;
    // Starting hands the slot to the callback, so its samples and length are filled in first.
    e->secondPlayback.start(1);
    // Exactly one block long, so the capture ends by itself before the second run.
    test::beginCapture(*e, {0}, kBlock);

    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][5], static_cast<float>(e->playback[5])) << "the capture first";
    EXPECT_EQ(io.outputs[2][5], io.outputs[0][5]);
    EXPECT_EQ(io.outputs[1][5], Io::marker) << "a null output is not written";

    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][5], 0.75f) << "then the second playback slot";
    EXPECT_EQ(e->source.position, 0) << "the source waits meanwhile";

    e->secondPlayback.stop();
    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][5], clip[5]) << "then the source";

    e->source.stop();
    io.run(*e, kBlock);
    for (int j = 0; j < kBlock; ++j) {
        const float v = io.outputs[0][static_cast<std::size_t>(j)];
        ASSERT_TRUE(v >= -0.3f && v < 0.3f) << v;
        // Both live outputs get the same noise, not a fresh value each.
        ASSERT_EQ(io.outputs[2][static_cast<std::size_t>(j)], v);
    }
    EXPECT_NE(io.outputs[0][0], io.outputs[0][1]) << "then the noise";

    e->noiseOn.store(false);
    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][5], 0.0f) << "then silence";
    EXPECT_EQ(io.outputs[2][5], 0.0f);
}

TEST(AudioEngine, TheSourceRunsThroughTheLiveIrUntilTheDeviceRestarts)
{
    Engine e;
    Io io(1, 2, kBlock);
    const float ir[] = {0.0f, 0.5f}; // one sample late, at half level
    ASSERT_TRUE(e->convolver.setIr(ir, 2));
    // The new response is taken up while blocks run, so the live input is started and the callback
    // repeated until the state is back to 0. The clip starts only after that, with the response
    // already in place.
    e->source.start(2);
    while (e->convolver.state() != 0)
        io.run(*e, kBlock);
    e->source.take();
    const auto clip = ramp(2000);
    test::startClip(*e, clip);
    io.run(*e, kBlock);
    // Output j is half of clip sample j - 1: the second output is 0.0005, from the clip's first
    // 0.001.
    for (int j = 1; j < kBlock; ++j)
        ASSERT_FLOAT_EQ(io.outputs[0][static_cast<std::size_t>(j)], 0.5f * clip[static_cast<std::size_t>(j - 1)]) << j;

    // A new device start drops the IR: the source is silent until the next one.
    e->audioDeviceAboutToStart(&e.device);
    io.run(*e, kBlock);
    // The clip still holds its slot; it is silent for want of a response, not because it was
    // stopped.
    EXPECT_EQ(e->source.kind(), 1u);
    for (int j = 0; j < kBlock; ++j)
        ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], 0.0f) << j;
}

TEST(AudioEngine, LiveInputFeedsTheOutputsAndTheRecorderUntilItIsFull)
{
    Engine e;
    Io io(3, 2, kBlock);
    test::settleBypass(*e, io, kBlock);
    e->liveInputChannel.store(2);
    // 300 is one block and 44 samples, so the recorder fills up in the middle of the second block
    // and the third must add nothing.
    e->recorder.samples.assign(300, 0.0f);
    e->recorder.start(1);
    e->source.start(2);

    const long t0 = io.run(*e, kBlock);
    for (int j = 0; j < kBlock; ++j)
        ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], Io::value(2, t0 + j)) << j;
    EXPECT_EQ(e->recorder.recorded, kBlock);
    io.run(*e, kBlock);
    io.run(*e, kBlock);
    EXPECT_EQ(e->recorder.recorded, 300);
    EXPECT_EQ(e->recorder.kind(), 1u) << "a full recorder waits for the message thread";
    for (int k = 0; k < 300; ++k)
        ASSERT_EQ(e->recorder.samples[static_cast<std::size_t>(k)], Io::value(2, t0 + k)) << k;
    EXPECT_EQ(e->source.kind(), 2u);

    // A live channel that the device does not have gives silence.
    e->liveInputChannel.store(7);
    io.run(*e, kBlock);
    EXPECT_EQ(io.outputs[0][3], 0.0f);
}

TEST(AudioEngine, AOneShotClipRingsOutAndTheNextAuditionStartsClean)
{
    Engine e;
    Io io(1, 2, kBlock);
    const auto ir = fixture::cabinetIr(24000, 3);
    test::settleIr(*e, io, kBlock, ir);
    const auto clip = fixture::noise(3000, 4);
    const auto want = test::convolved(clip, ir);

    // The whole convolution plays, its tail while the source slot is idle, then silence.
    test::startClip(*e, clip);
    std::vector<float> got;
    // 3000 samples through 24000 ring for 26999. Going two blocks further leaves the last block
    // wholly past the end, where the output must be exactly zero.
    while (got.size() < want.size() + 2 * kBlock) {
        io.run(*e, kBlock);
        got.insert(got.end(), io.outputs[0].begin(), io.outputs[0].begin() + kBlock);
        // After 16 blocks the clip, which ended in the twelfth, is long over but most of its tail
        // is still to come.
        if (got.size() == 4096) {
            EXPECT_EQ(e->source.word.load(), 0u) << "the finished clip's slot is idle while its tail rings";
        }
    }
    EXPECT_LT(test::relativeError(got, want), 2e-5);
    for (std::size_t i = got.size() - kBlock; i < got.size(); ++i)
        ASSERT_EQ(got[i], 0.0f) << i;

    // A clip stopped early leaves its tail unplayed; the next audition, a
    // silent clip, does not hear it.
    test::startClip(*e, clip);
    // Only 1024 of the 3000 samples play, so the convolver is stopped with a long tail still in
    // it.
    for (int b = 0; b < 4; ++b)
        io.run(*e, kBlock);
    e->source.stop();
    io.run(*e, kBlock);
    test::startClip(*e, std::vector<float>(3000, 0.0f));
    // 117 blocks, about 30000 samples, outlast a response of 24000, so a leftover at any delay
    // would be heard.
    for (int b = 0; b < 30000 / kBlock; ++b) {
        io.run(*e, kBlock);
        for (int j = 0; j < kBlock; ++j)
            ASSERT_EQ(io.outputs[0][static_cast<std::size_t>(j)], 0.0f) << b << " " << j;
    }
}

TEST(AudioEngine, NonFiniteSamplesPlayAsSilenceAtEveryEntry)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    Engine e;
    Io io(1, 2, kBlock);
    const auto ir = fixture::cabinetIr(2000, 5);
    test::settleIr(*e, io, kBlock, ir);
    // One block of the callback with every input sample at `in`.
    std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
    // Calls the callback directly with plain buffers, as this test needs to choose the input
    // values itself.
    auto block = [&](float value) {
        std::fill(in.begin(), in.end(), value);
        const float* inputs[] = {in.data()};
        float* outputs[] = {out0.data(), out1.data()};
        e->audioDeviceIOCallbackWithContext(inputs, 1, outputs, 2, kBlock, {});
    };

    // The IR: refused, and the one in use stays.
    for (float bad : {nan, inf, -inf}) {
        auto poisoned = ir;
        poisoned[700] = bad;
        EXPECT_FALSE(tq::LiveConvolver::accepts(poisoned.data(), 2000));
        EXPECT_FALSE(e->convolver.setIr(poisoned.data(), 2000));
        // Still 0, so the refused response left nothing waiting to replace the current one.
        EXPECT_EQ(e->convolver.state(), 0);
    }

    // A clip: its bad samples go through the IR as zeros.
    auto clip = fixture::noise(3000, 6);
    clip[10] = nan;
    clip[300] = inf;
    clip[301] = -inf;
    // What the clip should sound like: the same samples with zeros in the three bad places. One
    // NaN let through would spread over the whole length of the response.
    auto clean = clip;
    clean[10] = clean[300] = clean[301] = 0.0f;
    test::startClip(*e, clip);
    std::vector<float> got;
    // 23 blocks are 5888 samples, past the 4999 at which the clip and its tail end.
    for (int b = 0; b < 6000 / kBlock; ++b) {
        block(0.0f);
        got.insert(got.end(), out0.begin(), out0.end());
    }
    EXPECT_LT(test::relativeError(got, test::convolved(clean, ir)), 2e-5);

    // The live input and the recorder.
    e->source.take();
    // Filled with 1, so the zeros found later must have been written by the recorder and were not
    // there from the start.
    e->recorder.samples.assign(4 * kBlock, 1.0f);
    e->recorder.start(1);
    e->source.start(2);
    for (float bad : {nan, inf, -inf}) {
        block(bad);
        for (int j = 0; j < kBlock; ++j)
            ASSERT_TRUE(std::isfinite(out0[static_cast<std::size_t>(j)])) << j;
    }
    for (int k = 0; k < 3 * kBlock; ++k)
        ASSERT_EQ(e->recorder.samples[static_cast<std::size_t>(k)], 0.0f) << k;

    // The second playback slot.
    e->secondPlayback.samples.assign(kBlock, nan);
    e->secondPlayback.samples[1] = -inf;
    e->secondPlayback.length = kBlock;
    e->secondPlayback.start(1);
    block(0.0f);
    for (int j = 0; j < kBlock; ++j)
        ASSERT_EQ(out0[static_cast<std::size_t>(j)], 0.0f) << j;

    // A clip played dry.
    ASSERT_FALSE(e->convolver.prepare(0, 0, 0, 1));
    // Position 266 falls in the second block, at output 10. The infinities set at 300 and 301 are
    // still in the clip and come out at 44 and 45.
    clip[kBlock + 10] = nan;
    test::startClip(*e, clip);
    block(0.0f);
    block(0.0f); // clip samples 256 .. 511
    EXPECT_EQ(out1[10], 0.0f);
    EXPECT_EQ(out1[300 - kBlock], 0.0f);
    EXPECT_EQ(out1[301 - kBlock], 0.0f);
    // The good sample beside them passes unchanged.
    EXPECT_EQ(out1[302 - kBlock], clip[302]);
}

// A damaged file or input may hold finite samples far beyond full scale: they
// are clamped to the bound on their way in, so the output stays finite and is
// the convolution of the clamped signal.
TEST(AudioEngine, HugeFiniteSamplesAreClampedAtEveryEntry)
{
    Engine e;
    Io io(1, 2, kBlock);
    const auto ir = fixture::cabinetIr(30000, 5);
    test::settleIr(*e, io, kBlock, ir);
    constexpr int length = 160 * kBlock;
    // 40960 samples do not fit into the buffer of 10000 that the fixture made.
    e->source.samples.assign(length, 0.0f);
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live input" : "clip");
        auto x = fixture::noise(length, 6);
        // Both values are finite, so a test for NaN and infinity alone would let them through and
        // the sums in the convolver could overflow.
        x[1000] = 1e36f;
        x[20000] = -std::numeric_limits<float>::max();
        auto clamped = x;
        clamped[1000] = tq::sampleBound;
        clamped[20000] = -tq::sampleBound;
        if (live) {
            e->source.take();
            e->source.start(2);
        } else {
            test::startClip(*e, x);
        }
        std::vector<float> got;
        std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
        for (int at = 0; at < length; at += kBlock) {
            // The signal is the device's input in both passes; in the clip pass the source does
            // not play it.
            std::copy_n(x.begin() + at, kBlock, in.begin());
            const float* inputs[] = {in.data()};
            float* outputs[] = {out0.data(), out1.data()};
            e->audioDeviceIOCallbackWithContext(inputs, 1, outputs, 2, kBlock, {});
            got.insert(got.end(), out0.begin(), out0.end());
        }
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(std::isfinite(got[i])) << i;
        EXPECT_LT(test::relativeError(got, test::convolved(clamped, ir)), 2e-5);
        e->source.stop();
        // 234 blocks, nearly twice the length of the response, so the second pass starts with
        // nothing left of the first.
        for (int b = 0; b < 2 * 30000 / kBlock; ++b)
            io.run(*e, kBlock); // the tail rings out
    }
}

TEST(AudioEngine, TheCallbackRunsWithDenormalsFlushedToZero)
{
#if defined(__SSE__)
    Engine e;
    Io io(1, 2, kBlock);
    unsigned inside = 0;
    // Replaces the fixture's callback to read the control register in the middle of the engine's
    // callback, the one place where the mode can be seen. A capture of one block makes it run at
    // once.
    e->captureDone = [&inside] { inside = _mm_getcsr(); };
    const unsigned before = _mm_getcsr();
    test::beginCapture(*e, {0}, kBlock);
    io.run(*e, kBlock);
    constexpr unsigned flushToZero = 0x8000, denormalsAreZero = 0x0040;
    // Other bits of the register may be set as well, so only these two are compared.
    EXPECT_EQ(inside & (flushToZero | denormalsAreZero), flushToZero | denormalsAreZero);
    EXPECT_EQ(_mm_getcsr(), before) << "the caller's mode comes back";
#else
    GTEST_SKIP() << "no SSE control register";
#endif
}

TEST(AudioEngine, ScopeCopyWaitsUntilTheTimerTookThePreviousOne)
{
    Engine e;
    Io io(1, 2, kBlock);
    ASSERT_FALSE(e->convolver.prepare(0, 0, 0, 1)); // an unprepared convolver: the source plays dry
    e->noiseOn.store(true);
    // 25 blocks are run below, 6400 samples, so the clip of 3000 has to go round to keep feeding
    // the scope.
    e->loop.store(true);
    const auto clip = ramp(3000, 1e-4f);
    test::startClip(*e, clip);

    for (int b = 0; b < 8; ++b) // 2048 samples: the ring is full, not yet copied
        io.run(*e, kBlock);
    // A full ring is copied by the next sample that arrives, not by the one that fills it.
    EXPECT_FALSE(e->scopeCopyFull.load());
    io.run(*e, kBlock); // the 2049th sample copies it
    ASSERT_TRUE(e->scopeCopyFull.load());
    EXPECT_EQ(e->scopeCopy[0], clip[0]);
    EXPECT_EQ(e->scopeCopy[2047], clip[2047]);

    // The ring fills again at sample 4096 in this run, but the copy has not been taken and must
    // not be overwritten.
    for (int b = 0; b < 8; ++b) // the ring turns on; the copy is kept
        io.run(*e, kBlock);
    EXPECT_EQ(e->scopeCopy[0], clip[0]);

    e->scopeCopyFull.store(false); // the timer took it
    for (int b = 0; b < 8; ++b)
        io.run(*e, kBlock);
    ASSERT_TRUE(e->scopeCopyFull.load());
    // The next turn ends at sample 6144 and copies samples 4096 to 6143. The looped clip was at
    // 4096 - 3000 = 1096 when it began.
    EXPECT_EQ(e->scopeCopy[0], clip[4096 % 3000]);

    // Noise never feeds the scope.
    e->source.stop();
    // Noise is still on and plays once the source has stopped; an index that stays put shows that
    // none of it entered the ring.
    const int index = e->scopeIndex;
    io.run(*e, kBlock);
    EXPECT_EQ(e->scopeIndex, index);
}

TEST(AudioEngine, PeaksRiseUntilTheTimerTakesThem)
{
    Engine e;
    Io io(2, 2, kBlock);
    io.run(*e, kBlock);
    const float first = e->inputPeaks[0].load();
    EXPECT_FLOAT_EQ(first, Io::value(0, kBlock - 1));
    // The signal goes on rising from block to block, so the second peak must replace the first.
    io.run(*e, kBlock);
    EXPECT_GT(e->inputPeaks[0].load(), first);
    // The exchange reads and clears in one atomic step, so a peak stored by the audio thread is
    // not lost between the two.
    EXPECT_GT(e->inputPeaks[0].exchange(0.0f), 0.0f);
    EXPECT_EQ(e->inputPeaks[0].load(), 0.0f);
}

// ---------------------------------------------------------------- slot words

TEST(AudioEngineSlot, TakeWhileTheAudioThreadHoldsTheSlotLeavesItsDataAlone)
{
    // Plays both threads' parts by hand: start, take and stop are the message thread's, acquire
    // and release the audio thread's.
    tarn::AudioEngine::SlotWord slot;
    EXPECT_TRUE(slot.start(1));
    EXPECT_FALSE(slot.start(2)) << "only an idle slot starts";
    std::uint32_t kind = 0;
    ASSERT_TRUE(slot.acquire(kind));
    EXPECT_EQ(kind, 1u);
    EXPECT_FALSE(slot.acquire(kind)) << "a held slot is not taken twice";

    // Clears the kind but not the busy bit, and returns the word as it was. A busy bit in the
    // answer means that the samples may still be in use and must not be touched yet.
    const auto former = slot.take();
    EXPECT_EQ(former, tarn::AudioEngine::busyBit | 1u) << "the caller learns that the block still runs";
    EXPECT_FALSE(slot.start(1)) << "no start while the audio thread holds it";
    // The kind was taken away during the block and the release does not bring it back, so the word
    // drops to 0.
    slot.release(tarn::AudioEngine::kindMask); // end of the block
    EXPECT_EQ(slot.word.load(), 0u) << "idle from the next block on";
    EXPECT_FALSE(slot.acquire(kind));

    // The same call as before, but without the busy bit in its answer: the audio thread is out and
    // will not enter before the next start.
    EXPECT_EQ(slot.take(), 0u) << "now the data belongs to the caller";
    EXPECT_TRUE(slot.start(2));
    slot.stop();
    EXPECT_EQ(slot.kind(), 0u);
}

} // namespace
