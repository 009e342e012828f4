// The live audition through the engine's callback: the IR the convolver gets
// from the take in view, its level, the IRs it must not get, the hand-over
// that waits for a running change, a device restart, and the DI recorder's
// arming.

#include "audio/LiveAudition.h"

#include "kit/blend/Fft.h"
#include "audio/Resample.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::Io;

// The stub device, the Io buffers and every run of the engine below share this block size, so the
// clip lengths here are often no multiple of it.
constexpr int kBlock = 256;

// Works on its own copy, so the caller keeps the unscaled IR.
std::vector<float> scaled(std::vector<float> ir, float by)
{
    for (float& v : ir)
        v *= by;
    return ir;
}

// A take of two channels whose mix is a cabinet of 2000 samples.
struct Take {
    // Both channels differ from the mix in length and content, and the mix is not computed from
    // them, so a test can tell which of the three it hears.
    std::vector<std::vector<float>> irs{fixture::cabinetIr(1500, 1), fixture::cabinetIr(1200, 2)};
    std::vector<float> mix = fixture::cabinetIr(2000, 3);
    double rate = 48000.0;
    // Matches irs.size() by default; a test that changes only one of the two gets a take whose
    // strips and channels disagree.
    std::size_t strips = 2;

    // The mix is copied only when the callback is called, and the callback points back at this
    // Take, which must therefore outlive the view.
    tarn::AuditionTake view() const
    {
        return {irs, rate, strips, [this] { return mix; }};
    }
};

// An engine started on a device of that rate, the take in view, and what the
// main component keeps of the audition.
struct Audition {
    // A device start happens here already, before any audition exists; a test that counts reloads
    // has to allow for it.
    explicit Audition(double rate = 48000.0) : device(rate, kBlock)
    {
        engine->source.samples.assign(20000, 0.0f);
        engine->audioDeviceAboutToStart(&device);
    }

    // Builds a fresh view each time, so changes to take and level count from the next reload. It
    // runs no audio: the crossfade to the new IR moves on only with later blocks.
    tarn::LiveIrLoad reload() { return live.reload(*engine, recorder, take.view(), level); }

    // The clip's whole convolution with the IR as the engine plays it.
    std::vector<float> played(const std::vector<float>& clip, std::size_t length)
    {
        test::startClip(*engine, clip);
        std::vector<float> got;
        // The engine runs in whole blocks and the surplus is cut: for a length of 4000, 16 blocks
        // give 4096 samples and the last 96 are dropped.
        while (got.size() < length) {
            io.run(*engine, kBlock);
            got.insert(got.end(), io.outputs[0].begin(), io.outputs[0].begin() + kBlock);
        }
        got.resize(length);
        return got;
    }

    // The peak of one more block.
    float loudest()
    {
        // Each call moves the engine on by a block, so successive calls hear successive parts of
        // the clip.
        io.run(*engine, kBlock);
        float peak = 0.0f;
        for (int j = 0; j < kBlock; ++j)
            peak = std::max(peak, std::abs(io.outputs[0][static_cast<std::size_t>(j)]));
        return peak;
    }

    void tick(const std::function<void()>& reload) { tarn::auditionTick(*engine, recorder, live, reload); }

    // The order of these members matters: the recorder refers to the engine, so it is built after
    // it and destroyed before it, and the device outlives both.
    test::StubDevice device;
    std::unique_ptr<tarn::AudioEngine> engine = std::make_unique<tarn::AudioEngine>();
    Io io{1, 2, kBlock};
    Take take;
    tarn::SampleRecorder recorder{*engine};
    tarn::LiveIr live;
    // No bypass, no master gain, and the IR matched to unit energy, unless a test changes it
    // before its reload.
    tarn::AuditionLevel level{false, std::nullopt, tarn::unitEnergyGain};
};

// In the bypass row `expected` is null, which is allowed because the test returns before it would
// call it.
struct PlayRow {
    std::string what;
    double deviceRate;
    double takeRate;
    std::size_t strips;
    bool bypass;
    std::function<std::vector<float>(const Take&)> expected; // the IR heard, before the level match
};

class LiveAuditionPlays : public ::testing::TestWithParam<PlayRow> {};

