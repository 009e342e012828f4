// The Capture page's placement figure: its scene and labels, its refresh,
// the selected place, and what the mouse does in it.

#include "app/CaptureComponent.h"

#include "app/logic/CaptureReadiness.h"
#include "app/logic/FigurePointer.h"
#include "app/widgets/Palette.h"
#include "kit/core/AppTexts.h"
#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/Geometry.h"
#include "scene/TakeScene.h"
#include "scene/UnitText.h"

#include <cmath>
#include <cstddef>

namespace {

using tarn::capture::placeCount;
namespace placement = tarn::placement;

// Written as a negation so that NaN counts as different: any comparison with NaN is false, and a
// plain "greater than" would call the values equal. 10.0 and 10.0000001 are the same here.
bool differs(double a, double b)
{
    return !(std::abs(a - b) < 1e-6);
}

} // namespace

// Built afresh from the current state on each call and changes nothing. Drawing and hit testing
// both use it, so the mouse meets the microphones where the setup puts them.
placement::Scene CaptureComponent::currentScene() const
{
    placement::Scene scene;
    const bool openBack = hasOpenBack();
    scene.speakerInches = tarn::capture::speakerInchesOf(sessionTab.form.rig());
    scene.closedBack = openBack ? 0 : 1;
    scene.accent = tarn::ui::colourText(tarn::ui::palette::accent);
    scene.accentLight = tarn::ui::colourText(tarn::ui::palette::lightViolet);
    scene.secondAccent = tarn::ui::colourText(tarn::ui::palette::orange);
    scene.pulse = pulseLevel;
    // Read once for the whole scene, so that all microphones agree even if the noise is switched
    // while the loop runs.
    const bool noise = engine.noiseOn.load(std::memory_order_acquire);
    for (int i = 0; i < placeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const MicPlace& p = places[at];
        placement::MicEntry& mic = scene.mics[at];
        mic.on = tarn::capture::isActivePlace(places, openBack, i);
        mic.colour = tarn::ui::colourText(tarn::ui::channelColours[at]);
        placement::setMicModel(mic, p.model);
        mic.radiusMm = p.radiusMm;
        mic.angleDeg = p.angleDeg;
        mic.aimDeg = p.aimDeg;
        mic.distanceMm = p.distanceMm;
        mic.scanOn = p.scanOn;
        mic.scanStepMm = p.scanStepMm;
        mic.scanEndMm = p.scanEndMm;
        // With 2 inputs, 0 and 1 are valid, while -1 and 2 count as missing. An inputCount of 0
        // flags no place, as there is nothing to compare with.
        const bool inputMissing = inputCount > 0 && (inputOf[at] < 0 || inputOf[at] >= inputCount);
        mic.problem = !fromPack && mic.on && (tarn::capture::isBlankModel(p.model) || inputMissing);
        // Without noise the stored zones are ignored, so old levels do not stay on the figure. The
        // cast relies on the numbers in levelZones matching those of placement::Level.
        mic.level = noise ? static_cast<placement::Level>(levelZones[at]) : placement::Level::none;
    }
    return scene;
}

placement::Labels CaptureComponent::figureLabels() const
{
    placement::Labels labels;
    labels.frontTitle = tarn::tr("The speaker from the front").toStdString();
    labels.sideTitle = tarn::tr("The speaker from the side").toStdString();
    const bool inches = usesInches();
    for (std::size_t i = 0; i < labels.mics.size(); ++i) {
        auto& label = labels.mics[i];
        label.name = std::string(placement::slotLetters[i]);
        label.distance = distanceWithUnit(places[i].distanceMm, inches);
        label.angle = angleText(places[i].aimDeg);
    }
    return labels;
}

void CaptureComponent::refreshScene()
{
    const auto scene = currentScene();
    auto& kept = captureTab.figureLayout;
    // A drag keeps the view it started on, so that the pointer stays on the
    // microphone it moves.
    const placement::FigureLayout next =
        pressedPlace >= 0 && dragging ? kept : placement::layout(scene, kept);
    // The comparison must come before the assignment below, because kept refers to the stored
    // layout itself. The page is laid out again only when the figure's shape moved, so a mere
    // hover costs just a redraw.
    const bool reshaped = differs(next.x, kept.x) || differs(next.y, kept.y) || differs(next.width, kept.width)
                          || differs(next.height, kept.height) || differs(next.frontX, kept.frontX);
    kept = next;
    if (reshaped)
        captureTab.resized();
    const placement::Focus focus { selectedPlace, hoveredPlace };
    captureTab.figure.setFigure(placement::figureSvg(scene, figureLabels(), focus, next),
                                { next.x, next.y, next.width, next.height });
}

