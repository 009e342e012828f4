// Takes, rigs and the catalog models through the hub.

#include "app/CaptureComponent.h"

// The rig form's lists and the microphone catalog.
void CaptureComponent::loadCatalog()
{
}
