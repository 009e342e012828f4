/*
 * Keeps the choice of a device input for each microphone place and turns those choices into a
 * capture the audio engine can run, then into a record waiting to be stored. The input functions
 * share two arrays indexed by place, the input itself and a flag for a deliberate "No input", so
 * an empty place can be told from an undecided one. prepareCapture fills the engine's input map
 * and buffers and a PreparedCapture in one microphone order. makePendingCapture pairs results with
 * records by index alone, so that order must not change in between.
 */
#include "app/logic/CaptureRecords.h"

#include "kit/core/Text.h"
#include "scene/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::capture {

namespace {

// A place can take part: on, and for the rear only with an open back.
bool active(const CaptureRequest& request, int place)
{
    // The back is compared as text, so a value other than exactly "open", an empty one included,
    // leaves the rear place out. The index is not checked and must be 0 to 5.
    return request.places[static_cast<std::size_t>(place)].on && (place != rearPlace || request.back == "open");
}

ModelPick modelNamed(std::span<const library::CatalogEntry<library::MicModelTag>> catalog, const std::string& name)
{
    for (const auto& entry : catalog)
        if (entry.name == name)
            return {entry.id, true};
    // An unknown name still yields an entry, with found false, which keeps the models in step with
    // the channels.
    return {};
}

} // namespace

bool hasOpenBack(const library::Rig& rig)
{
    return rig.back == "open";
}

double speakerInchesOf(const library::Rig& rig)
{
    const auto size = rig.speakerSize;
    // A size that is absent, not a number, infinite, zero or negative gives 12.
    return size && std::isfinite(*size) && *size > 0.0 ? *size : 12.0;
}

juce::String inputKey(int place)
{
    // Clamping keeps the table lookup in range: place -1 gives the key of place 0, and place 9
    // that of place 5.
    const std::string_view key = placement::slotKeys[static_cast<std::size_t>(std::clamp(place, 0, placeCount - 1))];
    return "input." + juce::String(key.data(), key.size());
}

StoredInputs readInputs(const juce::PropertySet& settings)
{
    StoredInputs stored;
    for (int p = 0; p < placeCount; ++p) {
        const auto at = static_cast<std::size_t>(p);
        const juce::String key = inputKey(p);
        if (!settings.containsKey(key))
            continue;
        const int value = settings.getIntValue(key);
        // A stored 3 is input 2, and a stored 0 or less is a chosen "No input".
        stored.inputs[at] = value > 0 ? value - 1 : -1;
        stored.noInputChosen[at] = value <= 0;
        // The earlier place wins a duplicate. With 2 stored for places 0 and 1, place 0 gets input
        // 1 and place 1 gets none, but its flag stays false, so fillUnsetInputs may still give it
        // a free input.
        for (int q = 0; q < p; ++q)
            if (stored.inputs[at] >= 0 && stored.inputs[static_cast<std::size_t>(q)] == stored.inputs[at])
                stored.inputs[at] = -1;
    }
    return stored;
}

void writeInputs(juce::PropertySet& settings, const PlaceInputs& inputs, const PlaceFlags& noInputChosen)
{
    for (int p = 0; p < placeCount; ++p) {
        const auto at = static_cast<std::size_t>(p);
        // The input is tested before the flag, so a held input is stored even when the flag is
        // true.
        if (inputs[at] >= 0)
            settings.setValue(inputKey(p), inputs[at] + 1);
        else if (noInputChosen[at])
            settings.setValue(inputKey(p), juce::var(0)); // a plain 0 would pick the XML overload and remove it
        else
            settings.removeValue(inputKey(p));
    }
}

int inputHolder(const std::array<MicPlace, placeCount>& places, bool rearCounts, const PlaceInputs& inputs,
                int input, int skip)
{
    if (input < 0)
        return -1;
    for (int p = 0; p < placeCount; ++p) {
        const auto at = static_cast<std::size_t>(p);
        if (p == skip || (p == rearPlace && !rearCounts))
            continue;
        if (places[at].on && inputs[at] == input)
            return p;
    }
    return -1;
}