// An inactive place turns into -1, which means no selection. Asking for the place already selected
// returns before anything is repainted or scrolled.
void CaptureComponent::selectPlace(int place)
{
    if (!tarn::capture::isActivePlace(places, hasOpenBack(), place))
        place = -1;
    if (place == selectedPlace)
        return;
    selectedPlace = place;
    for (int i = 0; i < placeCount; ++i) {
        auto& card = captureTab.cards[static_cast<std::size_t>(i)];
        // Only cards whose state changes are repainted: going from place 2 to 5 touches those two.
        if (card.selected != (i == place)) {
            card.selected = i == place;
            card.repaint();
        }
    }
    if (place >= 0) {
        auto& list = captureTab.cardList;
        const auto& card = captureTab.cards[static_cast<std::size_t>(place)];
        const int top = list.getViewPositionY();
        // Scrolls only if the card is partly out of view. With the view at 100 and 300 high, a
        // card from 350 to 450 passes 400 and is brought to the top, while one from 150 to 250
        // stays put.
        if (card.getY() < top || card.getBottom() > top + list.getViewHeight())
            list.setViewPosition(0, card.getY());
    }
    refreshScene();
}

// --- the figure's mouse ---

namespace {

std::vector<placement::Hit> hitsAt(const placement::Scene& scene, const placement::View& view,
                                   juce::Point<float> point)
{
    return placement::hitTest(scene, { point.x, point.y }, view);
}

} // namespace

void CaptureComponent::figureDown(juce::Point<float> point)
{
    const auto scene = currentScene();
    const auto view = captureTab.sceneView();
    const auto hits = hitsAt(scene, view, point);
    const int place = tarn::capture::placeUnder(hits, selectedPlace);
    pressedPlace = place;
    // Must be worked out before selectPlace() below changes selectedPlace. figureUp() uses it to
    // tell the click that selects a microphone from a second click on it.
    pressChangedSelection = place != selectedPlace;
    dragging = false;
    pressPoint = point;
    pressPart = tarn::capture::partOf(hits, place);
    if (placement::isGrilleSlot(place) && pressPart == placement::HitPart::body) {
        const auto side = placement::sidePoint(scene.mics[static_cast<std::size_t>(place)], scene.speakerInches);
        // Keeps the gap between pointer and microphone, so that the microphone does not jump when
        // the drag begins. With side.x 100, view.x 8 and zoom 1 it stands at 250; a press at 254
        // stores 4. figureDrag() then gets 8 + (254 - 4) - 158 = 100, the same place.
        grabOffset = static_cast<float>(point.x - (side.x + 158.0 - view.x) * view.zoom);
    }
    selectPlace(place);
}

void CaptureComponent::figureDrag(juce::Point<float> point)
{
    // A pack's placement is shown, not changed.
    if (fromPack || !placement::isGrilleSlot(pressedPlace))
        return;
    if (!dragging) {
        // Movement under 3 pixels still counts as a click. Once dragging is set it holds until the
        // next press, even if the pointer returns to where it started.
        if (point.getDistanceFrom(pressPoint) < 3.0f)
            return;
        dragging = true;
    }
    auto& p = places[static_cast<std::size_t>(pressedPlace)];
    const double inches = tarn::capture::speakerInchesOf(sessionTab.form.rig());
    const bool inUnitInches = usesInches();
    const auto view = captureTab.sceneView();
    switch (pressPart) {
    case placement::HitPart::front: {
        const auto polar = placement::frontPolar({ point.x, point.y }, inches, view);
        const double limit = tarn::capture::floorInUnitMm(placement::coneRadius(inches), inUnitInches);
        // The limit is applied before the value is cleaned and the zero floor after it, so the
        // stored radius cannot be negative.
        p.radiusMm = std::max(cleanMm(std::min(limit, polar.radiusMm)), 0.0);
        p.angleDeg = polar.angleDeg;
        // A scan starts at the microphone, so its start follows each step of the drag. figureUp()
        // calls saveScan() once, at the end.
        if (p.scanOn)
            p.scanStartMm = p.radiusMm;
        break;
    }
    case placement::HitPart::body: {
        const double limit = tarn::capture::floorInUnitMm(300.0, inUnitInches);
        double u = view.x + (point.x - grabOffset) / view.zoom - 158.0;
        // A position that is not finite falls back to 470, which the next step turns into a
        // distance of 0.
        if (!std::isfinite(u))
            u = 470.0;
        // Distance grows as the pointer moves left, in whole millimetres. With a scale of 2, u =
        // 270 gives (470 - 270) / 2 = 100.
        double distance = std::round((470.0 - u) / placement::sideScale(inches));
        if (!std::isfinite(distance))
            distance = 0.0;
        p.distanceMm = std::min(std::clamp(distance, 0.0, 300.0), limit);
        break;
    }
    case placement::HitPart::handle: {
        const auto anchor =
            placement::sidePoint(currentScene().mics[static_cast<std::size_t>(pressedPlace)], inches);
        // The pointer goes through the same shift and zoom as the body drag, which puts it in the
        // coordinates of the anchor. Without that the angle between them would be meaningless.
        const placement::Point pointer { view.x + point.x / view.zoom - 158.0, view.y + point.y / view.zoom };
        p.aimDeg = tarn::capture::handleAim(anchor, pointer, p.angleDeg);
        break;
    }
    }
    setupChanged();
}

