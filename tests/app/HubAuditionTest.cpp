// The DI audition through the main component: a clip or the live input played
// through the mix in view (the engine's callback driven with made buffers, the
// timer called tick by tick), what happens when the take, the session or the
// device changes under it, and a riff recorded, trimmed and named.

#include "tests/app/HubFixture.h"
#include "tests/app/TakeFixtures.h"
#include "tests/audio/EngineHarness.h"

#include "audio/IrHelpers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::hub::HubTest;

constexpr int kBlock = 256;
constexpr const char* kWhat = "fixture";

// A decaying tone of `n` samples at 48 kHz.
std::vector<float> tone(std::size_t n, double hz)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * static_cast<double>(i) / 48000.0)
                                  * std::exp(-static_cast<double>(i) / 30000.0));
    return x;
}

class AuditionHubTest : public HubTest {
public:
    using HubTest::boxes;

    // The hub with a captured take of two channels in view, one DI clip, and
    // the engine started on a device of 48 kHz.
    CaptureComponent& hubWithTake()
    {
        auto& hub = makeHub();
        hub.stopTimer(); // the test ticks it
        auto& lib = *hub.library();
        session = lib.createSession(kWhat, "Cab day", "Me", "cm").value();
        EXPECT_TRUE(test::takes::capture(lib, session, { "grille_a", "room" }, ir).ok());
        hub.session = lib.findSession(kWhat, session).value();
        hub.takes = lib.listTakes(kWhat, session).value();
        hub.loadTake(0);
        hub.userClips.clear();
        hub.factoryClips.clear();
        hub.factoryClips.push_back({ "riff", clip, 48000.0, 0 });
        hub.rebuildDiChoices({});
        startDevice(48000.0);
        tick(); // the start is seen before any audition
        return hub;
    }

    void startDevice(double rate)
    {
        device = std::make_unique<test::StubDevice>(rate, kBlock);
        owned->engine.audioDeviceAboutToStart(device.get());
    }

    void click(juce::Button& button)
    {
        button.triggerClick();
        test::pump();
    }

    void tick() { owned->timerCallback(); }

    // n samples of the engine's first output; input 0 carries `in` (silence
    // after its end).
    std::vector<float> run(std::size_t n, const std::vector<float>& in = {})
    {
        std::vector<float> input(kBlock), out0(kBlock), out1(kBlock);
        std::vector<float> got;
        for (std::size_t t = 0; got.size() < n; t += kBlock) {
            for (std::size_t j = 0; j < kBlock; ++j)
                input[j] = t + j < in.size() ? in[t + j] : 0.0f;
            const float* inputs[] = { input.data() };
            float* outputs[] = { out0.data(), out1.data() };
            owned->engine.audioDeviceIOCallbackWithContext(inputs, 1, outputs, 2, kBlock, {});
            got.insert(got.end(), out0.begin(), out0.end());
        }
        got.resize(n);
        return got;
    }

    // Runs until the convolver's change has faded in, then gives the next n
    // samples and where the clip stood when they began.
    std::pair<std::vector<float>, std::size_t> settled(std::size_t n)
    {
        for (int b = 0; b < 400 && owned->engine.convolver.state() != 0; ++b)
            run(kBlock);
        EXPECT_EQ(owned->engine.convolver.state(), 0);
        const auto& source = owned->engine.source;
        const auto at = static_cast<std::size_t>(source.position % std::max(source.length, 1));
        return { run(n), at };
    }

    // The clip at the device rate plays through the mix in view.
    void expectTheMix(const std::vector<float>& atRate)
    {
        const auto [got, at] = settled(8192);
        const auto want = expected(atRate, at, got.size());
        constexpr std::size_t skip = 1024; // the convolver's history fills
        const std::vector<float> tail(got.begin() + skip, got.end());
        const std::vector<double> wantTail(want.begin() + skip, want.begin() + static_cast<std::ptrdiff_t>(got.size()));
        EXPECT_LT(test::relativeError(tail, wantTail), 1e-4);
    }

    // What the engine must play from now on: the looped clip at the device
    // rate from `position`, through the playback IR at its level.
    std::vector<double> expected(const std::vector<float>& atRate, std::size_t position, std::size_t n)
    {
        auto heard = owned->playbackIr();
        const float gain = owned->monitorGain(heard);
        for (float& v : heard)
            v *= gain;
        std::vector<float> in(n);
        for (std::size_t i = 0; i < n; ++i)
            in[i] = atRate[(position + i) % atRate.size()];
        return test::convolved(in, heard);
    }

