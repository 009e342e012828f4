/*
 * Turns a pending capture into the take record the library stores, and tells whether a new capture
 * repeats a stored take's set-up. buildTake passes each channel through channelPlacement, which
 * brings the placement numbers into range, and sameMicsInSamePlaces then compares channels in that
 * form with the stored ones. A change to the ranges therefore also changes which takes count as
 * repeated.
 */
#include "app/logic/CaptureStore.h"

#include "app/logic/Version.h"
#include "kit/core/Text.h"

#include <algorithm>
#include <cmath>

namespace tarn::capture {

namespace {

// Both absent, or both present and equal.
template <class T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both sides agree on having a value here, so an empty a means both are empty, and otherwise b
    // can be read.
    return !a || *a == *b;
}

} // namespace

std::array<RecaptureButton, 3> recaptureButtons()
{
    return { { { 0, 0, true, "Keep both" }, { 1, 1, false, "Replace" }, { 2, 2, false, "Discard" } } };
}

library::ChannelSetup channelPlacement(const ZoneWords& setup,
                                       const std::optional<library::Id<library::MicModelTag>>& model)
{
    library::ChannelSetup placed;
    placed.micModel = model;
    // For other places the radius, angle and aim are not set here.
    if (setup.place == "grille") {
        placed.radiusMm = setup.radiusMm > 0.0 ? setup.radiusMm : 0.0;
        // An angle out of range is not wrapped: 370 gives 0, not 10. Not a number fails both
        // comparisons and gives 0 too.
        placed.angleDeg = setup.angleDeg >= 0.0 && setup.angleDeg < 360.0 ? setup.angleDeg : 0.0;
        // The finite test comes first because clamp would let not a number through; 95 becomes 90.
        placed.aimDeg = std::isfinite(setup.aimDeg) ? std::clamp(setup.aimDeg, 0.0, 90.0) : 0.0;
    }
    placed.distanceMm = setup.distanceMm > 0 ? static_cast<double>(setup.distanceMm) : 0.0;
    placed.distanceUnit = setup.unit == "in" ? "in" : "cm";
    return placed;
}

library::Capture buildTake(const PendingCapture& pending)
{
    library::Capture take;
    take.capturedAt = pending.capturedAt;
    take.appVersion = kVersionText;
    take.interface = std::string(korvex::core::firstCodePoints(pending.interfaceName, interfaceNameLimit));
    if (take.interface.empty())
        take.interface = unknownInterface; // the library keeps no take without one
    take.rig = pending.rig;
    take.f1Hz = pending.f1Hz;
    take.f2Hz = pending.f2Hz;
    take.sweepSeconds = pending.seconds;
    take.tailSeconds = pending.tailSeconds;
    take.sampleRate = pending.rate;
    // Channels are built only as far as all five lists reach.
    const std::size_t n = std::min({ pending.channels.size(), pending.models.size(), pending.measurements.size(),
                                     pending.recordings.size(), pending.irs.size() });
    for (std::size_t i = 0; i < n; ++i) {
        const ZoneWords& setup = pending.channels[i];
        const ModelPick& model = pending.models[i];
        library::CapturedChannel channel;
        channel.slot = setup.slot;
        channel.input = setup.input;
        // A model the catalog did not have is stored as none, not as a default id.
        channel.setup = channelPlacement(setup, model.found ? std::optional(model.id) : std::nullopt);
        channel.measurements = pending.measurements[i];
        channel.raw = pending.recordings[i];
        channel.ir = pending.irs[i];
        take.channels.push_back(std::move(channel));
    }
    return take;
}

bool sameMicsInSamePlaces(const std::vector<library::CapturedChannel>& captured,
                          const std::vector<library::TakeChannel>& stored)
{
    if (captured.empty() || captured.size() != stored.size())
        return false;
    // Channels are compared by position, so the same microphones in another order do not match.
    for (std::size_t i = 0; i < captured.size(); ++i) {
        const auto& now = captured[i];
        const auto& then = stored[i];
        // A stored channel without a slot or an input matches nothing.
        if (!then.slot || *then.slot != now.slot || !then.input || *then.input != now.input)
            return false;
        const auto& a = now.setup;
        const auto& b = then.setup;
        if (!sameOptional(a.micModel, b.micModel) || !sameOptional(a.radiusMm, b.radiusMm)
            || !sameOptional(a.angleDeg, b.angleDeg) || !sameOptional(a.aimDeg, b.aimDeg)
            || !sameOptional(a.distanceMm, b.distanceMm))
            return false;
    }
    return true;
}

} // namespace tarn::capture
