// What the pointer picks and sets in the Capture page's placement figure.

#include "app/logic/FigurePointer.h"

#include "scene/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using tarn::placement::Hit;
using tarn::placement::HitPart;

// Room, A and B under the pointer, in the hit test's order.
const std::vector<Hit> kStack = {{4, HitPart::body}, {0, HitPart::front}, {1, HitPart::handle}};

// The selected place matters only while it is among the hits: with 0 selected the answer is 0, but
// 3 is not in the stack and -1 selects nothing, so both fall to the last hit, 1. An empty stack
// gives -1.
TEST(FigurePointer, ThePlaceUnderThePointerIsTheSelectedOneWhenHitElseTheLast)
{
    EXPECT_EQ(tarn::capture::placeUnder(kStack, 0), 0);
    EXPECT_EQ(tarn::capture::placeUnder(kStack, 3), 1);
    EXPECT_EQ(tarn::capture::placeUnder(kStack, -1), 1);
    EXPECT_EQ(tarn::capture::placeUnder({}, 0), -1);
    EXPECT_EQ(tarn::capture::partOf(kStack, 0), HitPart::front);
    EXPECT_EQ(tarn::capture::partOf(kStack, 1), HitPart::handle);
    EXPECT_EQ(tarn::capture::partOf(kStack, 3), HitPart::body) << "a place not hit counts as its body";
}

TEST(FigurePointer, ASecondClickPicksTheHitBeforeTheSelectedAndFromTheFirstTheLast)
{
    // From B the clicks go up the list and from its top to its end.
    int selected = 1;
    std::vector<int> picked;
    for (int click = 0; click < 4; ++click) {
        selected = tarn::capture::stackedPlace(kStack, selected);
        picked.push_back(selected);
    }
    // The selected place 1 is at index 2, so the clicks take index 1 (place 0), index 0 (place 4),
    // wrap to index 2 (place 1) and go on to place 0. The values are places, not indices.
    EXPECT_EQ(picked, (std::vector<int> {0, 4, 1, 0}));
    EXPECT_EQ(tarn::capture::stackedPlace(kStack, 3), 1) << "a selected place not hit gives the last hit";
    EXPECT_EQ(tarn::capture::stackedPlace({}, 1), -1);
    EXPECT_EQ(tarn::capture::stackedPlace({{2, HitPart::body}}, 2), 2);
}

TEST(FigurePointer, TheAimHandleGivesMultiplesOfFiveFrom0To60TowardTheCap)
{
    const tarn::placement::Point anchor {300.0, 150.0};
    // The pointer 100 units from the anchor at that angle above the axis.
    const auto at = [&](double degrees) {
        const double t = degrees * tarn::placement::kDegree;
        // Both offsets are subtracted: the cap lies toward smaller x, and y grows downward, so a
        // positive angle is above the axis. At 0 degrees the pointer is at (200, 150).
        return tarn::placement::Point {anchor.x - 100.0 * std::cos(t), anchor.y - 100.0 * std::sin(t)};
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        tarn::placement::Point pointer;
        double positionAngle;
        double aim;
    };
    // The angle is rounded to the nearest step: 32.4 / 5 is 6.48 and gives 30, 32.6 / 5 is 6.52
    // and gives 35. Clamping to 0 and 60 comes on top. At position angle 180 the sense is
    // mirrored, so 40 degrees below the axis counts as +40.
    const Row rows[] = {
        {"on the axis", at(0.0), 50.0, 0.0},
        {"32.4 degrees", at(32.4), 50.0, 30.0},
        {"32.6 degrees", at(32.6), 50.0, 35.0},
        {"past the cap", at(85.0), 50.0, 60.0},
        {"away from the cap", at(-20.0), 50.0, 0.0},
        {"in the lower half the other way round", at(-40.0), 180.0, 40.0},
        {"and away from the cap there", at(40.0), 180.0, 0.0},
        {"a pointer that is no number is the anchor", {nan, nan}, 50.0, 0.0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tarn::capture::handleAim(anchor, row.pointer, row.positionAngle), row.aim) << row.name;
}

TEST(FigurePointer, ALimitIsRoundedDownInTheDisplayUnit)
{
    EXPECT_DOUBLE_EQ(tarn::capture::floorInUnitMm(141.0, false), 141.0);
    EXPECT_DOUBLE_EQ(tarn::capture::floorInUnitMm(117.5, false), 117.0);
    // In inches the step is a tenth: 141 mm is 5.55 in, floored to 5.5 in or 139.7 mm. Rounding to
    // nearest would give 5.6 in, which is over the limit.
    EXPECT_NEAR(tarn::capture::floorInUnitMm(141.0, true), 139.7, 1e-9);
    EXPECT_NEAR(tarn::capture::floorInUnitMm(300.0, true), 299.72, 1e-9);
}

} // namespace
