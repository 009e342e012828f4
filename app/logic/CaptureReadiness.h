#pragma once

// Whether the Capture page's microphones are ready for a capture, what keeps
// a capture from starting, and the Capture button's text. No window code:
// the main component gathers the places, inputs and level zones and shows
// the answers.

#include "app/logic/CaptureRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace tarn::capture {

// The first thing that keeps the microphones from being ready, with the
// place (and for a shared input the other place) it is about; -1 for none.
struct Readiness
{
    enum Kind : int {
        ready = 0,
        noModel = 1,
        noInput = 2,
        sharedInput = 3,
        noLevel = 4,
        tooQuiet = 5,
        tooHot = 6,
    };
    int kind = ready;
    int place = -1;
    int other = -1;

    friend bool operator==(const Readiness&, const Readiness&) = default;
};

// Why a session opened from a pack captures nothing: the Capture button's
// refusal and the hint under it (translated where shown).
inline constexpr const char* packSessionText =
    "This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own.";

// The level zone of each place (tarn::placement::Level: 0 none yet, 1 low,
// 2 in range, 3 hot).
using PlaceZones = std::array<std::int32_t, placeCount>;

// The place is on and, for the rear place, the back is open.
bool isActivePlace(const std::array<MicPlace, placeCount>& places, bool openBack, int place);
// Empty, or nothing but spaces, tabs, carriage returns and line feeds.
bool isBlankModel(std::string_view model);
// An input at or beyond the device's inputs counts as none (-1).
PlaceInputs clippedInputs(const PlaceInputs& inputs, int inputCount);

// The first problem among the active places, looked for in this order: a
// blank model, no input, two places on one input (pairs in order (0,1),
// (0,2) ... (4,5)), no level yet, too quiet or too hot. Ready when there is
// none, also with no place active. `inputs` are clipped already.
Readiness readinessOf(const std::array<MicPlace, placeCount>& places, bool openBack, const PlaceInputs& inputs,
                      const PlaceZones& zones);

// Every problem of the set-up at once, one translated line each: per active
// place its blank model, then its missing input; then each pair of active
// places sharing an input. Empty when the set-up can be captured.
juce::StringArray micSetupProblems(const std::array<MicPlace, placeCount>& places, bool openBack,
                                   const PlaceInputs& inputs);

// The Capture button's text: the base alone, or with the radius-scan stop of
// each grille place whose scan is on, as "base · item, item" with each item
// the template ("{model} @ {radius} mm ({index} of {total})") filled in.
juce::String captureButtonText(const std::array<MicPlace, placeCount>& places, double inches,
                               const juce::String& base, const juce::String& itemTemplate,
                               const juce::String& fallbackModel);

} // namespace tarn::capture
