// The Capture page in ui_snapshots, its widgets filled directly as the main
// component fills them: six cards, the legend rows with two scans open, and
// either a failed save with a readiness message or the readiness steps.

#include "app/pages/CaptureTab.h"
#include "app/widgets/Palette.h"
#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/MicLooks.h"

#include "tests/scene/Fixtures.h"
#include "tests/ui/Snapshots.h"

#include <cmath>

namespace {

namespace tp = tarn::placement;

// The literals hold UTF-8 bytes written as escapes. JUCE's plain constructor from a char pointer
// expects ASCII, so text with a middle dot, a dash or a degree sign goes through here.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

// Writes the colour as "#RRGGBB" for use in SVG. The argument false leaves the alpha out, so
// 0xffff8a3d becomes "#FF8A3D".
std::string hexColour(juce::Colour colour)
{
    return ("#" + colour.toDisplayString(false).toUpperCase()).toStdString();
}

// The place must be 0 to 5, since it indexes the titles, levels and colours directly: 0 to 3 are
// the grille microphones A to D, 4 is the room and 5 the rear.
void fillCard(PlaceCard& card, int place, const tp::MicEntry& mic)
{
    const char* const titles[] = { "A \xc2\xb7 Grille", "B \xc2\xb7 Grille", "C \xc2\xb7 Grille", "D \xc2\xb7 Grille",
                                   "E \xc2\xb7 Room", "F \xc2\xb7 Rear \xc2\xb7 open back" };
    const juce::Colour colour = tarn::ui::channelColours[static_cast<std::size_t>(place)];
    card.isGrille = place < 4;
    card.colour = colour;
    card.title.setText(utf8(titles[place]), juce::dontSendNotification);
    card.title.setColour(juce::Label::textColourId, colour);
    card.response.colour = colour;
    card.selected = place == 3;

    // The id for "No input" lies far from the input numbers, which serve as the ids of the other
    // items. Card A thus selects "In 1" and card F "In 6".
    card.inputBox.addItem("No input", 100001);
    for (int n = 1; n <= 6; ++n)
        card.inputBox.addItem("In " + juce::String(n), n);
    card.inputBox.setSelectedId(place + 1, juce::dontSendNotification);
    // The look is a pointer that may be null; the name then stays empty.
    const juce::String model = mic.look != nullptr ? juce::String(std::string(mic.look->name)) : juce::String();
    card.modelBox.addItem(model, 1);
    card.modelBox.setSelectedId(1, juce::dontSendNotification);
    card.setIcon(tp::micIconSvg(mic.look, hexColour(colour)));

    const char* const names[] = { "Radius", "Distance", "Angle" };
    const double values[] = { mic.radiusMm, mic.distanceMm, mic.aimDeg };
    // The distance reaches 300 mm at the grille and 5000 mm for the room and rear microphones. The
    // order of the three arrays has to agree, as one index reads them all.
    const double maxima[] = { 152, place < 4 ? 300.0 : 5000.0, 60 };
    for (std::size_t r = 0; r < 3; ++r) {
        auto& row = card.rows[r];
        row.title.setText(names[r], juce::dontSendNotification);
        row.unit.setText(r == 2 ? utf8("\xc2\xb0") : juce::String("mm"), juce::dontSendNotification);
        // The range comes before the value because a slider limits its value to the range it has
        // at that moment, and a new JUCE slider goes from 0 to 10.
        row.slider.setRange(0.0, maxima[r], 1.0);
        row.slider.setValue(values[r], juce::dontSendNotification);
        row.slider.setColour(juce::Slider::thumbColourId, colour);
        row.slider.setColour(juce::Slider::trackColourId, colour.withAlpha(0.45f));
        // The cast cuts the fraction off, so 42.7 would read "42".
        row.setValueText(juce::String(static_cast<int>(values[r])));
    }

    // Levels while the noise plays: in the zone, too quiet, too hot; the room
    // shows its last IR's curve instead.
    const float levels[] = { -18.0f, -34.0f, -9.0f, -21.0f, -120.0f, -44.0f };
    card.meter.active = place != 4;
    card.meter.level = levels[place];
    card.levelLabel.setText(place == 4 ? utf8("\xe2\x80\x94") : juce::String(std::lround(levels[place])) + " dB",
                            juce::dontSendNotification);
    // Green marks the zone from -26 to -12 dB, both ends included: A at -18 and D at -21 are
    // green, while B at -34, C at -9 and F at -44 stay grey.
    card.levelLabel.setColour(juce::Label::textColourId,
                              levels[place] >= -26.0f && levels[place] <= -12.0f ? tarn::ui::palette::green
                                                                                  : tarn::ui::palette::greyText);
    if (place == 4) {
        // A made-up curve of 64 points: it starts at -6, falls with the square of the position,
        // and carries a ripple of 3 either way. The last point is -6 - 14 plus a ripple of about
        // 0.35, so about -19.6.
        for (int i = 0; i < 64; ++i)
            card.response.points.push_back(-6.0 - 14.0 * std::pow(static_cast<double>(i) / 63.0, 2.0)
                                           + 3.0 * std::sin(i * 0.7));
        card.snrLabel.setText("SNR 61.8 dB", juce::dontSendNotification);
        // The meter and its label give way to the curve and the SNR text, so one pair is hidden as
        // the other is shown.
        card.meter.setVisible(false);
        card.levelLabel.setVisible(false);
        card.response.setVisible(true);
        card.snrLabel.setVisible(true);
    }
    if (place == 0) {
        card.resultLine.setText("peak -6.2 dBFS", juce::dontSendNotification);
        card.resultLine.setVisible(true);
    }
    // The clipped take belongs to the card whose level, -9, is above the zone.
    if (place == 2) {
        card.resultLine.setText("OVERLOAD - clipped", juce::dontSendNotification);
        card.resultLine.setColour(juce::Label::textColourId, tarn::ui::palette::lightOrange);
        card.resultLine.setVisible(true);
    }
    card.setVisible(true);
}

// Takes places 0 to 3, the grille microphones, as there are four zone names. The zones are fixed
// texts and are not worked out from the microphone's radius.
void fillLegend(LegendRow& row, int place, const tp::MicEntry& mic, bool scanning)
{
    const char* const zones[] = { "Cap Edge", "Cone Edge", "Cap", "Cone Edge" };
    row.colour = tarn::ui::channelColours[static_cast<std::size_t>(place)];
    row.head = utf8(tp::slotLetters[static_cast<std::size_t>(place)].data()) + utf8(" \xc2\xb7 ") + zones[place];
    // A microphone at radius 42 turned by 15 reads "r 42 mm · turned 15° to the cap", and one with
    // aim 0 ends in "on-axis". Both branches have to be a juce::String for the conditional to have
    // one type.
    row.detail = "r " + juce::String(static_cast<int>(mic.radiusMm)) + utf8(" mm \xc2\xb7 ")
        + (mic.aimDeg > 0 ? "turned " + juce::String(static_cast<int>(mic.aimDeg)) + utf8("\xc2\xb0 to the cap")
                          : juce::String("on-axis"));
    row.scan.setButtonText("Scan");
    row.scan.setToggleState(scanning, juce::dontSendNotification);
    row.stepLabel.setText("step", juce::dontSendNotification);
    row.toLabel.setText("to", juce::dontSendNotification);
    row.edgeEditor.setTextToShowWhenEmpty("edge", tarn::ui::palette::greyText);
    row.stepEditor.setText("5", juce::dontSendNotification);
    // Row C holds an edge of 60, while the others stay empty and show the grey word "edge" once
    // opened.
    row.edgeEditor.setText(place == 2 ? "60" : "", juce::dontSendNotification);
    row.position.setText(place == 2 ? "5 of 8" : "4 of 21", juce::dontSendNotification);
    // The flag decides the height the page gives the row; the seven parts of the scan line have to
    // be shown or hidden separately, which the loop does. Its list names the element type because
    // the members are of different classes and no common type would be deduced.
    row.expanded = scanning;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &row.stepLabel, &row.firstUnit, &row.toLabel,
                                                                          &row.secondUnit, &row.position,
                                                                          &row.stepEditor, &row.edgeEditor })
        c->setVisible(scanning);
    row.setVisible(true);
}

