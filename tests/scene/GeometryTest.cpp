/*
 * Checks the geometry behind the placement figure, from speaker sizes and points on the front and
 * side views to icon poses and scan radii. The first tests compare single calls with worked
 * numbers, including what happens to NaN, infinity and values out of range. The later ones feed
 * seeded random input through the same functions and check properties instead: finite results, a
 * round trip from front point to polar and back, and scans that stay on the cone and keep their
 * direction. Microphones come from micWithLook where a model's drawing matters, and are otherwise
 * filled in by hand.
 */
#include "scene/Geometry.h"
#include "scene/MicLooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tp = tarn::placement;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Takes the address straight from the look. An unknown model keeps a null look and the default
// address, which the finite-output test relies on to reach the generic drawing.
tp::MicEntry micWithLook(const char* model)
{
    tp::MicEntry mic;
    mic.on = true;
    mic.kind = tp::micKindOf(model);
    mic.look = tp::micLookFor(model);
    if (mic.look != nullptr)
        mic.address = mic.look->address;
    return mic;
}

} // namespace

TEST(Geometry, sizesOfTheSpeaker)
{
    struct Case
    {
        double inches, cone, scale, clamped;
    };
    // Sizes are held to 6 to 18 inches, and zero, negative or non-finite ones count as 12. The
    // cone radius is 11.75 mm per inch, so 10 gives 117.5, while 4 is raised to 6 and gives 70.5.
    // The side scale shrinks as the speaker grows, 0.7 * 12 / inches, so 10 gives 0.84.
    const Case cases[] = {{12, 141, 0.7, 12},       {10, 117.5, 0.84, 10},       {5, 70.5, 1.4, 6},
                          {4, 70.5, 1.4, 6},        {24, 211.5, 0.7 * 12 / 18, 18}, {18, 211.5, 0.7 * 12 / 18, 18},
                          {0, 141, 0.7, 12},        {-3, 141, 0.7, 12},          {kNaN, 141, 0.7, 12},
                          {kInf, 141, 0.7, 12}};
    for (const Case& c : cases) {
        EXPECT_NEAR(tp::coneRadius(c.inches), c.cone, 1e-9) << c.inches;
        EXPECT_NEAR(tp::sideScale(c.inches), c.scale, 1e-9) << c.inches;
        EXPECT_EQ(tp::clampedInches(c.inches), c.clamped) << c.inches;
    }
}

TEST(Geometry, zonesAtTwelveAndEightInches)
{
    // A limit belongs to the zone outside it, and limits grow with the speaker: 30, 54 and 108 mm
    // at 12 inches become 20, 36 and 72 at 8. A NaN radius counts as the centre, and a radius past
    // the cone stays in zone 3.
    const std::tuple<double, double, int> cases[] = {
        {29.9, 12, 0}, {30, 12, 1}, {53.9, 12, 1}, {54, 12, 2}, {107.9, 12, 2}, {108, 12, 3},
        {19.9, 8, 0},  {20, 8, 1},  {36, 8, 2},    {72, 8, 3},  {kNaN, 12, 0},  {500, kNaN, 3}};
    for (const auto& [radius, inches, zone] : cases)
        EXPECT_EQ(tp::zoneOf(radius, inches), zone) << radius << " mm at " << inches << " in";
}

TEST(Geometry, anglesAndAims)
{
    EXPECT_EQ(tp::normalisedAngle(-90), 270);
    EXPECT_EQ(tp::normalisedAngle(720), 0);
    EXPECT_EQ(tp::normalisedAngle(kInf), 0);
    EXPECT_NEAR(tp::normalisedAngle(-1e-20), 0, 1e-9); // -1e-20 + 360 rounds to 360
    // Angle 0 is at the top, and both horizontal positions, 90 and 270, count as upper. The side
    // view's choice of hanging or standing microphones depends on this.
    EXPECT_TRUE(tp::isUpperHalf(90));
    EXPECT_TRUE(tp::isUpperHalf(270));
    EXPECT_FALSE(tp::isUpperHalf(180));
    tp::MicEntry mic;
    // The aim is limited to 0 to 90 and then takes a minus sign in the lower half, so 120 at 180
    // degrees gives -90, and -5 gives 0.
    mic.aimDeg = 120;
    mic.angleDeg = 180;
    EXPECT_EQ(tp::signedAim(mic), -90);
    mic.aimDeg = -5;
    EXPECT_EQ(tp::signedAim(mic), 0);
    mic.aimDeg = 30;
    mic.angleDeg = 10;
    EXPECT_EQ(tp::signedAim(mic), 30);
}

