/*
 * Checks the geometry of the figure: the view box, the place of the room microphone, label
 * placement and hit testing. Slots 0 to 3 are microphones at the grille, 4 is the room and 5 the
 * rear. Side-view points use their own coordinates and lie 158 units further right in the whole
 * figure, which is why that number returns in many expectations. The layout finds the room point,
 * and the later steps take it from there, so drawing and hit testing agree on it.
 */
#include "scene/Arrange.h"
#include "scene/MicLooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tp = tarn::placement;

namespace {

tp::MicEntry mic(const char* model, double radius = 0, double angle = 0, double aim = 0, double distance = 0)
{
    tp::MicEntry m;
    m.on = true;
    m.kind = tp::micKindOf(model);
    m.look = tp::micLookFor(model);
    // A model without a known look gets fromLook as its address, so the pointer is never followed
    // when null.
    m.address = m.look == nullptr ? tp::Address::fromLook : m.look->address;
    m.radiusMm = radius;
    m.angleDeg = angle;
    m.aimDeg = aim;
    m.distanceMm = distance;
    return m;
}

// Grille A just above the axis, close to the grille: its body lies where the
// room microphone's base point puts its own.
tp::Scene crowdedScene()
{
    tp::Scene scene;
    scene.mics[0] = mic("Shure SM57", 60, 0, 0, 300);
    scene.mics[4] = mic("Shure SM57");
    scene.mics[4].distanceMm = 1000;
    return scene;
}

} // namespace

TEST(Arrange, viewBoxOfGrilleMicrophonesNearTheMiddle)
{
    tp::Scene scene;
    scene.mics[0] = mic("Shure SM57", 42, 50, 0, 20);
    scene.mics[1] = mic("Sennheiser MD421", 30, 200, 15, 10);
    const tp::FigureLayout l = tp::layout(scene, {});
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.y, 0);
    EXPECT_NEAR(l.width, 758.1, 1e-9);
    EXPECT_EQ(l.height, 300);
    EXPECT_EQ(l.frontX, 0);
    EXPECT_TRUE(l.valid);

    // A rear microphone needs space to the right, so the box grows from 758.1 to 884.
    scene.mics[5] = mic("");
    EXPECT_NEAR(tp::layout(scene, {}).width, 884, 1e-9);
}

TEST(Arrange, roomMicrophoneOffStandsAtItsBasePoint)
{
    tp::Scene scene = crowdedScene();
    scene.mics[4].on = false;
    // The point passed in is deliberately odd; with the microphone off it must have no influence.
    const tp::Point p = tp::roomPoint(scene, tp::Point{1, 2});
    EXPECT_NEAR(p.x, std::max(170.0, tp::micLength(scene.mics[4], 12) + 82), 1e-9);
    EXPECT_EQ(p.y, 114.5);
}

TEST(Arrange, roomMicrophoneFindsAFreePlaceAndKeepsIt)
{
    const tp::Scene scene = crowdedScene();
    const double x0 = std::max(170.0, tp::micLength(scene.mics[4], 12) + 82);
    // If the base point were free, the search would not run and the checks below would mean
    // nothing.
    ASSERT_GT(tp::roomOverlaps(scene, {x0, 114.5}), 0) << "the fixture must collide at the base point";

    const tp::Point free = tp::roomPoint(scene, std::nullopt);
    EXPECT_EQ(tp::roomOverlaps(scene, free), 0);
    EXPECT_FALSE(free.x == x0 && free.y == 114.5);
    // On the search grid: x0 - 8j, 114.5 + 4k.
    EXPECT_NEAR(std::remainder((x0 - free.x) / 8, 1.0), 0, 1e-9);
    // remainder with 1.0 gives the distance to the nearest whole number, so near zero means a
    // whole number of steps.
    EXPECT_NEAR(std::remainder((free.y - 114.5) / 4, 1.0), 0, 1e-9);

    // Another free grid point that the last layout kept is taken as it stands...
    tp::Point kept{x0 - 8 * 3, 114.5 + 4 * 30};
    // This point is 3 columns left and 30 rows down, at y 234.5; it must be free or keeping it
    // would be wrong.
    ASSERT_EQ(tp::roomOverlaps(scene, kept), 0);
    const tp::Point again = tp::roomPoint(scene, kept);
    EXPECT_EQ(again.x, kept.x);
    EXPECT_EQ(again.y, kept.y);
    // ...but not one off the grid, nor one that collides.
    const tp::Point offGrid = tp::roomPoint(scene, tp::Point{kept.x + 1, kept.y});
    // One unit to the side is off the 8-unit grid, so the search starts afresh and ends at the
    // same place as without a preference.
    EXPECT_EQ(offGrid.x, free.x);
    EXPECT_EQ(offGrid.y, free.y);
    const tp::Point colliding = tp::roomPoint(scene, tp::Point{x0, 114.5});
    EXPECT_EQ(colliding.y, free.y);

    // A layout carries the room point to the next one.
    const tp::FigureLayout first = tp::layout(scene, {});
    // Only the room point is changed, so the result can come from nothing else in the previous
    // layout.
    tp::FigureLayout previous = first;
    previous.roomPoint = kept;
    EXPECT_EQ(tp::layout(scene, previous).roomPoint.y, kept.y);
}