void assignInput(PlaceInputs& inputs, PlaceFlags& noInputChosen, int place, int input, int inputCount)
{
    if (place < 0 || place >= placeCount)
        return;
    // The flags below depend on who had an input before the exchange, which the loop overwrites.
    const PlaceInputs before = inputs;
    const auto chosen = static_cast<std::size_t>(place);
    if (input >= 0) {
        // An old input the device does not have is not handed on. With 4 inputs, place 0 on 1 and
        // place 2 on 3, giving input 3 to place 0 moves place 2 to 1. Had place 0 been on 6, place
        // 2 would end with none and its flag true.
        const std::int32_t old = inputs[chosen] < inputCount ? inputs[chosen] : -1;
        for (int p = 0; p < placeCount; ++p)
            if (p != place && inputs[static_cast<std::size_t>(p)] == input)
                inputs[static_cast<std::size_t>(p)] = old;
    }
    inputs[chosen] = input >= 0 ? input : -1;
    for (int p = 0; p < placeCount; ++p) {
        const auto at = static_cast<std::size_t>(p);
        // A place that had no input before and was not the one chosen keeps its flag, so an
        // undecided place stays undecided.
        if (inputs[at] >= 0)
            noInputChosen[at] = false;
        else if (p == place || before[at] >= 0)
            noInputChosen[at] = true;
    }
}

void fillUnsetInputs(PlaceInputs& inputs, const PlaceFlags& noInputChosen, int inputCount)
{
    for (std::size_t place = 0; place < inputs.size(); ++place) {
        if (inputs[place] >= 0 || noInputChosen[place])
            continue;
        for (std::int32_t input = 0; input < inputCount; ++input) {
            // The search covers places that are off too, and sees what earlier rounds assigned.
            // With 3 inputs and only place 0 set, to input 1, place 1 gets 0, place 2 gets 2 and
            // the rest stay without.
            if (std::find(inputs.begin(), inputs.end(), input) == inputs.end()) {
                inputs[place] = input;
                break;
            }
        }
    }
}

int activePlaceCount(const std::array<MicPlace, placeCount>& places, bool openBack)
{
    int count = 0;
    for (int place = 0; place < placeCount; ++place)
        if (places[static_cast<std::size_t>(place)].on && (place != rearPlace || openBack))
            ++count;
    return count;
}

std::array<bool, 4> fitPlacesToSpeaker(std::array<MicPlace, placeCount>& places, double inches)
{
    // The small addend keeps a product that lands just under a whole number from losing a step:
    // 0.29 * 100 is slightly below 29 in a double. A cone radius of 127.456 gives 127.45.
    const double limit = std::floor(placement::coneRadius(inches) * 100.0 + 1e-6) / 100.0;
    std::array<bool, 4> changed {};
    for (std::size_t i = 0; i < changed.size(); ++i) {
        auto& place = places[i];
        const auto before = place;
        place.radiusMm = std::min(place.radiusMm, limit);
        place.scanStartMm = std::min(place.scanStartMm, limit);
        place.scanEndMm = std::min(place.scanEndMm, limit); // an end of -1 stays
        // A scan that was not moved is left alone, even if its steps do not come out whole.
        if (place.scanOn && (place.radiusMm != before.radiusMm || place.scanStartMm != before.scanStartMm)) {
            // The scan walks from its start to the radius in whole steps.
            bool whole = false;
            // A step below 1 mm counts as not whole, which also avoids dividing by zero. With a
            // limit of 100, a start of 20 and a radius cut from 120 to 100, a step of 20 gives 4
            // steps and the start stays; a step of 15 gives 5.33 and the start becomes 100.
            if (place.scanStepMm >= 1.0) {
                const double steps = (place.radiusMm - place.scanStartMm) / place.scanStepMm;
                whole = std::abs(steps - std::round(steps)) <= 1e-6;
            }
            if (!whole)
                place.scanStartMm = place.radiusMm;
        }
        changed[i] = place.radiusMm != before.radiusMm || place.scanStartMm != before.scanStartMm
                     || place.scanEndMm != before.scanEndMm;
    }
    return changed;
}

double sweepChoice(double id)
{
    for (const double seconds : {5.0, 10.0, 15.0, 20.0})
        if (std::abs(id - seconds) < 1e-6)
            return seconds;
    return 0.0;
}

