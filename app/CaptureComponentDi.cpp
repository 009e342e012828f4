// DI clips and their audition through the hub.

#include "app/CaptureComponent.h"

std::vector<DiClip> loadFactoryClips(const ResourceLoader&)
{
    return {};
}

void CaptureComponent::loadUserSamples()
{
}

// Refills the DI chooser, keeping that clip selected (none for an empty name).
void CaptureComponent::rebuildDiChoices(const juce::String&)
{
}
