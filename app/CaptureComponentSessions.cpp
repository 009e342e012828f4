// Sessions through the hub.

#include "app/CaptureComponent.h"

// Reads the sessions and opens the first; with none, or when it cannot be
// opened, makes a new one.
void CaptureComponent::openFirstSession()
{
}
