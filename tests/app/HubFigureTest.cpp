// The Capture page's placement figure through the main component: its scene
// and labels, its refresh, and the mouse on the figure view as the user
// moves it, through made mouse events.

#include "tests/app/HubFixture.h"

#include "app/widgets/SvgImage.h"
#include "library/Library.h"
#include "scene/Arrange.h"
#include "scene/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using test::hub::HubTest;
namespace placement = tarn::placement;

// Tests the placement figure by working out where a microphone's parts lie in the view and handing
// made mouse events straight to its handlers. The helpers read the hub's current scene and view on
// each call, so makeHub or shownHub has to run first, and a pixel found before a change of scene
// may miss its target afterwards. A press must come before a drag, because the drag event reports
// the last press as its starting point. The results are read from the hub's places, its selection
// and, for scans, the library.
class HubFigure : public HubTest {
protected:
    CaptureComponent& shownHub()
    {
        auto& hub = makeHub();
        hub.showPage(CaptureComponent::capturePage);
        hub.refreshScene();
        // The pixel helpers depend on the view's zoom, so the figure must have been laid out to a
        // real size first.
        EXPECT_GT(hub.captureTab.figure.getWidth(), 100);
        return hub;
    }

    // A point of the figure, in figure units, in the figure view's pixels.
    juce::Point<float> pixelOf(placement::Point figurePoint)
    {
        // Takes off the view's origin, then scales: with an origin of 10 and a zoom of 2, figure x
        // 15 falls on pixel 10.
        const auto view = owned->captureTab.sceneView();
        return { static_cast<float>((figurePoint.x - view.x) * view.zoom),
                 static_cast<float>((figurePoint.y - view.y) * view.zoom) };
    }
    placement::MicEntry mic(int place) { return owned->currentScene().mics[static_cast<std::size_t>(place)]; }
    double inches() { return owned->currentScene().speakerInches; }
    // The radius and angle become a point on the speaker's front, which frontX then places within
    // the whole figure.
    juce::Point<float> frontOf(int place)
    {
        const auto m = mic(place);
        return pixelOf(placement::frontFigurePoint(placement::frontPoint(m.radiusMm, m.angleDeg, inches()),
                                                   owned->captureTab.sceneView().frontX));
    }
    // The handle point comes in the side view's own coordinates; adding 158 to x turns it into a
    // figure point, as in bodyOf.
    juce::Point<float> handleOf(int place)
    {
        const auto h = placement::handlePoint(mic(place), inches());
        return pixelOf({ h.x + 158.0, h.y });
    }
    // A pixel left of the microphone's side-view anchor that hits its body.
    juce::Point<float> bodyOf(int place)
    {
        const auto side = placement::sidePoint(mic(place), inches());
        // Steps left one figure unit at a time until the body is the single hit, so that a press
        // there cannot take hold of a handle or another microphone. After 79 steps without one the
        // test fails.
        for (double dx = 1.0; dx < 80.0; dx += 1.0) {
            const auto at = pixelOf({ side.x + 158.0 - dx, side.y });
            const auto hits = placement::hitTest(owned->currentScene(), { at.x, at.y }, owned->captureTab.sceneView());
            if (hits.size() == 1 && hits[0].slot == place && hits[0].part == placement::HitPart::body)
                return at;
        }
        ADD_FAILURE() << "no body pixel of place " << place;
        return {};
    }

    // The last press is passed as the mouse-down position, which is what a drag's distance is
    // measured from. The press and event times are the same, so no event looks like a long hold.
    juce::MouseEvent eventAt(juce::Point<float> at, bool dragged = false)
    {
        auto& view = owned->captureTab.figure;
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &view, &view, now, pressedAt, now, 1, dragged);
    }
    void press(juce::Point<float> at)
    {
        // Set before the event is made, so the press starts at its own position and not at the one
        // before.
        pressedAt = at;
        owned->captureTab.figure.mouseDown(eventAt(at));
    }
    void dragTo(juce::Point<float> at) { owned->captureTab.figure.mouseDrag(eventAt(at, true)); }
    void release(juce::Point<float> at) { owned->captureTab.figure.mouseUp(eventAt(at)); }
    void click(juce::Point<float> at)
    {
        press(at);
        release(at);
    }

    juce::Point<float> pressedAt;
};

