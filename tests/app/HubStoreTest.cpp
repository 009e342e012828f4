// The end of a capture through the main component: a finished sweep turned
// into a stored take, a rejected set, the question when a capture repeats the
// last take's set-up, a store the library refuses (busy, a full disk, a folder
// that cannot be written, an invalid record) with "Retry saving" and
// "Discard", the interrupted notice, and the radius scans after a take.

#include "tests/app/HubFixture.h"
#include "tests/library/TestFiles.h"

#include "app/logic/CaptureStore.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Store.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tarn::library;
using test::hub::HubTest;
using test::hub::messageOf;
using test::pumpUntil;

// Tests reach the store in two ways. sweepEnds and sweepRecorded fill the engine's recordings so
// that the hub does its own analysis; pendingOf builds a finished capture by hand, for tests that
// call commitCapture or advanceScans directly. storedTakes and storedIrs then read back from the
// library itself, so a test checks what was stored and not just what the hub shows.
class HubStore : public HubTest {
protected:
    // The pointer is dereferenced without a check, so a library has to be open before this is
    // called.
    Library& lib() { return *owned->library(); }

    // A hub with the session "S" open on the Capture page, Mic A (SM57) on
    // input 1 and the room mic on input 3.
    CaptureComponent& openSession()
    {
        auto& hub = makeHub();
        EXPECT_TRUE(hub.createSession("S", false));
        hub.showPage(CaptureComponent::capturePage);
        hub.places[0].model = "SM57";
        hub.places[0].radiusMm = 25.0;
        // Index 4 is the room mic's place. The same index picks its card and its response curve
        // later, while its recording has index 1, because recordings are counted by microphone in
        // use.
        hub.places[4] = { .on = true, .model = "C414", .distanceMm = 1500.0 };
        // Inputs are counted from 0 here and from 1 in the stored channels and the texts: 0
        // becomes input 1 and 2 becomes input 3. A place with -1 has no input.
        hub.inputOf = { 0, -1, -1, -1, 2, -1 };
        return hub;
    }

    // Prepares a capture as the start does and plays the engine's sweep into
    // every microphone's recording, as the audio thread would, scaled, late
    // by that many samples, over a faint noise and clipped to +-1; then the
    // end of the sweep is handled.
    void sweepEnds(CaptureComponent& hub, std::vector<float> gains = { 0.5f, 0.25f },
                   std::vector<int> delays = { 100, 130 }, const std::function<void()>& touch = {})
    {
        // gains and delays need an entry for each microphone in use, as they are indexed without a
        // check; the defaults fit the two microphones of openSession.
        sweepRecorded(hub, gains, delays);
        // The hook runs between recording and analysis, the one moment when a test can alter
        // single samples and still have the hub judge them.
        if (touch)
            touch();
        // Called directly instead of through the message queue, so the result, a kept capture or
        // an open question is there as soon as this returns.
        hub.handleAsyncUpdate();
    }

