/*
 * Decides whether the active mic places can be captured and words what stands in the way.
 * isActivePlace filters the places for both checks: readinessOf returns the first obstacle,
 * micSetupProblems lists every model and input problem, and both take input clashes from
 * sharedPairs. captureButtonText stands apart and adds the progress of radius scans to the
 * button's text.
 */
#include "app/logic/CaptureReadiness.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Geometry.h"
#include "scene/MicLooks.h"
#include "scene/Scene.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tarn::capture {

namespace {

juce::String placeName(int place)
{
    return juce::String::fromUTF8(placement::slotName(place).c_str());
}

// The pairs of active places on one input, in the order (0,1), (0,2) ... (4,5).
std::vector<std::pair<int, int>> sharedPairs(const std::array<MicPlace, placeCount>& places, bool openBack,
                                             const PlaceInputs& inputs)
{
    // Three places on one input give three pairs. Places without an input (-1) are left out, or
    // they would seem to share one.
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < placeCount; ++i)
        for (int j = i + 1; j < placeCount; ++j)
            if (isActivePlace(places, openBack, i) && isActivePlace(places, openBack, j)
                && inputs[static_cast<std::size_t>(i)] >= 0
                && inputs[static_cast<std::size_t>(i)] == inputs[static_cast<std::size_t>(j)])
                pairs.emplace_back(i, j);
    return pairs;
}

} // namespace

bool isActivePlace(const std::array<MicPlace, placeCount>& places, bool openBack, int place)
{
    // The range is tested before the array is indexed. The rear place counts only with an open
    // back, even when it is switched on.
    return place >= 0 && place < placeCount && places[static_cast<std::size_t>(place)].on
           && (place != rearPlace || openBack);
}

bool isBlankModel(std::string_view model)
{
    // An empty model is blank too, as the search finds nothing in it.
    return model.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

PlaceInputs clippedInputs(const PlaceInputs& inputs, int inputCount)
{
    // With 2 inputs, 0 and 1 stay and 2 becomes -1; with none, every place loses its input.
    PlaceInputs clipped = inputs;
    for (auto& input : clipped)
        if (input < 0 || input >= inputCount)
            input = -1;
    return clipped;
}

Readiness readinessOf(const std::array<MicPlace, placeCount>& places, bool openBack, const PlaceInputs& inputs,
                      const PlaceZones& zones)
{
    // Gives the lowest active place that fails the test, or -1. Inactive places never hold up a
    // capture.
    const auto first = [&](auto&& fails) {
        for (int place = 0; place < placeCount; ++place)
            if (isActivePlace(places, openBack, place) && fails(static_cast<std::size_t>(place)))
                return place;
        return -1;
    };
    // Each test covers all places before the next begins, so a missing model at place 3 is
    // reported ahead of a missing input at place 0.
    if (const int place = first([&](std::size_t p) { return isBlankModel(places[p].model); }); place >= 0)
        return { Readiness::noModel, place, -1 };
    if (const int place = first([&](std::size_t p) { return inputs[p] < 0; }); place >= 0)
        return { Readiness::noInput, place, -1 };
    if (const auto pairs = sharedPairs(places, openBack, inputs); !pairs.empty())
        return { Readiness::sharedInput, pairs.front().first, pairs.front().second };
    // Levels are judged last, once every active place has a model and an input of its own.
    if (const int place = first([&](std::size_t p) { return zones[p] == 0; }); place >= 0)
        return { Readiness::noLevel, place, -1 };
    // Zones 1 and 3 share one pass, so the lower place is reported first whether it is too quiet
    // or too hot.
    if (const int place = first([&](std::size_t p) { return zones[p] == 1 || zones[p] == 3; }); place >= 0)
        return { zones[static_cast<std::size_t>(place)] == 1 ? Readiness::tooQuiet : Readiness::tooHot, place, -1 };
    return {};
}

juce::StringArray micSetupProblems(const std::array<MicPlace, placeCount>& places, bool openBack,
                                   const PlaceInputs& inputs)
{
    juce::StringArray problems;
    for (int place = 0; place < placeCount; ++place) {
        if (!isActivePlace(places, openBack, place))
            continue;
        const auto at = static_cast<std::size_t>(place);
        // These are separate tests: a place with neither model nor input gets two lines.
        if (isBlankModel(places[at].model))
            problems.add(korvex::core::fill(tr("{place}: no model chosen"), { { "place", placeName(place) } }));
        if (inputs[at] < 0)
            problems.add(korvex::core::fill(tr("{place}: no input chosen"), { { "place", placeName(place) } }));
    }
    // Clashes follow the lines of the single places. Inputs count from 0 inside and from 1 in the
    // text.
    for (const auto& [place, other] : sharedPairs(places, openBack, inputs))
        problems.add(korvex::core::fill(tr("{place} and {other} share input {n}: give each its own"),
                                        { { "place", placeName(place) },
                                          { "other", placeName(other) },
                                          { "n", juce::String(inputs[static_cast<std::size_t>(place)] + 1) } }));
    return problems;
}

juce::String captureButtonText(const std::array<MicPlace, placeCount>& places, double inches,
                               const juce::String& base, const juce::String& itemTemplate,
                               const juce::String& fallbackModel)
{
    const double cone = placement::coneRadius(inches);
    juce::StringArray items;
    for (int grille = 0; grille < 4; ++grille) {
        const auto& place = places[static_cast<std::size_t>(grille)];
        const double step = place.scanStepMm;
        // The negated test skips a step that is not a number as well as one below 1 mm, so the
        // division below never meets zero.
        if (!place.on || !place.scanOn || !(step >= 1.0))
            continue;
        const double lo = std::isfinite(place.scanStartMm) ? std::clamp(place.scanStartMm, 0.0, cone) : 0.0;
        // A negative or non-finite end means the scan runs to the cone's edge.
        const double hi =
            std::isfinite(place.scanEndMm) && place.scanEndMm >= 0.0 ? std::min(cone, place.scanEndMm) : cone;
        // Both edges lie within the cone, so the count stays small.
        const double stops = std::floor((std::abs(hi - lo) + 1e-9) / step) + 1.0;
        // Both ends count as stops: 10 to 50 mm in steps of 10 makes 5. The tiny addend above
        // keeps rounding from losing the last stop, and abs() lets a scan run inwards.
        const int total = std::isfinite(stops) ? static_cast<int>(stops) : 1;
        const double at = std::round(std::abs(place.radiusMm - place.scanStartMm) / step) + 1.0;
        // At radius 30, with a start of 10 and a step of 10, this is stop 3. A position that is
        // not a number fails the comparison and gives 1, and one past the end is held at the
        // total.
        const int index = at >= 1.0 ? static_cast<int>(std::min(at, static_cast<double>(total))) : 1;
        const auto model = isBlankModel(place.model)
                               ? fallbackModel
                               : juce::String::fromUTF8(placement::shortModelName(place.model).c_str());
        items.add(korvex::core::fill(itemTemplate,
                                     { { "model", model },
                                       { "radius", juce::String(numberText(std::max(place.radiusMm, 0.0))) },
                                       { "index", juce::String(index) },
                                       { "total", juce::String(total) } }));
    }
    // Without a running scan the button keeps its base text, with no separator.
    if (items.isEmpty())
        return base;
    return base + juce::String::fromUTF8(" \xc2\xb7 ") + items.joinIntoString(", ");
}

} // namespace tarn::capture
