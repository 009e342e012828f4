// The hub's share of captures and auditions: what it gathers for a capture,
// the guard of a running or unsaved capture, quitting without losing one, and
// the live audition's IR with the timer's retries.

#include "tests/app/HubFixture.h"
#include "tests/audio/EngineHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::hub::HubTest;
using test::hub::messageOf;

// Places are gathered by index and then renumbered as channels. Places 0 and 2 become channels 0
// and 1, so below, inputOf is read by place while inputMap, recordings and models are read by
// channel.
TEST_F(HubTest, PrepareCaptureGathersThePlacesTheUnitAndTheSweepBox)
{
    auto& hub = makeHub();
    hub.micModels = { { tarn::library::Id<tarn::library::MicModelTag>(4), "MD421", true } };
    // 25.4 mm is exactly one inch, so with the unit box on "in" the channel's distance must read
    // "1" and not "25.4".
    hub.places[0] = { .on = true, .model = "MD421", .distanceMm = 25.4 };
    hub.places[2] = { .on = true, .model = "other" };
    hub.places[5] = { .on = true, .model = "MD421" }; // the rig states no open back
    // Indexed by place: place 0 takes input 3 and place 2 takes input 1. Place 5 has a valid
    // input, 0, so its absence from the capture cannot be put down to a missing input.
    hub.inputOf = { 3, -1, 1, -1, -1, 0 };
    hub.distanceUnitBox.setSelectedId(2, juce::dontSendNotification); // "in"
    // The item ids are the seconds themselves, so selecting id 10 must come out as a sweep of 10.0
    // seconds.
    for (const int seconds : { 5, 10, 15, 20 })
        hub.captureTab.sweepBox.addItem(juce::String(seconds) + " s", seconds);
    hub.captureTab.sweepBox.setSelectedId(10, juce::dontSendNotification);
    // Read before and again after the call, to bracket the capture's time stamp. The bounds are
    // inclusive because all three readings can fall in the same millisecond.
    const auto before = juce::Time::currentTimeMillis();

    hub.prepareCapture(false);
    EXPECT_EQ(hub.capture.places, (std::vector<int> { 0, 2 }));
    EXPECT_EQ(hub.engine.microphoneCount, 2);
    EXPECT_EQ(hub.engine.inputMap[0], 3);
    EXPECT_EQ(hub.engine.inputMap[1], 1);
    EXPECT_EQ(hub.capture.channels[0].distance, "1");
    EXPECT_EQ(hub.capture.channels[0].unit, "in");
    EXPECT_EQ(hub.capture.models[0].id.value, 4);
    // "other" is not in micModels. The place is still captured, with its model marked as not
    // found.
    EXPECT_FALSE(hub.capture.models[1].found);
    EXPECT_EQ(hub.capture.sweep.settings.seconds, 10.0);
    // The second microphone's buffer already has the full playback length once the capture is
    // prepared, before any audio runs.
    EXPECT_EQ(hub.engine.recordings[1].size(), hub.engine.playback.size());
    EXPECT_GE(hub.capture.capturedAt, before);
    EXPECT_LE(hub.capture.capturedAt, juce::Time::currentTimeMillis());
}

// One hub goes through all the rows. Each row puts it into one state, asks the guard, and undoes
// the state again, so a row whose clear misses something would make the rows after it fail.
TEST_F(HubTest, TheCaptureGuardSaysWhyAnActionMustWait)
{
    auto& hub = makeHub();
    const juce::String unsaved =
        "The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page.";
    const juce::String running = "Wait for the capture to finish.";
    struct Row {
        const char* what;
        std::function<void()> set;
        // Must undo everything set did, since the next row starts from what this one leaves.
        std::function<void()> clear;
        juce::String message; // empty: no block
    };
    const Row rows[] = {
        { "nothing", [] {}, [] {}, {} },
        { "kept after a failed store", [&] { hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>(); },
          [&] { hub.keptCapture.reset(); }, unsaved },
        { "waiting for the replace answer",
          [&] { hub.questionCapture = std::make_shared<CaptureComponent::PendingCapture>(); },
          [&] { hub.questionCapture.reset(); }, unsaved },
        { "unsaved while another runs",
          [&] {
              // Both reasons hold at once here, and the unsaved message must win over the one
              // about waiting.
              hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>();
              hub.capturing = true;
          },
          [&] {
              hub.keptCapture.reset();
              hub.capturing = false;
          },
          unsaved },
        { "a sweep started", [&] { hub.capturing = true; }, [&] { hub.capturing = false; }, running },
        { "the engine captures", [&] { hub.engine.capturing.store(true); }, [&] { hub.engine.capturing.store(false); },
          running },
        { "the sweep's end not handled yet", [&] { hub.captureFinished.store(true); },
          [&] { hub.captureFinished.store(false); }, running },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Forgets the boxes of earlier rows, so the size checked below counts this row's message
        // alone.
        boxes.clear();
        row.set();
        EXPECT_EQ(hub.blockedByCapture(), row.message.isNotEmpty());
        if (row.message.isEmpty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // An assertion rather than an expectation, because boxes[0] is read next and must
            // exist.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0]->getName(), "Ferrow");
            EXPECT_EQ(messageOf(*boxes[0]), row.message);
            EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), juce::StringArray({ "OK" }));
        }
        row.clear();
    }
}

