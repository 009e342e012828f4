// The header row and the setup panel's device notes.

#include "app/CaptureComponent.h"

void CaptureComponent::layoutNav()
{
}
