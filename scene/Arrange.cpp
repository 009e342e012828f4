/*
 * Works out where things go in the microphone figure and what lies under a pointer. The room
 * microphone is moved by a grid search until it clears the grille microphones, and layout then
 * sizes the figure around all that are switched on. The layout carries the chosen room point, so
 * that the next layout can keep it and hit testing can use the same position. Side-view
 * coordinates lie 158 units to the left of figure coordinates. Non-finite values are filtered at
 * several steps so that they don't spread into the bounds.
 */
#include "scene/Arrange.h"

#include "scene/MicLooks.h"

#include <algorithm>
#include <cmath>

namespace tarn::placement {

namespace {

// A segment with a radius around it. When both ends are equal it is a disc.
struct Obstacle
{
    Point a{};
    Point b{};
    double reach = 0.0;
};

double distance(Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); }

double distanceToBox(Point p, const Box& box)
{
    // Zero when p lies within the box's span on this axis. For a box from 10 to 30, p.x = 35 gives
    // max(-25, 0, 5) = 5.
    const double dx = std::max({box.x - p.x, 0.0, p.x - (box.x + box.width)});
    const double dy = std::max({box.y - p.y, 0.0, p.y - (box.y + box.height)});
    return std::hypot(dx, dy);
}

double boxToSegment(const Box& box, Point a, Point b)
{
    if (segmentMeetsBox(a, b, box))
        return 0.0;
    // When segment and box don't meet, the shortest gap touches either an end of the segment or a
    // corner of the box, so these six distances are enough.
    double d = std::min(distanceToBox(a, box), distanceToBox(b, box));
    const Point corners[4] = {{box.x, box.y},
                              {box.x + box.width, box.y},
                              {box.x, box.y + box.height},
                              {box.x + box.width, box.y + box.height}};
    for (const Point& c : corners)
        d = std::min(d, distanceToSegment(c, a, b));
    return d;
}

std::vector<Obstacle> grilleObstacles(const Scene& scene)
{
    std::vector<Obstacle> obstacles;
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        const MicPose pose = micPose(mic, slot, scene.speakerInches, sidePoint(mic, scene.speakerInches));
        obstacles.push_back({pose.tip, pose.back, pose.halfWidth});
        const Point handle = handlePoint(mic, scene.speakerInches);
        // A handle counts as a disc of radius 9 in addition to the microphone's own body.
        obstacles.push_back({handle, handle, 9.0});
    }
    return obstacles;
}

// Counts pairs of box and obstacle that come closer than 2 units beyond the obstacle's reach. One
// microphone can add several points, so the score ranks positions and 0 means clear.
int overlaps(const Scene& scene, const std::vector<Obstacle>& obstacles, Point c)
{
    const MicPose pose = micPose(scene.mics[kRoomSlot], kRoomSlot, scene.speakerInches, c);
    const double hw = pose.halfWidth;
    const double left = std::min(pose.tip.x, pose.back.x) - hw;
    const double top = std::min(pose.tip.y, pose.back.y) - hw;
    // The first box surrounds the posed microphone, widened by its half width. The second is
    // centred midway between c.x and 360 and moves up and down with c.
    const Box boxes[2] = {
        {left, top, std::max(pose.tip.x, pose.back.x) + hw - left,
         std::max(pose.tip.y, pose.back.y) + hw - top},
        {(c.x + 360.0) / 2.0 - 29.76, c.y - 45.7, 59.52, 13.2}};
    int score = 0;
    for (const Box& box : boxes)
        for (const Obstacle& o : obstacles)
            if (boxToSegment(box, o.a, o.b) < o.reach + 2.0)
                ++score;
    return score;
}

// The limits are exclusive and lie at halves, so -0.5 and 30.5 admit the whole numbers 0 to 30.
// NaN and infinity fail the comparison.
bool nearWhole(double v, double low, double high)
{
    const double r = std::round(v);
    return std::fabs(v - r) <= 1e-6 && r > low && r < high;
}

bool overlapsBox(const Box& a, const Box& b)
{
    // Boxes that merely share an edge don't overlap.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Extends the bounds to 8 units around p. Each axis is checked separately, so a bad x still lets a
// good y count.
void grow(double& left, double& top, double& right, double& bottom, Point p)
{
    if (std::isfinite(p.x)) {
        right = std::max(right, p.x + 8.0);
        left = std::min(left, p.x - 8.0);
    }
    if (std::isfinite(p.y)) {
        bottom = std::max(bottom, p.y + 8.0);
        top = std::min(top, p.y - 8.0);
    }
}

} // namespace

