// What the Capture page needs of the hub.

#include "app/CaptureComponent.h"

#include "app/Palette.h"

void CaptureComponent::refreshNoiseButton()
{
}

void CaptureComponent::refreshCaptureTab()
{
}

// The readiness line and the status line under the Capture button.
void CaptureComponent::refreshReadiness()
{
    captureTab.setStatus(statusText, statusLevel != 0 ? tarn::ui::palette::lightOrange : tarn::ui::palette::greyText);
}