    // The recordings of sweepEnds, without the end's handling.
    void sweepRecorded(CaptureComponent& hub, const std::vector<float>& gains = { 0.5f, 0.25f },
                       const std::vector<int>& delays = { 100, 130 })
    {
        // This has to come first: the loop below reads the microphone count, the playback and the
        // recording lengths that the preparation leaves in the engine.
        hub.prepareCapture(false);
        hub.capturing = true;
        // A fixed seed makes each run produce the same noise. The state runs on from one
        // microphone to the next, so the two recordings do not share the same noise.
        std::uint32_t noise = 12345;
        for (std::size_t k = 0; k < static_cast<std::size_t>(hub.engine.microphoneCount); ++k) {
            auto& recording = hub.engine.recordings[k];
            for (std::size_t n = 0; n < recording.size(); ++n) {
                noise = noise * 1664525u + 1013904223u;
                // The recording holds silence until the delay has passed: with a delay of 100,
                // sample 100 receives playback[0]. Delays of 100 and 130 therefore leave the
                // second microphone 30 samples behind the first, which is the figure the stored
                // channel is checked for.
                const double played = n >= static_cast<std::size_t>(delays[k])
                    ? hub.engine.playback[n - static_cast<std::size_t>(delays[k])]
                    : 0.0;
                // The shift leaves 24 bits, and dividing by 2^24 gives a value from 0 up to but
                // not including 1. Centred and scaled, the noise stays within 0.00001 of zero,
                // about -100 dBFS.
                const double faint = (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 2e-5;
                // The clamp imitates a converter at full scale. With a gain of 4, any played
                // sample beyond 0.25 comes out flat at 1, which is how a test makes a clipped
                // channel.
                recording[n] = static_cast<float>(std::clamp(gains[k] * played + faint, -1.0, 1.0));
            }
        }
    }

    // A capture of Mic A (input 1, 20 mm) and the room mic (input 3) with
    // recordings and IRs of that many samples, as the pipeline leaves one.
    std::shared_ptr<CaptureComponent::PendingCapture> pendingOf(std::size_t samples = 4800)
    {
        // Nothing here is measured from the audio: the figures are written by hand, so a test can
        // rely on them whatever the sample count.
        auto p = std::make_shared<CaptureComponent::PendingCapture>();
        tarn::capture::MicPlace a { .on = true, .model = "SM57", .radiusMm = 20.0, .distanceMm = 10.0 };
        tarn::capture::MicPlace room { .on = true, .model = "C414", .distanceMm = 1500.0 };
        // The two numbers after the microphone are its place and its input counted from 0, so the
        // room mic is place 4 on input 3.
        p->channels = { tarn::zoneWordsAt(a, 0, 0, false, 12.0), tarn::zoneWordsAt(room, 4, 2, false, 12.0) };
        // models, measurements, recordings, irs and snrValues run parallel to channels, one entry
        // per channel in the same order; a change to the number of channels has to reach each of
        // them.
        p->models.resize(2);
        for (std::size_t i = 0; i < 2; ++i) {
            ChannelMeasurements m;
            m.gatePeakDbfs = -8.0;
            m.gateSnr = 5000.0;
            m.snrDb = 60.0;
            // This must match the length of the impulse response built below, which is half the
            // recording: 4800 samples give 2400.
            m.irLength = static_cast<std::int64_t>(samples / 2);
            p->measurements.push_back(m);
            std::vector<float> raw(samples), ir(samples / 2);
            // The factor i + 1 gives the second channel twice the frequency of the first, so
            // swapped recordings would not compare equal.
            for (std::size_t n = 0; n < samples; ++n)
                raw[n] = static_cast<float>(std::sin(0.01 * static_cast<double>(n * (i + 1))) * 0.3);
            // A decaying impulse response whose sign flips at each sample: 0.5 at sample 0, about
            // -0.495 at sample 1.
            for (std::size_t n = 0; n < ir.size(); ++n)
                ir[n] = static_cast<float>(std::exp(-0.01 * static_cast<double>(n)) * (n % 2 != 0u ? -0.5 : 0.5));
            p->recordings.push_back(std::move(raw));
            p->irs.push_back(std::move(ir));
            p->snrValues.push_back(60.0);
        }
        p->f1Hz = 20.0;
        p->f2Hz = 20000.0;
        p->seconds = 5.0;
        p->tailSeconds = 1.0;
        p->capturedAt = 1700000000000;
        p->rate = 48000;
        p->interfaceName = "system";
        // The status text quotes this line after the "saved" line, so tests that commit this
        // capture can expect it word for word.
        p->summary = "in1 peak -8.0 dB";
        return p;
    }

    std::vector<Take> storedTakes()
    {
        // A failed read is reported as a test failure and then gives an empty list, so a caller
        // has to check the size before it indexes.
        auto listed = lib().listTakes("read", owned->session->id);
        EXPECT_TRUE(listed.ok());
        return listed.ok() ? listed.value() : std::vector<Take> {};
    }

    std::vector<std::vector<float>> storedIrs(Id<TakeTag> take)
    {
        // The channels come back in the library's order, in the same shape as PendingCapture's
        // irs, so the two can be compared directly and exactly.
        auto audio = lib().loadTakeAudio("read", take, AudioRole::ir);
        EXPECT_TRUE(audio.ok());
        std::vector<std::vector<float>> irs;
        if (audio.ok())
            for (const auto& channel : audio.value().channels)
                irs.push_back(channel.samples);
        return irs;
    }

    bool keptButtonsShow(CaptureComponent& hub)
    {
        // The two buttons belong together. Their agreement is checked on each call, so a false
        // result means that both are hidden.
        EXPECT_EQ(hub.captureTab.retryButton.isVisible(), hub.captureTab.discardButton.isVisible());
        return hub.captureTab.retryButton.isVisible();
    }
};

TEST_F(HubStore, AFinishedSweepIsStoredAsATakeWithItsPeaksCurvesAndLine)
{
    auto& hub = openSession();
    sweepEnds(hub);

    EXPECT_FALSE(hub.capturing);
    const auto takes = storedTakes();
    ASSERT_EQ(takes.size(), 1u) << hub.statusText;
    EXPECT_EQ(takes[0].source, "capture");
    // The interface name is taken from the running device, hence the fallback here.
    EXPECT_EQ(takes[0].interface, std::optional<std::string>("unknown")) << "no device runs in the test";
    auto channels = lib().channels("read", takes[0].id);
    ASSERT_TRUE(channels.ok());
    ASSERT_EQ(channels.value().size(), 2u);
    EXPECT_EQ(channels.value()[0].slot, std::optional<std::string>("grille_a"));
    EXPECT_EQ(channels.value()[0].input, std::optional<int>(1));
    EXPECT_EQ(channels.value()[0].setup.radiusMm, std::optional<double>(25.0));
    EXPECT_EQ(channels.value()[1].slot, std::optional<std::string>("room"));
    EXPECT_EQ(channels.value()[1].input, std::optional<int>(3));
    EXPECT_EQ(channels.value()[1].measurements->delaySamples, 30);

    EXPECT_EQ(hub.statusLevel, 0);
    EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved to S (2 mics, one sweep)\nin1 peak ")) << hub.statusText;
    EXPECT_TRUE(hub.statusText.contains(" | in3 peak ")) << hub.statusText;
    EXPECT_TRUE(hub.statusText.contains("dly +30")) << hub.statusText;
    EXPECT_FALSE(hub.statusText.contains("NOISY")) << hub.statusText;
    // These are the two places with a microphone; place 1, checked after the loop, has none and
    // must stay without a curve.
    for (const std::size_t place : { 0u, 4u }) {
        const auto& card = hub.captureTab.cards[place];
        EXPECT_TRUE(card.resultLine.isVisible());
        EXPECT_TRUE(card.resultLine.getText().startsWith("peak -")) << card.resultLine.getText();
        EXPECT_FALSE(hub.responses[place].empty());
        // The card must draw the very curve the hub holds for that place.
        EXPECT_EQ(card.response.points, hub.responses[place]);
        EXPECT_TRUE(card.snrLabel.getText().startsWith("SNR ")) << card.snrLabel.getText();
    }
    EXPECT_TRUE(hub.responses[1].empty());
    EXPECT_TRUE(hub.setupCaptured);
    EXPECT_FALSE(keptButtonsShow(hub));
    EXPECT_EQ(hub.keptCapture, nullptr);
    // Asserted and not just expected, because the next line uses selectedTake as an index.
    ASSERT_TRUE(hub.hasTakeInView());
    EXPECT_EQ(hub.takes[static_cast<std::size_t>(hub.selectedTake)].id, takes[0].id);
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "Ready - audition the last capture through a DI riff below.");
}