TEST_P(LiveAuditionPlays, TheClipThroughTheIrForTheDeviceRate)
{
    const PlayRow& row = GetParam();
    Audition a(row.deviceRate);
    a.take.rate = row.takeRate;
    a.take.strips = row.strips;
    // Bypass and gain are set ahead of the reload, which is where the level is read. The gain is
    // set in the bypass row too, where it must have no effect.
    a.level.bypass = row.bypass;
    a.level.masterGainDb = -6.0;

    ASSERT_EQ(a.reload(), tarn::LiveIrLoad::loaded);
    // Without this the start of the clip would be heard through a mixture of the old and the new
    // IR.
    test::settleFade(*a.engine, a.io, kBlock);
    const auto clip = fixture::noise(3000, 4);
    if (row.bypass) {
        // Dry and unscaled: no master gain, no level match.
        const auto got = a.played(clip, clip.size());
        for (std::size_t i = 0; i < clip.size(); ++i)
            ASSERT_EQ(got[i], clip[i]) << i;
        return;
    }
    const auto ir = row.expected(a.take);
    // The level match is measured on the IR at the device's rate, after any resampling and before
    // the master gain; -6 dB is then a factor of about 0.501.
    const auto heard = scaled(ir, tarn::unitEnergyGain(ir) * static_cast<float>(std::pow(10.0, -6.0 / 20.0)));
    const auto want = test::convolved(clip, heard);
    // Comparing over the length of the whole convolution includes the tail that rings on after the
    // clip has ended.
    EXPECT_LT(test::relativeError(a.played(clip, want.size()), want), 2e-5);
}

std::vector<float> asFloats(const std::vector<double>& x)
{
    return std::vector<float>(x.begin(), x.end());
}

// The second row's rates differ by 0.5 Hz and must leave the mix as it is. The third has one strip
// for two channels. The bypass row keeps unequal rates, so any resampling of the dry path would
// show.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveAuditionPlays,
    ::testing::Values(
        PlayRow{"a48kTakeOnA96kDevice", 96000, 48000, 2, false,
                [](const Take& t) { return asFloats(tq::resample(t.mix, 48000, 96000)); }},
        PlayRow{"withinOneHzIsNotResampled", 48000.5, 48000, 2, false, [](const Take& t) { return t.mix; }},
        PlayRow{"stripsThatDoNotMatchPlayTheFirstChannel", 48000, 48000, 1, false,
                [](const Take& t) { return t.irs[0]; }},
        PlayRow{"bypassPlaysTheDiDry", 96000, 48000, 2, true, nullptr}),
    [](const auto& info) { return info.param.what; });

// `spoil` runs once a good IR is already playing, and gets both the take and the level because
// either can make the result unplayable.
struct SilenceRow {
    std::string what;
    std::function<void(Take&, tarn::AuditionLevel&)> spoil;
};

class LiveAuditionSilence : public ::testing::TestWithParam<SilenceRow> {};

// Whatever cannot be played replaces the last IR with silence: it never keeps
// playing the mix before it, and never turns the output into NaN.
TEST_P(LiveAuditionSilence, InPlaceOfTheLastIr)
{
    Audition a;
    const auto clip = fixture::noise(3000, 5);
    ASSERT_EQ(a.reload(), tarn::LiveIrLoad::loaded);
    test::settleFade(*a.engine, a.io, kBlock);
    // Proves that the first IR is audible, as otherwise the silence checked below would prove
    // nothing.
    ASSERT_GT(std::abs(a.played(clip, 4000)[100]), 0.0f);
    a.engine->source.take();
    a.io.run(*a.engine, kBlock);

    GetParam().spoil(a.take, a.level);
    // Silence counts as a normal load, so the return value does not tell that the take was
    // unplayable.
    ASSERT_EQ(a.reload(), tarn::LiveIrLoad::loaded);
    test::settleFade(*a.engine, a.io, kBlock);
    // 6000 samples outlast the clip's 3000 plus the tail of the earlier 2000-sample mix, so a
    // leftover of that IR would be caught. A NaN fails the comparison with zero as well.
    const auto after = a.played(clip, 6000);
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0.0f) << i;
}

// 1000 dB is a factor of 1e50, beyond the range of a float. The last row leaves the mix and the
// strip count alone, so it has neither matching strips nor a first channel to fall back on.
INSTANTIATE_TEST_SUITE_P(
    Table, LiveAuditionSilence,
    ::testing::Values(
        SilenceRow{"anEmptyMix", [](Take& t, tarn::AuditionLevel&) { t.mix.clear(); }},
        SilenceRow{"aNaNSample", [](Take& t, tarn::AuditionLevel&) { t.mix[700] = std::nanf(""); }},
        SilenceRow{"anInfiniteSample", [](Take& t, tarn::AuditionLevel&) { t.mix[3] = INFINITY; }},
        SilenceRow{"aGainThatIsNotFinite",
                   [](Take&, tarn::AuditionLevel& l) { l.monitorGain = [](const std::vector<float>&) { return INFINITY; }; }},
        SilenceRow{"aMasterGainThatOverflows", [](Take&, tarn::AuditionLevel& l) { l.masterGainDb = 1000.0; }},
        SilenceRow{"aResamplingThatGivesNothing", [](Take& t, tarn::AuditionLevel&) { t.rate = 0.0; }},
        SilenceRow{"aTakeWithoutChannels", [](Take& t, tarn::AuditionLevel&) { t.irs.clear(); }}),
    [](const auto& info) { return info.param.what; });

