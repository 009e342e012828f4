// What the mixer and the Mix page need of the hub.

#include "app/CaptureComponent.h"

// Shows or hides the controls of the "irImport" and "packs" features.
void CaptureComponent::applyOptionalFeatures()
{
}
