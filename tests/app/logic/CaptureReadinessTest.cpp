// Whether the places are ready for a capture, the problems that keep one from
// starting, and the Capture button's text.

#include "app/logic/CaptureReadiness.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using tarn::capture::MicPlace;
using tarn::capture::PlaceInputs;
using tarn::capture::PlaceZones;
using tarn::capture::Readiness;
using Places = std::array<MicPlace, tarn::capture::placeCount>;

// Grille A and B on with models on inputs 0 and 1, every level in range.
struct Mics {
    // The three arrays share one index: 0 to 3 are grille A to D, 4 is the room and 5 is the rear.
    Places places {};
    bool openBack = false;
    // Inputs count from 0 and -1 means none. The problem texts count from 1, so index 1 reads as
    // "input 2".
    PlaceInputs inputs { 0, 1, -1, -1, -1, -1 };
    // As the rows below use them, 0 is no level yet, 1 too quiet, 2 in range and 3 too hot.
    PlaceZones zones { 2, 2, 2, 2, 2, 2 };

    Mics()
    {
        places[0] = { .on = true, .model = "SM57" };
        places[1] = { .on = true, .model = "MD421" };
    }
};

} // namespace

// readinessOf gives one answer. It looks for a kind of problem over the active places before it
// turns to the next kind, so a later place can decide ahead of an earlier one.
TEST(Readiness, TheFirstProblemOfTheActivePlacesDecidesInItsOrder)
{
    struct Row {
        const char* what;
        std::function<void(Mics&)> change;
        // The kind, the place it concerns, and the second place of a shared pair or -1. The
        // default value {} stands for ready, and also for no place on.
        Readiness expected;
    };
    // The kinds come in the order model, input, shared input, no level. Quiet and hot are then
    // judged together, place by place: zones 3, 0 give noLevel at B although A is hot, while 3, 1
    // give tooHot at A.
    const Row rows[] = {
        { "ready", [](Mics&) {}, {} },
        { "no place on", [](Mics& s) { s.places[0].on = s.places[1].on = false; }, {} },
        { "a blank model before a missing input",
          [](Mics& s) {
              // A name of nothing but white space counts as no model.
              s.places[0].model = " \t\r\n";
              s.inputs[1] = -1;
          },
          { Readiness::noModel, 0, -1 } },
        { "a missing input before a shared one",
          [](Mics& s) {
              s.places[2] = { .on = true, .model = "x" };
              // A and C share input 0 while B has none. B's missing input is reported, although
              // the pair starts at a lower place.
              s.inputs = { 0, -1, 0, -1, -1, -1 };
          },
          { Readiness::noInput, 1, -1 } },
        { "the first pair on one input",
          [](Mics& s) {
              s.places[2] = { .on = true, .model = "x" };
              s.inputs = { 0, 1, 1, -1, -1, -1 };
          },
          { Readiness::sharedInput, 1, 2 } },
        { "no level yet before a hot place", [](Mics& s) { s.zones = { 3, 0, 2, 2, 2, 2 }; },
          { Readiness::noLevel, 1, -1 } },
        { "too quiet or too hot: the first such place", [](Mics& s) { s.zones = { 2, 1, 2, 2, 2, 2 }; },
          { Readiness::tooQuiet, 1, -1 } },
        { "hot before a later quiet place", [](Mics& s) { s.zones = { 3, 1, 2, 2, 2, 2 }; },
          { Readiness::tooHot, 0, -1 } },
        { "a place that is off counts for nothing",
          [](Mics& s) { s.places[3] = { .on = false, .model = "" }; }, {} },
        { "the rear behind a closed back counts for nothing",
          [](Mics& s) { s.places[5] = { .on = true, .model = "" }; }, {} },
        { "the rear behind an open back counts",
          [](Mics& s) {
              // The rear has no input either, but the missing model is found first.
              s.places[5] = { .on = true, .model = "" };
              s.openBack = true;
          },
          { Readiness::noModel, 5, -1 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh setup that is ready, so its change is the sole cause of the
        // result.
        Mics s;
        row.change(s);
        EXPECT_EQ(tarn::capture::readinessOf(s.places, s.openBack, s.inputs, s.zones), row.expected);
    }
}

// Unlike readinessOf, micSetupProblems lists all it finds and takes no levels. The lines for
// single places come first, then those for pairs.
TEST(MicSetup, EveryProblemIsListedOnceInPlaceThenPairOrder)
{
    struct Row {
        const char* what;
        std::function<void(Mics&)> change;
        // How many inputs the device has. It is used to clip the inputs before the check.
        int inputCount;
        juce::StringArray expected;
    };
    const Row rows[] = {
        { "fine", [](Mics&) {}, 2, {} },
        { "nothing active", [](Mics& s) { s.places[0].on = s.places[1].on = false; }, 2, {} },
        { "a model of three spaces", [](Mics& s) { s.places[0].model = "   "; }, 2, { "Mic A: no model chosen" } },
        { "input 3 on a device of 2 inputs", [](Mics& s) { s.inputs[1] = 3; }, 2, { "Mic B: no input chosen" } },
        { "the model line before the input line, places in order",
          [](Mics& s) {
              s.places[0].model.clear();
              // The lines are grouped by place and not by kind: both of A's come before B's.
              s.inputs = { -1, -1, -1, -1, -1, -1 };
          },
          2, { "Mic A: no model chosen", "Mic A: no input chosen", "Mic B: no input chosen" } },
        { "a closed back skips the rear",
          [](Mics& s) { s.places[5] = { .on = true, .model = "" }; }, 2, {} },
        { "an open back checks it",
          [](Mics& s) {
              s.places[5] = { .on = true, .model = "" };
              s.openBack = true;
          },
          2, { "Rear mic: no model chosen", "Rear mic: no input chosen" } },
        { "A and C share index 1",
          [](Mics& s) {
              s.places[2] = { .on = true, .model = "x" };
              s.inputs = { 1, 0, 1, -1, -1, -1 };
          },
          4, { "Mic A and Mic C share input 2: give each its own" } },
        { "three on one input",
          [](Mics& s) {
              s.places[2] = { .on = true, .model = "x" };
              // Three places on one input make three pairs, A-B, A-C and B-C, and each pair gets
              // its own line.
              s.inputs = { 0, 0, 0, -1, -1, -1 };
          },
          4,
          { "Mic A and Mic B share input 1: give each its own", "Mic A and Mic C share input 1: give each its own",
            "Mic B and Mic C share input 1: give each its own" } },
        { "the room and its display name",
          [](Mics& s) {
              s.places[4] = { .on = true, .model = "x" };
              s.inputs[4] = 1;
          },
          4, { "Mic B and Room mic share input 2: give each its own" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Mics s;
        row.change(s);
        // The check itself is given no input count, so the clipping must come first. Index 3 on a
        // device of 2 inputs turns into none and is then reported as no input chosen.
        const auto clipped = tarn::capture::clippedInputs(s.inputs, row.inputCount);
        EXPECT_EQ(tarn::capture::micSetupProblems(s.places, s.openBack, clipped), row.expected);
    }
}

// A place is named when it is a grille place, is on, and has its scan on with a usable step.
// Otherwise the button keeps its plain text.
TEST(CaptureButton, NamesTheScanStopOfEachGrillePlaceWhoseScanIsOn)
{
    // The text holds bytes outside ASCII, so it goes through fromUTF8; juce::String expects ASCII
    // from a plain char literal.
    const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");
    // Takes the place by value, so the shared sm57 below stays as it is. An end of -1 means the
    // scan has no end of its own.
    const auto scan = [](MicPlace p, double start, double step, double end, double radius) {
        p.on = true;
        p.scanOn = true;
        p.scanStartMm = start;
        p.scanStepMm = step;
        p.scanEndMm = end;
        p.radiusMm = radius;
        return p;
    };
    // The expected texts show this model without its first word.
    const MicPlace sm57 { .model = "Shure SM57" };
    struct Row {
        const char* what;
        std::function<void(Places&)> set;
        // The speaker size, which limits the scan: the cone is 11.75 mm per inch, so 141 mm at 12
        // inches. Sizes below 6 inches count as 6, which gives 70.5 mm.
        double inches;
        juce::String expected;
    };
    // Stops are counted with both ends. From 0 to 30 by 10 there are 4, and 20 is the third. Up to
    // 141 by 10 the last is 140, so there are 15. For 25.126 from 10 by 10, the offset is 1.51
    // steps, which rounds to 2 and so names stop 3.
    const Row rows[] = {
        { "no scan", [](Places&) {}, 12.0, "Capture" },
        { "0 to 30 by 10 at 20", [&](Places& p) { p[0] = scan(sm57, 0, 10, 30, 20); }, 12.0,
          "Capture" + dot + "SM57 @ 20 mm (3 of 4)" },
        { "a step below 1 mm names nothing", [&](Places& p) { p[0] = scan(sm57, 0, 0.5, 30, 20); }, 12.0,
          "Capture" },
        { "a place that is off names nothing",
          [&](Places& p) {
              p[0] = scan(sm57, 0, 10, 30, 20);
              p[0].on = false;
          },
          12.0, "Capture" },
        { "no end runs to the cone (141 mm on 12 inches)", [&](Places& p) { p[1] = scan(sm57, 0, 10, -1, 0); },
          12.0, "Capture" + dot + "SM57 @ 0 mm (1 of 15)" },
        { "an end past the cone stops at it (70.5 mm below 6 inches)",
          [&](Places& p) { p[1] = scan(sm57, 0, 10, 500, 0); }, 5.0, "Capture" + dot + "SM57 @ 0 mm (1 of 8)" },
        { "a radius past the end is the last stop",
          [&](Places& p) { p[0] = scan(sm57, 0, 10, 30, 80); }, 12.0, "Capture" + dot + "SM57 @ 80 mm (4 of 4)" },
        { "the index rounds to the nearest stop; the radius keeps two decimals",
          [&](Places& p) { p[0] = scan(sm57, 10, 10, 60, 25.126); }, 12.0,
          "Capture" + dot + "SM57 @ 25.13 mm (3 of 6)" },
        { "a blank model reads as the fallback, two places joined",
          [&](Places& p) {
              p[0] = scan(sm57, 0, 10, 30, 10);
              // Stops 0, 5 and 10 make the radius of 5 the second of three.
              p[2] = scan(MicPlace { .model = " " }, 0, 5, 10, 5);
          },
          12.0, "Capture" + dot + "SM57 @ 10 mm (2 of 4), mic @ 5 mm (2 of 3)" },
        { "the room's scan is no grille scan",
          [&](Places& p) { p[4] = scan(sm57, 0, 10, 30, 20); }, 12.0, "Capture" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Places places {};
        row.set(places);
        // The template and the fallback name are passed in; the function fills the four fields
        // once for each place it names.
        EXPECT_EQ(tarn::capture::captureButtonText(places, row.inches, "Capture",
                                                   "{model} @ {radius} mm ({index} of {total})", "mic"),
                  row.expected);
    }
}