// Quitting as one table: what is pending, the answers given, and what the
// store does.
struct QuitRow {
    // Also becomes the test's name through the generator at the end of the table, so it must be
    // unique and made of letters, digits or underscores.
    const char* what;
    bool kept;          // a capture kept after a failed store
    bool question;      // a capture waiting for the replace answer
    int requests;       // close requests before answering
    const char* answer; // null: no question is expected
    bool stores;        // the scripted store succeeds
    int quits;          // how often the last request's quit ran
    bool stored;        // the store was asked
    bool stillPending;  // a capture is still held
};

// Each row runs as a test of its own with a fresh fixture, so no pending capture or open box
// carries over from one row to the next.
class HubQuit : public HubTest, public ::testing::WithParamInterface<QuitRow> {};

// Sets up the pending capture and a scripted store, asks to quit as often as the row says, answers
// the last question, then checks who still holds the capture and which callbacks ran.
TEST_P(HubQuit, NeverLosesACaptureWithoutAsking)
{
    const QuitRow& row = GetParam();
    auto& hub = makeHub();
    // The one capture used by the whole row. The checks below compare pointers, so a copy of it or
    // a different capture would fail them.
    auto pending = std::make_shared<CaptureComponent::PendingCapture>();
    if (row.kept)
        hub.keptCapture = pending;
    int replaceAnswers = 0;
    if (row.question) {
        hub.questionCapture = pending;
        // A real box is put up, because quitting has to close it as well as take over its capture.
        // The counter shows whether closing it was mistaken for an answer.
        hub.showBox(hub.replaceQuestion,
                    hub.makeBox(juce::MessageBoxIconType::QuestionIcon, "Replace Take 1?", "The same mics...",
                                { "Keep both", "Replace", "Discard" }),
                    [&](int) { ++replaceAnswers; });
    }
    std::vector<std::shared_ptr<CaptureComponent::PendingCapture>> storedCaptures;
    hub.storeCapture = [&](const std::shared_ptr<CaptureComponent::PendingCapture>& capture) {
        // Copied before keptCapture is reset: the reference passed in may be to that very member,
        // and would then be null.
        storedCaptures.push_back(capture);
        if (row.stores)
            hub.keptCapture.reset();
        return row.stores;
    };
    hub.showPage(CaptureComponent::sessionPage);
    // In the question rows the replace box is already counted here, so later sizes are measured
    // from this number.
    const auto shownBefore = boxes.size();

    // One counter for each request, so a quit run by a replaced question can be told from one run
    // by the last.
    std::vector<int> quits(static_cast<std::size_t>(row.requests), 0);
    for (int r = 0; r < row.requests; ++r)
        hub.askBeforeQuit([&quits, r] { ++quits[static_cast<std::size_t>(r)]; });
    // No messages are pumped on this path, so with nothing pending the quit must already have run
    // inside askBeforeQuit.
    if (row.answer == nullptr) {
        EXPECT_EQ(boxes.size(), shownBefore) << "no question";
    } else {
        // A replaced box keeps its entry in the list: two requests add two entries, of which the
        // last is the one to answer.
        ASSERT_EQ(boxes.size(), shownBefore + static_cast<std::size_t>(row.requests));
        auto& box = boxes.back();
        EXPECT_EQ(box->getName(), "Quit");
        EXPECT_EQ(messageOf(*box), "The last capture is not saved. Save it before quitting, or discard its audio?");
        EXPECT_EQ(test::hub::buttonsOf(*box), juce::StringArray({ "Save and quit", "Discard and quit", "Cancel" }));
        // With a single request the body is not entered. With two, the first request's entry must
        // have become null, which means its window is gone.
        for (std::size_t b = shownBefore; b + 1 < boxes.size(); ++b)
            EXPECT_EQ(boxes[b], nullptr) << "a second request replaces the question";
        test::hub::answer(*box, row.answer);
        // The answer takes effect through the message loop, so it has to run before the counters
        // are read.
        test::pumpUntil(nullptr, 50);
    }

    EXPECT_EQ(quits.back(), row.quits);
    for (std::size_t r = 0; r + 1 < quits.size(); ++r)
        EXPECT_EQ(quits[r], 0) << "a replaced question never answers";
    EXPECT_EQ(storedCaptures.size(), row.stored ? 1u : 0u);
    if (row.stored) {
        EXPECT_EQ(storedCaptures[0], pending);
    }
    EXPECT_EQ(hub.captureUnsaved(), row.stillPending);
    if (row.stillPending) {
        // Either member may hold the capture. When a save from the replace question fails,
        // questionCapture must be empty, as checked below, so keptCapture is the one that has it.
        EXPECT_EQ(hub.keptCapture != nullptr ? hub.keptCapture : hub.questionCapture, pending);
    }
    if (row.question) {
        EXPECT_EQ(hub.replaceQuestion.window(), nullptr) << "the replace question is closed";
        EXPECT_EQ(hub.questionCapture, nullptr);
    }
    EXPECT_EQ(replaceAnswers, 0) << "closed, the replace question never answers";
    // The null check comes first because a std::string must not be built from a null pointer. A
    // failed save is the one outcome that leaves the session page; Cancel stays on it.
    const bool failedSave = row.answer != nullptr && std::string(row.answer) == "Save and quit" && !row.stores;
    EXPECT_EQ(hub.pageInView(), failedSave ? CaptureComponent::capturePage : CaptureComponent::sessionPage);
}