std::optional<PreparedCapture> prepareCapture(AudioEngine& engine, const CaptureRequest& request)
{
    // The audio thread reads all of this while it captures.
    if (engine.capturing.load(std::memory_order_acquire))
        return std::nullopt;

    PreparedCapture prepared;
    // The count stays 0 while the map and the buffers are rebuilt, and is set again once they are
    // filled.
    engine.microphoneCount = 0;
    // Once maxMicrophones are picked, later places are left out.
    for (int place = 0; place < placeCount && prepared.inputs.size() < AudioEngine::maxMicrophones; ++place) {
        const std::int32_t input = request.inputs[static_cast<std::size_t>(place)];
        if (!active(request, place) || input < 0)
            continue;
        if (!request.allowSharedInput && std::ranges::find(prepared.inputs, input) != prepared.inputs.end())
            continue;
        prepared.inputs.push_back(input);
        prepared.places.push_back(place);
    }
    // At least one microphone goes on from here. Input 0 is used even if the place found has no
    // input of its own.
    if (prepared.inputs.empty()) {
        int place = 0;
        while (place < placeCount && !active(request, place))
            ++place;
        prepared.inputs.push_back(0);
        prepared.places.push_back(place < placeCount ? place : 0);
    }

    for (std::size_t k = 0; k < prepared.inputs.size(); ++k) {
        const int place = prepared.places[k];
        ZoneWords words = zoneWordsAt(request.places[static_cast<std::size_t>(place)], place, prepared.inputs[k],
                                      request.inches, request.speakerInches);
        // The model is looked up before words is moved from, as its name could be gone afterwards.
        prepared.models.push_back(modelNamed(request.catalog, words.model));
        prepared.channels.push_back(std::move(words));
    }
    prepared.rig = request.rig;
    prepared.capturedAt = request.now;

    const double seconds = request.sweepSeconds > 0.0 ? request.sweepSeconds : engine.sweepLength;
    if (engine.playback.empty() || std::abs(engine.sweep.settings.rate - engine.sampleRate) >= 1e-6 ||
        std::abs(engine.sweep.settings.seconds - seconds) >= 1e-6) {
        // prepareSweep takes no length, so the wanted one is set on the engine first.
        engine.sweepLength = seconds;
        engine.prepareSweep();
    }
    // Copied after a possible rebuild, so the record holds the sweep that will play.
    prepared.sweep = engine.sweep;

    // The length follows the playback, which the rebuild may have changed, and is capped to fit 32
    // bits.
    engine.recordLength = static_cast<std::int32_t>(
        std::min<std::size_t>(engine.playback.size(), std::numeric_limits<std::int32_t>::max()));
    for (std::size_t k = 0; k < prepared.inputs.size(); ++k) {
        engine.inputMap[k] = prepared.inputs[k];
        engine.recordings[k].assign(static_cast<std::size_t>(engine.recordLength), 0.0f);
    }
    engine.microphoneCount = static_cast<std::int32_t>(prepared.inputs.size());
    engine.capturePosition = 0;
    return prepared;
}

std::shared_ptr<PendingCapture> makePendingCapture(const PreparedCapture& prepared,
                                                   const std::vector<std::vector<double>>& recordings,
                                                   const CaptureResult& result, double engineRate,
                                                   std::string_view interfaceName, const juce::String& summary)
{
    auto pending = std::make_shared<PendingCapture>();
    // The shortest list sets the count, so a result with fewer entries drops the microphones at
    // the end instead of reading past a list.
    const std::size_t n = std::min({result.irs.size(), result.reports.size(), result.delays.size(),
                                    result.latencies.size(), recordings.size(), prepared.channels.size(),
                                    prepared.models.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const tq::GateReport& report = result.reports[i];
        pending->channels.push_back(prepared.channels[i]);
        pending->models.push_back(prepared.models[i]);
        library::ChannelMeasurements m;
        m.gatePeakDbfs = report.peakDbfs;
        m.gateSnr = report.gateSnr;
        // An SNR that is not finite is left out of the measurements, while snrValues below keeps
        // it as it came.
        if (std::isfinite(report.snrDb))
            m.snrDb = report.snrDb;
        m.latencySamples = static_cast<std::int64_t>(result.latencies[i]);
        m.delaySamples = result.delays[i];
        m.clipRun = report.clipRun;
        m.irLength = static_cast<std::int64_t>(result.irs[i].size());
        pending->measurements.push_back(m);
        pending->recordings.emplace_back(recordings[i].begin(), recordings[i].end());
        pending->irs.emplace_back(result.irs[i].begin(), result.irs[i].end());
        pending->snrValues.push_back(report.snrDb);
    }
    const tq::SweepSettings& sweep = prepared.sweep.settings;
    pending->f1Hz = sweep.f1Hz;
    pending->f2Hz = sweep.f2Hz;
    pending->seconds = sweep.seconds;
    pending->tailSeconds = sweep.tailSeconds;
    pending->rig = prepared.rig;
    pending->interfaceName = std::string(korvex::core::firstCodePoints(interfaceName, interfaceNameLimit));
    pending->capturedAt = prepared.capturedAt;
    // A rate that is not finite leaves 0. The clamp comes before the cast because converting a
    // double out of range is undefined; 44100.5 becomes 44101.
    if (std::isfinite(engineRate))
        pending->rate = static_cast<std::int32_t>(
            std::clamp(std::round(engineRate), 0.0, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
    pending->summary = summary;
    return pending;
}

} // namespace tarn::capture