TEST_F(HubFigure, TheSceneMarksMissingModelsAndInputsAndTheLabelsReadInTheUnit)
{
    auto& hub = makeHub();
    auto& p = hub.places;
    p[0].model = "SM57";
    p[1].on = true;
    p[1].model = " \t";
    p[2].on = true;
    p[2].model = "e906";
    p[5].on = true; // behind a closed back
    hub.inputCount = 2;
    // Indexes count from 0, so the 2 at place 2 is the third input, one more than the device has.
    // -1 means that no input is assigned.
    hub.inputOf = { 1, 0, 2, -1, -1, -1 };
    auto scene = hub.currentScene();
    EXPECT_EQ(scene.closedBack, 1);
    // The place is switched on, but the scene shows it as off behind the closed back. Being off,
    // it reports no problem despite its missing input.
    EXPECT_FALSE(scene.mics[5].on);
    EXPECT_FALSE(scene.mics[5].problem);
    EXPECT_FALSE(scene.mics[0].problem);
    EXPECT_TRUE(scene.mics[1].problem) << "a model of blanks only";
    EXPECT_TRUE(scene.mics[2].problem) << "In 3 on a device of two inputs";
    EXPECT_EQ(scene.mics[0].colour, "#FF8A3D");
    EXPECT_EQ(scene.mics[4].colour, "#B9A6FF");
    EXPECT_EQ(scene.accent, "#9778FF");
    hub.inputOf[2] = -1;
    EXPECT_TRUE(hub.currentScene().mics[2].problem) << "no input";
    hub.inputCount = 0;
    EXPECT_FALSE(hub.currentScene().mics[2].problem) << "without inputs only the model counts";
    hub.fromPack = true;
    EXPECT_FALSE(hub.currentScene().mics[1].problem) << "a pack's placement has no problems";

    // The level zones show only while the noise plays.
    hub.levelZones = { 3, 1, 2, 0, 0, 0 };
    EXPECT_EQ(hub.currentScene().mics[0].level, placement::Level::none);
    // The levels are fixed when the scene is built, so the noise can be switched off again before
    // they are checked.
    hub.engine.noiseOn.store(true);
    scene = hub.currentScene();
    hub.engine.noiseOn.store(false);
    EXPECT_EQ(scene.mics[0].level, placement::Level::hot);
    EXPECT_EQ(scene.mics[1].level, placement::Level::low);
    EXPECT_EQ(scene.mics[3].level, placement::Level::none);

    // Both angles end in a half and round away from zero: 17.5 reads 18 and -2.5 reads -3.
    p[0].aimDeg = 17.5;
    p[1].aimDeg = -2.5;
    p[0].distanceMm = 20.0;
    auto labels = hub.figureLabels();
    EXPECT_EQ(labels.mics[0].name, "A");
    EXPECT_EQ(labels.mics[0].angle, "18\u00b0");
    EXPECT_EQ(labels.mics[1].angle, "-3\u00b0");
    EXPECT_EQ(labels.mics[0].distance, "2 cm");
    EXPECT_EQ(labels.frontTitle, "The speaker from the front");
    // The box sends no change message, so the new label shows that the unit is read when the
    // labels are made. 20 mm is 0.787 in, shown as 0.8.
    hub.distanceUnitBox.setText("in", juce::dontSendNotification);
    EXPECT_EQ(hub.figureLabels().mics[0].distance, "0.8 in");
}

TEST_F(HubFigure, RefreshesOfAnUnchangedSetUpReadNoSvgAndAChangeReadsItOnce)
{
    auto& hub = shownHub();
    // Taken after shownHub has drawn the figure, so the first reading is not counted.
    const auto read = tarn::ui::SvgImage::documentsRead();
    for (int i = 0; i < 10; ++i)
        hub.refreshCaptureTab();
    EXPECT_EQ(tarn::ui::SvgImage::documentsRead(), read);
    hub.places[0].radiusMm = 60.0;
    hub.refreshCaptureTab();
    // The second refresh finds the radius already drawn, which is why the count rises by one and
    // not two.
    hub.refreshCaptureTab();
    EXPECT_EQ(tarn::ui::SvgImage::documentsRead(), read + 1);
}

