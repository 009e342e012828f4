// What the Export page needs of the hub.

#include "app/CaptureComponent.h"

void CaptureComponent::showExportCode()
{
}

void CaptureComponent::refreshExportChoices()
{
}

void CaptureComponent::refreshNamesPreview()
{
}
