// The Mix page's spectra through the hub: the curves of the channels and of
// the mix, their legend, the filter overlay's target and its edits, curve and
// legend picks, the spectrum's menu and the live analyser.

#include "app/CaptureComponent.h"

#include "audio/MixResponses.h"
#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// What the curves and the live analyser are computed with: 256 points from
// 20 Hz to 20 kHz, twelfth-octave bands, a transform of at least 8192 points.
tq::SpectrumOptions spectrumOptions(bool peakAtZero)
{
    tq::SpectrumOptions options;
    options.fmin = 20.0;
    options.fmax = 20000.0;
    options.points = 256;
    options.bandsPerOctave = 12.0;
    options.minFft = 8192;
    // The mix curves pass false and are shifted by one common `spectrumTop`, which keeps their
    // levels comparable with each other; the live analyser passes true.
    options.peakAtZero = peakAtZero;
    return options;
}

} // namespace

// Finds the selected strip by comparing pointers. -1 means that no channel is selected, either
// because the master is or because nothing is.
int CaptureComponent::selectedChannelStrip() const
{
    const auto& strips = reviewTab.strips;
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (strips[i].get() == selectedStrip)
            return static_cast<int>(i);
    return -1;
}

// Computes the curves from the impulse responses and the current strip settings and hands them to
// the view. It returns early, leaving the old curves in place, when there are no strips, no
// impulse responses or no mix curve.
void CaptureComponent::renderSpectra()
{
    const auto& strips = reviewTab.strips;
    if (strips.empty() || channelIrs.empty())
        return;
    const auto settings = gatherStripSettings();
    const auto master =
        reviewTab.masterStrip != nullptr ? reviewTab.masterStrip->masterSettings() : korvex::blend::Master {};
    const auto responses = tarn::makeMixResponses(channelIrs, settings, master, mixRate, spectrumOptions(false));
    if (responses.mixCurve.empty())
        return;
    // The scale's top is set by the first drawing after a rebuild, so that
    // editing does not move it.
    if (std::isnan(spectrumTop))
        spectrumTop = std::max(-1e9, *std::max_element(responses.mixCurve.begin(), responses.mixCurve.end())) + 6.0;

    // Makes a drawable copy with levels relative to `spectrumTop`. If the mix peaked at -20 when
    // the top was set, the top is -14 and that peak is drawn at -6; after an edit that raises it
    // to -18, the top stays and the peak moves to -4.
    const auto curve = [this](const std::vector<double>& levels, juce::Colour colour, float thickness, bool filled,
                              int pick) {
        SpectrumView::Curve c { levels, colour, thickness, filled, pick };
        for (auto& v : c.points)
            v -= spectrumTop;
        return c;
    };
    const int selected = selectedChannelStrip();
    // The bounds check comes first: a strip without an entry in `audible` counts as silent and
    // gets no curve.
    const auto heard = [&](std::size_t i) { return i < responses.audible.size() && responses.audible[i]; };
    // The order is the other channels, then the mix, then the selected channel, which is left out
    // of the first loop so that it appears once.
    std::vector<SpectrumView::Curve> curves;
    for (std::size_t i = 0; i < strips.size() && i < responses.stripCurves.size(); ++i)
        if (heard(i) && static_cast<int>(i) != selected)
            curves.push_back(curve(responses.stripCurves[i], strips[i]->colour.withAlpha(0.5f), 1.0f, false,
                                   static_cast<int>(i)));
    // The mix carries the number of strips as its pick, one past the last channel: with three
    // strips the channels are 0 to 2 and the mix is 3, an index that pickStrip resolves to the
    // master. It is bold while no channel is selected and gives way when one is.
    curves.push_back(curve(responses.mixCurve, juce::Colours::white.withAlpha(selected < 0 ? 1.0f : 0.7f),
                           selected < 0 ? 2.6f : 1.7f, true, static_cast<int>(strips.size())));
    // With no selection -1 becomes a huge index here, so `selected >= 0` and the size checks must
    // hold before anything is indexed.
    if (const auto s = static_cast<std::size_t>(selected); selected >= 0 && heard(s) && s < responses.stripCurves.size())
        curves.push_back(curve(responses.stripCurves[s], strips[s]->colour, 2.6f, false, selected));

    auto& view = reviewTab.spectrum;
    view.curves = std::move(curves);
    view.summing = responses.interactionCurve;
    view.repaint();
}

// The strip whose filters the overlay shows and edits: the selected one, else
// the master.
MixStrip* CaptureComponent::filterTarget() const
{
    return selectedStrip != nullptr ? selectedStrip : reviewTab.masterStrip.get();
}

void CaptureComponent::showTargetFilters(const MixStrip& target)
{
    reviewTab.spectrum.overlay.show({ target.hpfButton.getToggleState(), target.hpfHz, target.hpfSlope },
                                    { target.lpfButton.getToggleState(), target.lpfHz, target.lpfSlope },
                                    target.colour);
}

// Redraws the curves and then the overlay, so that the filter handles match the strip that
// filterTarget returns.
void CaptureComponent::refreshSpectrum()
{
    if (channelIrs.empty())
        return;
    renderSpectra();
    if (const auto* target = filterTarget())
        showTargetFilters(*target);
}

