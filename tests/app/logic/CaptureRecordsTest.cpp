// Preparing a capture over an engine built directly, and the pending capture
// made from what the pipeline gives.

#include "app/logic/CaptureRecords.h"

#include "kit/core/Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using tarn::capture::CaptureRequest;

// The names that places are matched against. Ids 7 and 9 are what a found model must resolve to.
const std::vector<tarn::library::CatalogEntry<tarn::library::MicModelTag>> kCatalog = {
    {tarn::library::Id<tarn::library::MicModelTag>(7), "SM57", true},
    {tarn::library::Id<tarn::library::MicModelTag>(9), "e906", true},
};

// Planted in the sweep's inverse before a preparation. If it is still there afterwards the sweep
// was kept, and if it is gone the sweep was built again. This relies on a real inverse not
// starting with this value.
constexpr double kSentinel = 12345.0;

// The defaults describe the engine's first sweep kept as it is: 5 seconds, a tail of 1 second,
// 48000 Hz and no rebuild. A row that does not touch the sweep can therefore stop after its lists.
struct PrepareRow {
    std::string what;
    // Runs after the common request and engine are set up, so a row can override either of them.
    std::function<void(CaptureRequest&, tarn::AudioEngine&)> setUp;
    // This list and the two after it run in parallel, one entry for each microphone expected.
    std::vector<int> inputs;
    std::vector<int> places;
    std::vector<bool> found;
    double seconds = 5.0;
    double tail = 1.0;
    double rate = 48000.0;
    bool rebuilt = false;
};

// The lists are parallel, so inputs needs at least as many entries as places. Places not listed
// keep their state.
void placesOn(CaptureRequest& r, std::vector<int> places, std::vector<int> inputs)
{
    for (std::size_t i = 0; i < places.size(); ++i) {
        r.places[static_cast<std::size_t>(places[i])].on = true;
        r.inputs[static_cast<std::size_t>(places[i])] = inputs[i];
    }
}

// The rate and length are set before the call because the sweep is made from them. Changing the
// engine's rate later without this call leaves an outdated sweep, which one of the rows depends
// on.
void sweepOf(tarn::AudioEngine& e, double rate, double seconds)
{
    e.sampleRate = rate;
    e.sweepLength = seconds;
    e.prepareSweep();
}

class PrepareCapture : public ::testing::TestWithParam<PrepareRow> {};