TEST_F(HubFigure, AFrontDragMovesTheMicOnlyPastThreePixelsAndStopsAtTheConeInTheUnit)
{
    auto& hub = shownHub();
    struct Row {
        const char* name;
        bool inches;
        double cone;
    };
    // The limit is the last step of the unit inside the cone: 5.5 in is 139.7 mm, while 5.6 in
    // would be 142.24 mm and past the 141 mm of the first row.
    for (const Row& row : { Row { "whole millimetres", false, 141.0 }, Row { "tenths of an inch", true, 139.7 } }) {
        SCOPED_TRACE(row.name);
        // Both rows share one hub, so the places go back to their defaults to undo the previous
        // row's drag.
        hub.places = CaptureComponent::defaultPlaces();
        hub.places[0].scanOn = true;
        hub.places[0].scanStartMm = 42.0;
        hub.distanceUnitBox.setText(row.inches ? "in" : "cm", juce::dontSendNotification);
        hub.refreshScene();
        const auto before = hub.places[0];
        const auto front = frontOf(0);
        press(front);
        EXPECT_EQ(hub.selectedPlace, 0);
        dragTo(front + juce::Point<float>(2.0f, 1.5f)); // 2.5 px
        EXPECT_FALSE(hub.dragging);
        EXPECT_EQ(hub.places[0].radiusMm, before.radiusMm);
        EXPECT_EQ(hub.places[0].angleDeg, before.angleDeg);

        // Far out to the right of the speaker's centre.
        const auto far = front + juce::Point<float>(400.0f, 0.0f);
        dragTo(far);
        EXPECT_TRUE(hub.dragging);
        EXPECT_NEAR(hub.places[0].radiusMm, row.cone, 1e-9);
        // The scan began at 42 mm, so equal values mean that the drag carried its start along with
        // the microphone.
        EXPECT_EQ(hub.places[0].scanStartMm, hub.places[0].radiusMm) << "the scan follows";
        release(far);
        EXPECT_EQ(hub.pressedPlace, -1);
        const auto scans = hub.library()->scans("read", hub.session->id);
        ASSERT_TRUE(scans.ok());
        // Still one on the second row: the moved scan replaces the stored one instead of adding
        // another.
        ASSERT_EQ(scans.value().size(), 1U);
        EXPECT_NEAR(scans.value()[0].currentMm, row.cone, 1e-9) << "the moved scan is stored";
    }
}

TEST_F(HubFigure, TheAimHandleLandsOnMultiplesOfFiveAndTheBodySetsTheDistance)
{
    auto& hub = shownHub();
    const auto handle = handleOf(0);
    press(handle);
    ASSERT_EQ(hub.pressPart, placement::HitPart::handle);
    const auto anchor = placement::sidePoint(mic(0), inches());
    // A point 60 figure units from the anchor, to the left and, since y grows downwards, above it
    // for positive angles.
    const auto at = [&](double degrees) {
        const double t = degrees * placement::kDegree;
        return pixelOf({ anchor.x + 158.0 - 60.0 * std::cos(t), anchor.y - 60.0 * std::sin(t) });
    };
    // 23 and 41 go to the nearest multiple of five, 25 and 40, while 80 and -30 stop at the ends
    // of the range, 60 and 0.
    for (const auto& [degrees, aim] : std::vector<std::pair<double, double>> {
             { 23.0, 25.0 }, { 80.0, 60.0 }, { -30.0, 0.0 }, { 41.0, 40.0 } }) {
        dragTo(at(degrees));
        EXPECT_EQ(hub.places[0].aimDeg, aim) << degrees;
    }
    release(at(41.0));

    // The body dragged left moves the microphone away from the grille, to
    // 300 mm at most (11.8 in).
    hub.distanceUnitBox.setText("in", juce::dontSendNotification);
    // The drags above left the aim at 40 degrees. It is set level again, and the scene refreshed,
    // before a body pixel is looked up.
    hub.places[0].aimDeg = 0.0;
    hub.refreshScene();
    const auto body = bodyOf(0);
    press(body);
    ASSERT_EQ(hub.pressPart, placement::HitPart::body);
    const float zoom = static_cast<float>(hub.captureTab.sceneView().zoom);
    // The side view draws a millimetre as 0.7 figure units, so 70 mm is 49 units, times the zoom
    // in pixels.
    dragTo(body - juce::Point<float>(70.0f * 0.7f * zoom, 0.0f));
    EXPECT_NEAR(hub.places[0].distanceMm, 20.0 + 70.0, 1.0);
    dragTo(body - juce::Point<float>(2000.0f, 0.0f));
    // 11.8 in is 299.72 mm; one tenth more would be 302.26 mm, over the limit.
    EXPECT_NEAR(hub.places[0].distanceMm, 299.72, 1e-9);
    release(body);
}

