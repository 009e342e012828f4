// What the library road asks of the pages that come later: each does here
// only what the road needs of it (the hub's lists and the header's choices),
// and its page completes it.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

void CaptureComponent::restoreCaptureSetup()
{
}