// Builds a whole page without the main component. Both variants share the scene, cards and legends
// and differ in the readiness line, the status and the buttons for a failed save.
std::unique_ptr<juce::Component> capturePage(bool failedSave)
{
    auto tab = std::make_unique<CaptureTab>();
    tp::Scene scene = scenetest::fullScene();
    // One layout is used for the SVG, for the box given to the view and for the page's own record.
    // If they differed, the figure would be drawn at one place and measured at another.
    const tp::FigureLayout layout = tp::layout(scene, {});
    const std::string svg = tp::figureSvg(scene, scenetest::labelsFor(scene), tp::Focus { 3, 4 }, layout);
    tab->figureLayout = layout;
    tab->figure.setFigure(svg, { layout.x, layout.y, layout.width, layout.height });

    for (int place = 0; place < 6; ++place)
        fillCard(tab->cards[static_cast<std::size_t>(place)], place, scene.mics[static_cast<std::size_t>(place)]);
    for (int place = 0; place < 4; ++place)
        fillLegend(tab->legends[static_cast<std::size_t>(place)], place, scene.mics[static_cast<std::size_t>(place)],
                   place == 0 || place == 2);

    tab->noiseButton.setButtonText(utf8("\xe2\x96\xa0  Stop the noise"));
    tab->noiseButton.fillOn = juce::Colour(0xff6f58c9);
    // The tail grows with the sweep and is rounded up to a tenth of a second: 10 s gives 5 / 9 + 1
    // = 1.556, shown as 1.6, and 20 s gives 2.7. Subtracting 1e-9 keeps a value that is already a
    // full tenth, such as 1.0 for 5 s, from being lifted to the next by a rounding error.
    for (int seconds : { 5, 10, 15, 20 })
        tab->sweepBox.addItem("Sweep " + juce::String(seconds) + " s, tail "
                                  + juce::String(std::ceil(((seconds - 5) / 9.0 + 1.0) * 10.0 - 1e-9) / 10.0, 1)
                                  + " s",
                              seconds);
    // The ids are the seconds, so this selects the 10 second sweep and not the tenth item.
    tab->sweepBox.setSelectedId(10, juce::dontSendNotification);
    tab->captureButton.setButtonText("Capture");
    tab->stepBar.setTargets("Session", "Mix");
    tab->readyLine.names = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
    if (failedSave) {
        // A message takes the place of the four steps in the readiness line, so no step states are
        // set in this variant.
        tab->readyLine.message = utf8("Capture unavailable \xe2\x80\x94 start your own session");
        tab->captureButton.setEnabled(false);
        tab->retryButton.setButtonText("Retry saving");
        tab->discardButton.setButtonText("Discard");
        tab->retryButton.setVisible(true);
        tab->discardButton.setVisible(true);
        // The status line shows the first of the two lines; the whole text goes into its tooltip
        // and is not visible in the picture.
        tab->setStatus("Saving the take failed: the disk is full.\nFree some space, then retry.",
                       tarn::ui::palette::lightOrange);
    } else {
        // The flags follow the order of the names above, so the step still open is "Levels set".
        // That fits the status below and card B's level of -34.
        tab->readyLine.ok = { true, true, true, false };
        tab->setStatus("Mic B is too quiet: turn its gain up.", tarn::ui::palette::lightOrange);
    }
    return tab;
}

// This object is constructed before main runs, so the entries carry functions that build a page
// and not finished pages, which would need JUCE to be running. Each variant appears at two sizes
// under one name.
const test::ui::AddSnapshots added {
    { "app/capture-failed-save", 1280, 880, [] { return capturePage(true); } },
    { "app/capture-failed-save", 1040, 760, [] { return capturePage(true); } },
    { "app/capture-steps", 1280, 880, [] { return capturePage(false); } },
    { "app/capture-steps", 1040, 760, [] { return capturePage(false); } },
};

} // namespace
