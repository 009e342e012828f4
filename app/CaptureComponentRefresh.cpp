// Refreshing the Capture page from the hub's state: the place cards, the
// legend rows under the figure and the place buttons, and the blink of the
// fields still missing. A refresh runs after every small change, so each
// widget is written only where its text, items or drawing would change.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Geometry.h"
#include "scene/MicLooks.h"
#include "scene/UnitText.h"

#include <cmath>

namespace {

// The largest distances the sliders offer: this one for the places at the grille, the next for
// Room and Rear.
constexpr double grilleDistanceLimitMm = 300.0;
constexpr double farDistanceLimitMm = 5000.0;

const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");

// There is no range check: place must be a valid index into slotLetters.
juce::String letterOf(int place)
{
    const auto letter = tarn::placement::slotLetters[static_cast<std::size_t>(place)];
    return juce::String(letter.data(), letter.size());
}

juce::String textOf(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// The legend's word for where on the speaker a radius lies.
const char* zoneWord(int zone)
{
    static constexpr const char* words[] = { "Cap", "Cap Edge", "Cone", "Cone Edge" };
    // A zone outside the table takes the nearest word: 7 reads "Cone Edge".
    return words[std::clamp(zone, 0, 3)];
}

// The radius scan's position: "{index} of {total}" while the scan is on with
// a step of 1 mm or more, else empty.
juce::String scanPosition(const tarn::capture::MicPlace& place, double coneMm)
{
    // Written as a negated >= so that a step that is NaN also ends here.
    if (!place.scanOn || !(place.scanStepMm >= 1.0))
        return {};
    // A start that is not finite counts as the centre, and one beyond the cone as its edge.
    const double start = std::clamp(std::isfinite(place.scanStartMm) ? place.scanStartMm : 0.0, 0.0, coneMm);
    // A negative or non-finite end means the cone's edge, the same rule that leaves the legend's
    // end field empty.
    const double end = std::isfinite(place.scanEndMm) && place.scanEndMm >= 0.0 ? std::min(place.scanEndMm, coneMm)
                                                                                : coneMm;
    // Counts both ends: from 0 to 25 mm in steps of 5 there are 6 stops. The tiny addition keeps a
    // whole number of steps from being floored one too low by rounding, as with 3.3 / 1.1. The
    // absolute value lets a scan run inward too.
    const double total = std::floor((std::abs(end - start) + 1e-9) / place.scanStepMm) + 1.0;
    const double radius = std::isfinite(place.radiusMm) ? place.radiusMm : 0.0;
    // In that scan a radius of 10 mm is stop 10 / 5 + 1 = 3. A radius of 40 mm would be stop 9 and
    // is held at 6.
    const double index = std::clamp(std::round(std::abs(radius - start) / place.scanStepMm) + 1.0, 1.0, total);
    return korvex::core::fill(tarn::tr("{index} of {total}"),
                              { { "index", juce::String(static_cast<long long>(index)) },
                                { "total", juce::String(static_cast<long long>(total)) } });
}

// One value row: its texts, the slider's range (only when it moved) and
// value, and the editor's text unless the user has typed another.
void setValueRow(ValueRow& row, const juce::String& title, const juce::String& caption, double maximum, double step,
                 double value, const juce::String& unit, const juce::String& text)
{
    row.title.setText(title, juce::dontSendNotification);
    row.unit.setText(unit, juce::dontSendNotification);
    row.slider.setTooltip(caption);
    row.editor.setTooltip(caption);
    // The range goes in before the value, because the slider limits a value to the range it has at
    // that moment.
    if (std::abs(row.slider.getMaximum() - maximum) >= 1e-6 || std::abs(row.slider.getInterval() - step) >= 1e-6)
        row.slider.setRange(0.0, maximum, step);
    // Sent without notification, so a refresh is not taken for a move by the user.
    row.slider.setValue(value, juce::dontSendNotification);
    // While the editor still holds the text last shown, nobody has typed in it and it may be
    // replaced; spaces at the ends do not count as typing.
    if (row.editor.getText().trim() == row.shownText.trim())
        row.setValueText(text);
}

} // namespace

// Tints the place's model and input boxes by the pulse where something is
// missing (a usable place of one's own session without a model, or without
// an input the device has), else gives them their plain colours; true when
// something was missing.
static bool tintMissing(CaptureComponent& hub, int place, bool openBack)
{
    const auto at = static_cast<std::size_t>(place);
    auto& card = hub.captureTab.cards[at];
    bool modelMissing = false;
    bool inputMissing = false;
    // For a pack session or a place not in use both flags stay false, so the boxes still get their
    // plain colours back below.
    if (!hub.fromPack && tarn::capture::isActivePlace(hub.places, openBack, place)) {
        modelMissing = tarn::capture::isBlankModel(hub.places[at].model);
        const std::int32_t input = hub.inputOf[at];
        // With 2 inputs, 0 and 1 are valid, while -1 and 2 are missing. With no inputs at all
        // nothing is marked, as no choice could mend it.
        inputMissing = hub.inputCount >= 1 && (input < 0 || input >= hub.inputCount);
    }
    // Uses the last pulse level stored by pulseMissing, so a refresh between two pulses keeps the
    // blink where it was.
    const auto tint = korvex::appkit::tintByLevel(card.colour, static_cast<float>(hub.pulseLevel));
    tint(card.modelBox, modelMissing);
    tint(card.inputBox, inputMissing);
    return modelMissing || inputMissing;
}

// Writes each place's card, button and legend, then applies visibility, layout, scene and
// readiness once for all places. The steps after the loop rely on what it has written.
void CaptureComponent::refreshCaptureTab()
{
    const bool openBack = hasOpenBack();
    const double coneMm = tarn::placement::coneRadius(speakerInches);
    int usable = 0;
    // Counted ahead of the main loop, since each card needs the total to decide on its off switch.
    for (int i = 0; i < tarn::capture::placeCount; ++i)
        usable += tarn::capture::isActivePlace(places, openBack, i) ? 1 : 0;

    std::array<bool, tarn::capture::placeCount> cardShown {};
    std::array<bool, tarn::capture::placeCount> buttonShown {};
    for (int i = 0; i < tarn::capture::placeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const auto& place = places[at];
        auto& card = captureTab.cards[at];
        const juce::Colour colour = tarn::ui::channelColours[at];
        const bool grille = i < tarn::placement::kRoomSlot;
        cardShown[at] = tarn::capture::isActivePlace(places, openBack, i);
        // A place shows either its card or the button that switches it on; a pack session shows no
        // such buttons.
        buttonShown[at] = !cardShown[at] && !fromPack;

        card.isGrille = grille;
        card.colour = colour;
        card.title.setColour(juce::Label::textColourId, colour);
        card.response.colour = colour;
        for (auto& row : card.rows) {
            row.slider.setColour(juce::Slider::thumbColourId, colour);
            row.slider.setColour(juce::Slider::trackColourId, colour.withAlpha(0.45f));
        }

        juce::String title = letterOf(i) + dot
            + tarn::tr(grille ? "Grille" : i == tarn::placement::kRoomSlot ? "Room" : "Rear");
        if (i == tarn::capture::rearPlace)
            title << dot << tarn::tr("open back");
        card.title.setText(title, juce::dontSendNotification);

        refreshInputs(i);
        card.selected = i == selectedPlace;
        tintMissing(*this, i, openBack);
        // The last usable place gets no off switch, so its card cannot leave the session without a
        // mic.
        card.switchOff.setVisible(cardShown[at] && usable >= 2);

        // The microphone's drawing, read again only when its text changed.
        const bool noModel = tarn::capture::isBlankModel(place.model);
        // Without a model the icon is faded and drawn with no particular look.
        card.iconAlpha = noModel ? 0.35f : 1.0f;
        card.setIcon(tarn::placement::micIconSvg(noModel ? nullptr : tarn::placement::micLookFor(place.model),
                                                 tarn::ui::colourText(colour)));
        card.repaint();

        // The model box, refilled only when it shows another model.
        const juce::String model = textOf(place.model);
        // Refilling on every refresh would rebuild the list for nothing.
        if (card.modelBox.getText() != model)
            resetModelCombo(card.modelBox, model);

        refreshValueRows(i);
        card.resized();

        auto& button = captureTab.placeButtons[at];
        button.setButtonText(grille ? letterOf(i) : tarn::tr(i == tarn::placement::kRoomSlot ? "Room" : "Rear"));
        if (i == tarn::capture::rearPlace) {
            // The rear button stays visible but disabled while the back is closed, and its tooltip
            // says what is needed.
            button.setEnabled(openBack);
            button.setTooltip(openBack ? tarn::tr("Switch this mic place on")
                                       : tarn::tr("Needs an open back (set it on the Session page)"));
        }

        // Room and Rear have no legend row, so legends must not be indexed for them.
        if (!grille)
            continue;
        auto& legend = captureTab.legends[at];
        legend.colour = colour;
        legend.head = letterOf(i) + dot + tarn::tr(zoneWord(tarn::placement::zoneOf(place.radiusMm, speakerInches)));
        // An angle that is not finite counts as 0 and reads "on-axis", as does a negative one.
        const double aim = std::isfinite(place.aimDeg) ? place.aimDeg : 0.0;
        const juce::String aimText = aim <= 0.0
            ? tarn::tr("on-axis")
            : korvex::core::fill(tarn::tr("turned {angle} to the cap"),
                                 { { "angle", textOf(angleText(aim)) } });
        legend.detail = "r " + textOf(numberText(place.radiusMm)) + " mm" + dot + aimText;
        legend.scan.setButtonText(tarn::tr("Scan"));
        legend.scan.setToggleState(place.scanOn, juce::dontSendNotification);
        legend.stepLabel.setText(tarn::tr("step"), juce::dontSendNotification);
        legend.toLabel.setText(tarn::tr("to"), juce::dontSendNotification);
        legend.edgeEditor.setTextToShowWhenEmpty(tarn::tr("edge"), tarn::ui::palette::greyText);
        // An editor with the keyboard focus is left alone, or a refresh would overwrite a number
        // half typed.
        if (!legend.stepEditor.hasKeyboardFocus(true))
            legend.stepEditor.setText(textOf(numberText(place.scanStepMm)), false);
        // For a scan that runs to the cone's edge the text is empty, which lets the "edge" hint
        // show through.
        if (!legend.edgeEditor.hasKeyboardFocus(true))
            legend.edgeEditor.setText(place.scanEndMm < 0.0 || !std::isfinite(place.scanEndMm)
                                          ? juce::String()
                                          : textOf(numberText(place.scanEndMm)),
                                      false);
        legend.position.setText(scanPosition(place, coneMm), juce::dontSendNotification);
        legend.expanded = place.scanOn;
        for (juce::Component* part : std::initializer_list<juce::Component*> {
                 &legend.stepLabel, &legend.firstUnit, &legend.secondUnit, &legend.toLabel, &legend.position,
                 &legend.stepEditor, &legend.edgeEditor })
            part->setVisible(place.scanOn);
        // A place that is already scanning keeps its toggle even with the feature off, so the scan
        // can still be switched off.
        legend.scan.setVisible(features.radiusScan || place.scanOn);
        legend.resized();
        legend.repaint();
    }

    // There are fewer legends than places, hence the size test inside the loop.
    for (std::size_t i = 0; i < cardShown.size(); ++i) {
        captureTab.cards[i].setVisible(cardShown[i]);
        captureTab.placeButtons[i].setVisible(buttonShown[i]);
        if (i < captureTab.legends.size())
            captureTab.legends[i].setVisible(cardShown[i]);
    }

    // Laid out only now, when the visibility of every card, button and legend is settled.
    captureTab.resized();
    // The header row makes room for the place buttons shown.
    layoutNav();
    refreshScene();
    refreshReadiness();
}

// Row 0 is the radius, row 1 the distance and row 2 the angle. Room and Rear use only the
// distance, so the method returns after that row for them.
void CaptureComponent::refreshValueRows(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    const auto at = static_cast<std::size_t>(place);
    const auto& p = places[at];
    auto& rows = captureTab.cards[at].rows;
    const bool inches = usesInches();
    const juce::String unit = inches ? "in" : "mm";
    // A slider step is 1 mm or 0.1 in, depending on the unit shown.
    const double step = inches ? 0.1 : 1.0;
    const bool grille = place < tarn::placement::kRoomSlot;

    const double farLimit = grille ? grilleDistanceLimitMm : farDistanceLimitMm;
    const char* distanceCaption = grille                                ? "From the mic's tip to the grille cloth"
        : place == tarn::placement::kRoomSlot                          ? "From the mic to the cab"
                                                                        : "From the mic to the cab's back";
    // Limits and stored values are in millimetres; both are converted here, so the slider works in
    // the unit on display.
    setValueRow(rows[1], tarn::tr("Distance"), tarn::tr(distanceCaption), distanceFloorInUnit(farLimit, inches), step,
                distanceInUnit(p.distanceMm, inches), unit, valueText(place, 1));
    if (!grille)
        return;
    setValueRow(rows[0], tarn::tr("Radius"), tarn::tr("From the speaker's centre"),
                distanceFloorInUnit(coneLimitMm(), inches), step, distanceInUnit(p.radiusMm, inches), unit,
                valueText(place, 0));
    // Degrees need no conversion, and an angle that is not finite puts the slider at 0.
    setValueRow(rows[2], tarn::tr("Angle"), tarn::tr("Turned toward the cap, 0 to 60 degrees"), 60.0, 1.0,
                std::isfinite(p.aimDeg) ? p.aimDeg : 0.0, juce::String::fromUTF8("\xc2\xb0"), valueText(place, 2));
}

void CaptureComponent::pulseMissing(double level)
{
    // Stored before the loop, because tintMissing reads it from the hub.
    pulseLevel = level;
    const bool openBack = hasOpenBack();
    bool missing = false;
    // The call stands before the ||, so every place is tinted; the other way round, the first
    // missing field would stop the rest from being updated.
    for (int i = 0; i < tarn::capture::placeCount; ++i)
        missing = tintMissing(*this, i, openBack) || missing;
    // With nothing missing there is no blink to draw, and the scene is left as it is.
    if (missing)
        refreshScene();
}
