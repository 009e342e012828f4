#pragma once

// The words of one microphone's place: what file names, reports, the mixer's
// labels and the capture set-up say about where a microphone stood.

#include "scene/Geometry.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

struct ZoneWords
{
    std::string model;
    std::string place;    // "grille", "room", "rear" or empty
    std::string axis;     // "On-axis" or "Off-axis"
    std::string zone;     // grille places only
    std::string distance; // empty when no distance is stated
    std::string unit;     // "in", "cm" or empty
    std::int32_t distanceMm = 0;
    double radiusMm = 0.0;
    std::int32_t input = 0;
    std::int32_t slotIndex = 0;
    std::string slot;
    double angleDeg = 0.0;
    double aimDeg = 0.0;
};

namespace detail {

// "Center Cap", "Cap Edge", "Center Cone" or "Cone Edge" for a zone index.
std::string zoneWord(int zone);

// The place index of a stored slot code, -1 when it names no place.
int placeIndexOfCode(std::string_view code);

// Millimetres rounded half away from zero into the 32-bit range.
std::int32_t wholeMm(double mm);

} // namespace detail

// The words of a stored channel of a take. `Channel` has the fields of the
// library's take channel: ordinal, optional slot code and input, and a set-up
// with optional radius, aim, angle, distance and distance unit code.
template <class Channel>
ZoneWords zoneWords(const Channel& channel, std::string_view modelName, double speakerSizeInches,
                    bool inchesByDefault)
{
    ZoneWords w;
    const int place = channel.slot ? detail::placeIndexOfCode(*channel.slot) : -1;
    w.model = std::string(modelName);
    w.input = channel.input ? static_cast<std::int32_t>(*channel.input) : 0;
    if (place >= 0) {
        w.slotIndex = place;
    } else {
        const std::int32_t ordinal = channel.ordinal < 1 ? 1 : channel.ordinal;
        w.slotIndex = (ordinal - 1) % 8;
    }
    if (channel.slot)
        w.slot = *channel.slot;
    w.axis = "On-axis";
    w.angleDeg = -1.0;
    if (place == 4 || place == 5) {
        w.place = place == 4 ? "room" : "rear";
    } else if (place >= 0) {
        const auto& s = channel.setup;
        w.place = "grille";
        w.radiusMm = s.radiusMm ? *s.radiusMm : 0.0;
        w.zone = detail::zoneWord(placement::zoneOf(w.radiusMm, speakerSizeInches));
        w.angleDeg = s.angleDeg ? *s.angleDeg : -1.0;
        w.aimDeg = s.aimDeg ? *s.aimDeg : 0.0;
        if (w.aimDeg > 0.0)
            w.axis = "Off-axis";
    }
    if (channel.setup.distanceMm) {
        const double mm = *channel.setup.distanceMm;
        const bool inches = channel.setup.distanceUnit ? *channel.setup.distanceUnit == "in"
                                                       : inchesByDefault;
        w.distance = distanceText(mm, inches);
        w.unit = inches ? "in" : "cm";
        w.distanceMm = detail::wholeMm(mm);
    }
    return w;
}

// The words of a place being set up before a capture. `Place` has the fields
// model, radiusMm, angleDeg, aimDeg and distanceMm; the input counts from 0.
template <class Place>
ZoneWords zoneWordsAt(const Place& setup, int slotIndex, int inputIndex, bool inches,
                      double speakerSizeInches)
{
    ZoneWords w;
    w.model = std::string(setup.model);
    if (slotIndex >= 0 && slotIndex <= 3) {
        w.place = "grille";
        w.slot = std::string(placement::slotKeys[static_cast<std::size_t>(slotIndex)]);
    } else if (slotIndex == 4) {
        w.place = "room";
        w.slot = "room";
    } else if (slotIndex == 5) {
        w.place = "rear";
        w.slot = "rear";
    } else {
        w.place = "rear";
    }
    w.axis = "On-axis";
    if (slotIndex >= 0 && slotIndex <= 3) {
        const double cone =
            std::floor(placement::coneRadius(speakerSizeInches) * 100.0 + 0.000001) / 100.0;
        const double radius = std::min(setup.radiusMm, cone);
        w.zone = detail::zoneWord(placement::zoneOf(radius, speakerSizeInches));
        w.radiusMm = cleanMm(radius);
        if (std::isfinite(setup.angleDeg)) {
            const double a = std::round(setup.angleDeg);
            w.angleDeg = std::fmod(std::fmod(a, 360.0) + 360.0, 360.0);
        } else {
            w.angleDeg = 0.0;
        }
        w.aimDeg = std::isfinite(setup.aimDeg) ? std::clamp(setup.aimDeg, 0.0, 90.0) : 0.0;
        if (w.aimDeg > 0.0)
            w.axis = "Off-axis";
    }
    w.distance = distanceText(setup.distanceMm, inches);
    w.unit = inches ? "in" : "cm";
    w.distanceMm = detail::wholeMm(setup.distanceMm < 0.0 ? 0.0 : setup.distanceMm);
    w.input = inputIndex + 1;
    w.slotIndex = slotIndex;
    return w;
}

} // namespace tarn