// Takes over an edit made on the overlay. Only the frequencies and slopes change; whether each
// filter is on stays with the strip's buttons. Setting `mixEdited` makes openSession store the mix
// before it leaves the session.
void CaptureComponent::filterEdited(double hpfHz, int hpfSlope, double lpfHz, int lpfSlope)
{
    auto* target = filterTarget();
    if (target == nullptr)
        return;
    target->hpfHz = hpfHz;
    target->hpfSlope = hpfSlope;
    target->lpfHz = lpfHz;
    target->lpfSlope = lpfSlope;
    mixEdited = true;
    showTargetFilters(*target);
    // The spectra wait for the commit; the audition hears the change with
    // the next tick.
    markLiveIrStale();
}

// Any index outside the channels, negative ones included, selects the master, so the mix curve and
// the MIX entry need no case of their own.
void CaptureComponent::pickStrip(int index)
{
    auto& strips = reviewTab.strips;
    if (index >= 0 && index < static_cast<int>(strips.size()))
        setSelectedStrip(strips[static_cast<std::size_t>(index)].get());
    else if (reviewTab.masterStrip != nullptr)
        setSelectedStrip(reviewTab.masterStrip.get());
}

// Builds the legend in channel order with MIX at the end. With the legend switched off or no
// strips, an empty list and a selection of -1 are passed on, which also clears an earlier legend.
void CaptureComponent::updateSpectrumLegend()
{
    std::vector<SpectrumView::LegendEntry> legend;
    int selected = -1;
    const auto& strips = reviewTab.strips;
    if (channelLegendOn && !strips.empty()) {
        const auto settings = gatherStripSettings();
        const bool anySolo = std::any_of(settings.begin(), settings.end(), [](const auto& s) { return s.solo; });
        for (std::size_t i = 0; i < settings.size() && i < channelNames.size(); ++i) {
            const juce::String caption = i < channelCaptions.size() ? channelCaptions[i] : juce::String();
            // The part after the first " - " is added to the channel's name: "Left - edge - far"
            // gives "edge - far". A caption without the separator adds nothing.
            const juce::String tail = caption.contains(" - ") ? caption.fromFirstOccurrenceOf(" - ", false, false)
                                                              : juce::String();
            // A solo anywhere overrides the mutes: only soloed channels count as audible then,
            // even one that is also muted. Without a solo, every channel that is not muted does.
            const bool audible = anySolo ? settings[i].solo : !settings[i].mute;
            legend.push_back({ tail.isEmpty() ? channelNames[i] : channelNames[i] + "   " + tail,
                               i < channelColours.size() ? channelColours[i] : strips[i]->colour, !audible });
        }
        legend.push_back({ tarn::tr("MIX"), juce::Colours::white, false });
        const int channel = selectedChannelStrip();
        // Without a selected channel the last entry, MIX, is marked: with two channels that is
        // index 2.
        selected = channel >= 0 ? channel : static_cast<int>(legend.size()) - 1;
    }
    auto& view = reviewTab.spectrum;
    view.legend = std::move(legend);
    view.selectedEntry = selected;
    view.repaint();
}

// Turns a block handed over by the audio thread into the live curve. When the analyser does not
// apply, the curve is cleared; when no new block is ready, the last curve stays.
void CaptureComponent::updateSpectrum()
{
    auto& view = reviewTab.spectrum;
    const auto kind = engine.source.kind();
    if (pageInView() != mixPage || !liveAnalyserOn || channelIrs.empty() || (kind != 1 && kind != 2)) {
        view.setLiveCurve({});
        return;
    }
    // The audio thread fills the block only while the flag is clear.
    if (!engine.scopeCopyFull.load(std::memory_order_acquire))
        return;
    // The samples are copied out before the flag is cleared, because from then on the audio thread
    // may overwrite the buffer. The release store pairs with an acquire load on that side, and
    // keeps the copy from being moved after it.
    std::vector<float> block(engine.scopeCopy.begin(), engine.scopeCopy.end());
    engine.scopeCopyFull.store(false, std::memory_order_release);
    const double last = static_cast<double>(block.size() - 1);
    // A Hann window, which fades both ends to zero so that cutting the block out of a running
    // signal adds little leakage. For five samples the weights are 0, 0.5, 1, 0.5 and 0.
    for (std::size_t k = 0; k < block.size(); ++k)
        block[k] *= static_cast<float>(0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * k / last));
    auto options = spectrumOptions(true);
    view.setLiveCurve(tq::logSpectrum(block, engine.sampleRate, options));
}

// The item IDs must match those in spectrumMenuAnswered. They start at 1 because JUCE returns 0
// for a menu closed without a choice, which then changes nothing.
juce::PopupMenu CaptureComponent::spectrumMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, tarn::tr("Live spectrum analyser"), true, liveAnalyserOn);
    menu.addItem(2, tarn::tr("Channel legend"), true, channelLegendOn);
    return menu;
}

void CaptureComponent::spectrumMenuAnswered(int item)
{
    if (item == 1) {
        liveAnalyserOn = !liveAnalyserOn;
        // Run at once, so that switching the analyser off removes its curve without waiting for
        // the next update.
        updateSpectrum();
    } else if (item == 2) {
        channelLegendOn = !channelLegendOn;
        updateSpectrumLegend();
    }
}