TEST(LiveAudition, TheLongestIrPlaysAndOneSampleMoreStopsTheAudition)
{
    Audition a;
    test::startClip(*a.engine, fixture::noise(3000, 6));
    // A clip waiting in the recorder has to survive a reload that loads, and be discarded by one
    // that stops the audition.
    a.recorder.pendingClip.assign(100, 0.5f);
    a.recorder.clipPending = true;
    a.recorder.pendingKind = 1;

    a.take.mix.assign(tarn::liveIrLimit, 0.0f);
    a.take.mix[0] = 1.0f;
    EXPECT_EQ(a.reload(), tarn::LiveIrLoad::loaded);
    EXPECT_EQ(a.engine->source.kind(), 1u);
    EXPECT_TRUE(a.recorder.clipPending);

    // The added sample is zero: the length alone decides, and trailing silence is not trimmed
    // first.
    a.take.mix.push_back(0.0f);
    EXPECT_EQ(a.reload(), tarn::LiveIrLoad::tooLong);
    EXPECT_EQ(a.engine->source.kind(), 0u) << "the source is stopped";
    EXPECT_TRUE(a.recorder.pendingClip.empty());
    EXPECT_FALSE(a.recorder.clipPending);
    EXPECT_EQ(a.recorder.pendingKind, 0);
    EXPECT_FALSE(a.recorder.auditioning());
}

TEST(LiveAudition, ASecondReloadWithinAChangeWaitsForTheTimer)
{
    Audition a;
    // With a gain of 1 the pending IR can be compared with the mix directly, and the clip comes
    // out at its own level.
    a.level.monitorGain = [](const std::vector<float>&) { return 1.0f; };
    int reloads = 0;
    const auto reload = [&] { ++reloads; };
    a.tick(reload); // the device start before any audition asks for nothing

    a.take.mix = {0.5f};
    ASSERT_EQ(a.reload(), tarn::LiveIrLoad::loaded);
    test::startClip(*a.engine, fixture::noise(20000, 7));
    // The load alone is not enough; this block gets the crossfade under way, so that the next
    // reload meets a busy convolver.
    a.io.run(*a.engine, kBlock);
    ASSERT_NE(a.engine->convolver.state(), 0) << "the crossfade runs";

    a.take.mix = {0.0f, 1.0f}; // one sample late
    EXPECT_EQ(a.reload(), tarn::LiveIrLoad::pending);
    EXPECT_EQ(a.live.pending(), a.take.mix);
    a.tick(reload);
    EXPECT_EQ(a.live.pending(), a.take.mix) << "still fading";
    while (a.engine->convolver.state() != 0)
        a.io.run(*a.engine, kBlock);
    // The tick hands over the IR that was kept, without calling the reload callback, hence the
    // count of 0 below.
    a.tick(reload);
    EXPECT_TRUE(a.live.pending().empty());
    EXPECT_EQ(reloads, 0);

    test::settleFade(*a.engine, a.io, kBlock);
    const auto clip = fixture::noise(3000, 8);
    const auto got = a.played(clip, clip.size());
    // Starts at 1 because the IR delays by one sample: got[1] is clip[0].
    for (std::size_t i = 1; i < clip.size(); ++i)
        ASSERT_EQ(got[i], clip[i - 1]) << i;
}

TEST(LiveAudition, AudibleAgainAfterASameRateRestart)
{
    Audition a;
    int reloads = 0;
    const auto reload = [&] {
        ++reloads;
        a.reload();
    };

    // Without an audition a restart asks for nothing.
    a.engine->audioDeviceAboutToStart(&a.device);
    a.tick(reload);
    EXPECT_EQ(reloads, 0);

    // Called directly, so the count is 1 before the restart and 2 after the tick that follows it.
    reload();
    test::settleFade(*a.engine, a.io, kBlock);
    // Unlooped, 3000 samples would be over within 12 blocks; the loop keeps the source sounding
    // through the restart and the 20 blocks after it.
    a.engine->loop.store(true);
    test::startClip(*a.engine, fixture::noise(3000, 9));
    ASSERT_GT(a.loudest(), 0.01f);

    a.engine->audioDeviceAboutToStart(&a.device); // a JACK restart, or the same device picked again
    EXPECT_EQ(a.loudest(), 0.0f) << "the start dropped the IR";
    a.tick(reload);
    EXPECT_EQ(reloads, 2);
    float peak = 0.0f;
    // The reloaded IR may need several blocks to fade in, so the peak is taken over 20 of them.
    for (int b = 0; b < 20; ++b)
        peak = std::max(peak, a.loudest());
    EXPECT_GT(peak, 0.01f);
    a.tick(reload);
    EXPECT_EQ(reloads, 2) << "once per start";
}