TEST(Arrange, roomMicrophoneWithAFreeBasePointIgnoresThePreferredPoint)
{
    tp::Scene scene;
    scene.mics[0] = mic("Shure SM57", 100, 180, 0, 20); // low on the speaker, near the grille
    scene.mics[4] = mic("Neumann U87 Ai");
    const tp::Point p = tp::roomPoint(scene, tp::Point{100, 200});
    EXPECT_EQ(p.y, 114.5);
}

TEST(Arrange, labelsFitOrKeepTheirPlace)
{
    const std::vector<tp::Box> obstacles{{0, 40, 100, 20}};
    const std::vector<tp::LabelSpot> wanted{
        {{10, 45, 30, 10}, -1}, // on the obstacle: moves up by 12 to y 33? still overlaps 40..60? no: 33..43 overlaps
        {{10, 45, 30, 10}, +1}, // the same spot going down
        {{200, 100, 30, 10}, 1}, // free: stays
        {{10, 5, 30, 10}, -1},   // at the top limit already
        {{50, 2, 30, 290}, 1},   // too tall to fit anywhere: keeps its own y
    };
    // Labels move in steps of 12 between the limits 2 and 298. The fourth one covers y 5 to 15 and
    // meets neither the obstacle nor the first label at 21 to 31, so it stays.
    const std::vector<tp::Box> placed = tp::placeLabels(wanted, obstacles, 2, 298);
    ASSERT_EQ(placed.size(), wanted.size());
    EXPECT_EQ(placed[0].y, 45 - 2 * 12); // 33 still meets the obstacle at 40, 21 is free
    EXPECT_EQ(placed[1].y, 45 + 2 * 12); // 57 meets it, 69 is free
    EXPECT_EQ(placed[2].y, 100);
    EXPECT_EQ(placed[3].y, 5);
    EXPECT_EQ(placed[4].y, 2);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].x, wanted[i].box.x);
        EXPECT_EQ(placed[i].width, wanted[i].box.width);
    }
    // A later box also clears the ones placed before it; an edge that only touches does not overlap.
    const std::vector<tp::Box> stacked =
        tp::placeLabels({{{0, 100, 10, 10}, 1}, {{0, 100, 10, 10}, 1}, {{0, 110, 10, 10}, -1}}, {}, 0, 300);
    // The first box takes 100 to 110. The second moves down once to 112. The third only touches
    // the first at 110 but overlaps the second; 98 overlaps the first, and 86 is free.
    EXPECT_EQ(stacked[0].y, 100);
    EXPECT_EQ(stacked[1].y, 112);
    EXPECT_EQ(stacked[2].y, 110 - 24);
}

TEST(Arrange, hitsListTheRoomFirstAndOneHitPerSlot)
{
    tp::Scene scene;
    scene.mics[0] = mic("Shure SM57", 42, 50, 20, 20);
    scene.mics[4] = mic("Shure SM57");
    const tp::FigureLayout l = tp::layout(scene, {});
    // At zoom 1 a position in the view is the figure position minus the view's origin, as the
    // calls below compute it.
    tp::View view;
    view.zoom = 1;
    view.x = l.x;
    view.y = l.y;
    view.frontX = l.frontX;
    view.valid = true;

    // Put the room microphone over A's front mark so that one point hits both.
    const tp::Point front = tp::frontFigurePoint(tp::frontPoint(42, 50, 12), l.frontX);
    // Subtracting 158 turns the figure position into a side-view one. The room body extends to the
    // left of its point, so the extra 20 puts the mark under the body.
    view.roomPoint = {front.x - 158 + 20, front.y};
    const std::vector<tp::Hit> both = tp::hitTest(scene, {front.x - view.x, front.y - view.y}, view);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], (tp::Hit{4, tp::HitPart::body}));
    EXPECT_EQ(both[1], (tp::Hit{0, tp::HitPart::front}));

    // Back at its laid-out place, the room microphone no longer covers A, and the next points must
    // hit A alone.
    view.roomPoint = l.roomPoint;
    const tp::Point handle = tp::handlePoint(scene.mics[0], 12);
    EXPECT_EQ(tp::hitTest(scene, {handle.x + 158 - view.x, handle.y - view.y}, view),
              (std::vector<tp::Hit>{{0, tp::HitPart::handle}}));
    const tp::Point anchor = tp::sidePoint(scene.mics[0], 12);
    const tp::MicPose pose = tp::micPose(scene.mics[0], 0, 12, anchor);
    // Halfway between tip and back lies on the body, clear of the handle.
    const tp::Point mid{(pose.tip.x + pose.back.x) / 2 + 158, (pose.tip.y + pose.back.y) / 2};
    EXPECT_EQ(tp::hitTest(scene, {mid.x - view.x, mid.y - view.y}, view),
              (std::vector<tp::Hit>{{0, tp::HitPart::body}}));
    EXPECT_TRUE(tp::hitTest(scene, {std::nan(""), 10}, view).empty());
    EXPECT_TRUE(tp::hitTest(scene, {-500, -500}, view).empty());
}

