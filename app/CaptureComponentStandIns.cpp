// What the Mix page calls of work that lands with other pages: each stand-in
// does nothing until its page or feature is built.

#include "app/CaptureComponent.h"

// The Export page's gate and file-name preview.
void CaptureComponent::refreshExportGate()
{
}

// The channel editor.
void CaptureComponent::showChannelEditor(int)
{
}

// The take commands of the Mix page, with the sessions' and takes' reading.
void CaptureComponent::renameTake()
{
}

void CaptureComponent::cloneTake()
{
}

void CaptureComponent::deleteTake()
{
}

// The DI clips: a chosen file becomes the user's own sample.
void CaptureComponent::loadDiFile(const juce::File&)
{
}