TEST_F(HubFigure, InAPacksSessionDragsChangeNothingWhileClicksSelect)
{
    auto& hub = shownHub();
    hub.fromPack = true;
    const auto before = hub.places;
    const auto front = frontOf(0);
    press(front);
    // About 72 pixels, far beyond the three that start a drag in an ordinary session.
    dragTo(front + juce::Point<float>(60.0f, 40.0f));
    release(front + juce::Point<float>(60.0f, 40.0f));
    EXPECT_EQ(hub.selectedPlace, 0);
    EXPECT_EQ(hub.places[0].radiusMm, before[0].radiusMm);
    EXPECT_EQ(hub.places[0].angleDeg, before[0].angleDeg);
    EXPECT_EQ(hub.figureCursor(front), juce::MouseCursor(juce::MouseCursor::DraggingHandCursor));
    EXPECT_EQ(hub.figureCursor({ 1.0f, 1.0f }), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    click({ 1.0f, 1.0f });
    EXPECT_EQ(hub.selectedPlace, -1) << "a click on nothing lets go";
}

TEST_F(HubFigure, RepeatedClicksOnStackedMicrophonesStepUpTheHitsAndWrap)
{
    auto& hub = shownHub();
    for (int place : { 1, 2 }) {
        auto& p = hub.places[static_cast<std::size_t>(place)];
        // Copying the whole place gives the same radius and angle and switches it on, so the three
        // microphones coincide in the front view.
        p = hub.places[0];
        p.distanceMm = 40.0 * place; // apart in the side view
    }
    hub.refreshScene();
    const auto front = frontOf(0);
    ASSERT_EQ(placement::hitTest(hub.currentScene(), { front.x, front.y }, hub.captureTab.sceneView()).size(), 3U);
    std::vector<int> selected;
    // One click more than there are microphones, so the last one shows the wrap back to the top.
    for (int i = 0; i < 4; ++i) {
        click(front);
        selected.push_back(hub.selectedPlace);
    }
    // The first click takes the last hit (C); each further one the hit before.
    EXPECT_EQ(selected, (std::vector<int> { 2, 1, 0, 2 }));
    EXPECT_EQ(hub.hoveredPlace, 2);
    hub.captureTab.figure.mouseExit(eventAt({ 1.0f, 1.0f }));
    EXPECT_EQ(hub.hoveredPlace, -1);
}

} // namespace

namespace {

TEST_F(HubFigure, OnlyAnActivePlaceIsSelectedAndItsCardIsScrolledIntoView)
{
    auto& hub = shownHub();
    hub.selectPlace(2);
    EXPECT_EQ(hub.selectedPlace, -1) << "a place that is off";
    hub.places[5].on = true;
    hub.selectPlace(5);
    EXPECT_EQ(hub.selectedPlace, -1) << "the rear behind a closed back";

    // With five cards the list is taller than its view, so the last card starts out of sight and
    // selecting it has to scroll.
    for (int i = 0; i < 5; ++i)
        hub.places[static_cast<std::size_t>(i)].on = true;
    hub.refreshCaptureTab();
    auto& list = hub.captureTab.cardList;
    const auto& room = hub.captureTab.cards[4];
    ASSERT_GT(room.getBottom(), list.getViewPositionY() + list.getViewHeight()) << "the room's card is out of view";
    hub.selectPlace(4);
    EXPECT_EQ(hub.selectedPlace, 4);
    EXPECT_TRUE(room.selected);
    // The list scrolls to the card's top, but no further than its end: with 1000 pixels of cards
    // in a view of 400, a card at 700 gives position 600.
    EXPECT_EQ(list.getViewPositionY(), std::min(room.getY(), list.getViewedComponent()->getHeight() - list.getViewHeight()));
    hub.selectPlace(0);
    EXPECT_FALSE(room.selected);
    EXPECT_TRUE(hub.captureTab.cards[0].selected);
    EXPECT_EQ(list.getViewPositionY(), 0);
}

} // namespace
