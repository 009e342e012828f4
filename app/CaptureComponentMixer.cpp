// What the mixer and the Mix page need of the hub.

#include "app/CaptureComponent.h"

// Shows or hides the controls of the "irImport" and "packs" features.
void CaptureComponent::applyOptionalFeatures()
{
}

// The mixer's strips and its master come with the mixer; until then a take
// plays its first channel, at 0 dB.
std::size_t CaptureComponent::channelStripCount() const
{
    return 0;
}

std::vector<float> CaptureComponent::computeMixIr(bool)
{
    return {};
}

std::optional<double> CaptureComponent::masterGainDb() const
{
    return std::nullopt;
}

// The mixer keeps the take's mixes; until then the mix in view is the one
// the take export falls back to.
std::string CaptureComponent::shownMixName() const
{
    return "Main";
}
