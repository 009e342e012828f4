// Opening the audio device, and the notes on the device and its rate.

#include "app/CaptureComponent.h"

void CaptureComponent::openAudioDevice()
{
    if (library() == nullptr) {
        showLibraryFault();
        return;
    }
    update.checker.checkIfDue({});
    deviceRule.started = true;
    if (deviceRule.wanted.stored() && deviceRule.reopen())
        return;
    // Nothing stored, or the wanted device failed (its reason stays in the
    // rule): the system's default device.
    deviceManager.initialise(2, 2, nullptr, true);
}

void CaptureComponent::refreshNotes()
{
}
