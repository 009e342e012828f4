// What the Mix page calls of work that lands with other pages: each stand-in
// does nothing until its page or feature is built.

#include "app/CaptureComponent.h"

// The channel editor.
void CaptureComponent::showChannelEditor(int)
{
}