// Two samples at full scale are too short a run for the gate: the take is
// stored, and the clip still stands on its card and above the saved line.
TEST_F(HubStore, AStoredTakeThatTouchedFullScaleKeepsItsClipWarning)
{
    auto& hub = openSession();
    sweepEnds(hub, { 0.5f, 0.25f }, { 100, 130 }, [&] {
        // Recording 1 is the second microphone in use, the room mic, whose card is number 4.
        auto& room = hub.engine.recordings[1];
        room[room.size() / 2] = 1.0f;
        room[room.size() / 2 + 1] = 1.0f;
    });
    ASSERT_EQ(storedTakes().size(), 1u) << hub.statusText;
    EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved")) << hub.statusText;
    EXPECT_EQ(hub.captureTab.cards[4].resultLine.getText(), "OVERLOAD - clipped");
    EXPECT_EQ(hub.clipWarningShown,
              "Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again.");
}

TEST_F(HubStore, ASetThatFailsAGateShowsItsPeaksAndStoresNothing)
{
    auto& hub = openSession();
    // At a gain of 4 the room mic is flattened over long stretches, unlike the two single samples
    // of the test before, so the gate fails. One bad channel rejects the good one with it.
    sweepEnds(hub, { 0.5f, 4.0f }); // the room clips
    EXPECT_TRUE(storedTakes().empty());
    EXPECT_EQ(hub.statusLevel, 1);
    EXPECT_TRUE(hub.statusText.startsWith("REJECTED - whole set (retake is cheap):\n  mic2 (in3): ")) << hub.statusText;
    EXPECT_FALSE(hub.statusText.contains("mic1")) << "only the failed channel is listed";
    EXPECT_EQ(hub.captureTab.cards[4].resultLine.getText(), "OVERLOAD - clipped");
    EXPECT_EQ(hub.captureTab.cards[4].resultLine.findColour(juce::Label::textColourId), juce::Colour(0xffff5252));
    // The channel that passed still shows its measured peak, although the set was not stored.
    EXPECT_TRUE(hub.captureTab.cards[0].resultLine.getText().startsWith("peak -"));
    EXPECT_EQ(hub.clipWarningShown,
              "Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again.")
        << "the warning stands above this capture's result";
    // The warning has two stages: clipWarning holds it until a status text is shown, then it moves
    // to clipWarningShown and stays up until the next showResult.
    EXPECT_TRUE(hub.clipWarning.isEmpty());
    hub.showResult("next", 0);
    EXPECT_TRUE(hub.clipWarningShown.isEmpty()) << "and is gone with the next status text";
    // A rejected set is not a capture waiting to be saved, so there is nothing left to retry or
    // discard.
    EXPECT_FALSE(hub.captureUnsaved());
}

