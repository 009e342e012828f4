#pragma once

// Where microphones stand in the front and side views of the placement figure,
// the speaker's zones, the icons' poses and lengths, and radius scans.
//
// Front view: the speaker is always drawn as 12 inches around (170, 170), one
// unit a millimetre at 12 inches. Side view: the grille cloth is x = 470, the
// room to the left; y is the front y compressed by 0.7 around 150. All with y down.

#include "scene/Scene.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::placement {

// The axis of a microphone icon in side-view units.
struct MicPose
{
    Point tip{};
    Point back{};
    double halfWidth = 0.0;
};

// How an icon is drawn: its pivot (icon units) lands at (x, y), turned by
// `angle`, scaled, given a quarter turn and optionally mirrored.
struct IconPose
{
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    double scale = 1.0;
    std::int32_t turn = 0;
    double pivotX = 0.0;
    double pivotY = 0.0;
    bool mirror = false;
};

inline constexpr double kDegree = 0.017453292519943295;
inline constexpr Point kRearPoint{628.1, 150.0};

double clampedInches(double inches);
double coneRadius(double inches);
double sideScale(double inches);
double atTwelveInches(double length, double inches);
int zoneOf(double radiusMm, double inches);

double normalisedAngle(double degrees);
bool isUpperHalf(double degrees);
double signedAim(const MicEntry& mic);

Point frontPoint(double radiusMm, double angleDeg, double inches);
// The front point of a grille microphone in figure units.
Point frontFigurePoint(Point front, double frontX);

struct Polar
{
    double radiusMm = 0.0;
    double angleDeg = 0.0;
};
Polar frontPolar(Point component, double inches, const View& view);

Point sidePoint(const MicEntry& mic, double inches);
Point slotPoint(const Scene& scene, int slot, Point roomPoint);
double bodyLineLength(const MicEntry& mic, double inches);
Point handlePoint(const MicEntry& mic, double inches);

// The look that draws the entry: its own, else its kind's stock row; none for
// an unknown kind without a look.
const MicLook* lookOf(const MicEntry& mic);

bool isSideAddress(const MicEntry& mic);
double frontOffset(const MicLook& look, bool side);
double tipY(const MicLook& look);
double backY(const MicLook& look);

struct IconAxis
{
    double x = 0.0;
    double halfWidth = 0.0;
};
IconAxis iconAxis(const MicLook& look, bool side);

IconPose iconPose(const MicEntry& mic, int slot, double inches, Point anchor);
// An icon-unit point mapped through the pose into side-view units.
Point mapIconPoint(const IconPose& pose, Point p);
MicPose micPose(const MicEntry& mic, int slot, double inches, Point anchor);
double micLength(const MicEntry& mic, double inches);
std::string micIcon(const MicEntry& mic, int slot, std::string_view colour, double inches,
                    Point anchor);

// The radii a scan steps through after the current one: at most 60, never the start.
std::vector<double> scanRadii(double currentMm, bool scanOn, double stepMm, double endMm,
                              double inches);
std::vector<double> scanRadii(const MicEntry& mic, double inches);

} // namespace tarn::placement