// Leaves traces of an earlier capture in the engine, prepares a new one, and checks both what is
// returned and what the engine holds afterwards.
TEST_P(PrepareCapture, PicksTheMicrophonesAndReadiesTheEngine)
{
    const PrepareRow& row = GetParam();
    tarn::AudioEngine engine;
    // The engine starts with a finished sweep, so that a row can tell reuse from a rebuild.
    sweepOf(engine, 48000.0, 5.0);
    CaptureRequest request;
    for (auto& place : request.places)
        place.model = "SM57";
    request.back = "closed";
    request.catalog = kCatalog;
    request.rig = tarn::library::Rig{};
    // The open-back row changes request.back alone and leaves the rig at "closed". The rear is
    // still expected there, so request.back is what decides.
    request.rig->back = request.back;
    // A fixed time, so the test can require that capturedAt comes from the request and not from a
    // clock.
    request.now = 1700000000123;
    row.setUp(request, engine);
    // This must follow setUp, since a row that makes its own sweep would overwrite the value. It
    // also needs a sweep to exist, or the inverse would have no first element.
    engine.sweep.inverse[0] = kSentinel;
    // Old samples of the wrong length and not zero, so a buffer that is not resized or not cleared
    // shows up below.
    for (auto& recording : engine.recordings)
        recording.assign(10, 1.0f);
    engine.capturePosition = 77;

    const auto prepared = tarn::capture::prepareCapture(engine, request);
    ASSERT_TRUE(prepared);
    // The size checks are ASSERTs because the loop below indexes these lists by microphone.
    ASSERT_EQ(prepared->inputs, row.inputs);
    EXPECT_EQ(prepared->places, row.places);
    ASSERT_EQ(engine.microphoneCount, static_cast<int>(row.inputs.size()));
    ASSERT_EQ(prepared->channels.size(), row.inputs.size());
    ASSERT_EQ(prepared->models.size(), row.inputs.size());
    // Here k counts microphones, not places: with places 0 and 3 on, k = 1 would be place 3.
    for (std::size_t k = 0; k < row.inputs.size(); ++k) {
        EXPECT_EQ(engine.inputMap[k], row.inputs[k]) << k;
        EXPECT_EQ(prepared->channels[k].slotIndex, row.places[k]) << k;
        // The engine's map counts inputs from 0 while the stored channel counts them from 1, so
        // input 5 is stored as 6.
        EXPECT_EQ(prepared->channels[k].input, row.inputs[k] + 1) << k;
        EXPECT_EQ(prepared->models[k].found, row.found[k]) << k;
        if (row.found[k]) {
            // Id 7 is the SM57, which the test gives to every place before the row's own change.
            EXPECT_EQ(prepared->models[k].id.value, 7) << k;
        }
        const auto& recording = engine.recordings[k];
        // The recording must be as long as what is played, and silent throughout.
        ASSERT_EQ(recording.size(), engine.playback.size()) << k;
        EXPECT_EQ(std::count(recording.begin(), recording.end(), 0.0f), static_cast<long>(recording.size())) << k;
    }
    // With six microphones this reads index 6, so the engine has to hold more than six recording
    // buffers.
    EXPECT_EQ(engine.recordings[row.inputs.size()].size(), 10u) << "a recording of no microphone is left alone";
    EXPECT_EQ(engine.recordLength, static_cast<int>(engine.playback.size()));
    EXPECT_EQ(engine.capturePosition, 0);

    EXPECT_EQ(engine.sweep.inverse[0] != kSentinel, row.rebuilt) << "whether the sweep was made again";
    EXPECT_EQ(engine.sweep.settings.seconds, row.seconds);
    EXPECT_EQ(engine.sweep.settings.tailSeconds, row.tail);
    EXPECT_EQ(engine.sweep.settings.rate, row.rate);
    EXPECT_EQ(engine.playback.size(), engine.sweep.signal.size());
    EXPECT_EQ(prepared->sweep.inverse, engine.sweep.inverse) << "the capture keeps the sweep it plays";
    EXPECT_EQ(prepared->sweep.signal.size(), engine.sweep.signal.size());
    EXPECT_EQ(prepared->rig, request.rig);
    EXPECT_EQ(prepared->capturedAt, request.now);
}

// For a row that needs no change. With no place on, the preparation falls back to grille A on
// input 0, and it does the same when the rear alone is on behind a closed back.
const auto same = [](CaptureRequest&, tarn::AudioEngine&) {};