TEST_F(HubStore, ADeviceNowAtAnotherRateRejectsTheRecording)
{
    auto& hub = openSession();
    // Card 2 has no microphone in this set-up, so its old result disappears only if the cards
    // outside the capture are cleared too.
    hub.captureTab.cards[2].showResult("peak -3.0 dBFS", juce::Colours::grey);
    // The order matters: the capture is prepared at the old rate, and the engine's rate changes
    // afterwards, so the two differ when the end is handled.
    hub.prepareCapture(false);
    hub.engine.sampleRate = 44100.0; // the device restarted at another rate
    hub.handleAsyncUpdate();
    EXPECT_TRUE(storedTakes().empty());
    EXPECT_EQ(hub.statusLevel, 1);
    EXPECT_TRUE(hub.statusText.startsWith("REJECTED - the audio device changed during the capture ("))
        << hub.statusText;
    EXPECT_TRUE(hub.statusText.endsWith("). Nothing was saved - capture again.")) << hub.statusText;
    EXPECT_FALSE(hub.captureTab.cards[2].resultLine.isVisible()) << "the cards' old results are gone";
}

TEST_F(HubStore, TheTimerTellsOfASweepTheDeviceInterrupted)
{
    auto& hub = openSession();
    // A stored take comes first so that the cards have results to lose; without it the check that
    // they are hidden would pass on empty cards.
    sweepEnds(hub);
    ASSERT_EQ(storedTakes().size(), 1u);
    ASSERT_TRUE(hub.captureTab.cards[0].resultLine.isVisible()) << "the stored take's result";
    // This is the state an interrupted sweep leaves behind: still capturing, with the engine's
    // flag raised. The next timer tick has to clear both.
    hub.capturing = true;
    hub.engine.interrupted.store(true);
    hub.timerCallback();
    EXPECT_FALSE(hub.capturing);
    EXPECT_FALSE(hub.engine.interrupted.load());
    EXPECT_EQ(hub.statusLevel, 1);
    const juce::String told = "Capture interrupted: the audio device stopped or restarted during the sweep. Nothing "
                              "was saved - capture again.";
    EXPECT_EQ(hub.statusText, told);
    // The test has no device: the line would tell of that, but the notice
    // is held over it, also when the device's state is read again.
    EXPECT_EQ(hub.captureTab.statusLabel.getText(), told);
    hub.refreshReadiness();
    hub.timerCallback();
    EXPECT_EQ(hub.captureTab.statusLabel.getText(), told);
    for (const auto& card : hub.captureTab.cards)
        EXPECT_FALSE(card.resultLine.isVisible()) << "no card shows the last take's result as this sweep's";
    hub.showResult("later", 0);
    // The flag was cleared by the first tick, so a further tick must leave a newer status text
    // alone.
    hub.timerCallback();
    EXPECT_EQ(hub.statusText, "later") << "told once";
}

// A key pressed in the box, as its window would hand it on.
void press(juce::AlertWindow& box, const juce::KeyPress& key)
{
    // keyPressed is public and virtual in Component, so the call through the base still reaches
    // the box's own handling.
    static_cast<juce::Component&>(box).keyPressed(key);
}

// The same set-up captured again, and each way of answering the question.
struct ReplaceRow {
    // Also used as the suffix of the test's name, so it must be unique and made of letters and
    // digits without spaces.
    const char* what;
    std::function<void(juce::AlertWindow&)> answer;
    // Takes in the session after the answer: 2 if the new capture was added, 1 if it replaced the
    // first take or was dropped.
    std::size_t takes;
    const char* status; // how the status line starts
};

// Joins the store helpers with a table row, so each answer runs as a test of its own with a fresh
// hub.
class HubReplace : public HubStore, public ::testing::WithParamInterface<ReplaceRow> {};

TEST_P(HubReplace, TheSameMicsInTheSamePlacesAskFirst)
{
    auto& hub = openSession();
    // The first capture has no earlier take to repeat, so it is stored without a question.
    sweepEnds(hub);
    const auto first = storedTakes();
    ASSERT_EQ(first.size(), 1u);
    // Boxes are counted relative to this point, so one opened earlier would not upset the check.
    const auto before = boxes.size();
    sweepEnds(hub);
    ASSERT_EQ(boxes.size(), before + 1);
    auto& box = *boxes.back();
    EXPECT_EQ(box.getName(), "Replace Take 1?");
    EXPECT_EQ(messageOf(box), "The same mics in the same places as Take 1. Replace it with this capture, discard "
                              "the new capture, or keep both takes?");
    EXPECT_EQ(test::hub::buttonsOf(box), juce::StringArray({ "Keep both", "Replace", "Discard" }));
    EXPECT_TRUE(hub.captureUnsaved());
    EXPECT_EQ(storedTakes().size(), 1u) << "nothing is stored before the answer";
    EXPECT_EQ(hub.captureTab.statusLabel.getText(),
              "The capture waits for your answer: replace Take 1, discard the new capture, or keep both takes.");

    GetParam().answer(box);
    // The box's answer arrives through the message loop, so the loop is run until the hub lets go
    // of the waiting capture, for 2 seconds at most.
    pumpUntil([&] { return hub.questionCapture == nullptr; }, 2000);
    EXPECT_EQ(hub.questionCapture, nullptr);
    const auto takes = storedTakes();
    EXPECT_EQ(takes.size(), GetParam().takes);
    // The first take keeps its id with each answer, also when it is replaced: its content changes,
    // not its identity.
    EXPECT_EQ(takes[0].id, first[0].id);
    EXPECT_TRUE(hub.statusText.startsWith(GetParam().status)) << hub.statusText;
    EXPECT_FALSE(hub.captureUnsaved());
}