TEST(Geometry, frontPointsAndTheirInverse)
{
    const auto near = [](tp::Point p, double x, double y) {
        EXPECT_NEAR(p.x, x, 1e-9);
        EXPECT_NEAR(p.y, y, 1e-9);
    };
    // The front centre is (170, 170), and angles run clockwise from the top. Radii are drawn as if
    // the cone were always 12 inches: 50 mm on a 10 inch speaker becomes 50 * 12 / 10 = 60, hence
    // y 230. A radius of 200 stops at the edge, 170 - 141 = 29.
    near(tp::frontPoint(141, 90, 12), 311, 170);
    near(tp::frontPoint(200, 0, 12), 170, 29);
    near(tp::frontPoint(50, 180, 10), 170, 230);
    near(tp::frontPoint(kNaN, 45, 12), 170, 170);

    tp::View view;
    view.zoom = 2;
    view.x = -10;
    view.y = 5;
    view.frontX = -10;
    // The front centre is figure point (frontX + 116, 150): component ((106 + 10) * 2, (150 - 5) * 2).
    const tp::Polar centre = tp::frontPolar({232, 290}, 12, view);
    EXPECT_EQ(centre.radiusMm, 0);
    EXPECT_EQ(centre.angleDeg, 0);
    // Component x 2000 is figure x 2000 / 2 - 10 = 990, far right of the cone at centre height, so
    // the angle is 90. The radius is a whole number that must stay on the cone: 117.5 gives 117,
    // because 118 would lie outside.
    const tp::Polar beyond = tp::frontPolar({2000, 290}, 10, view);
    EXPECT_EQ(beyond.radiusMm, 117);
    EXPECT_EQ(beyond.angleDeg, 90);
}

TEST(Geometry, workedExampleOfAnSm57OnGrilleA)
{
    tp::MicEntry mic = micWithLook("sm57");
    // Stops the test here, since all the numbers below depend on this model's drawing.
    ASSERT_NE(mic.look, nullptr);
    mic.radiusMm = 42;
    mic.angleDeg = 50;
    mic.aimDeg = 0;
    mic.distanceMm = 20;
    const double inches = 12;

    const tp::Point front = tp::frontPoint(mic.radiusMm, mic.angleDeg, inches);
    const tp::Point anchor = tp::sidePoint(mic, inches);
    const tp::IconPose pose = tp::iconPose(mic, 0, inches, anchor);
    const tp::MicPose axis = tp::micPose(mic, 0, inches, anchor);
    const tp::Point handle = tp::handlePoint(mic, inches);
    // The side view keeps only the height: 42 * cos 50 is 27.0 mm, times the scale 0.7 is 18.9, so
    // the anchor is at 150 - 18.9 = 131.1. The back lies one length behind the tip, 456 - 127.43 =
    // 328.57. Each tolerance follows the decimals given, and the pose angle must be exact.
    const struct
    {
        const char* what;
        double value, expected, tolerance;
    } numbers[] = {
        {"front x", front.x, 202.17, 0.005},   {"front y", front.y, 143.0, 0.05},
        {"anchor x", anchor.x, 456, 1e-9},     {"anchor y", anchor.y, 131.1, 0.05},
        {"pose x", pose.x, 449, 1e-3},         {"pose y", pose.y, 131.1, 0.05},
        {"pose angle", pose.angle, 0, 0},      {"pose scale", pose.scale, 1.4651, 1e-4},
        {"pivot x", pose.pivotX, 18, 1e-6},    {"pivot y", pose.pivotY, 85.2, 1e-5},
        {"tip x", axis.tip.x, 456, 1e-3},      {"tip y", axis.tip.y, 131.1, 0.05},
        {"back x", axis.back.x, 328.57, 0.005}, {"back y", axis.back.y, 131.1, 0.05},
        {"half width", axis.halfWidth, 11.2, 0.005}, {"length", tp::micLength(mic, inches), 127.43, 0.005},
        {"handle x", handle.x, 346.1, 1e-3},   {"handle y", handle.y, 131.1, 0.05},
    };
    for (const auto& n : numbers)
        EXPECT_NEAR(n.value, n.expected, n.tolerance) << n.what;
    EXPECT_EQ(pose.turn, -90);
    EXPECT_FALSE(pose.mirror);
    // SVG applies these from right to left: the pivot moves to the origin, the icon is turned and
    // scaled, and the pivot then lands on the pose point. The text is rounded, so 1.4651 is
    // written as 1.465.
    EXPECT_EQ(tp::poseTransform(pose), "translate(449 131.1) scale(1.465) rotate(-90) translate(-18 -85.2)");
    EXPECT_TRUE(tp::micIcon(mic, 0, "#ff8a3d", inches, anchor)
                    .starts_with("<g transform=\"translate(449 131.1) scale(1.465) rotate(-90) translate(-18 "
                                 "-85.2)\" fill=\"none\" stroke=\"#ff8a3d\""));
}