// The last argument turns each row's text into its test name, so the texts must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PrepareCapture,
    ::testing::Values(
        PrepareRow{"sixPlacesAndAClosedBack",
                   [](CaptureRequest& r, tarn::AudioEngine&) { placesOn(r, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}); },
                   {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {true, true, true, true, true}},
        PrepareRow{"sixPlacesAndAnOpenBack",
                   [](CaptureRequest& r, tarn::AudioEngine&) {
                       // The inputs run backwards to show that microphones follow the order of the
                       // places, not of the inputs.
                       placesOn(r, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0});
                       r.back = "open";
                   },
                   {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}, {true, true, true, true, true, true}},
        PrepareRow{"aSharedInputTakesTheFirstPlace",
                   [](CaptureRequest& r, tarn::AudioEngine&) { placesOn(r, {0, 1, 2}, {1, 3, 1}); }, {1, 3},
                   {0, 1}, {true, true}},
        PrepareRow{"aSharedInputWhereAllowed",
                   [](CaptureRequest& r, tarn::AudioEngine&) {
                       // The same places as in the row before. There C is dropped because A
                       // already has input 1; with sharing allowed it becomes the third
                       // microphone.
                       placesOn(r, {0, 1, 2}, {1, 3, 1});
                       r.allowSharedInput = true;
                   },
                   {1, 3, 1}, {0, 1, 2}, {true, true, true}},
        PrepareRow{"noPlaceOn", same, {0}, {0}, {true}},
        PrepareRow{"aPlaceOnWithoutAnInput",
                   [](CaptureRequest& r, tarn::AudioEngine&) {
                       // The place that is on is kept and gets input 0. Input 2 is not borrowed
                       // for it, since it belongs to a place that is off.
                       placesOn(r, {3}, {-1});
                       r.inputs[4] = 2; // off
                   },
                   {0}, {3}, {true}},
        PrepareRow{"onlyTheRearOnBehindAClosedBack",
                   [](CaptureRequest& r, tarn::AudioEngine&) { placesOn(r, {5}, {4}); }, {0}, {0}, {true}},
        PrepareRow{"aModelNotInTheCatalog",
                   [](CaptureRequest& r, tarn::AudioEngine&) {
                       // An unknown model does not drop the microphone; the channel is captured
                       // with its model marked as not found.
                       placesOn(r, {0, 1}, {0, 1});
                       r.places[1].model = "sm57"; // names match exactly
                   },
                   {0, 1}, {0, 1}, {true, false}},
        PrepareRow{"tenSecondsAfterFive",
                   [](CaptureRequest& r, tarn::AudioEngine&) { r.sweepSeconds = 10.0; }, {0}, {0}, {true}, 10.0, 1.6,
                   48000.0, true},
        PrepareRow{"tenSecondsAgain",
                   [](CaptureRequest& r, tarn::AudioEngine& e) {
                       // The engine already holds a sweep of the chosen length and rate, so it is
                       // used again.
                       sweepOf(e, 48000.0, 10.0);
                       r.sweepSeconds = 10.0;
                   },
                   {0}, {0}, {true}, 10.0, 1.6},
        PrepareRow{"noChoiceKeepsTheEnginesLength",
                   [](CaptureRequest&, tarn::AudioEngine& e) { sweepOf(e, 48000.0, 15.0); }, {0}, {0}, {true}, 15.0,
                   2.2},
        PrepareRow{"theDeviceRateChanged",
                   [](CaptureRequest& r, tarn::AudioEngine& e) {
                       // The sweep is made at 44100 Hz and then the rate alone moves on. The
                       // length still matches, so the difference in rate must be enough to cause a
                       // rebuild.
                       sweepOf(e, 44100.0, 5.0);
                       e.sampleRate = 48000.0;
                       r.sweepSeconds = 5.0;
                   },
                   {0}, {0}, {true}, 5.0, 1.0, 48000.0, true},
        PrepareRow{"noSweepYet",
                   [](CaptureRequest&, tarn::AudioEngine& e) {
                       // Nothing is left to play, so a sweep has to be made. The request chooses
                       // no length, and the engine's own 20 seconds apply.
                       e.playback.clear();
                       e.sweepLength = 20.0;
                   },
                   {0}, {0}, {true}, 20.0, 2.7, 48000.0, true}),
    [](const auto& info) { return info.param.what; });

// An id off by 0.0000005 is accepted and one off by 0.0000011 is not. What matches no length gives
// 0, including NaN, which is not close to any number.
TEST(SweepChoice, TakesTheFourLengthsWithinAMillionth)
{
    const std::pair<double, double> rows[] = {
        {5, 5}, {10.0000005, 10}, {14.9999995, 15}, {20, 20}, {10.0000011, 0}, {7, 0}, {0, 0}, {std::nan(""), 0},
    };
    // Compared exactly, because the result is the plain length and not the id passed in:
    // 10.0000005 must give 10.
    for (const auto& [id, seconds] : rows)
        EXPECT_EQ(tarn::capture::sweepChoice(id), seconds) << id;
}