    tarn::library::Id<tarn::library::SessionTag> session;
    std::vector<float> ir = [] {
        std::vector<float> x(64);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(std::exp(-0.1 * static_cast<double>(i)) * ((i % 3) == 0 ? 1.0 : -0.5));
        return x;
    }();
    std::vector<float> clip = tone(12000, 220.0);
    std::unique_ptr<test::StubDevice> device;
};

TEST_F(AuditionHubTest, PlayNeedsAClipAndATakeThenPlaysTheClipThroughTheMixUntilStopped)
{
    auto& hub = makeHub();
    auto& page = hub.reviewTab;
    hub.userClips.clear();
    hub.factoryClips.clear();
    hub.rebuildDiChoices({});
    click(page.playStopButton);
    EXPECT_EQ(page.statusLabel.getText(), "Pick or load a DI clip first.");

    hub.factoryClips.push_back({ "riff", clip, 48000.0, 0 });
    hub.rebuildDiChoices({});
    page.statusLabel.setText({}, juce::dontSendNotification);
    click(page.playStopButton);
    EXPECT_EQ(page.statusLabel.getText(), "") << "no take in view: nothing, and nothing said";
    EXPECT_FALSE(hub.recorder.auditioning());
    destroyHub();

    auto& playing = hubWithTake();
    auto& mixPage = playing.reviewTab;
    click(mixPage.playLiveButton);
    ASSERT_EQ(playing.engine.source.kind(), 2u);
    click(mixPage.playStopButton);
    EXPECT_EQ(playing.engine.source.kind(), 1u);
    EXPECT_FALSE(mixPage.playLiveButton.getToggleState()) << "a clip ends the live monitoring";
    EXPECT_TRUE(mixPage.playStopButton.playing);
    EXPECT_EQ(mixPage.statusLabel.getText(), "Playing the mix - turn the mixer knobs to hear changes live.");
    expectTheMix(clip);

    // Bypass plays the clip dry at once, and the mix again.
    click(mixPage.bypassButton);
    const auto [dry, at] = settled(4096);
    for (std::size_t i = 0; i < dry.size(); ++i)
        ASSERT_EQ(dry[i], clip[(at + i) % clip.size()]) << i;
    click(mixPage.bypassButton);
    expectTheMix(clip);

    click(mixPage.playStopButton);
    EXPECT_EQ(playing.engine.source.kind(), 0u);
    EXPECT_FALSE(mixPage.playStopButton.playing);
    EXPECT_EQ(mixPage.statusLabel.getText(), "") << "a stopped clip no longer says it plays";
    EXPECT_FALSE(playing.recorder.auditioning());
    click(mixPage.bypassButton);
    EXPECT_EQ(playing.engine.convolver.state(), 0) << "nothing plays: bypass waits for the next start";
}

TEST_F(AuditionHubTest, APlayWhileTheAudioThreadHoldsTheSourcePlaysOnALaterTick)
{
    auto& hub = hubWithTake();
    auto& source = hub.engine.source;
    click(hub.reviewTab.playLiveButton);
    std::uint32_t kind = 0;
    ASSERT_TRUE(source.acquire(kind)); // a block of the audio thread under way

    click(hub.reviewTab.playStopButton);
    EXPECT_TRUE(hub.recorder.clipPending);
    EXPECT_EQ(hub.recorder.currentKind(), 1);
    tick();
    EXPECT_TRUE(hub.recorder.clipPending) << "still held: the clip waits";
    EXPECT_NE(source.length, static_cast<std::int32_t>(clip.size()));

    source.release(tarn::AudioEngine::kindMask); // the block ends
    tick();
    EXPECT_FALSE(hub.recorder.clipPending);
    EXPECT_EQ(source.kind(), 1u);
    EXPECT_EQ(source.length, static_cast<std::int32_t>(clip.size()));
    EXPECT_EQ(source.position, 0);
    EXPECT_TRUE(hub.reviewTab.playStopButton.playing);
    expectTheMix(clip);
}

