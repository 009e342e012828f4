// The DI audition through the hub: playing a clip or the live input through
// the mix, recording a riff, the live IR, and the 20 Hz timer's share of it.

#include "app/CaptureComponent.h"

#include "audio/IrHelpers.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>

namespace {

// The status line while a clip plays through the mix.
constexpr const char* kPlayingText = "Playing the mix - turn the mixer knobs to hear changes live.";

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
    liveIrStale = false;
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

void CaptureComponent::markLiveIrStale()
{
    if (recorder.auditioning())
        liveIrStale = true;
}

void CaptureComponent::playSampleThroughMix()
{
    auto& page = reviewTab;
    auto clip = resampledClip();
    if (clip.empty()) {
        page.statusLabel.setText(tarn::tr("Pick or load a DI clip first."), juce::dontSendNotification);
        return;
    }
    // Only whether there is anything to play through; the convolver's IR is
    // made by reloadLiveIr.
    if (channelIrs.empty())
        return;
    if (channelStripCount() == channelIrs.size() ? computeMixIr(true).empty() : channelIrs.front().empty())
        return;
    // The slot takes the clip's start; the rest is not kept waiting.
    const auto cut = clipCutNote(static_cast<std::int64_t>(clip.size()));
    clip.resize(std::min(clip.size(), static_cast<std::size_t>(sourceCapacity)));
    recorder.handOver(std::move(clip));
    clipRate = engine.sampleRate;
    engine.secondPlayback.stop();
    page.playLiveButton.setToggleState(false, juce::dontSendNotification);
    if (!reloadLiveIr())
        return;
    refreshSpectrum();
    recorder.startKind(1);
    const auto playing = tarn::tr(kPlayingText);
    page.statusLabel.setText(cut.isEmpty() ? playing : playing + " " + cut, juce::dontSendNotification);
}

void CaptureComponent::liveMonitoringClicked()
{
    if (!reviewTab.playLiveButton.getToggleState()) {
        stopSampleAudition(false);
        return;
    }
    engine.secondPlayback.stop();
    if (!reloadLiveIr())
        return;
    recorder.startKind(2);
}

void CaptureComponent::stopSampleAudition(bool playSlotToo)
{
    if (playSlotToo)
        engine.secondPlayback.stop();
    recorder.stopAudition();
}

void CaptureComponent::startSampleRecording()
{
    auto& page = reviewTab;
    if (recorder.currentKind() != 2) {
        page.playLiveButton.setToggleState(true, juce::dontSendNotification);
        engine.secondPlayback.stop();
        if (!reloadLiveIr()) {
            page.recButton.setToggleState(false, juce::dontSendNotification);
            return;
        }
        recorder.startKind(2);
    }
    if (recorder.saving) {
        page.recButton.setToggleState(false, juce::dontSendNotification);
        page.statusLabel.setText(tarn::tr("Saving the last take - press Rec again."), juce::dontSendNotification);
        return;
    }
    recorder.wantedLength = static_cast<std::uint64_t>(std::max(engine.sampleRate, 0.0) * 60.0);
    recordingRate = engine.sampleRate;
    recorder.armRequested = true;
    recorder.arm();
    page.statusLabel.setText(korvex::core::fill(tarn::tr("REC - play; press Rec again to save (up to {limit} s)."),
                                                { { "limit", juce::String(60) } }),
                             juce::dontSendNotification);
}

namespace {

// The riff from 50 ms before its onset to 250 ms after its last sample above
// 2 % of its peak.
std::vector<float> trimmedRiff(const std::vector<float>& samples, double rate)
{
    const std::size_t frames = samples.size();
    const std::size_t onset = tq::onsetOf(samples, rate);
    float peak = 0.0f;
    for (const float v : samples)
        peak = std::max(peak, std::abs(v));
    std::size_t last = 0;
    for (std::size_t i = frames; i-- > 0;)
        if (std::abs(samples[i]) >= 0.02f * peak) {
            last = i;
            break;
        }
    const auto before = static_cast<std::size_t>(0.05 * rate);
    const auto after = static_cast<std::size_t>(0.25 * rate);
    const std::size_t from = onset > before ? onset - before : 0;
    const std::size_t to = std::min(last + after, frames);
    return std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(from),
                              samples.begin() + static_cast<std::ptrdiff_t>(std::max(from, to)));
}

} // namespace