// Escape and Return both act as "Keep both", the answer that loses no audio. Replace and Discard
// both end with one take, so the status line is what tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Answers, HubReplace,
    ::testing::Values(
        ReplaceRow { "Escape", [](juce::AlertWindow& b) { press(b, juce::KeyPress(juce::KeyPress::escapeKey)); },
                     2, "Take 2 saved to S (2 mics, one sweep)\n" },
        ReplaceRow { "Return", [](juce::AlertWindow& b) { press(b, juce::KeyPress(juce::KeyPress::returnKey)); },
                     2, "Take 2 saved to S" },
        ReplaceRow { "Replace", [](juce::AlertWindow& b) { test::hub::answer(b, "Replace"); }, 1,
                     "Take 1 replaced in S (2 mics, one sweep)\n" },
        ReplaceRow { "r", [](juce::AlertWindow& b) { press(b, juce::KeyPress('r')); }, 1, "Take 1 replaced in S" },
        ReplaceRow { "Discard", [](juce::AlertWindow& b) { test::hub::answer(b, "Discard"); }, 1,
                     "Capture discarded - Take 1 kept unchanged." },
        ReplaceRow { "d", [](juce::AlertWindow& b) { press(b, juce::KeyPress('d')); }, 1,
                     "Capture discarded - Take 1 kept unchanged." }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(HubStore, AStaleAnswerDoesNothingAndAnImportedLastTakeAsksNothing)
{
    auto& hub = openSession();
    sweepEnds(hub);
    const auto before = boxes.size();
    sweepEnds(hub);
    ASSERT_EQ(boxes.size(), before + 1);
    // A second reference to the waiting capture, used to show that a foreign answer leaves that
    // same object in place.
    auto question = hub.questionCapture;
    ASSERT_NE(question, nullptr);

    // Another capture's answer, and one that comes after the question let go.
    hub.replaceAnswered(pendingOf(), storedTakes()[0].id, "Take 1", 1);
    EXPECT_EQ(hub.questionCapture, question);
    // The box is still open but its capture is gone, so the "Replace" that follows has nothing to
    // act on. The text "waiting" serves as a marker: if it survives, the late answer did nothing.
    hub.questionCapture.reset();
    hub.showResult("waiting", 0);
    test::hub::answer(*boxes.back(), "Replace");
    EXPECT_EQ(storedTakes().size(), 1u);
    EXPECT_EQ(hub.statusText, "waiting");

    // The last take made from IR files: a capture is simply a new take.
    const std::vector<float> samples { 1.0f, 0.5f };
    Import import;
    import.capturedAt = 1;
    import.appVersion = "v0.4.0";
    import.sampleRate = 48000;
    import.files = { IrFile { "cab.wav", {}, samples } };
    ASSERT_TRUE(lib().importTake("import", hub.session->id, import).ok());
    // The import went straight to the library behind the hub's back. Without reading again, the
    // hub would still take the first capture for the last take and ask its question.
    hub.readTakes(std::nullopt);
    const auto shown = boxes.size();
    sweepEnds(hub);
    EXPECT_EQ(boxes.size(), shown) << "no question";
    // One from the first sweep, one import and this capture; the second sweep was let go
    // unanswered and never stored.
    EXPECT_EQ(storedTakes().size(), 3u);
    EXPECT_TRUE(hub.statusText.startsWith("Take 3 saved to S")) << hub.statusText;
}

TEST_F(HubStore, ABusyLibraryKeepsTheCaptureUntilRetrySavingStoresTheSameAudio)
{
    // Another process takes the library's write lock when told; it is forked
    // before this process opens the file.
    librarytest::Child writer(librarytest::holdWriteLock(data / "library.db", true));
    auto& hub = openSession();
    // The timeout is cut to 50 ms so that the refused store fails quickly; the next test covers
    // the full wait.
    sqlite3_busy_timeout(hub.holder.store->state.connection.handle(), 50); // the program waits 5 s
    writer.signal();
    char holding = 0;
    // The child's 'y' says that it holds the lock. If the sweep ended before that, the store could
    // still succeed and the test would prove nothing.
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');

    sweepEnds(hub);
    ASSERT_NE(hub.keptCapture, nullptr);
    EXPECT_TRUE(keptButtonsShow(hub));
    EXPECT_EQ(hub.captureTab.retryButton.getButtonText(), "Retry saving");
    EXPECT_EQ(hub.statusLevel, 1);
    EXPECT_TRUE(hub.statusText.startsWith("The take was not saved: ")) << hub.statusText;
    EXPECT_TRUE(hub.statusText.endsWith("\nThe capture is kept: Retry saving, or Discard it.")) << hub.statusText;
    EXPECT_TRUE(hub.captureUnsaved());
    // Copied now because the hub drops the kept capture once it is stored.
    const auto kept = hub.keptCapture->irs;

    // The second signal tells the child to let go of the lock, and waiting for its exit makes sure
    // the lock is free before the retry.
    writer.signal();
    EXPECT_EQ(writer.finish(), 0);
    hub.captureTab.retryButton.triggerClick();
    // triggerClick only posts the click; it is carried out while the message loop runs.
    pumpUntil([&] { return hub.keptCapture == nullptr; }, 2000);
    EXPECT_EQ(hub.keptCapture, nullptr);
    EXPECT_FALSE(keptButtonsShow(hub));
    const auto takes = storedTakes();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(storedIrs(takes[0].id), kept) << "bit for bit what was kept";
    EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved to S")) << hub.statusText;
}

// The longest time between two ticks of a timer on the message thread, as
// the window's own 20 Hz timer would see it.
class TickGaps : private juce::Timer {
public:
    // A tick each 10 ms is fine enough to show up any stall of the message thread that matters
    // here.
    TickGaps() { startTimer(10); }
    // Stopped while the object is still whole, so no tick can arrive during its destruction.
    ~TickGaps() override { stopTimer(); }
    // A gap counts once a later tick closes it, so the message loop has to run after the work
    // being measured.
    std::chrono::milliseconds longest() const { return std::chrono::duration_cast<std::chrono::milliseconds>(longest_); }

private:
    void timerCallback() override
    {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    // Starting from the time of construction makes the wait for the first tick count as a gap too.
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest_ {};
};

TEST_F(HubStore, AtTheProfilesWaitABusyLibraryKeepsTheCaptureAndTheTimerTicksOn)
{
    librarytest::Child writer(librarytest::holdWriteLock(data / "library.db", true));
    auto& hub = openSession();
    // Makes sure the real 5 s timeout is in force; with a shorter one the limit on the tick gaps
    // below would pass without meaning anything.
    ASSERT_EQ(korvex::sql::pragmaInteger(hub.holder.store->state.connection, "busy_timeout", "timeout"), 5000);
    pumpUntil(nullptr, 50); // the rig form's own changes are stored first
    writer.signal();
    char holding = 0;
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');

    // The sweep's end reaches the store through the hub's own timer.
    const TickGaps ticks;
    sweepRecorded(hub);
    // Raising this flag, instead of calling the handler as sweepEnds does, sends the end of the
    // sweep through the timer, the path whose blocking is measured here.
    hub.captureFinished.store(true);
    pumpUntil([&] { return hub.keptCapture != nullptr; }, 10000);
    ASSERT_NE(hub.keptCapture, nullptr);
    EXPECT_TRUE(hub.statusText.endsWith("\nThe capture is kept: Retry saving, or Discard it.")) << hub.statusText;
    hub.captureTab.retryButton.triggerClick();
    pumpUntil(nullptr, 300);
    EXPECT_TRUE(keptButtonsShow(hub)) << "still busy: still kept";
    // Counts how often the quit is let through; it must stay at 0 while the capture cannot be
    // stored.
    int quits = 0;
    hub.askBeforeQuit([&] { ++quits; });
    ASSERT_FALSE(boxes.empty());
    test::hub::answer(*boxes.back(), "Save and quit");
    pumpUntil(nullptr, 300);
    EXPECT_EQ(quits, 0) << "the window stays with the capture kept";
    EXPECT_NE(hub.keptCapture, nullptr);
    // A store that sat out the full timeout on the message thread would leave a gap of about 5000
    // ms, twice this limit. The sweep's end, the retry and the quit all fall within the measured
    // time.
    EXPECT_LT(ticks.longest(), std::chrono::milliseconds(2500)) << "no store waited the profile's 5 s";

    writer.signal();
    EXPECT_EQ(writer.finish(), 0);
    hub.captureTab.retryButton.triggerClick();
    pumpUntil([&] { return hub.keptCapture == nullptr; }, 2000);
    EXPECT_EQ(storedTakes().size(), 1u);
}

// A store the system refuses, run in a child so that the limit or the user
// stays there; it tells what the hub kept and said.
std::string storeInChild(CaptureComponent& hub, const std::shared_ptr<CaptureComponent::PendingCapture>& pending,
                         const std::function<bool()>& restrict, bool asNobody)
{
    // The body runs on the child's copy of the hub and returns its findings as text, because
    // nothing it changes there reaches the parent. That is why the test later sets keptCapture by
    // hand before its retry.
    const auto body = [&]() -> std::string {
        // The restriction is applied after the fork and just before the store, so the parent can
        // still write afterwards.
        if (!restrict())
            return "could not restrict";
        // The forked child is the library's one thread now.
        hub.holder.store->state.ownerThread = korvex::platform::currentThreadId();
        const bool stored = hub.commitCapture(pending);
        // The first line is a fixed set of words, such as "refused kept buttons", and the status
        // text follows. "kept" requires the very object that was passed in, not an equal one.
        return std::string(stored ? "stored" : "refused") + (hub.keptCapture == pending ? " kept" : " dropped")
               + (hub.captureTab.retryButton.isVisible() ? " buttons" : " no buttons") + "\n"
               + hub.statusText.toStdString();
    };
    return asNobody ? storetest::runAsNobody(body) : test::runInChild(body);
}

TEST_F(HubStore, AFullDiskOrAFolderThatCannotBeWrittenKeepsTheCaptureForRetrySaving)
{
    auto& hub = openSession();
    const auto path = data / "library.db";
    // The limit is the file's present size, so the library can rewrite what is there but cannot
    // make the file longer.
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(path));
    // As floats, two recordings of 2,000,000 samples and two impulse responses of half that come
    // to 24 MB.
    const auto big = pendingOf(2000000); // far more than the file may grow by
    struct Row {
        const char* what;
        std::function<bool()> restrict;
        bool asNobody;
    };
    const Row rows[] = {
        { "a file size limit",
          [size] {
              // By default this signal ends the process. When it is ignored, the write past the
              // limit fails with an error, which the store can then report.
              std::signal(SIGXFSZ, SIG_IGN);
              // The hard limit is lowered as well, and an ordinary process cannot raise that
              // again; one more reason to do this in a child.
              const rlimit limit { size, size };
              return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
          },
          false },
        { "a folder another user owns", [] { return true; }, true },
    };
    // Other users may enter and read the folder but create nothing in it, so the second row gets
    // as far as the store and fails at writing.
    std::filesystem::permissions(data, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
                                           | std::filesystem::perms::group_exec | std::filesystem::perms::others_read
                                           | std::filesystem::perms::others_exec);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const juce::String told(storeInChild(hub, big, row.restrict, row.asNobody));
        EXPECT_TRUE(told.startsWith("refused kept buttons\nThe take was not saved: ")) << told;
        EXPECT_TRUE(told.endsWith("\nThe capture is kept: free some disk space, then Retry saving - or Discard it."))
            << told;
    }
    EXPECT_TRUE(storedTakes().empty());

    // Here the disk has room again: the retry stores it.
    hub.keptCapture = big;
    hub.captureTab.retryButton.triggerClick();
    pumpUntil([&] { return hub.keptCapture == nullptr; }, 2000);
    EXPECT_EQ(hub.keptCapture, nullptr);
    ASSERT_EQ(storedTakes().size(), 1u);
    EXPECT_EQ(storedIrs(storedTakes()[0].id), big->irs);
}

