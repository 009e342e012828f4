// The live audition's IR through the hub, and the 20 Hz timer's share of it.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

namespace {

tarn::AuditionTake takeInView(CaptureComponent& hub)
{
    return { hub.channelIrs, hub.mixRate, hub.channelStripCount(), [&hub] { return hub.computeMixIr(true); } };
}

} // namespace

std::vector<float> CaptureComponent::playbackIr()
{
    return tarn::playbackIr(takeInView(*this), engine.sampleRate);
}

bool CaptureComponent::reloadLiveIr()
{
    const tarn::AuditionLevel level { reviewTab.bypassButton.getToggleState(), masterGainDb(),
                                      [this](const std::vector<float>& ir) { return monitorGain(ir); } };
    if (liveIr.reload(engine, recorder, takeInView(*this), level) != tarn::LiveIrLoad::tooLong)
        return true;
    reviewTab.playLiveButton.setToggleState(false, juce::dontSendNotification);
    reviewTab.statusLabel.setText(korvex::core::fill(tarn::tr("This IR is too long to play live at {rate} kHz."),
                                                     { { "rate", juce::String(kHzText(engine.sampleRate)) } }),
                                  juce::dontSendNotification);
    return false;
}

void CaptureComponent::tickAudition()
{
    tarn::auditionTick(engine, recorder, liveIr, [this] { reloadLiveIr(); });
}
