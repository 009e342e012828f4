// What the library road asks of the pages that come later: each does here
// only what the road needs of it (the hub's lists and the header's choices),
// and its page completes it.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

void CaptureComponent::restoreCaptureSetup()
{
}

void CaptureComponent::loadTake(int index)
{
    selectedTake = index;
}

void CaptureComponent::loadMicModels()
{
}

void CaptureComponent::refreshExportGate()
{
}

void CaptureComponent::refreshIrImport()
{
}

std::optional<tarn::library::detail::Refusal> CaptureComponent::saveMix(bool)
{
    return std::nullopt;
}

void CaptureComponent::selectTake(tarn::library::Id<tarn::library::TakeTag> take)
{
    for (std::size_t i = 0; i < takes.size(); ++i)
        if (takes[i].id == take)
            loadTake(static_cast<int>(i));
}

void CaptureComponent::rebuildMixer()
{
}

void CaptureComponent::refreshMixButton()
{
}

void CaptureComponent::leaveUnreachablePage()
{
}

// The Mix page's take box comes with that page.
void CaptureComponent::refreshTakes()
{
    refreshIrImport();
    refreshSession(false);
}

// The take's channels, the mixer's IRs and the take's mixes come with the
// mixer; it is rebuilt empty.
void CaptureComponent::clearTake()
{
    rebuildMixer();
    refreshMixButton();
    refreshIrImport();
}