// The Cancel and Discard rows script a store that would succeed yet expect no call to it, so an
// unwanted save shows up in the stored column.
INSTANTIATE_TEST_SUITE_P(
    Table, HubQuit,
    ::testing::Values(
        //       what                          kept   question req answer              stores quits stored pending
        QuitRow { "nothingPendingQuitsAtOnce", false, false, 1, nullptr, false, 1, false, false },
        QuitRow { "cancelKeepsEverything", true, false, 1, "Cancel", true, 0, false, true },
        QuitRow { "discardQuitsAndDropsTheCapture", true, false, 1, "Discard and quit", true, 1, false, false },
        QuitRow { "aSaveThatSucceedsQuits", true, false, 1, "Save and quit", true, 1, true, false },
        QuitRow { "aSaveThatFailsKeepsTheCaptureOnTheCapturePage", true, false, 1, "Save and quit", false, 0, true,
                  true },
        QuitRow { "theReplaceQuestionsCaptureIsSaved", false, true, 1, "Save and quit", true, 1, true, false },
        QuitRow { "theReplaceQuestionsCaptureIsDiscarded", false, true, 1, "Discard and quit", true, 1, false, false },
        QuitRow { "theReplaceQuestionsCaptureFailsToSaveAndIsKept", false, true, 1, "Save and quit", false, 0, true,
                  true },
        QuitRow { "aSecondCloseRequestReplacesTheQuestion", true, false, 2, "Discard and quit", true, 1, false,
                  false }),
    [](const auto& info) { return std::string(info.param.what); });