TEST_F(HubStore, AnInvalidRecordOrNoSessionDropsTheCapture)
{
    auto& hub = openSession();
    auto twice = pendingOf();
    twice->channels[1].slot = "grille_a"; // two channels in one slot
    // Set beforehand, so the null check below shows that the commit cleared it and not that it was
    // empty from the start. The same is done for the case without a session.
    hub.keptCapture = twice;
    EXPECT_FALSE(hub.commitCapture(twice));
    EXPECT_EQ(hub.keptCapture, nullptr);
    EXPECT_FALSE(keptButtonsShow(hub));
    EXPECT_EQ(hub.statusLevel, 1);
    EXPECT_TRUE(hub.statusText.startsWith("The take was not saved: ")) << hub.statusText;
    // Retrying would send the same invalid record again, so this message offers no "Retry saving",
    // unlike the one for a busy library or a full disk.
    EXPECT_TRUE(hub.statusText.endsWith("\nNothing was kept - capture again.")) << hub.statusText;

    hub.session.reset();
    hub.keptCapture = pendingOf();
    EXPECT_FALSE(hub.commitCapture(hub.keptCapture));
    EXPECT_EQ(hub.keptCapture, nullptr);
    EXPECT_EQ(hub.statusText, "The take was not saved: no session is open.");
    EXPECT_TRUE(storedTakes().empty());
}