TEST(Geometry, turnsOfTheIcons)
{
    struct Case
    {
        const char* model;
        int slot;
        double angle;
        int turn;
        bool mirror;
    };
    // The end-addressed model lies flat and is flipped only in slot 5, which looks the other way.
    // The side-addressed one follows the half of the cone in slot 1, yet in slots 4 and 5 it is
    // turned by 180 even at angle 0, and those two differ in mirroring.
    const Case cases[] = {
        {"sm57", 0, 0, -90, false},  {"sm57", 4, 0, -90, false},  {"sm57", 5, 0, 90, true},
        {"u87", 1, 10, 0, false},    {"u87", 1, 180, 180, true},  {"u87", 4, 0, 180, true},
        {"u87", 5, 0, 180, false}};
    for (const Case& c : cases) {
        tp::MicEntry mic = micWithLook(c.model);
        mic.angleDeg = c.angle;
        const tp::IconPose pose = tp::iconPose(mic, c.slot, 12, {300, 150});
        EXPECT_EQ(pose.turn, c.turn) << c.model << " in " << c.slot;
        EXPECT_EQ(pose.mirror, c.mirror) << c.model << " in " << c.slot;
    }
    // Without a look the generic drawing stands at the anchor.
    tp::MicEntry generic;
    generic.on = true;
    // In slot 5 the body runs towards larger x, the reverse of slot 0 in the worked example, so
    // the icon's x scale is negative.
    const tp::MicPose pose = tp::micPose(generic, 5, 12, {628.1, 150});
    EXPECT_NEAR(pose.back.x, 628.1 + 83.7, 1e-9);
    EXPECT_EQ(pose.halfWidth, 7.47);
    EXPECT_EQ(tp::micLength(generic, 12), 83.7);
    EXPECT_TRUE(tp::micIcon(generic, 5, "#fff", 12, {628.1, 150}).starts_with("<g transform=\"translate(628.1 150) scale(-0.9 0.9)\""));
}

TEST(Geometry, sideAddressedMicrophonesHangAboveTheAxisAndStandBelowIt)
{
    // Whatever the model and aim, the front faces the grille and the body runs
    // from the head away from the speaker's axis: up in the upper half, down in
    // the lower half.
    for (const tp::MicLook& look : tp::knownMics()) {
        if (look.address != tp::Address::side)
            continue;
        // The first five angles are upper and the last four lower, with 90, 91, 269 and 270 on
        // either side of the change.
        for (const double angle : {0.0, 50.0, 90.0, 270.0, 320.0, 91.0, 140.0, 180.0, 269.0}) {
            for (const double aim : {0.0, 30.0, 60.0}) {
                tp::MicEntry mic;
                mic.on = true;
                mic.look = &look;
                mic.radiusMm = 100;
                mic.angleDeg = angle;
                mic.aimDeg = aim;
                mic.distanceMm = 30;
                const tp::Point anchor = tp::sidePoint(mic, 12);
                const tp::IconPose pose = tp::iconPose(mic, 2, 12, anchor);
                const tp::MicPose body = tp::micPose(mic, 2, 12, anchor);
                // Both points go from icon coordinates through the pose. The second lies aimLength
                // further along the icon's x, so comparing the two shows which way the front
                // points after turn, mirror and aim.
                const tp::Point capsule = tp::mapIconPoint(pose, {look.capsuleX, look.capsuleY});
                const tp::Point front = tp::mapIconPoint(pose, {look.capsuleX + look.aimLength, look.capsuleY});
                SCOPED_TRACE(std::string(look.id) + " at " + std::to_string(angle) + " aimed " + std::to_string(aim));
                EXPECT_GT(front.x, capsule.x);
                // Figure y grows downwards, so a body that runs up has its back at the smaller y.
                if (tp::isUpperHalf(angle))
                    EXPECT_LT(body.back.y, body.tip.y);
                else
                    EXPECT_GT(body.back.y, body.tip.y);
            }
        }
    }
}

