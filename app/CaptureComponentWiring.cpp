// The callbacks that the constructor installs on the pages, panels and header,
// one group per construction step.

#include "app/CaptureComponent.h"

// The device rule's changes and the setup panel's device controls.
void CaptureComponent::wireDeviceSetup()
{
}

// The setup panel's three feature switches.
void CaptureComponent::wireFeatureSwitches()
{
}

// The Capture page's own controls.
void CaptureComponent::wireCaptureTab()
{
}

// The header's menus, device line and version.
void CaptureComponent::wireHeader()
{
}

// The distance unit box.
void CaptureComponent::wireDistanceUnit()
{
}

// The rig form on the Session page.
void CaptureComponent::wireRigForm()
{
}

// The Mix page's controls, with their texts and tooltips.
void CaptureComponent::wireMixPage()
{
}

// The Capture page's "Retry saving" and "Discard".
void CaptureComponent::wireCaptureButtons()
{
}

// The Export page's editors and actions, with their texts.
void CaptureComponent::wireExportPage()
{
}

// A click on a step of the navigation chain.
void CaptureComponent::wireNavigation()
{
}

// The Session page and the deleted-sessions panel.
void CaptureComponent::wireSessionPage()
{
}

// The previous/next arrows of the four pages.
void CaptureComponent::wireStepBars()
{
}

// A click on a step of the Capture page's readiness line.
void CaptureComponent::wireReadiness()
{
}

// The pack-open panel's "Cancel".
void CaptureComponent::wirePackOpenPanel()
{
}