// The request is refused before anything is touched, since buffers resized or a sweep replaced in
// the middle of a capture would spoil it.
TEST(PrepareCaptureGuard, ChangesNothingWhileTheEngineCaptures)
{
    tarn::AudioEngine engine;
    sweepOf(engine, 48000.0, 5.0);
    engine.recordings[0].assign(10, 1.0f);
    engine.microphoneCount = 3;
    engine.capturing.store(true);
    CaptureRequest request;
    // Differs from the engine's 5 seconds, so a sweep rebuilt by mistake would show in the
    // settings below.
    request.sweepSeconds = 10.0;
    EXPECT_FALSE(tarn::capture::prepareCapture(engine, request));
    EXPECT_EQ(engine.recordings[0].size(), 10u);
    EXPECT_EQ(engine.microphoneCount, 3);
    EXPECT_EQ(engine.sweep.settings.seconds, 5.0);
}

// Feeds made-up results through makePendingCapture and checks how they are combined with the
// preparation's places, models, time and sweep.
TEST(PendingCapture, HoldsWhatThePipelineMeasuredBesideThePreparation)
{
    tarn::AudioEngine engine;
    CaptureRequest request;
    // Two microphones at places 0 and 4. In the lists below they are channels 0 and 1, so channel
    // 1 is the room.
    placesOn(request, {0, 4}, {2, 5});
    request.places[0].model = "e906";
    request.catalog = kCatalog;
    request.now = 42;
    const auto prepared = tarn::capture::prepareCapture(engine, request);
    ASSERT_TRUE(prepared);

    tarn::CaptureResult result;
    result.ok = true;
    // Reports, impulse responses, delays, latencies and recordings are all indexed by channel, so
    // each needs two entries here.
    result.reports.resize(2);
    result.reports[0].peakDbfs = -6.5;
    result.reports[0].gateSnr = 900.0;
    result.reports[0].snrDb = 61.25;
    result.reports[0].clipRun = 2;
    result.reports[1].snrDb = std::nan("");
    result.irs = {{0.5, 0.25, 0.125}, {0.1, 0.2, 0.3}};
    result.delays = {0, 37};
    result.latencies = {120, 157};
    const std::vector<std::vector<double>> recordings = {{0.1, 0.2}, {0.3, 0.4}};
    std::string name;
    for (int i = 0; i < 250; ++i)
        name += "\xC3\xA9"; // two bytes each

    const auto pending = tarn::capture::makePendingCapture(*prepared, recordings, result, 48000.5, name, "in3 peak");
    ASSERT_EQ(pending->channels.size(), 2u);
    EXPECT_EQ(pending->channels[1].slot, "room");
    EXPECT_EQ(pending->models[0], (tarn::capture::ModelPick{tarn::library::Id<tarn::library::MicModelTag>(9), true}));
    EXPECT_FALSE(pending->models[1].found) << "no model was chosen";
    const auto& m = pending->measurements;
    // After the three levels come the latency of 120, the delay of 0 and the clip run of 2, all
    // from channel 0.
    EXPECT_EQ(m[0], (tarn::library::ChannelMeasurements{-6.5, 900.0, 61.25, 120, 0, 2, 3}));
    EXPECT_FALSE(m[1].snrDb) << "a value that is not finite is stored as none";
    EXPECT_TRUE(std::isnan(pending->snrValues[1])) << "and kept as measured";
    EXPECT_EQ(m[1].delaySamples, 37);
    // The pipeline's doubles are stored as floats, which is why the expected values are float
    // literals.
    EXPECT_EQ(pending->irs[0], (std::vector<float>{0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(pending->recordings[1], (std::vector<float>{0.3f, 0.4f}));
    // The length and tail come from the prepared sweep, not from the result. No sweep was made in
    // this test beforehand, so the preparation had to make one.
    EXPECT_EQ(pending->seconds, 5.0);
    EXPECT_EQ(pending->tailSeconds, 1.0);
    EXPECT_EQ(pending->f1Hz, 20.0);
    EXPECT_EQ(pending->f2Hz, 20000.0);
    EXPECT_EQ(pending->capturedAt, 42);
    EXPECT_EQ(pending->rate, 48001) << "halves away from zero";
    // The limit is 200 characters, not bytes: 250 characters of two bytes are cut to 200, which is
    // 400 bytes. The check below also makes sure that the cut leaves valid UTF-8.
    EXPECT_EQ(pending->interfaceName.size(), 400u);
    EXPECT_TRUE(korvex::core::utf8Ok(pending->interfaceName, 200));
    EXPECT_EQ(pending->summary, "in3 peak");
    EXPECT_FALSE(pending->replace);
}

} // namespace

// When the speaker changes, a radius or scan end beyond the cone is pulled in to its edge. The
// scan start may have to follow, so that the radius is still one of the scan's stops.
TEST(FitPlacesToSpeaker, KeepsTheGrillePlacesAndTheirScansInsideTheCone)
{
    using tarn::capture::MicPlace;
    struct Row {
        const char* name;
        double inches;
        MicPlace place; // at grille B
        // What grille B must hold afterwards, with an end of -1 for a scan without one.
        double radius, start, end;
        bool changed;
    };
    const auto scan = [](double radius, double start, double step, double end = -1.0) {
        MicPlace p;
        p.radiusMm = radius;
        p.scanOn = true;
        p.scanStartMm = start;
        p.scanStepMm = step;
        p.scanEndMm = end;
        return p;
    };
    const auto at = [](double radius) {
        MicPlace p;
        p.radiusMm = radius;
        return p;
    };
    // The cone is 11.75 mm per inch: 117.5 at 10 inches, and 76.375 at 6.5, cut to 76.37. From a
    // start of 20 by 5, the radius 117.5 is 19.5 steps away, so the start moves to the radius.
    // From 17.5 it is 20 steps away and the start stays. In the last row 79 mm is not whole steps
    // either, but since nothing was pulled in, the scan is left alone.
    const Row rows[] = {
        { "inside", 10.0, at(100.0), 100.0, 0.0, -1.0, false },
        { "beyond the 10-inch cone", 10.0, at(130.0), 117.5, 0.0, -1.0, true },
        { "the cone on the 0.01 grid, rounded down", 6.5, at(80.0), 76.37, 0.0, -1.0, true },
        { "a scan whose start is no longer whole steps away", 10.0, scan(130.0, 20.0, 5.0), 117.5, 117.5, -1.0, true },
        { "a scan still whole steps away", 10.0, scan(130.0, 17.5, 5.0), 117.5, 17.5, -1.0, true },
        { "a step below 1 mm", 10.0, scan(130.0, 17.5, 0.5), 117.5, 117.5, -1.0, true },
        { "a start beyond the cone", 10.0, scan(100.0, 130.0, 5.0), 100.0, 100.0, -1.0, true },
        { "an end beyond the cone", 10.0, scan(100.0, 20.0, 5.0, 150.0), 100.0, 20.0, 117.5, true },
        { "a scan start off its steps, but nothing moved", 10.0, scan(100.0, 21.0, 5.0), 100.0, 21.0, -1.0, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::array<MicPlace, tarn::capture::placeCount> places {};
        places[1] = row.place;
        // Far beyond any cone in the table, so it would change if the room were fitted too.
        places[4].radiusMm = 500.0; // the room place is no grille place
        // The result has four flags, one for each grille place; the room and the rear have none.
        const auto changed = tarn::capture::fitPlacesToSpeaker(places, row.inches);
        EXPECT_EQ(changed, (std::array<bool, 4> { false, row.changed, false, false }));
        EXPECT_DOUBLE_EQ(places[1].radiusMm, row.radius);
        EXPECT_DOUBLE_EQ(places[1].scanStartMm, row.start);
        EXPECT_DOUBLE_EQ(places[1].scanEndMm, row.end);
        EXPECT_EQ(places[4].radiusMm, 500.0);
    }
}

// The room counts whatever the back is, while the rear needs the open back as well as being on.
TEST(ActivePlaceCount, CountsTheRearOnlyWithAnOpenBack)
{
    std::array<tarn::capture::MicPlace, tarn::capture::placeCount> places {};
    EXPECT_EQ(tarn::capture::activePlaceCount(places, true), 0);
    places[tarn::capture::rearPlace].on = true;
    places[4].on = true;
    EXPECT_EQ(tarn::capture::activePlaceCount(places, false), 1);
    EXPECT_EQ(tarn::capture::activePlaceCount(places, true), 2);
}

// Settings count inputs from 1 and the arrays count from 0. A stored 0 is a choice of none and a
// missing key is a place not yet set, which fillUnsetInputs treats differently.
TEST(PlaceInputs, TheSettingsKeepEachInputOnceAndTheNoInputChoice)
{
    juce::PropertySet settings;
    settings.setValue("input.grille_a", 3);
    settings.setValue("input.grille_b", 3); // a second holder of In 3 loses it
    settings.setValue("input.grille_c", juce::var(0)); // "No input" chosen
    // A negative value is read like 0, as a choice of no input.
    settings.setValue("input.room", -2);
    settings.setValue("input.rear", 1);
    const auto stored = tarn::capture::readInputs(settings);
    // In 3 becomes index 2 at A. B loses its duplicate but is not flagged, so it counts as unset
    // and may be given another input.
    EXPECT_EQ(stored.inputs, (tarn::capture::PlaceInputs { 2, -1, -1, -1, -1, 0 }));
    EXPECT_EQ(stored.noInputChosen, (tarn::capture::PlaceFlags { false, false, true, false, true, false }));

    // Written back: inputs from 1, a choice of none as 0, nothing else kept.
    settings.setValue("input.grille_d", 4);
    tarn::capture::writeInputs(settings, { 0, -1, -1, -1, 5, -1 }, { false, true, false, false, false, false });
    EXPECT_EQ(settings.getValue("input.grille_a"), "1");
    EXPECT_EQ(settings.getValue("input.grille_b"), "0");
    EXPECT_EQ(settings.getValue("input.room"), "6");
    // These places have neither an input nor a choice of none. Their old keys must go, because a
    // stale 4 would bring the input back on the next read and a 0 would read as a choice.
    for (const char* gone : { "input.grille_c", "input.grille_d", "input.rear" })
        EXPECT_FALSE(settings.containsKey(gone)) << gone;
}

// An input has one holder at a time. The place that loses it gets the asking place's old input if
// the device has that one, and otherwise is left without and flagged.
TEST(PlaceInputs, AChosenInputMovesFromItsHolderWhoGetsTheOldOne)
{
    using tarn::capture::PlaceFlags;
    using tarn::capture::PlaceInputs;
    struct Row {
        const char* name;
        PlaceInputs inputs;
        PlaceFlags flags;
        // The asking place, the input it wants or -1 for none, and the number of inputs on the
        // device.
        int place, input, inputCount;
        PlaceInputs wantInputs;
        PlaceFlags wantFlags;
    };
    // In the third row B's old input 9 is not below the count of 4, so A ends with -1. The flag A
    // gets there matters: without it fillUnsetInputs would soon give A another input.
    const Row rows[] = {
        { "A and B swap", { 0, 1, -1, -1, -1, -1 }, {}, 1, 0, 4, { 1, 0, -1, -1, -1, -1 }, {} },
        { "C takes A's input, A is left without", { 0, -1, -1, -1, -1, -1 }, {}, 2, 0, 4,
          { -1, -1, 0, -1, -1, -1 }, { true, false, false, false, false, false } },
        { "an old input off this device is not handed on", { 0, 9, -1, -1, -1, -1 }, {}, 1, 0, 4,
          { -1, 0, -1, -1, -1, -1 }, { true, false, false, false, false, false } },
        { "\"No input\" for a place", { 0, 1, -1, -1, -1, -1 }, {}, 1, -1, 4,
          { 0, -1, -1, -1, -1, -1 }, { false, true, false, false, false, false } },
        { "\"No input\" for a place that had none", { -1, -1, -1, -1, -1, -1 }, {}, 3, -1, 4,
          { -1, -1, -1, -1, -1, -1 }, { false, false, false, true, false, false } },
        { "an input clears the place's choice of none", { -1, -1, -1, -1, -1, -1 },
          { true, true, false, false, false, false }, 0, 2, 4, { 2, -1, -1, -1, -1, -1 },
          { false, true, false, false, false, false } },
        { "a place outside 0..5 changes nothing", { 0, -1, -1, -1, -1, -1 }, {}, 6, 0, 4,
          { 0, -1, -1, -1, -1, -1 }, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Copies, because assignInput changes both arrays in place and the row is const.
        PlaceInputs inputs = row.inputs;
        PlaceFlags flags = row.flags;
        tarn::capture::assignInput(inputs, flags, row.place, row.input, row.inputCount);
        EXPECT_EQ(inputs, row.wantInputs);
        EXPECT_EQ(flags, row.wantFlags);
    }
}

// The answer is a place index, or -1 when no other active place has the input. The last argument
// is the asking place, with -1 for none.
TEST(PlaceInputs, TheHolderIsTheFirstOtherPlaceOnWithTheInput)
{
    std::array<tarn::capture::MicPlace, tarn::capture::placeCount> places {};
    // A and B both have input 0, and C and the rear both have input 1, so each question below has
    // two candidates to choose between.
    const tarn::capture::PlaceInputs inputs { 0, 0, 1, -1, -1, 1 };
    places[1].on = places[2].on = places[5].on = true; // A is off
    EXPECT_EQ(tarn::capture::inputHolder(places, false, inputs, 0, -1), 1) << "an off place holds nothing";
    EXPECT_EQ(tarn::capture::inputHolder(places, false, inputs, 0, 1), -1) << "the asking place is skipped";
    EXPECT_EQ(tarn::capture::inputHolder(places, false, inputs, 1, 2), -1) << "the rear counts only with an open back";
    EXPECT_EQ(tarn::capture::inputHolder(places, true, inputs, 1, 2), 5);
    // Having no input is not something places can share, so asking for -1 finds no holder.
    EXPECT_EQ(tarn::capture::inputHolder(places, true, inputs, -1, -1), -1);
}

// Whether a place is on plays no part here, as the function is not given the places. It goes by
// the inputs, the choices of none and the device's input count.
TEST(PlaceInputs, UnsetPlacesTakeTheLowestFreeInputsInPlaceOrder)
{
    using tarn::capture::PlaceFlags;
    using tarn::capture::PlaceInputs;
    struct Row {
        const char* name;
        PlaceInputs inputs;
        PlaceFlags noInputChosen;
        int inputCount;
        PlaceInputs want;
    };
    // In the first row B keeps 0, so A, C and D take 1, 2 and 3, and nothing is left for the room
    // and the rear. In the fourth C holds 1, so A takes 0 and B must skip to 2. Inputs are never
    // given twice to make up for a small device.
    const Row rows[] = {
        { "B holds 0: A gets 1, the next unset place 2", { -1, 0, -1, -1, -1, -1 }, {}, 4, { 1, 0, 2, 3, -1, -1 } },
        { "\"No input\" chosen stays without", { -1, -1, -1, -1, -1, -1 }, { true, false, false, false, false, false },
          2, { -1, 0, 1, -1, -1, -1 } },
        { "an input off the device is still held", { 9, -1, -1, -1, -1, -1 }, {}, 1, { 9, 0, -1, -1, -1, -1 } },
        { "a hole below a held input is filled first", { -1, -1, 1, -1, -1, -1 }, {}, 3, { 0, 2, 1, -1, -1, -1 } },
        { "no device, no inputs", { -1, -1, -1, -1, -1, -1 }, {}, 0, { -1, -1, -1, -1, -1, -1 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlaceInputs inputs = row.inputs;
        tarn::capture::fillUnsetInputs(inputs, row.noInputChosen, row.inputCount);
        EXPECT_EQ(inputs, row.want);
    }
}