TEST_F(HubStore, DiscardAsksFirstAndOnlyItsYesDropsTheKeptCapture)
{
    auto& hub = openSession();
    hub.keptCapture = pendingOf();
    // The capture was put in place without a failed commit, so the buttons have to be brought up
    // by hand.
    hub.showKeptButtons();
    ASSERT_TRUE(keptButtonsShow(hub));
    // The order matters: the second round finds a button to press and a question to answer only
    // because "Cancel" left the capture in place.
    for (const char* answer : { "Cancel", "Discard" }) {
        SCOPED_TRACE(answer);
        hub.captureTab.discardButton.triggerClick();
        // Lets the posted click through, so that the box is open before it is looked up.
        pumpUntil(nullptr, 20);
        ASSERT_FALSE(boxes.empty());
        auto& box = *boxes.back();
        EXPECT_EQ(box.getName(), "Discard the capture");
        EXPECT_EQ(messageOf(box), "Discard the capture that was not saved? Its audio is lost.");
        EXPECT_EQ(test::hub::buttonsOf(box), juce::StringArray({ "Discard", "Cancel" }));
        test::hub::answer(box, answer);
    }
    EXPECT_EQ(hub.keptCapture, nullptr);
    EXPECT_FALSE(keptButtonsShow(hub));
    EXPECT_EQ(hub.statusText, "The capture was discarded: nothing was saved.");
    const auto shown = boxes.size();
    hub.discardUnsaved();
    EXPECT_EQ(boxes.size(), shown) << "nothing kept, nothing asked";
}

