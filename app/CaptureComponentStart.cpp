// Starting a capture: the refusals, the check of the microphone set-up with
// its problems dialog, and arming the sweep.

#include "app/CaptureComponent.h"

#include "app/logic/Product.h"
#include "app/panels/ProblemsPanel.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"

// Starts a capture in three stages: the conditions that refuse it, the check of the microphone
// set-up, and the handover to the audio thread. A refusal ends in the status line and a set-up
// problem in a dialog, and both return before anything has been prepared. The handover depends on
// its order: prepareCapture fills the data, stopNoise silences the test noise, and only then is
// the engine's flag raised.
void CaptureComponent::startCapture()
{
    // The first refusal that holds decides; the pack's comes first.
    const char* refusal = nullptr;
    int level = 0;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (fromPack) {
        refusal = tarn::capture::packSessionText;
    } else if (captureRunning()) {
        refusal = "A capture is still running.";
    } else if (library() == nullptr || !session) {
        refusal = "No session is open: create or open one in the header first.";
        level = 1;
    } else if (device == nullptr || !device->isPlaying()) {
        refusal = "No audio device is running.";
        level = 1;
    } else if (captureUnsaved()) {
        refusal = "The last capture is not saved yet: Retry saving it, or Discard it.";
    }
    if (refusal != nullptr) {
        showResult(tarn::tr(refusal), level);
        return;
    }

    if (const auto problems = checkMicSetup(); !problems.isEmpty()) {
        showProblemsDialog(problems);
        return;
    }

    prepareCapture(false);
    stopNoise();
    // Everything the audio thread reads is in place: raising its flag, last,
    // starts the sweep.
    capturing = true;
    // The release store makes the writes before it visible to a thread that sees the flag through
    // an acquire load.
    engine.capturing.store(true, std::memory_order_release);
    showResult(korvex::core::fill(tarn::tr("Capturing {n} mic(s), one {seconds} s sweep..."),
                                  { { "n", juce::String(static_cast<int>(capture.inputs.size())) },
                                    { "seconds", juce::String(korvex::core::numberText3(capture.sweep.settings.seconds)) } }),
               0);
}

juce::StringArray CaptureComponent::checkMicSetup() const
{
    return tarn::capture::micSetupProblems(places, hasOpenBack(), tarn::capture::clippedInputs(inputOf, inputCount));
}

void CaptureComponent::showProblemsDialog(const juce::StringArray& problems)
{
    // Leaves at most one problems dialog open. Deleting a null pointer does nothing, so a dialog
    // that is already closed needs no check.
    delete problemsDialog.getComponent();
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(new ProblemsPanel(problems));
    options.dialogTitle = tarn::productText(tarn::kProduct.name);
    options.dialogBackgroundColour = juce::Colour(0xff23252b);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    // A window launched this way deletes itself when closed, so `problemsDialog` only watches it
    // and does not own it; the window in turn owns the panel.
    problemsDialog = options.launchAsync();
    if (problemsDialog != nullptr)
        problemsDialog->toFront(true); // above the main window
}

void CaptureComponent::stopNoise()
{
    // The audio side is switched off first. The button then follows without a notification, so
    // that its own click handling is not set off.
    engine.noiseOn.exchange(false, std::memory_order_acq_rel);
    captureTab.noiseButton.setToggleState(false, juce::dontSendNotification);
    refreshNoiseButton();
    updateMeters();
}