TEST(Arrange, genericIconHitsAlongItsBody)
{
    tp::MicEntry generic;
    generic.on = true;
    // The body reaches 9 units to each side of its axis and the edge itself still counts: y 159
    // hits, 159.1 does not.
    EXPECT_TRUE(tp::onIcon(generic, 4, {300 - 72.9, 159}, 12, {300, 150}));
    EXPECT_FALSE(tp::onIcon(generic, 4, {300 - 72.9, 159.1}, 12, {300, 150}));
    EXPECT_FALSE(tp::onIcon(generic, 4, {300 - 82, 150}, 12, {300, 150}));
    EXPECT_TRUE(tp::onIcon(generic, 5, {310, 150}, 12, {300, 150})); // the rear one points the other way
}

TEST(Arrange, layoutHoldsEveryDrawnPointWithItsMargin)
{
    // The seed is fixed, so one build repeats the same cases. The order in which arguments are
    // evaluated is unspecified, so another compiler may draw other scenes.
    std::mt19937 rng(99);
    const char* models[] = {"", "Shure SM57", "Neumann U87 Ai", "Royer R-121", "Sennheiser e906",
                            "Coles 4038", "Shure Beta 52A", "Josephson E22s"};
    const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    for (int i = 0; i < 500; ++i) {
        tp::Scene scene;
        // Every 17th case, starting with the first, has no usable speaker size; the layout must
        // stay finite even then.
        scene.speakerInches = i % 17 == 0 ? std::nan("") : real(4, 20);
        for (int s = 0; s < 6; ++s) {
            if (rng() % 3 == 0)
                continue;
            // The ranges deliberately reach past sensible values, such as negative radii and
            // distances.
            scene.mics[static_cast<std::size_t>(s)] =
                mic(models[rng() % 8], real(-10, 260), real(-400, 400), real(-10, 100), real(-20, 400));
        }
        const tp::FigureLayout l = tp::layout(scene, {});
        ASSERT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.width) && std::isfinite(l.height));
        const auto inside = [&](tp::Point p, const char* what, int slot) {
            // The points are in side-view coordinates. The right, top and bottom edges must leave
            // 8 units, while on the left the box must begin at least 78 before the point's own x,
            // which is 236 in figure units.
            EXPECT_LE(l.x + 70, p.x - 8 + 1e-9) << what << " of slot " << slot << ", case " << i;
            EXPECT_GE(l.x + l.width, p.x + 158 + 8 - 1e-9) << what << " of slot " << slot << ", case " << i;
            EXPECT_LE(l.y, p.y - 8 + 1e-9) << what << " of slot " << slot << ", case " << i;
            EXPECT_GE(l.y + l.height, p.y + 8 - 1e-9) << what << " of slot " << slot << ", case " << i;
        };
        for (int s = 0; s < 6; ++s) {
            const tp::MicEntry& m = scene.mics[static_cast<std::size_t>(s)];
            if (!m.on)
                continue;
            const tp::Point anchor = tp::slotPoint(scene, s, l.roomPoint);
            const tp::MicPose pose = tp::micPose(m, s, scene.speakerInches, anchor);
            inside(anchor, "anchor", s);
            inside(pose.tip, "tip", s);
            inside(pose.back, "back", s);
            // Only grille slots have a handle to turn, so the others are not asked for one.
            if (tp::isGrilleSlot(s))
                inside(tp::handlePoint(m, scene.speakerInches), "handle", s);
        }
    }
}
