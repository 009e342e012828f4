#pragma once

// The parts of the placement figure that depend on each other: the room
// microphone's free place, the labels that must not overlap, the view box that
// holds every microphone, and what lies under a point of the figure.

#include "scene/Geometry.h"
#include "scene/SvgText.h"

#include <optional>
#include <vector>

namespace tarn::placement {

// A label box with its preferred direction: negative tries upwards first.
struct LabelSpot
{
    Box box{};
    int direction = 1;
};

// How many pairs of the room microphone's two boxes at the candidate and the
// grille microphones' bodies and handles come too close.
int roomOverlaps(const Scene& scene, Point candidate);

Point roomPoint(const Scene& scene, std::optional<Point> preferred);

std::vector<Box> placeLabels(const std::vector<LabelSpot>& wanted, const std::vector<Box>& obstacles,
                             double top, double bottom);

FigureLayout layout(const Scene& scene, const FigureLayout& previous);

bool onIcon(const MicEntry& mic, int slot, Point sidePoint, double inches, Point anchor);

std::vector<Hit> hitTest(const Scene& scene, Point component, const View& view);

// Distance of a point to a segment, the projection clamped to the segment's ends.
double distanceToSegment(Point p, Point a, Point b);

} // namespace tarn::placement
