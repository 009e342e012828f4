#pragma once

// What the pointer does in the Capture page's placement figure, as far as it
// is plain arithmetic over the hits under it and the figure's geometry.

#include "scene/Scene.h"

#include <vector>

namespace tarn::capture {

// The place under the pointer: the selected place when one of the hits is
// of it, else the place of the last hit; -1 without hits.
int placeUnder(const std::vector<placement::Hit>& hits, int selected);

// The part of the place's first hit; the body when none is of it.
placement::HitPart partOf(const std::vector<placement::Hit>& hits, int place);

// A second click on the selected place picks the microphone drawn beneath it:
// the place of the hit before the selected one, from the first hit (or when
// the selected place is not hit) the last; -1 without hits.
int stackedPlace(const std::vector<placement::Hit>& hits, int selected);

// The aim an aim handle dragged to the pointer gives, both in side-view
// units: the pointer's angle from the anchor, toward the cap (negated for a
// place in the lower half of the speaker), on a multiple of 5 within 0..60;
// a coordinate that is not finite is the anchor's.
double handleAim(placement::Point anchor, placement::Point pointer, double angleDeg);

// A limit rounded down in the display unit (whole millimetres, tenths of an
// inch), back in millimetres.
double floorInUnitMm(double mm, bool inches);

} // namespace tarn::capture
