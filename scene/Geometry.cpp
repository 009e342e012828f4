/*
 * Converts a microphone's placement into points of the front and side views, and a point on the
 * component back into a radius and an angle. The conversions build on one another: sidePoint takes
 * its height from frontPoint, handlePoint starts from sidePoint, and micPose runs the ends of a
 * picture through the pose that iconPose works out. Front radii are scaled to a twelve inch
 * speaker, while the side view changes its scale with the speaker's size. Inputs that are not
 * finite are mostly replaced by defaults before use, and no state is kept.
 */
#include "scene/Geometry.h"

#include "scene/MicLooks.h"
#include "scene/SvgText.h"

#include <algorithm>
#include <cmath>

namespace tarn::placement {

namespace {

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// clamp(v, 0, 1000) with a value that is not finite taken as 0.
double clampSize(double v) { return std::clamp(finiteOr(v, 0.0), 0.0, 1000.0); }

// Falls back to 1 for a missing or unusable scale, so the divisions by it elsewhere cannot divide
// by zero.
double unitsOf(const MicLook& look)
{
    const double u = look.mmPerUnit;
    return std::isfinite(u) && u > 0.0 ? u : 1.0;
}

bool sideAimInPlane(const MicLook& look) { return look.aimInPlane && look.aimLength > 0.0; }

double aimOfSlot(const MicEntry& mic, int slot) { return isGrilleSlot(slot) ? signedAim(mic) : 0.0; }

double mirrorOfSlot(int slot) { return slot == kRearSlot ? -1.0 : 1.0; }

} // namespace

// An unusable size counts as 12, while a usable one is limited: 4 becomes 6 and 20 becomes 18.
// coneRadius and sideScale apply the same default and limits in their own branches, so the three
// have to change together.
double clampedInches(double inches)
{
    if (!std::isfinite(inches) || inches <= 0.0)
        return 12.0;
    return std::clamp(inches, 6.0, 18.0);
}

double coneRadius(double inches)
{
    if (!std::isfinite(inches) || inches <= 0.0)
        return 141.0;
    if (inches < 6.0)
        return 70.5;
    return std::min(inches, 18.0) * 141.0 / 12.0;
}

double sideScale(double inches)
{
    if (!std::isfinite(inches) || inches <= 0.0)
        return 0.7;
    if (inches < 6.0)
        return 1.4;
    return 12.0 / std::min(inches, 18.0) * 0.7;
}

double atTwelveInches(double length, double inches) { return length * 12.0 / clampedInches(inches); }

// Compares the radius as it would be on a twelve inch speaker, with each limit belonging to the
// next zone. A radius of 50 is zone 1 on 12 inches, but counts as 100 on 6 inches and falls in
// zone 2.
int zoneOf(double radiusMm, double inches)
{
    const double r = finiteOr(radiusMm, 0.0) * 12.0 / clampedInches(inches);
    if (r < 30.0)
        return 0;
    if (r < 54.0)
        return 1;
    if (r < 108.0)
        return 2;
    return 3;
}

double normalisedAngle(double degrees)
{
    double a = std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0;
    if (a < 0.0)
        a += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which would break the
    // promise that the result is below 360.
    if (a >= 360.0)
        a = 0.0;
    return a;
}

bool isUpperHalf(double degrees)
{
    const double a = normalisedAngle(degrees);
    // Both horizontal directions, 90 and 270, count as upper, so a microphone level with the
    // centre is treated like one above it.
    return a <= 90.0 || a >= 270.0;
}

double signedAim(const MicEntry& mic)
{
    double aim = finiteOr(mic.aimDeg, 0.0);
    aim = std::clamp(aim, 0.0, 90.0);
    // Positive tilts the handle up and negative down. A lower microphone with no aim yields
    // negative zero, which still compares equal to 0.
    return isUpperHalf(mic.angleDeg) ? aim : -aim;
}

// The angle runs clockwise from the top. The radius is held within the real cone before scaling,
// so no point falls outside 141 units: 60 at 90 degrees gives (230, 170) on 12 inches and (290,
// 170) on 6.
Point frontPoint(double radiusMm, double angleDeg, double inches)
{
    const double r =
        std::clamp(finiteOr(radiusMm, 0.0), 0.0, coneRadius(inches)) * 12.0 / clampedInches(inches);
    const double a = normalisedAngle(angleDeg) * kDegree;
    return {170.0 + r * std::sin(a), 170.0 - r * std::cos(a)};
}

Point frontFigurePoint(Point front, double frontX)
{
    return {(front.x - 170.0) * 0.7 + 116.0 + frontX, (front.y - 170.0) * 0.7 + 150.0};
}

// Undoes the view's zoom and offset, then the mapping of frontFigurePoint and the scaling of
// frontPoint. Radius and angle are rounded to whole numbers, and a coordinate that is not finite
// is replaced by the centre's.
Polar frontPolar(Point component, double inches, const View& view)
{
    const double z = std::isfinite(view.zoom) && view.zoom > 0.0 ? view.zoom : 1.0;
    const double frontX = finiteOr(view.frontX, 0.0);
    double fx = component.x / z + view.x;
    double fy = component.y / z + view.y;
    if (!std::isfinite(fx))
        fx = frontX + 116.0;
    if (!std::isfinite(fy))
        fy = 150.0;
    const double f = (fx - (frontX + 116.0)) / 0.7;
    const double g = (fy - 150.0) / 0.7;
    double radius = std::round(clampedInches(inches) * std::hypot(f, g) / 12.0);
    if (!std::isfinite(radius))
        radius = 0.0;
    const double cone = coneRadius(inches);
    // Rounding can step past the edge: on 10 inches the cone is 117.5, so 117.6 rounds to 118 and
    // is brought back to 117, still a whole number.
    if (radius > cone)
        radius = std::floor(cone);
    if (radius <= 0.0)
        return {0.0, 0.0};
    const double angle = normalisedAngle(std::round(std::atan2(f, -g) / kDegree));
    return {radius, angle};
}

// Distance runs left from 470, so 100 on a 12 inch speaker gives x = 400. Only the height of the
// front point survives in this view; how far the microphone sits to the left or right is lost.
Point sidePoint(const MicEntry& mic, double inches)
{
    const double d = std::clamp(finiteOr(mic.distanceMm, 0.0), 0.0, 300.0);
    const Point front = frontPoint(mic.radiusMm, mic.angleDeg, inches);
    return {470.0 - sideScale(inches) * d, (front.y - 170.0) * 0.7 + 150.0};
}

Point slotPoint(const Scene& scene, int slot, Point roomPoint)
{
    if (slot == kRoomSlot)
        return roomPoint;
    if (!isGrilleSlot(slot))
        return kRearPoint;
    return sidePoint(scene.mics[static_cast<std::size_t>(slot)], scene.speakerInches);
}

// The entry's own look wins over the stock one for its kind. The result may be null, and callers
// must handle that; the pointer is borrowed.
const MicLook* lookOf(const MicEntry& mic)
{
    return mic.look != nullptr ? mic.look : stockLook(mic.kind);
}

bool isSideAddress(const MicEntry& mic)
{
    if (mic.address == Address::side)
        return true;
    if (mic.address == Address::end)
        return false;
    const MicLook* look = lookOf(mic);
    return look != nullptr && look->address == Address::side;
}

// Only an end-addressed microphone with a look can exceed the minimum of 72.9, so that the handle
// clears a long body: at 12 inches a length of 160 gives 112, while 100 would give 70 and stays at
// 72.9.
double bodyLineLength(const MicEntry& mic, double inches)
{
    double g = 72.9;
    const MicLook* look = lookOf(mic);
    const bool endAddressed =
        mic.address == Address::end ||
        (mic.address == Address::fromLook && look != nullptr && look->address != Address::side);
    if (look != nullptr && endAddressed) {
        const double body = sideScale(inches) * clampSize(look->lengthMm);
        g = std::isfinite(body) ? std::max(72.9, body) : 72.9;
    }
    return g;
}

Point handlePoint(const MicEntry& mic, double inches)
{
    const Point a = sidePoint(mic, inches);
    const double e = signedAim(mic) * kDegree;
    const double s = std::sin(e);
    double g = bodyLineLength(mic, inches);
    // Shortens the line rather than moving its end sideways, so the direction still shows the aim
    // while the handle stays between heights 14 and 286. From height 60 at 90 degrees the length
    // drops to 46 and the handle lands on 14.
    if (s > 0.0)
        g = std::min(g, (a.y - 14.0) / s);
    else if (s < 0.0)
        g = std::min(g, (286.0 - a.y) / -s);
    return {a.x - g * std::cos(e), a.y - g * s};
}

// The distance from the capsule to the front, in picture units. The aim length is already in those
// units, whereas the other two sizes are in millimetres and need dividing.
double frontOffset(const MicLook& look, bool side)
{
    const double u = unitsOf(look);
    if (side && sideAimInPlane(look))
        return std::clamp(finiteOr(look.aimLength - 5.5, 0.0), 0.0, 36.0);
    if (side)
        return clampSize(look.headMm) * 0.5 / u;
    return clampSize(look.capsuleToTipMm) / u;
}

double tipY(const MicLook& look) { return look.capsuleY + clampSize(look.capsuleToTipMm) / unitsOf(look); }

double backY(const MicLook& look)
{
    const double tip = tipY(look);
    // Equals the larger of 3 and the tip less the body length plus 30, so the back end never goes
    // above 3 in the picture.
    return tip - std::min(tip - 3.0, (clampSize(look.lengthMm) + 30.0) / unitsOf(look));
}

IconAxis iconAxis(const MicLook& look, bool side)
{
    const double u = unitsOf(look);
    if (side && sideAimInPlane(look))
        return {18.0, std::max(clampSize(look.bodyMm) * 0.5 / u,
                               frontOffset(look, side) + look.capsuleX - 18.0)};
    return {look.capsuleX, clampSize(look.headMm) * 0.5 / u};
}

IconPose iconPose(const MicEntry& mic, int slot, double inches, Point anchor)
{
    IconPose pose;
    const MicLook* look = lookOf(mic);
    if (look == nullptr) {
        pose.x = anchor.x;
        pose.y = anchor.y;
        pose.scale = sideScale(inches);
        return pose;
    }
    const bool side = isSideAddress(mic);
    const double e = aimOfSlot(mic, slot);
    const double m = mirrorOfSlot(slot);
    const double u = unitsOf(*look);
    pose.pivotX = look->capsuleX;
    pose.pivotY = look->capsuleY;
    pose.scale = u * sideScale(inches);
    // The anchor marks the microphone's front but the picture turns about its capsule, so the
    // capsule is set back along the aim by the offset between them. The rear slot faces the other
    // way, hence the reversed sign.
    const double shift = m * frontOffset(*look, side) * u * sideScale(inches);
    pose.x = anchor.x - std::cos(e * kDegree) * shift;
    pose.y = anchor.y - std::sin(e * kDegree) * shift;
    pose.angle = e;
    // The tip points down in the picture. A turn of -90 makes it face right, towards the speaker,
    // and 90 makes it face left for the rear slot.
    if (!side) {
        pose.turn = slot == kRearSlot ? 90 : -90;
        pose.mirror = slot == kRearSlot;
    } else if (isGrilleSlot(slot)) {
        // The pictures hang from their cable with the front to the right: a
        // microphone above the axis keeps that, one below stands on its stand,
        // so each body points away from the axis.
        const bool upper = isUpperHalf(mic.angleDeg);
        pose.turn = upper ? 0 : 180;
        pose.mirror = !upper;
    } else {
        pose.turn = 180;
        pose.mirror = slot != kRearSlot;
    }
    return pose;
}

// The order matters: mirroring comes before the turn, since flipping x after a quarter turn would
// reverse which way the tip faces. Scaling, aim and the move to the anchor follow.
Point mapIconPoint(const IconPose& pose, Point p)
{
    double x = p.x - pose.pivotX;
    double y = p.y - pose.pivotY;
    if (pose.mirror)
        x = -x;
    const double t = pose.turn * kDegree;
    const double tx = x * std::cos(t) - y * std::sin(t);
    const double ty = x * std::sin(t) + y * std::cos(t);
    const double sx = tx * pose.scale;
    const double sy = ty * pose.scale;
    const double a = pose.angle * kDegree;
    return {sx * std::cos(a) - sy * std::sin(a) + pose.x, sx * std::sin(a) + sy * std::cos(a) + pose.y};
}

MicPose micPose(const MicEntry& mic, int slot, double inches, Point anchor)
{
    const MicLook* look = lookOf(mic);
    if (look == nullptr) {
        const double e = aimOfSlot(mic, slot) * kDegree;
        const double m = mirrorOfSlot(slot);
        return {anchor, {anchor.x - std::cos(e) * m * 83.7, anchor.y - std::sin(e) * m * 83.7}, 7.47};
    }
    const bool side = isSideAddress(mic);
    const IconAxis axis = iconAxis(*look, side);
    const IconPose pose = iconPose(mic, slot, inches, anchor);
    return {mapIconPoint(pose, {axis.x, tipY(*look)}), mapIconPoint(pose, {axis.x, backY(*look)}),
            axis.halfWidth * pose.scale};
}

double micLength(const MicEntry& mic, double inches)
{
    const MicLook* look = lookOf(mic);
    if (look == nullptr)
        return 83.7;
    const double u = unitsOf(*look);
    const bool side = isSideAddress(mic);
    if (side) {
        const IconAxis axis = iconAxis(*look, side);
        return sideScale(inches) * (frontOffset(*look, side) + look->capsuleX - (axis.x - axis.halfWidth)) * u;
    }
    // The same span as tipY less backY, converted to millimetres before the side scale is applied.
    return sideScale(inches) * std::min((tipY(*look) - 3.0) * u, clampSize(look->lengthMm) + 30.0);
}

std::string micIcon(const MicEntry& mic, int slot, std::string_view colour, double inches, Point anchor)
{
    const MicLook* look = lookOf(mic);
    if (look != nullptr)
        return placedIcon(look->sidePicture, colour, iconPose(mic, slot, inches, anchor));
    return genericMicSvg(anchor, colour, aimOfSlot(mic, slot), slot == kRearSlot ? -1 : 1);
}

// Lists the stops after the current radius, which is itself left out, moving inwards when the end
// is smaller. From 20 in steps of 15 to 60 it gives 35 and 50; from 50 in steps of 10 to 20 it
// gives 40, 30 and 20. An unusable end means the cone's edge, and there are at most 60 stops.
std::vector<double> scanRadii(double currentMm, bool scanOn, double stepMm, double endMm, double inches)
{
    std::vector<double> radii;
    const double step = finiteOr(stepMm, 0.0);
    if (!scanOn || !(step > 0.0))
        return radii;
    const double cone = coneRadius(inches);
    const double start = std::clamp(finiteOr(currentMm, 0.0), 0.0, cone);
    const double end = std::isfinite(endMm) && endMm >= 0.0 ? std::min(cone, endMm) : cone;
    const double direction = start <= end ? 1.0 : -1.0;
    for (int n = 1; n <= 60; ++n) {
        // Computed from the start each time so that rounding errors do not add up; the small
        // tolerance below keeps a stop that falls on the end itself.
        const double r = start + n * direction * step;
        if (direction > 0 ? r > end + 1e-9 : r < end - 1e-9)
            break;
        radii.push_back(r);
    }
    return radii;
}

std::vector<double> scanRadii(const MicEntry& mic, double inches)
{
    return scanRadii(mic.radiusMm, mic.scanOn, mic.scanStepMm, mic.scanEndMm, inches);
}

} // namespace tarn::placement