// Another box while the quit question is up (here the capture guard's, as
// the user tries to start a new session) leaves the question to be answered.
TEST_F(HubTest, ACloseRequestIsAnsweredWhateverBoxComesAfterIt)
{
    auto& hub = makeHub();
    hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>();
    int quits = 0;
    hub.askBeforeQuit([&quits] { ++quits; });
    ASSERT_EQ(boxes.size(), 1u);
    // Copied rather than referenced: the second box makes the list grow, which can move its
    // elements.
    auto quitBox = boxes[0];
    ASSERT_EQ(quitBox->getName(), "Quit");

    // triggerClick posts the click, so the guard's box appears once messages are pumped.
    hub.sessionTab.newSessionButton.triggerClick();
    test::pumpUntil(nullptr, 50);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(messageOf(*boxes[1]),
              "The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page.");
    ASSERT_NE(quitBox, nullptr) << "the guard's box left the quit question up";
    test::hub::answer(*boxes[1], "OK");
    ASSERT_NE(quitBox, nullptr);

    test::hub::answer(*quitBox, "Discard and quit");
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(hub.captureUnsaved());
}

TEST_F(HubTest, ATooLongIrStopsTheAuditionAndSaysSoOnTheMixPage)
{
    auto& hub = makeHub();
    hub.reviewTab.playLiveButton.setClickingTogglesState(true);
    // Set without a notification, so the button merely looks pressed and its click handler does
    // not run. The clip is started directly below.
    hub.reviewTab.playLiveButton.setToggleState(true, juce::dontSendNotification);
    test::startClip(hub.engine, std::vector<float>(100, 0.1f));

    // Exactly at the limit, which is still accepted. The single sample added further down makes it
    // one too long, so both sides of the boundary are tested.
    hub.channelIrs = { std::vector<float>(tarn::liveIrLimit, 0.001f) };
    EXPECT_TRUE(hub.reloadLiveIr());
    EXPECT_EQ(hub.engine.source.kind(), 1u);
    EXPECT_TRUE(hub.reviewTab.playLiveButton.getToggleState());

    hub.channelIrs[0].push_back(0.0f);
    EXPECT_FALSE(hub.reloadLiveIr());
    // The refusal also stops the clip that was playing with the previous IR, and the button is
    // released to match.
    EXPECT_EQ(hub.engine.source.kind(), 0u);
    EXPECT_FALSE(hub.reviewTab.playLiveButton.getToggleState());
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "This IR is too long to play live at 48 kHz.");
}

TEST_F(HubTest, TheTimerHandsTheLiveIrOverAgainAfterADeviceStart)
{
    auto& hub = makeHub();
    test::StubDevice device(48000.0, 256);
    test::Io io(1, 2, 256);
    hub.engine.audioDeviceAboutToStart(&device);
    // Uses up the first device start, so the reload seen later can only come from the second one.
    hub.timerCallback(); // that start, before any audition, asks for nothing
    hub.channelIrs = { { 0.0f, 0.5f } };
    hub.mixRate = 48000.0;
    ASSERT_TRUE(hub.reloadLiveIr());
    // The clip's 100 samples are shorter than one block of 256, so it has to loop to last through
    // the runs below.
    hub.engine.loop.store(true);
    test::startClip(hub.engine, std::vector<float>(100, 0.1f));
    // The convolver moves on as audio blocks are processed, and no real device is running, so the
    // test drives the blocks itself until the state is back to 0.
    while (hub.engine.convolver.state() != 0)
        io.run(hub.engine, 256);

    hub.engine.audioDeviceAboutToStart(&device); // the same device again: the IR is dropped
    hub.timerCallback();
    EXPECT_EQ(hub.engine.convolver.state(), 1) << "the IR is loaded again";
    while (hub.engine.convolver.state() != 0)
        io.run(hub.engine, 256);

    // A reload during that change waits for the timer.
    hub.channelIrs = { { 0.25f } };
    ASSERT_TRUE(hub.reloadLiveIr());
    // One block puts the change under way without finishing it, so the next reload arrives in the
    // middle.
    io.run(hub.engine, 256);
    hub.channelIrs = { { 0.0f, 0.0f, 1.0f } };
    // Returns true although the IR is not handed over yet: it is kept in pending, and true means
    // it was accepted.
    ASSERT_TRUE(hub.reloadLiveIr());
    EXPECT_FALSE(hub.liveIr.pending().empty());
    while (hub.engine.convolver.state() != 0)
        io.run(hub.engine, 256);
    // With the convolver back at state 0, the timer can hand over the waiting IR, which empties
    // pending and takes the state to 1 again.
    hub.timerCallback();
    EXPECT_TRUE(hub.liveIr.pending().empty());
    EXPECT_EQ(hub.engine.convolver.state(), 1);
}

} // namespace