// ---------------------------------------------------------------- recorder

struct ArmRow {
    // `before` runs after the common setup, so a row can override any part of it.
    std::string what;
    std::function<void(tarn::AudioEngine&, tarn::SampleRecorder&)> before;
    bool armed;
};

class SampleRecorderArm : public ::testing::TestWithParam<ArmRow> {};

TEST_P(SampleRecorderArm, StartsOnlyWhenItMay)
{
    Audition a;
    auto& e = a.engine;
    auto& recorder = a.recorder;
    // Leaves an old recording in place, so that a successful arm must visibly resize, clear and
    // rewind it, and a refused one must leave it whole.
    e->recorder.samples.assign(100, 0.25f);
    e->recorder.position = e->recorder.recorded = 100;
    recorder.armRequested = true;
    recorder.wantedLength = tarn::SampleRecorder::capacityAt(48000);
    GetParam().before(*e, recorder);
    // Read after `before`, which may have replaced the buffer.
    const auto size = e->recorder.samples.size();
    recorder.arm();
    if (GetParam().armed) {
        EXPECT_EQ(e->recorder.kind(), 1u);
        EXPECT_FALSE(recorder.armRequested);
        EXPECT_EQ(e->recorder.samples.size(), recorder.wantedLength);
        EXPECT_EQ(e->recorder.samples[5], 0.0f);
        EXPECT_EQ(e->recorder.position, 0);
        EXPECT_EQ(e->recorder.recorded, 0);
    } else {
        EXPECT_EQ(e->recorder.kind(), 0u);
        EXPECT_EQ(e->recorder.samples.size(), size);
        EXPECT_EQ(e->recorder.recorded, 100);
    }
}

// 2880000 is 60 s at 48000 Hz. In the second row the buffer already has the wanted length, so
// there the reset of position and recorded is what shows the arming.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleRecorderArm,
    ::testing::Values(
        ArmRow{"aMinuteAt48kHz", [](tarn::AudioEngine&, tarn::SampleRecorder& r) {
                   ASSERT_EQ(r.wantedLength, 2880000u);
               }, true},
        ArmRow{"theSameLengthAgain", [](tarn::AudioEngine& e, tarn::SampleRecorder& r) {
                   e.recorder.samples.assign(r.wantedLength, 0.0f);
                   e.recorder.position = e.recorder.recorded = 100;
               }, true},
        ArmRow{"notRequested", [](tarn::AudioEngine&, tarn::SampleRecorder& r) { r.armRequested = false; }, false},
        ArmRow{"whileSaving", [](tarn::AudioEngine&, tarn::SampleRecorder& r) { r.saving = true; }, false}),
    [](const auto& info) { return info.param.what; });

TEST(SampleRecorder, ArmsOnALaterTickOnceTheAudioThreadLetsGo)
{
    Audition a;
    auto& e = a.engine;
    auto& recorder = a.recorder;
    test::settleBypass(*e, a.io, kBlock);
    e->recorder.samples.assign(100, 0.25f);
    ASSERT_TRUE(e->recorder.start(1));
    std::uint32_t kind = 0;
    // From here until the release the samples belong to the audio thread, and resizing them would
    // pull the buffer from under it.
    ASSERT_TRUE(e->recorder.acquire(kind)); // a block of the audio thread holds it

    recorder.armRequested = true;
    recorder.wantedLength = tarn::SampleRecorder::capacityAt(44100);
    // No audition was loaded, so the tick has no reload to ask for and a null callback will do.
    a.tick(nullptr);
    EXPECT_EQ(e->recorder.samples.size(), 100u) << "the data stays the audio thread's";
    EXPECT_EQ(e->recorder.samples[5], 0.25f);
    EXPECT_TRUE(recorder.armRequested);

    e->recorder.release(tarn::AudioEngine::kindMask); // the block ends
    // The request was kept, so this tick arms without being asked again; 2646000 is 60 s at 44100
    // Hz.
    a.tick(nullptr);
    EXPECT_FALSE(recorder.armRequested);
    EXPECT_EQ(e->recorder.kind(), 1u);
    EXPECT_EQ(e->recorder.samples.size(), 2646000u);

    // It records the live input from there.
    e->source.start(2);
    a.io.run(*e, kBlock);
    EXPECT_EQ(e->recorder.recorded, kBlock);
}

} // namespace
