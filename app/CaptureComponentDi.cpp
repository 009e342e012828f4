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

// The level match of an IR at the device rate: unit energy. Matching the
// selected DI clip's level comes with the DI clips.
float CaptureComponent::monitorGain(const std::vector<float>& ir)
{
    return tarn::unitEnergyGain(ir);
}