TEST(Geometry, scanRadii)
{
    using V = std::vector<double>;
    // The start itself is left out: from 10 in steps of 5 up to 20 gives 15 and 20.
    EXPECT_EQ(tp::scanRadii(10, true, 5, 20, 12), (V{15, 20}));
    // A negative end means the edge of the cone. With 141 mm at 12 inches the stops are 15 to 140,
    // which makes 26.
    const V toEdge = tp::scanRadii(10, true, 5, -1, 12);
    ASSERT_EQ(toEdge.size(), 26u);
    EXPECT_EQ(toEdge.front(), 15);
    EXPECT_EQ(toEdge.back(), 140);
    // Steps of 1 mm would give 141 stops, but a scan is cut at 60.
    EXPECT_EQ(tp::scanRadii(0, true, 1, -1, 12).size(), 60u);
    // An end below the start scans inwards. The next stop, 10, would pass the end at 20 and is
    // dropped.
    EXPECT_EQ(tp::scanRadii(100, true, 30, 20, 12), (V{70, 40}));
    EXPECT_TRUE(tp::scanRadii(10, false, 5, 20, 12).empty());
    EXPECT_TRUE(tp::scanRadii(10, true, 0, 20, 12).empty());
    EXPECT_TRUE(tp::scanRadii(10, true, kNaN, 20, 12).empty());
    // A NaN start counts as 0 and an infinite end as the edge, so 150 is already too far.
    EXPECT_EQ(tp::scanRadii(kNaN, true, 50, kInf, 12), (V{50, 100}));
    EXPECT_EQ(tp::scanRadii(0.1, true, 0.1, 0.3, 12).size(), 2u); // 0.2, 0.3 within 1e-9
}

// Random values with a good share of the awkward ones.
class Awkward
{
public:
    // Six of the sixteen picks return a special value that ignores low and high, so callers can't
    // count on the range. The other ten draw evenly from it.
    double operator()(double low, double high)
    {
        switch (pick_(rng_)) {
        case 0: return kNaN;
        case 1: return kInf;
        case 2: return -kInf;
        case 3: return 1e300;
        case 4: return -1e300;
        case 5: return 0;
        default: return std::uniform_real_distribution<double>(low, high)(rng_);
        }
    }
    int slot() { return std::uniform_int_distribution<int>(0, 5)(rng_); }

private:
    // Every object starts from the same seed, so a test's values don't depend on which tests ran
    // before it.
    std::mt19937 rng_{20261231};
    std::uniform_int_distribution<int> pick_{0, 15};
};

