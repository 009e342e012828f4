// DRAFT SHIM
#include "app/CaptureComponent.h"
bool CaptureComponent::blockedByCapture() { return false; }
bool CaptureComponent::recordingSaving() { return false; }
void CaptureComponent::stopAudition() {}