double distanceToSegment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    // The negated test also catches NaN, and it avoids dividing by zero when both ends coincide.
    if (!(length2 > 0.0))
        return distance(p, a);
    // Clamping keeps the nearest point on the segment: from (0,0) to (10,0), the point (14,3)
    // gives t = 1.4, cut to 1, and a distance of 5.
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

int roomOverlaps(const Scene& scene, Point candidate)
{
    // Rebuilds the obstacle list on each call; roomPoint builds it once for its whole search
    // instead.
    return overlaps(scene, grilleObstacles(scene), candidate);
}

Point roomPoint(const Scene& scene, std::optional<Point> preferred)
{
    double x0 = std::max(170.0, micLength(scene.mics[kRoomSlot], scene.speakerInches) + 82.0);
    if (!std::isfinite(x0))
        x0 = 170.0;
    const Point base{x0, 114.5};
    if (!scene.mics[kRoomSlot].on)
        return base;
    const std::vector<Obstacle> obstacles = grilleObstacles(scene);
    int bestScore = overlaps(scene, obstacles, base);
    // The base position wins whenever it is clear, even over a preferred point, so the microphone
    // returns there once the way is free.
    if (bestScore == 0)
        return base;
    // The earlier point is kept while it is still clear, which stops the microphone jumping
    // between equally good places. It must lie on the search grid for the present x0 and within
    // the same vertical limits, so a point from another microphone length is normally dropped.
    if (preferred) {
        const Point p = *preferred;
        if (std::isfinite(p.x) && std::isfinite(p.y) && p.y - 45.7 >= 2.0 && p.y <= 298.0 &&
            nearWhole((x0 - p.x) / 8.0, -0.5, 30.5) && nearWhole((p.y - 114.5) / 4.0, -75.5, 75.5) &&
            overlaps(scene, obstacles, p) == 0)
            return p;
    }
    Point best = base;
    // Tries columns 8 units apart going left, and stops at the first clear position. The first
    // column starts at k = 1 because k = 0 is the base, already scored.
    for (int j = 0; j <= 30 && bestScore > 0; ++j) {
        const double x = x0 - 8.0 * j;
        for (int k = j == 0 ? 1 : 0; k <= 150 && bestScore > 0; ++k) {
            // Rows alternate above and below the base: k = 1, 2, 3 give 110.5, 118.5 and 106.5.
            const double step = 4.0 * std::floor((k + 1) / 2.0);
            const double y = 114.5 + (k % 2 == 1 ? -step : step);
            if (y - 45.7 < 2.0 || y > 298.0)
                continue;
            const int score = overlaps(scene, obstacles, {x, y});
            // Strictly less, so among equal scores the position tried first stays. If none is
            // clear, the least crowded one is returned.
            if (score < bestScore) {
                bestScore = score;
                best = {x, y};
            }
        }
    }
    return best;
}

// Places labels greedily in the order given, moving them only vertically. Each placed label blocks
// the later ones, so the order decides who keeps the wanted spot. The result has one box per
// label, in the same order.
std::vector<Box> placeLabels(const std::vector<LabelSpot>& wanted, const std::vector<Box>& obstacles,
                             double top, double bottom)
{
    std::vector<Box> placed;
    placed.reserve(wanted.size());
    for (const LabelSpot& spot : wanted) {
        const Box& own = spot.box;
        const auto fits = [&](double y) {
            // Written with negations so that a NaN position counts as not fitting.
            if (!(y >= top) || !(y + own.height <= bottom))
                return false;
            const Box at{own.x, y, own.width, own.height};
            for (const Box& o : obstacles)
                if (overlapsBox(at, o))
                    return false;
            for (const Box& o : placed)
                if (overlapsBox(at, o))
                    return false;
            return true;
        };
        double y = own.y;
        if (!fits(y)) {
            const double first = spot.direction < 0 ? -1.0 : 1.0;
            bool found = false;
            for (const double s : {first, -first}) {
                for (int k = 1; k <= 8 && !found; ++k) {
                    // Up to eight steps are tried in the preferred direction before the other one.
                    // With height 12, y = 100 and direction -1, the candidates are 86, 72 and so
                    // on, then 114, 128.
                    const double candidate = own.y + s * k * (own.height + 2.0);
                    if (fits(candidate)) {
                        y = candidate;
                        found = true;
                    }
                }
                if (found)
                    break;
            }
        }
        // When no candidate fits, y is still the wanted position, so the label is placed there
        // despite the overlap.
        placed.push_back({own.x, y, own.width, own.height});
    }
    return placed;
}

