#pragma once

// The records of a capture as the main component keeps them, and the
// preparation of a capture just before the sweep plays. No window code: the
// main component names these records as its own (CaptureComponent::MicPlace,
// CaptureComponent::PendingCapture) and gathers the preparation's inputs from
// its pages.

#include "audio/AudioEngine.h"
#include "audio/Pipeline.h"
#include "audio/Sweep.h"
#include "scene/ZoneWords.h"
#include "library/Catalog.h"
#include "library/Ids.h"
#include "library/Rig.h"
#include "library/Takes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::capture {

// Places 0 to 3 on the grille, 4 in the room, 5 behind the back.
inline constexpr int placeCount = 6;
inline constexpr int rearPlace = 5;

// The longest interface name a take keeps, in code points.
inline constexpr std::size_t interfaceNameLimit = 200;

// The sweep length an item id of the Capture page's sweep box stands for: 5,
// 10, 15 or 20 (seconds) within a millionth, else 0 (none).
double sweepChoice(double id);

// One microphone place of the Capture page, in millimetres and degrees.
struct MicPlace
{
    bool on = false;
    std::string model;      // the model's name as chosen (UTF-8); empty: none
    double radiusMm = 0.0;  // from the speaker's centre (grille places)
    double angleDeg = 0.0;  // around the centre, clockwise from the top (grille places)
    double aimDeg = 0.0;    // turned toward the cap (grille places)
    double distanceMm = 0.0;
    bool scanOn = false;    // a radius scan runs (grille places)
    double scanStepMm = 5.0;
    double scanEndMm = -1.0; // below 0: no end
    double scanStartMm = 0.0;
};

// The rig's back is open, so that the rear place is used.
bool hasOpenBack(const library::Rig& rig);
// The rig's speaker size in inches; 12 when it states none.
double speakerInchesOf(const library::Rig& rig);

// The places switched on; the rear counts only with an open back.
int activePlaceCount(const std::array<MicPlace, placeCount>& places, bool openBack);

// Keeps the grille places inside the cone of a speaker of that size: a
// radius, a scan start or a scan end beyond the cone radius (on the 0.01 mm
// grid, rounded down) is brought to it, and a scan whose start no longer lies
// a whole number of steps from the radius starts at the radius. For grille A
// to D, whether the place changed.
std::array<bool, 4> fitPlacesToSpeaker(std::array<MicPlace, placeCount>& places, double inches);

using PlaceInputs = std::array<std::int32_t, placeCount>; // from 0; -1 none
using PlaceFlags = std::array<bool, placeCount>;

// The settings key of a place's input: "input." and the slot key.
juce::String inputKey(int place);

// The inputs as the settings keep them (a value from 1; 0: "No input" chosen;
// a missing key: no input and no choice), and where "No input" was chosen. An
// input an earlier place holds already is dropped.
struct StoredInputs
{
    PlaceInputs inputs{-1, -1, -1, -1, -1, -1};
    PlaceFlags noInputChosen{};
};
StoredInputs readInputs(const juce::PropertySet& settings);
// Writes all six keys: an input as input + 1, none with "No input" chosen as
// 0, none without it removes the key.
void writeInputs(juce::PropertySet& settings, const PlaceInputs& inputs, const PlaceFlags& noInputChosen);

// The first place (in place order, skipping `skip`) that is on and holds the
// input; the rear only when it counts. -1 when none or the input is below 0.
int inputHolder(const std::array<MicPlace, placeCount>& places, bool rearCounts, const PlaceInputs& inputs,
                int input, int skip);

// Gives the input (below 0: none) to the place and takes it from every other
// place, which gets the place's old input instead (none when that is not on a
// device of `inputCount` inputs). "No input" becomes false where a place now
// has an input, true where the chosen place or one that had an input has none.
void assignInput(PlaceInputs& inputs, PlaceFlags& noInputChosen, int place, int input, int inputCount);
// Gives each place without an input, unless "No input" was chosen for it, the
// lowest of the device's inputs that no place holds (places in order, each
// holding what it got); with none left it stays without.
void fillUnsetInputs(PlaceInputs& inputs, const PlaceFlags& noInputChosen, int inputCount);

// A microphone's model: the catalog entry of that exact name, when there is one.
struct ModelPick
{
    library::Id<library::MicModelTag> id;
    bool found = false;

    friend bool operator==(const ModelPick&, const ModelPick&) = default;
};

// What the preparation reads, as the main component gathers it from the
// Capture page and the rig form.
struct CaptureRequest
{
    std::array<MicPlace, placeCount> places;
    std::array<std::int32_t, placeCount> inputs{-1, -1, -1, -1, -1, -1}; // from 0; -1 none
    std::string back;           // code of the back the rig form has picked ("open", "closed")
    double speakerInches = 12.0; // the picked speaker size; 12 when none is
    bool inches = false;         // the distance unit reads "in"
    std::span<const library::CatalogEntry<library::MicModelTag>> catalog;
    std::optional<library::Rig> rig;
    double sweepSeconds = 0.0; // the chosen length (sweepChoice); 0 keeps the engine's
    bool allowSharedInput = false;
    std::int64_t now = 0; // milliseconds since 1970
};

// The capture's state beside the engine's, one entry a microphone.
struct PreparedCapture
{
    std::vector<std::int32_t> inputs;  // device inputs, from 0
    std::vector<std::int32_t> places;  // place indices
    std::vector<ZoneWords> channels;   // the channel records
    std::vector<ModelPick> models;
    std::optional<library::Rig> rig;
    std::int64_t capturedAt = 0;
    tq::Sweep sweep; // the sweep the capture plays
};

// Picks the microphones (places in order; the rear only with an open back; a
// place off or without an input is left out, as is one whose input an
// earlier microphone took unless sharing is allowed; with none left, one
// microphone on input 0 at the first place on, else place 0), builds their
// records, rebuilds the engine's sweep when it is missing or its rate or
// length is not the wanted one, and sizes and zeroes the engine's
// recordings. Message thread, before the capturing flag is raised: with the
// engine capturing it changes nothing and gives nothing.
std::optional<PreparedCapture> prepareCapture(AudioEngine& engine, const CaptureRequest& request);

// A capture not stored yet, held by a shared pointer until it is stored or
// discarded.
struct PendingCapture
{
    std::vector<ZoneWords> channels;
    std::vector<ModelPick> models;
    std::vector<library::ChannelMeasurements> measurements;
    std::vector<std::vector<float>> recordings;
    std::vector<std::vector<float>> irs;
    std::vector<double> snrValues; // as measured, also when not finite
    double f1Hz = 0.0;
    double f2Hz = 0.0;
    double seconds = 0.0;
    double tailSeconds = 0.0;
    std::optional<library::Rig> rig;
    std::string interfaceName; // at most interfaceNameLimit code points
    std::int64_t capturedAt = 0;
    std::int32_t rate = 0; // the engine's, rounded half away from zero
    juce::String summary;  // the per-microphone line of the Capture page
    library::Id<library::TakeTag> replaceTakeId;
    bool replace = false; // store in place of replaceTakeId
};

// The pending capture of a prepared capture whose sweep the pipeline turned
// into `result` (one entry a recording).
std::shared_ptr<PendingCapture> makePendingCapture(const PreparedCapture& prepared,
                                                   const std::vector<std::vector<double>>& recordings,
                                                   const CaptureResult& result, double engineRate,
                                                   std::string_view interfaceName, const juce::String& summary);

} // namespace tarn::capture
