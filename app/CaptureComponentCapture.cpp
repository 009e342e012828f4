// What the Capture page needs of the hub.

#include "app/CaptureComponent.h"

#include "app/Palette.h"

// The end of a sweep, on the message thread.
void CaptureComponent::handleAsyncUpdate()
{
}
