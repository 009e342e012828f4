// The microphone places: those of a take's channels, the set-up a session
// opens with, switching places on and off, and the grille places' radius
// scans.

#include "app/CaptureComponent.h"

#include "scene/Scene.h"

#include <cstddef>
#include <string_view>

std::optional<std::array<CaptureComponent::MicPlace, tarn::capture::placeCount>>
CaptureComponent::placesOfChannels(const std::vector<tarn::library::TakeChannel>& channels,
                                   const std::map<tarn::library::Id<tarn::library::MicModelTag>, std::string>& modelNames)
{
    auto result = defaultPlaces();
    for (auto& place : result)
        place.on = false;
    bool named = false;
    for (const auto& channel : channels) {
        if (!channel.slot)
            continue;
        const int index = tarn::placement::slotIndexOf(std::string_view(*channel.slot));
        if (index < 0)
            continue;
        named = true;
        auto& place = result[static_cast<std::size_t>(index)];
        const auto& setup = channel.setup;
        place.on = true;
        place.model.clear();
        if (setup.micModel)
            if (const auto found = modelNames.find(*setup.micModel); found != modelNames.end())
                place.model = found->second;
        if (tarn::placement::isGrilleSlot(index)) {
            place.radiusMm = setup.radiusMm.value_or(place.radiusMm);
            place.aimDeg = setup.aimDeg.value_or(place.aimDeg);
            place.angleDeg = setup.angleDeg.value_or(place.angleDeg);
        }
        place.distanceMm = setup.distanceMm.value_or(place.distanceMm);
    }
    if (!named)
        return std::nullopt;
    return result;
}
