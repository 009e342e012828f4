// The end of a sweep: the recording checked, turned into IRs, each channel's
// peak on its card, a bad set rejected as a whole, a good one handed on to be
// stored; and the notice of a sweep the device interrupted.

#include "app/CaptureComponent.h"

#include "app/logic/CaptureFinish.h"
#include "app/widgets/Palette.h"
#include "audio/Pipeline.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>
#include <new>

void CaptureComponent::handleAsyncUpdate()
{
    capturing = false;

    const std::size_t count = std::min<std::size_t>(
        { static_cast<std::size_t>(std::clamp<std::int32_t>(engine.microphoneCount, 0,
                                                             static_cast<std::int32_t>(engine.recordings.size()))),
          capture.channels.size(), capture.inputs.size() });
    std::vector<std::vector<double>> recordings;
    try {
        recordings.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            recordings.emplace_back(engine.recordings[i].begin(), engine.recordings[i].end());
    } catch (const std::bad_alloc&) {
        captureOutOfMemory();
        return;
    }

    if (const auto why = tq::recordingProblem(capture.sweep, engine.sampleRate, recordings); !why.empty()) {
        clearPlaceResults();
        showResult(korvex::core::fill(tarn::tr("REJECTED - the audio device changed during the capture ({why}). "
                                               "Nothing was saved - capture again."),
                                      { { "why", juce::String(why) } }),
                   1);
        return;
    }

    tarn::CaptureResult result;
    try {
        result = tq::run(recordings, capture.sweep, engine.sampleRate, 0.5);
    } catch (const std::bad_alloc&) {
        // The one way the pipeline fails: the window stays, the user is told.
        captureOutOfMemory();
        return;
    }

    showPeaks(result.reports);
    if (!result.ok) {
        showResult(tarn::capture::rejectionText(result.reports, capture.inputs), 1);
        return;
    }
    saveTakeToSession(recordings, result,
                      tarn::capture::resultLine(result.reports, capture.inputs, result.delays));
}

void CaptureComponent::showPeaks(const std::vector<tq::GateReport>& reports)
{
    clearPlaceResults();
    juce::StringArray warnings;
    const std::size_t count = std::min({ reports.size(), capture.channels.size(), std::size_t { 8 } });
    for (std::size_t i = 0; i < count; ++i) {
        const auto& setup = capture.channels[i];
        const int place = setup.slotIndex;
        if (place < 0 || place >= tarn::capture::placeCount)
            continue;
        const auto peak = tarn::capture::cardPeak(reports[i]);
        auto& card = captureTab.cards[static_cast<std::size_t>(place)];
        switch (peak.look) {
        case tarn::capture::PeakLook::clipped:
            card.showResult(peak.text, tarn::ui::palette::red);
            warnings.add(tarn::capture::clipWarningText(setup.input, place));
            break;
        case tarn::capture::PeakLook::hot:
            card.showResult(peak.text, tarn::ui::palette::lightOrange);
            break;
        case tarn::capture::PeakLook::plain:
            card.showResult(peak.text, tarn::ui::palette::greyText);
            break;
        }
    }
    clipWarning = warnings.joinIntoString(" ");
}

void CaptureComponent::captureOutOfMemory()
{
    clearPlaceResults();
    showResult(tarn::tr("The capture could not be processed: not enough memory. Nothing was saved - capture again."),
               1);
}

void CaptureComponent::clearPlaceResults()
{
    for (auto& card : captureTab.cards)
        card.showResult({}, tarn::ui::palette::greyText);
    clipWarningShown.clear();
    clipWarning.clear();
}

void CaptureComponent::noteInterruptedCapture()
{
    if (!engine.interrupted.exchange(false, std::memory_order_acq_rel))
        return;
    capturing = false;
    // The cards' lines are the last take's: this sweep gave none. The notice
    // is held, so that the device's own hint (gone, reopened) does not hide
    // it before the user has read it.
    clearPlaceResults();
    showHeldResult(tarn::tr("Capture interrupted: the audio device stopped or restarted during the sweep. Nothing "
                            "was saved - capture again."),
                   1);
}