FigureLayout layout(const Scene& scene, const FigureLayout& previous)
{
    const double inches = scene.speakerInches;
    // Only the room point of the previous layout is reused, and only if that layout was valid; the
    // bounds are computed afresh.
    const Point room = roomPoint(scene, previous.valid ? std::optional<Point>(previous.roomPoint)
                                                       : std::nullopt);
    // The least extent of the side view. Microphones can only widen it.
    double right = 600.1, left = 70.0, bottom = 300.0, top = 0.0;
    if (scene.mics[kRearSlot].on) {
        right = std::max(726.0, micLength(scene.mics[kRearSlot], inches) + 634.1);
        if (!std::isfinite(right))
            right = 726.0;
    }
    for (int slot = 0; slot < 6; ++slot) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        const Point anchor = slotPoint(scene, slot, room);
        const MicLook* look = lookOf(mic);
        if (look == nullptr) {
            const MicPose pose = micPose(mic, slot, inches, anchor);
            grow(left, top, right, bottom, pose.tip);
            grow(left, top, right, bottom, pose.back);
        } else {
            const IconAxis axis = iconAxis(*look, isSideAddress(mic));
            const IconPose pose = iconPose(mic, slot, inches, anchor);
            // The icon may be turned, so all four corners of its outline are mapped before the
            // bounds grow.
            for (const double y : {tipY(*look), backY(*look)})
                for (const double x : {axis.x - axis.halfWidth, axis.x + axis.halfWidth})
                    grow(left, top, right, bottom, mapIconPoint(pose, {x, y}));
        }
        if (isGrilleSlot(slot))
            grow(left, top, right, bottom, handlePoint(mic, inches));
    }
    FigureLayout out;
    // The figure extends to the left only when something passes 70: left = 50 gives x = -20, and
    // with right = 600.1 a width of 778.1. Otherwise x stays 0.
    out.x = std::min(0.0, left - 70.0);
    out.y = top;
    out.width = right + 158.0 - out.x;
    out.height = bottom - top;
    out.frontX = out.x;
    out.valid = true;
    out.roomPoint = room;
    return out;
}

bool onIcon(const MicEntry& mic, int slot, Point p, double inches, Point anchor)
{
    if (lookOf(mic) == nullptr) {
        const double e = (isGrilleSlot(slot) ? signedAim(mic) : 0.0) * kDegree;
        const double m = slot == kRearSlot ? -1.0 : 1.0;
        const Point end{anchor.x - std::cos(e) * m * 72.9, anchor.y - std::sin(e) * m * 72.9};
        return distanceToSegment(p, anchor, end) <= 9.0;
    }
    const MicPose pose = micPose(mic, slot, inches, anchor);
    // Thin microphones still get a reach of 9, so they stay easy to hit.
    double reach = std::max(9.0, pose.halfWidth + 2.0);
    if (!std::isfinite(reach))
        reach = 9.0;
    return distanceToSegment(p, pose.tip, pose.back) <= reach;
}

// Gives at most one hit per microphone, in hitOrder. For grille slots the front view is tried
// first, then the handle, then the body.
std::vector<Hit> hitTest(const Scene& scene, Point component, const View& view)
{
    std::vector<Hit> hits;
    if (!std::isfinite(component.x) || !std::isfinite(component.y))
        return hits;
    // A zero, negative or non-finite zoom is treated as 1, which keeps the divisions below
    // meaningful.
    const double z = std::isfinite(view.zoom) && view.zoom > 0.0 ? view.zoom : 1.0;
    const double qx = component.x / z;
    const double qy = component.y / z;
    const Point f{view.x + (std::isfinite(qx) ? qx : 0.0), view.y + (std::isfinite(qy) ? qy : 0.0)};
    // With zoom 2 and view.x = -20, a component x of 300 becomes 130 in the figure and -28 in the
    // side view.
    const Point s{f.x - 158.0, f.y};
    const double inches = scene.speakerInches;
    // A valid view supplies the room point it was laid out with. Recomputing without a preferred
    // point could give another position.
    const Point room = view.valid ? view.roomPoint : roomPoint(scene, std::nullopt);
    for (const int slot : hitOrder) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        Point anchor = slot == kRoomSlot ? room : kRearPoint;
        if (isGrilleSlot(slot)) {
            const Point front = frontFigurePoint(frontPoint(mic.radiusMm, mic.angleDeg, inches), view.frontX);
            if (distance(f, front) <= 14.0) {
                hits.push_back({slot, HitPart::front});
                continue;
            }
            if (distance(s, handlePoint(mic, inches)) <= 10.0) {
                hits.push_back({slot, HitPart::handle});
                continue;
            }
            anchor = sidePoint(mic, inches);
        }
        if (onIcon(mic, slot, s, inches, anchor))
            hits.push_back({slot, HitPart::body});
    }
    return hits;
}

} // namespace tarn::placement