void CaptureComponent::finishSampleRecording()
{
    auto& page = reviewTab;
    page.recButton.setToggleState(false, juce::dontSendNotification);
    engine.recorder.stop();
    std::vector<float> samples;
    if (recorder.armRequested) {
        recorder.armRequested = false; // never armed: nothing was recorded
    } else {
        auto& slot = engine.recorder;
        if ((slot.take() & tarn::AudioEngine::busyBit) != 0) {
            recorder.saving = true; // the timer comes back once the audio thread lets go
            return;
        }
        const auto n = std::clamp<std::int32_t>(slot.recorded, 0, static_cast<std::int32_t>(slot.samples.size()));
        samples.assign(slot.samples.begin(), slot.samples.begin() + n);
        slot.position = 0;
        slot.recorded = 0; // taken: a second finish finds nothing
        recorder.saving = false;
    }
    // The rate the riff was recorded at (a device start at another rate ends
    // the recording first).
    const double rate = recordingRate > 0.0 ? recordingRate : engine.sampleRate;
    if (samples.size() < static_cast<std::size_t>(std::max(rate, 0.0) * 0.25)) {
        page.statusLabel.setText(tarn::tr("Recording too short - nothing saved."), juce::dontSendNotification);
        return;
    }
    auto riff = trimmedRiff(samples, rate);
    const juce::String initial
        = korvex::core::fill(tarn::tr("riff {time}"), { { "time", juce::Time::getCurrentTime().formatted("%H-%M") } });
    showPrompt(samplePrompt, tarn::tr("Sample name"), initial,
               [this, riff = std::move(riff), rate](const juce::String& name) {
                   if (!addUserSample(name, std::nullopt, 1, juce::roundToInt(rate), riff))
                       return;
                   const juce::String seconds(static_cast<double>(riff.size()) / rate, 1);
                   reviewTab.statusLabel.setText(
                       korvex::core::fill(tarn::tr("Saved \"{name}\" ({seconds} s) to your samples."),
                                          { { "name", name }, { "seconds", seconds } }),
                       juce::dontSendNotification);
               });
}

// A device start drops the live IR; a clip made for another rate is made again.
void CaptureComponent::restartAudition()
{
    // A riff recorded so far keeps its own rate: the recording ends here.
    if (engine.recorder.kind() != 0 && recordingRate > 0.0 && std::abs(engine.sampleRate - recordingRate) >= 1.0)
        finishSampleRecording();
    if (recorder.currentKind() == 1 && clipRate > 0.0 && std::abs(engine.sampleRate - clipRate) >= 1.0) {
        playSampleThroughMix();
        if (std::abs(engine.sampleRate - clipRate) >= 1.0)
            stopSampleAudition(false); // it could not be played at this rate
        return;
    }
    reloadLiveIr();
}

void CaptureComponent::refreshPlayButton()
{
    auto& button = reviewTab.playStopButton;
    const bool playing = recorder.currentKind() == 1;
    if (button.playing == playing)
        return;
    button.playing = playing;
    button.repaint();
    // A clip that stopped (the button, its end, another mode) no longer says it plays.
    if (!playing && reviewTab.statusLabel.getText().startsWith(tarn::tr(kPlayingText)))
        reviewTab.statusLabel.setText({}, juce::dontSendNotification);
}

void CaptureComponent::tickAudition()
{
    if (recorder.saving)
        finishSampleRecording();
    tarn::auditionTick(engine, recorder, liveIr, [this] { restartAudition(); });
    if (liveIrStale && recorder.auditioning())
        reloadLiveIr();
    liveIrStale = false;
    if (engine.recorder.kind() != 0) {
        const auto recorded = recorder.recordedSoFar();
        if (recorder.currentKind() != 2 || recorded >= static_cast<std::int32_t>(engine.recorder.samples.size())) {
            finishSampleRecording();
        } else {
            const juce::String seconds(static_cast<double>(recorded) / std::max(engine.sampleRate, 1.0), 1);
            reviewTab.statusLabel.setText(korvex::core::fill(tarn::tr("REC {seconds} s - press Rec again to save."),
                                                             { { "seconds", seconds } }),
                                          juce::dontSendNotification);
        }
    }
    refreshPlayButton();
}