// Whatever takes the take away while a clip plays leaves silence once the
// fade is over, also when a mix was still waiting for the convolver.
struct GoneRow {
    std::string what;
    std::function<void(AuditionHubTest&, CaptureComponent&)> act;
};

class AuditionTakeGone : public AuditionHubTest, public ::testing::WithParamInterface<GoneRow> {};

TEST_P(AuditionTakeGone, LeavesSilenceAndNoLateIr)
{
    auto& hub = hubWithTake();
    auto& page = hub.reviewTab;
    click(page.playStopButton);
    settled(kBlock);
    click(page.bypassButton); // the dry clip: the convolver fades to it
    click(page.bypassButton); // the mix again: it waits for that fade
    ASSERT_FALSE(hub.liveIr.pending().empty());

    GetParam().act(*this, hub);
    ASSERT_TRUE(hub.channelIrs.empty());
    for (int t = 0; t < 3; ++t) {
        run(4096);
        tick();
    }
    EXPECT_TRUE(hub.liveIr.pending().empty());
    const auto [after, at] = settled(8192);
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0.0f) << i;
    EXPECT_EQ(hub.engine.source.kind(), 1u) << "the clip plays on, unheard";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AuditionTakeGone,
    ::testing::Values(
        GoneRow { "anEmptyIrMix",
                  [](AuditionHubTest& t, CaptureComponent& hub) {
                      auto& lib = *hub.library();
                      const auto made = test::takes::importIrs(lib, t.session, {}, t.ir);
                      ASSERT_TRUE(made.ok());
                      hub.takes = lib.listTakes(kWhat, t.session).value();
                      hub.refreshTakes();
                      for (std::size_t i = 0; i < hub.takes.size(); ++i)
                          if (hub.takes[i].id == made.value().id)
                              hub.reviewTab.takeBox.setSelectedId(static_cast<int>(i) + 1, juce::sendNotificationSync);
                  } },
        GoneRow { "theLastTakeDeleted",
                  [](AuditionHubTest& t, CaptureComponent& hub) {
                      t.click(hub.reviewTab.deleteTakeButton);
                      ASSERT_FALSE(t.boxes.empty());
                      test::hub::answer(*t.boxes.back(), "Delete");
                      test::pumpUntil([&] { return hub.takes.empty(); }, 5000);
                  } },
        GoneRow { "anotherSession",
                  [](AuditionHubTest&, CaptureComponent& hub) {
                      const auto other = hub.library()->createSession(kWhat, "Empty day", "Me", "cm").value();
                      ASSERT_TRUE(hub.openSession(other));
                  } }),
    [](const auto& info) { return info.param.what; });

// A device start drops the convolver's IR: the mix comes back with the next
// tick, and a clip made for another rate is made again for the new one.
TEST_F(AuditionHubTest, AfterADeviceRestartTheClipPlaysThroughTheMixAgain)
{
    auto& hub = hubWithTake();
    click(hub.reviewTab.playStopButton);
    settled(kBlock);
    for (const double rate : { 48000.0, 44100.0 }) {
        SCOPED_TRACE(rate);
        startDevice(rate);
        const auto [dropped, at] = settled(2048);
        float loudest = 0.0f;
        for (const float v : dropped)
            loudest = std::max(loudest, std::abs(v));
        EXPECT_EQ(loudest, 0.0f) << "no IR until the tick";
        tick();
        EXPECT_EQ(hub.engine.source.kind(), 1u);
        const DiClip played { "riff", clip, 48000.0, 0 };
        expectTheMix(clipAtRate(played, rate));
    }
    EXPECT_EQ(hub.engine.source.length, static_cast<std::int32_t>(clipAtRate({ "riff", clip, 48000.0, 0 }, 44100.0).size()));
}