void CaptureComponent::figureUp(juce::Point<float> point)
{
    if (pressedPlace >= 0) {
        // A press that has just selected the microphone ends here without moving on to the one
        // beneath; otherwise a first click on a stack would skip the top one.
        if (!dragging && !pressChangedSelection) {
            // A second click on the selected microphone: the one beneath it.
            const auto hits = hitsAt(currentScene(), captureTab.sceneView(), point);
            selectPlace(tarn::capture::stackedPlace(hits, selectedPlace));
        } else if (dragging && pressPart == placement::HitPart::front
                   && places[static_cast<std::size_t>(pressedPlace)].scanOn) {
            saveScan(pressedPlace);
        }
    }
    // Cleared before refreshScene(), which keeps the old view while a place is pressed and
    // dragged. In the other order the figure would not be fitted to the new placement. The new
    // layout may put something else under the pointer, so the hover is worked out again last.
    pressedPlace = -1;
    refreshScene();
    figureMove(point);
}

void CaptureComponent::figureMove(juce::Point<float> point)
{
    const int place = tarn::capture::placeUnder(hitsAt(currentScene(), captureTab.sceneView(), point), selectedPlace);
    // Mouse moves come in great numbers, so the figure is redrawn only when the hovered place
    // changes.
    if (place == hoveredPlace)
        return;
    hoveredPlace = place;
    refreshScene();
}

void CaptureComponent::figureExit()
{
    if (hoveredPlace < 0)
        return;
    hoveredPlace = -1;
    refreshScene();
}

// Mirrors figureDrag(): a place off the grille can be clicked but not dragged, a body moves only
// sideways, and the other parts move freely.
juce::MouseCursor CaptureComponent::figureCursor(juce::Point<float> point) const
{
    const auto hits = hitsAt(currentScene(), captureTab.sceneView(), point);
    const int place = tarn::capture::placeUnder(hits, selectedPlace);
    if (place < 0)
        return juce::MouseCursor::NormalCursor;
    if (!placement::isGrilleSlot(place))
        return juce::MouseCursor::PointingHandCursor;
    return tarn::capture::partOf(hits, place) == placement::HitPart::body ? juce::MouseCursor::LeftRightResizeCursor
                                                                         : juce::MouseCursor::DraggingHandCursor;
}

// The callbacks hold a plain pointer to this component, so it must still exist whenever the figure
// or the tab calls them.
void CaptureComponent::wireFigure()
{
    auto& figure = captureTab.figure;
    figure.onDown = [this](juce::Point<float> point) { figureDown(point); };
    figure.onDrag = [this](juce::Point<float> point) { figureDrag(point); };
    figure.onUp = [this](juce::Point<float> point) { figureUp(point); };
    figure.onMove = [this](juce::Point<float> point) { figureMove(point); };
    figure.onExit = [this] { figureExit(); };
    figure.cursorFor = [this](juce::Point<float> point) { return figureCursor(point); };
    captureTab.onEscape = [this] { selectPlace(-1); };
}
