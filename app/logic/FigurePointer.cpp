/*
 * Resolves clicks and drags in the placement figure to a place, a part, an aim or a limit, keeping
 * no state here. Hits come in drawing order, so the last one lies on top.
 */
#include "app/logic/FigurePointer.h"

#include "scene/Geometry.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tarn::capture {

int placeUnder(const std::vector<placement::Hit>& hits, int selected)
{
    if (std::ranges::any_of(hits, [selected](const placement::Hit& hit) { return hit.slot == selected; }))
        return selected;
    return hits.empty() ? -1 : hits.back().slot;
}

placement::HitPart partOf(const std::vector<placement::Hit>& hits, int place)
{
    const auto hit = std::ranges::find_if(hits, [place](const placement::Hit& h) { return h.slot == place; });
    return hit != hits.end() ? hit->part : placement::HitPart::body;
}

int stackedPlace(const std::vector<placement::Hit>& hits, int selected)
{
    if (hits.empty())
        return -1;
    const auto hit = std::ranges::find_if(hits, [selected](const placement::Hit& h) { return h.slot == selected; });
    if (hit == hits.end() || hit == hits.begin())
        return hits.back().slot;
    // With hits on places 2, 5 and 7, repeated clicks go from 7 to 5 to 2 and then back to 7.
    return std::prev(hit)->slot;
}

double handleAim(placement::Point anchor, placement::Point pointer, double angleDeg)
{
    const double px = std::isfinite(pointer.x) ? pointer.x : anchor.x;
    const double py = std::isfinite(pointer.y) ? pointer.y : anchor.y;
    double t = std::atan2(anchor.y - py, anchor.x - px) / placement::kDegree;
    if (!placement::isUpperHalf(angleDeg))
        t = -t;
    // An anchor that is not finite still gets this far, and clamp would let NaN through.
    if (!std::isfinite(t))
        return 0.0;
    // 47 degrees gives 45, 48 gives 50, and 75 is held at 60.
    return std::round(std::clamp(t, 0.0, 60.0) / 5.0) * 5.0;
}

double floorInUnitMm(double mm, bool inches)
{
    const double floored = distanceFloorInUnit(mm, inches);
    return inches ? floored * 25.4 : floored;
}

} // namespace tarn::capture