// A clip longer than the source slot plays its start, and the status line
// says how much of it plays.
TEST_F(AuditionHubTest, AClipLongerThanTheSlotPlaysItsStartAndSaysSo)
{
    struct Row {
        double rate;
        const char* note;
    };
    for (const auto& row : { Row { 48000.0, "Only the first 124 s of this clip play at 48 kHz." },
                             Row { 96000.0, "Only the first 62 s of this clip play at 96 kHz." } }) {
        SCOPED_TRACE(row.rate);
        auto& hub = hubWithTake();
        std::vector<float> longClip(static_cast<std::size_t>(130.0 * row.rate));
        for (std::size_t i = 0; i < longClip.size(); ++i)
            longClip[i] = clip[i % clip.size()];
        hub.factoryClips = { { "long riff", longClip, row.rate, 0 } };
        hub.rebuildDiChoices({});
        startDevice(row.rate);
        tick();

        click(hub.reviewTab.playStopButton);
        EXPECT_EQ(hub.engine.source.kind(), 1u);
        EXPECT_EQ(hub.reviewTab.statusLabel.getText(),
                  juce::String("Playing the mix - turn the mixer knobs to hear changes live. ") + row.note);
        EXPECT_EQ(hub.engine.source.length, CaptureComponent::sourceCapacity);
        longClip.resize(static_cast<std::size_t>(CaptureComponent::sourceCapacity));
        expectTheMix(longClip);

        click(hub.reviewTab.playStopButton);
        EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "") << "a stopped clip no longer says it plays";
        destroyHub();
    }
}

// A drag's steps only mark the live IR: the timer makes it once a tick, and
// the drag's end (which stores the mix) at once.
TEST_F(AuditionHubTest, ADragOfAHundredStepsWithinATickReloadsOnceDuringItAndOnceAtItsEnd)
{
    auto& hub = hubWithTake();
    click(hub.reviewTab.playStopButton);
    settled(kBlock);
    tick();
    auto& fader = hub.reviewTab.strips[0]->fader;
    fader.startedDragging();
    for (int step = 1; step <= 100; ++step)
        fader.setValue(-0.1 * step, juce::sendNotificationSync);
    EXPECT_EQ(hub.engine.convolver.state(), 0) << "no step reached the convolver";
    EXPECT_TRUE(hub.liveIr.pending().empty());

    tick();
    EXPECT_NE(hub.engine.convolver.state(), 0) << "the tick gave it the mix";
    tick();
    EXPECT_TRUE(hub.liveIr.pending().empty()) << "once: nothing changed since";

    fader.stoppedDragging();
    EXPECT_FALSE(hub.liveIr.pending().empty()) << "the end of the drag reloads at once";
    run(4096);
    tick();
    EXPECT_TRUE(hub.liveIr.pending().empty());
    expectTheMix(clip);
}

// 200,000 samples at 48 kHz: silence, a note from sample 48,000 whose last
// sample above 2 % of its peak is sample 144,000, then silence again.
std::vector<float> riff()
{
    std::vector<float> x(200000, 0.0f);
    const auto note = tone(96000, 440.0);
    std::copy(note.begin(), note.end(), x.begin() + 48000);
    for (std::size_t i = 140000; i < 144000; ++i)
        x[i] *= 0.1f; // below 2 % of the peak
    x[144000] = 0.2f;
    return x;
}

