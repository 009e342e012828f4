// The 20 Hz tick.

#include "app/CaptureComponent.h"

void CaptureComponent::timerCallback()
{
    // A start whose window has not painted within a second goes on without.
    if (startWaits && ++startWaitTicks >= 20)
        finishStart();

    // A sweep that ended on the audio thread.
    if (captureFinished.exchange(false, std::memory_order_acq_rel))
        triggerAsyncUpdate();

    // The device watchdog: a device that closed itself, the wanted device's
    // return, and the retry schedule.
    deviceRule.watch();
    deviceRule.retryIfDue();

    // The test noise stops once its button is off screen; the device's
    // inputs, when they changed.
    stopHiddenNoise();
    listInputs();

    // The six input meters with their level zones, and the Mix page's live
    // spectrum.
    readMeters();
    updateSpectrum();

    // The blink of the Capture page's missing fields.
    pulseStep();

    // A sweep that the device stopped or restarted.
    noteInterruptedCapture();

    // One step of giving the library's free pages back.
    reclaimStep();

    // The DI audition: its IR after a device start, the IR and the recording
    // that waited for the audio thread.
    tickAudition();
}