// Radius scans after a stored take: Mic A's scan and the channel as stored.
struct ScanRow {
    const char* what;
    double radius;        // where Mic A stands when the take is stored
    // Compared with the microphone's present radius: if they differ, it was moved after the sweep
    // and the scan leaves it where it is.
    double channelRadius; // where the take was shot
    int place;            // the channel's place
    double end;           // the scan's end, -1 none
    // The expected radius after the take, which is also the scan position the library must hold.
    double movedTo;       // NaN: it stays
};

class HubScans : public HubStore, public ::testing::WithParamInterface<ScanRow> {};

TEST_P(HubScans, AStoredStopMovesTheMicToTheNextOne)
{
    const ScanRow& row = GetParam();
    auto& hub = openSession();
    auto& a = hub.places[0];
    a.radiusMm = row.radius;
    a.scanOn = true;
    a.scanStepMm = 10.0;
    a.scanStartMm = 20.0;
    a.scanEndMm = row.end;
    auto pending = pendingOf();
    pending->channels[0].radiusMm = row.channelRadius;
    pending->channels[0].slotIndex = row.place;
    // Starts as true so that both outcomes show: it is cleared when the microphone moves on and
    // left alone when it stays.
    hub.setupCaptured = true;

    // Called without a commit, so the scan's step is tested apart from storing the take.
    const auto text = hub.advanceScans(*pending);
    const auto scans = lib().scans("read", hub.session->id);
    ASSERT_TRUE(scans.ok());
    // NaN does not compare equal even to itself, so the marker has to be tested with isnan.
    if (std::isnan(row.movedTo)) {
        EXPECT_EQ(text, "");
        EXPECT_EQ(a.radiusMm, row.radius);
        // A scan that does not move on is not written to the library either.
        EXPECT_TRUE(scans.value().empty());
        EXPECT_TRUE(hub.setupCaptured);
    } else {
        // Through int, 30.0 is written as "30", the way the message gives it.
        const juce::String radius(static_cast<int>(row.movedTo));
        EXPECT_EQ(text, "\nNext: move Mic A (SM57) to " + radius + " mm from the centre.");
        EXPECT_EQ(a.radiusMm, row.movedTo);
        ASSERT_EQ(scans.value().size(), 1u);
        EXPECT_EQ(scans.value()[0].slot, "grille_a");
        EXPECT_EQ(scans.value()[0].currentMm, row.movedTo);
        EXPECT_FALSE(hub.setupCaptured) << "the next capture is a new stop";
    }
}

const double kStays = std::numeric_limits<double>::quiet_NaN();

// With a step of 10: from 20 towards 50 the next stop is 30; at 50 a further step would pass the
// end; 25 no longer matches the take's 20; from 40 with the end at 20 the step is taken downwards,
// to 30; and a take at place 4 does not move the microphone at place 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HubScans,
    ::testing::Values(ScanRow { "onward", 20, 20, 0, 50, 30 }, ScanRow { "atItsEnd", 50, 50, 0, 50, kStays },
                      ScanRow { "movedByHandSinceTheSweep", 25, 20, 0, 50, kStays },
                      ScanRow { "inwardToAnEndBelow", 40, 40, 0, 20, 30 },
                      ScanRow { "aRoomChannel", 20, 20, 4, 50, kStays }),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(HubStore, AScanTheLibraryRefusesStillLeavesTheTakeStored)
{
    auto& hub = openSession();
    auto& a = hub.places[0];
    // Equal to the radius in pendingOf, so the take counts as a stop of this scan and the
    // microphone moves on to 30.
    a.radiusMm = 20.0;
    a.scanOn = true;
    a.scanStepMm = 10.0;
    a.scanStartMm = std::numeric_limits<double>::quiet_NaN(); // the library refuses such a scan
    // The commit still reports success: the take is stored, and the failure of the scan is told
    // beside it.
    EXPECT_TRUE(hub.commitCapture(pendingOf()));
    EXPECT_EQ(storedTakes().size(), 1u);
    // Raised although the take is saved, because part of the work failed.
    EXPECT_EQ(hub.statusLevel, 1);
    // The text is built in a fixed order: the saved line, the next stop, the capture's own summary
    // and last the scan's error.
    EXPECT_TRUE(hub.statusText.startsWith("Take 1 saved to S (2 mics, one sweep)\nNext: move Mic A (SM57) to 30 mm "
                                          "from the centre.\nin1 peak -8.0 dB\nThe scan was not saved: "))
        << hub.statusText;
}

} // namespace
