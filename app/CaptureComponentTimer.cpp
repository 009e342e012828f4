// The 20 Hz tick.

#include "app/CaptureComponent.h"

void CaptureComponent::timerCallback()
{
    // A sweep that ended on the audio thread.
    if (captureFinished.exchange(false, std::memory_order_acq_rel))
        triggerAsyncUpdate();

    // The device watchdog: a device that closed itself, the wanted device's
    // return, and the retry schedule.
    deviceRule.watch();
    deviceRule.retryIfDue();

    // The Mix page's live spectrum.
    updateSpectrum();

    // A sweep that the device stopped or restarted.
    noteInterruptedCapture();

    // The DI audition: its IR after a device start, the IR and the recording
    // that waited for the audio thread.
    tickAudition();
}
