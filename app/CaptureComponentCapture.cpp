// What the Capture page needs of the hub.

#include "app/CaptureComponent.h"

#include "app/Palette.h"

void CaptureComponent::refreshNoiseButton()
{
}

void CaptureComponent::refreshCaptureTab()
{
}

void CaptureComponent::updateMeters()
{
}

// The end of a sweep, on the message thread.
void CaptureComponent::handleAsyncUpdate()
{
}
