// Whether a capture can be made: the ready line, the Capture button and the
// hint line under it.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Scene.h"

#include <algorithm>
#include <array>

namespace {

juce::String placeName(int place)
{
    return juce::String::fromUTF8(tarn::placement::slotName(place).c_str());
}

} // namespace

juce::String CaptureComponent::readinessText(const Readiness& result) const
{
    const bool noise = engine.noiseOn.load(std::memory_order_acquire);
    const char* text = nullptr;
    switch (result.kind) {
    case Readiness::noModel:
        text = "{place}: choose a model to capture.";
        break;
    case Readiness::noInput:
        text = "{place}: choose its input on its card.";
        break;
    case Readiness::sharedInput:
        text = "{place} and {other} share an input: give each its own on its card.";
        break;
    case Readiness::noLevel:
        text = noise ? "{place}: no level yet - check its input and its gain."
                     : "Play the noise and bring every mic into the green zone.";
        break;
    case Readiness::tooQuiet:
        text = "{place} is too quiet: raise its gain into the green zone.";
        break;
    case Readiness::tooHot:
        text = "{place} is too hot: lower its gain into the green zone.";
        break;
    // Ready lands here, and so does a kind without a case of its own.
    default:
        text = noise ? "Every mic is in the green zone." : "Ready to capture.";
        break;
    }
    return korvex::core::fill(tarn::tr(text),
                              { { "place", placeName(result.place) }, { "other", placeName(result.other) } });
}

// Works out four checks (device, rig, mics, levels) and feeds them to the ready line, the Capture
// button and the hint. The result stays in the readiness member, which the hint reads again at the
// end.
void CaptureComponent::refreshReadiness()
{
    const bool openBack = hasOpenBack();
    readiness = tarn::capture::readinessOf(places, openBack, tarn::capture::clippedInputs(inputOf, inputCount),
                                           levelZones);
    refreshDevice();

    const auto rig = sessionTab.form.rig();
    const bool deviceOk = inputCount > 0 && deviceRule.chosenIsOpen();
    const bool rigOk = tarn::library::isRigComplete(rig);
    // A range test on the enum: noModel to sharedInput must stay next to each other, with the
    // level kinds outside. A place that is too hot then passes the mics step and fails only the
    // levels step.
    const bool micsOk = readiness.kind < Readiness::noModel || readiness.kind > Readiness::sharedInput;
    const bool levelsOk = readiness.kind == Readiness::ready;

    auto& line = captureTab.readyLine;
    const std::array<bool, 4> steps { deviceOk, rigOk, micsOk, levelsOk };
    const auto message = fromPack ? tarn::tr("Capture unavailable \xe2\x80\x94 start your own session") : juce::String();
    // Compared first, so that a refresh that changes nothing causes no repaint.
    if (line.ok != steps || line.message != message) {
        line.ok = steps;
        line.message = message;
        line.repaint();
    }

    // The four steps alone are not enough: a running or ending capture and a pack session also
    // keep the button off.
    captureTab.captureButton.setEnabled(deviceOk && rigOk && micsOk && levelsOk && !captureRunning() && !fromPack);
    refreshPageGates();

    // Looks at the first four places only, and a scan counts only while its place is on. During a
    // scan the button never says "Capture again", since each stop is a new set-up.
    const bool scanning = std::any_of(places.begin(), places.begin() + 4,
                                      [](const MicPlace& place) { return place.on && place.scanOn; });
    // The template goes in with its placeholders unfilled; captureButtonText gets the places and
    // the speaker size to go with it.
    const auto buttonText = tarn::capture::captureButtonText(
        places, tarn::capture::speakerInchesOf(rig), tarn::tr(setupCaptured && !scanning ? "Capture again" : "Capture"),
        tarn::tr("{model} @ {radius} mm ({index} of {total})"), tarn::tr("mic"));
    if (captureTab.captureButton.getButtonText() != buttonText) {
        captureTab.captureButton.setButtonText(buttonText);
        captureTab.resized();
    }

    namespace palette = tarn::ui::palette;
    // The first branch that matches wins, so the order is the priority: the pack notice, a held
    // status, a missing input, other status texts, then the steps still open from device to
    // levels.
    if (fromPack) {
        captureTab.setStatus(tarn::tr(tarn::capture::packSessionText), palette::greyText);
    } else if (statusHeld && statusText.isNotEmpty()) {
        captureTab.setStatus(statusText, statusLevel != 0 ? palette::lightOrange : palette::greyText);
    } else if (inputCount == 0) {
        // Has to come before the test of deviceOk, which is also false with no inputs and would
        // show the other device text.
        captureTab.setStatus(tarn::tr("No audio input: choose a device in Setup (the gear)."), palette::lightOrange);
    } else if (statusText.isNotEmpty() && clipWarningShown.isNotEmpty()) {
        // A clip warning shows only together with a status text, and turns both red.
        captureTab.setStatus(clipWarningShown + "\n" + statusText, palette::red);
    } else if (statusText.isNotEmpty()) {
        captureTab.setStatus(statusText, statusLevel != 0 ? palette::lightOrange : palette::greyText);
    } else if (!deviceOk) {
        captureTab.setStatus(tarn::tr("No device chosen: open Setup to pick your audio interface"),
                             palette::lightOrange);
    } else if (!rigOk) {
        captureTab.setStatus(
            tarn::tr("The rig is not fully described: fill in the cabinet form on the Session page."),
            palette::lightOrange);
    } else if (const auto note = readiness.kind == Readiness::ready ? captureRateNote() : juce::String();
               note.isNotEmpty()) {
        // The rate note is asked for only when everything is ready, so it never hides a hint about
        // a mic.
        captureTab.setStatus(note, palette::greyText);
    } else {
        captureTab.setStatus(readinessText(readiness),
                             readiness.kind == Readiness::ready ? palette::greyText : palette::lightOrange);
    }
}