TEST(Geometry, everyOutputIsFiniteForAnyInput)
{
    Awkward any;
    const char* models[] = {"", "Shure SM57", "u87", "Royer R-121", "e906", "Some condenser", "Coles 4038"};
    for (int i = 0; i < 3000; ++i) {
        tp::MicEntry mic = micWithLook(models[i % 7]);
        mic.radiusMm = any(-50, 300);
        mic.angleDeg = any(-720, 720);
        mic.aimDeg = any(-30, 120);
        mic.distanceMm = any(-10, 400);
        const double inches = any(-2, 30);
        const int slot = any.slot();
        const tp::Point anchor{any(0, 700), any(0, 300)};
        // Only NaN and infinity are replaced, because micPose is checked for finite anchors. The
        // huge 1e300 still goes through.
        const tp::Point finiteAnchor{std::isfinite(anchor.x) ? anchor.x : 300, std::isfinite(anchor.y) ? anchor.y : 150};
        const auto finite = [&](tp::Point p, const char* what) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << what << " at case " << i;
        };
        finite(tp::frontPoint(mic.radiusMm, mic.angleDeg, inches), "front point");
        finite(tp::sidePoint(mic, inches), "side point");
        const tp::Point handle = tp::handlePoint(mic, inches);
        finite(handle, "handle");
        // The handle must stay between 14 and 286 even when the microphone's own numbers are
        // useless.
        EXPECT_GE(handle.y, 14 - 1e-9);
        EXPECT_LE(handle.y, 286 + 1e-9);
        const tp::MicPose pose = tp::micPose(mic, slot, inches, finiteAnchor);
        finite(pose.tip, "tip");
        finite(pose.back, "back");
        EXPECT_TRUE(std::isfinite(pose.halfWidth));
        EXPECT_TRUE(std::isfinite(tp::micLength(mic, inches)));
        tp::View view;
        // Zoom may be zero, negative, huge or NaN here, and the polar result still has to be
        // finite.
        view.zoom = any(0, 4);
        view.x = any(-100, 100);
        view.y = any(-100, 100);
        view.frontX = any(-100, 100);
        const tp::Polar polar = tp::frontPolar({any(0, 2000), any(0, 800)}, inches, view);
        EXPECT_TRUE(std::isfinite(polar.radiusMm) && std::isfinite(polar.angleDeg)) << i;
        for (const double r : tp::scanRadii(mic.radiusMm, true, any(0, 40), any(-10, 300), inches))
            EXPECT_TRUE(std::isfinite(r));
    }
}

TEST(Geometry, frontPolarReadsBackAFrontPoint)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        const double inches = std::uniform_int_distribution<int>(4, 20)(rng);
        // Rounded down so that the drawn radius never exceeds the cone: 117.5 allows up to 117.
        const int cone = static_cast<int>(std::floor(tp::coneRadius(inches)));
        // Whole millimetres allow an exact comparison below, as frontPolar returns whole radii.
        // The draw starts at 1 because the centre has no angle to read back.
        const double radius = std::uniform_int_distribution<int>(1, cone)(rng);
        const double angle = std::uniform_int_distribution<int>(0, 359)(rng);
        tp::View view;
        view.zoom = std::uniform_real_distribution<double>(0.5, 3)(rng);
        view.x = std::uniform_real_distribution<double>(-80, 0)(rng);
        view.y = std::uniform_real_distribution<double>(-20, 0)(rng);
        view.frontX = view.x;
        const tp::Point f = tp::frontFigurePoint(tp::frontPoint(radius, angle, inches), view.frontX);
        // This is the forward mapping from figure to component, which frontPolar has to undo:
        // figure x 106 with view x -10 and zoom 2 gives 232.
        const tp::Polar back = tp::frontPolar({(f.x - view.x) * view.zoom, (f.y - view.y) * view.zoom}, inches, view);
        EXPECT_EQ(back.radiusMm, radius) << inches << " in, " << radius << " mm at " << angle;
        // The remainder compares around the circle, so 359.8 read back for 0 counts as 0.2 off,
        // not 359.8.
        EXPECT_NEAR(std::remainder(back.angleDeg - angle, 360.0), 0, 0.5)
            << inches << " in, " << radius << " mm at " << angle;
    }
}

TEST(Geometry, scanRadiiAreMonotoneBoundedAndNeverTheStart)
{
    Awkward any;
    for (int i = 0; i < 3000; ++i) {
        const double start = any(-20, 250);
        const double step = any(-1, 30);
        const double end = any(-5, 250);
        const double inches = any(0, 20);
        const std::vector<double> radii = tp::scanRadii(start, true, step, end, inches);
        ASSERT_LE(radii.size(), 60u);
        const double cone = tp::coneRadius(inches);
        // Repeats how scanRadii settles its start, so the checks compare with the radius really
        // used: 250 on a 12 inch speaker becomes 141, and NaN becomes 0.
        const double from = std::clamp(std::isfinite(start) ? start : 0.0, 0.0, cone);
        for (std::size_t k = 0; k < radii.size(); ++k) {
            EXPECT_NE(radii[k], from);
            // The small slack on both bounds allows for rounding in the steps.
            EXPECT_GE(radii[k], -1e-9);
            EXPECT_LE(radii[k], cone + 1e-9);
            if (k > 0) {
                // The first step sets the direction. An outward scan must rise at every stop, and
                // in an inward one no radius may exceed the one before it.
                EXPECT_EQ(radii[k] > radii[k - 1], radii[0] > from) << "case " << i;
            }
        }
    }
}