TEST_F(AuditionHubTest, RecStartsTheLiveInputAndStoresTheTrimmedRiffUnderTheNameGiven)
{
    auto& hub = hubWithTake();
    auto& page = hub.reviewTab;
    const auto played = riff();
    click(page.recButton);
    EXPECT_TRUE(page.playLiveButton.getToggleState()) << "Rec starts the live monitoring";
    EXPECT_EQ(hub.engine.source.kind(), 2u);
    EXPECT_EQ(hub.engine.recorder.kind(), 1u);
    EXPECT_EQ(hub.engine.recorder.samples.size(), 2880000u);
    EXPECT_EQ(page.statusLabel.getText(), "REC - play; press Rec again to save (up to 60 s).");

    run(96000, { played.begin(), played.begin() + 96000 });
    tick();
    EXPECT_EQ(page.statusLabel.getText(), "REC 2.0 s - press Rec again to save.");
    run(played.size() - 96000, { played.begin() + 96000, played.end() });

    // Rec while the audio thread holds the recorder: saved on a later tick,
    // and no new recording meanwhile.
    std::uint32_t kind = 0;
    ASSERT_TRUE(hub.engine.recorder.acquire(kind));
    click(page.recButton);
    EXPECT_TRUE(hub.recorder.saving);
    click(page.recButton);
    EXPECT_FALSE(page.recButton.getToggleState());
    EXPECT_EQ(page.statusLabel.getText(), "Saving the last take - press Rec again.");
    EXPECT_TRUE(boxes.empty());
    hub.engine.recorder.release(tarn::AudioEngine::kindMask);
    tick();
    EXPECT_FALSE(hub.recorder.saving);

    ASSERT_EQ(boxes.size(), 1u);
    auto* box = boxes.back().getComponent();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Sample name");
    const auto initial = box->getTextEditorContents("v");
    // "riff HH-MM" (std::regex trips GCC 12's uninitialised-use warning under the sanitizers).
    const auto digitsAt = [&initial](int at, juce::juce_wchar first, juce::juce_wchar last) {
        return initial[at] >= first && initial[at] <= last && juce::CharacterFunctions::isDigit(initial[at + 1]);
    };
    EXPECT_TRUE(initial.length() == 10 && initial.startsWith("riff ") && digitsAt(5, '0', '2') && initial[7] == '-'
                && digitsAt(8, '0', '5'))
        << initial;
    box->getTextEditor("v")->setText("  my riff ");
    test::hub::answer(*box, "OK");
    test::pumpUntil([&] { return !hub.userClips.empty(); }, 5000);

    // 50 ms before the onset to 250 ms after the last sample above 2 % of the peak.
    const auto onset = tq::onsetOf(played, 48000.0);
    ASSERT_NEAR(static_cast<double>(onset), 48000.0, 64.0);
    const std::vector<float> kept(played.begin() + static_cast<std::ptrdiff_t>(onset - 2400), played.begin() + 156000);
    ASSERT_EQ(hub.userClips.size(), 1u);
    EXPECT_EQ(hub.userClips[0].name, "my riff");
    EXPECT_EQ(hub.userClips[0].samples, kept);
    const auto stored = hub.library()->listDiSamples("list").value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].channels, 1);
    EXPECT_EQ(stored[0].sampleRate, 48000);
    EXPECT_EQ(page.statusLabel.getText(), "Saved \"my riff\" (2.3 s) to your samples.");
    EXPECT_EQ(page.diBox.getText(), "my riff");
}

// A device start at another rate ends the recording: what was recorded is
// offered at the rate it was recorded at.
TEST_F(AuditionHubTest, ADeviceStartAtAnotherRateEndsTheRecordingAtItsOwnRate)
{
    auto& hub = hubWithTake();
    const auto played = riff();
    click(hub.reviewTab.recButton);
    run(played.size(), played);
    tick();
    ASSERT_TRUE(boxes.empty());
    startDevice(44100.0);
    tick();
    EXPECT_EQ(hub.engine.recorder.kind(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    auto* box = boxes.back().getComponent();
    ASSERT_NE(box, nullptr);
    test::hub::answer(*box, "OK");
    test::pumpUntil([&] { return !hub.userClips.empty(); }, 5000);
    const auto stored = hub.library()->listDiSamples("list").value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].sampleRate, 48000);
}

TEST_F(AuditionHubTest, ARecordingEndsWithTheLiveMonitoringAndAQuarterSecondIsTooShort)
{
    auto& hub = hubWithTake();
    auto& page = hub.reviewTab;
    click(page.recButton);
    run(9600, tone(9600, 440.0)); // 0.2 s
    click(page.playLiveButton);   // off
    tick();
    EXPECT_EQ(hub.engine.recorder.kind(), 0u);
    EXPECT_FALSE(page.recButton.getToggleState());
    EXPECT_EQ(page.statusLabel.getText(), "Recording too short - nothing saved.");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(hub.userClips.empty());
}

TEST_F(AuditionHubTest, AFullMinuteEndsTheRecordingByItselfAndCancelDropsIt)
{
    auto& hub = hubWithTake();
    auto& page = hub.reviewTab;
    click(page.recButton);
    run(2880000 + 4 * kBlock, tone(2880000, 110.0));
    EXPECT_EQ(hub.engine.recorder.recorded, 2880000) << "the recorder stops at its end";
    tick();
    EXPECT_EQ(hub.engine.recorder.kind(), 0u);
    EXPECT_FALSE(page.recButton.getToggleState());
    EXPECT_TRUE(page.playLiveButton.getToggleState()) << "the monitoring goes on";
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_NE(boxes.back().getComponent(), nullptr);
    test::hub::answer(*boxes.back(), "Cancel");
    test::pumpUntil([&] { return boxes.back() == nullptr; }, 5000);
    EXPECT_TRUE(hub.userClips.empty());
    EXPECT_TRUE(hub.library()->listDiSamples("list").value().empty());
}

} // namespace
