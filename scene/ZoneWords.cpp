/*
 * Turns zone numbers, slot codes and measured millimetres into the values that the templates of
 * ZoneWords.h put in their fields.
 */
#include "scene/ZoneWords.h"

#include <limits>

namespace tarn::detail {

std::string zoneWord(int zone)
{
    switch (zone) {
    case 1: return "Cap Edge";
    case 2: return "Center Cone";
    case 3: return "Cone Edge";
    default: return "Center Cap";
    }
}

int placeIndexOfCode(std::string_view code) { return placement::slotIndexOf(code); }

std::int32_t wholeMm(double mm)
{
    // NaN and infinities give 0; finite values are clamped below, because casting an out-of-range
    // double is undefined.
    if (!std::isfinite(mm))
        return 0;
    const double r = std::round(mm);
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace tarn::detail
