// The master strip's "Auto" and "Reset": every channel strip aligned to a
// reference channel, or the whole mixer made flat; each saves at once.

#include "app/CaptureComponent.h"

#include "audio/IrHelpers.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <cmath>

namespace {

// The largest shift "Auto" looks for, in milliseconds either way.
constexpr double kLargestShiftMs = 2.0;

// Two decimals, with "+" in front of 0 and more (also of a shift that
// rounds to 0 from below).
juce::String signedShift(double ms)
{
    const double shown = std::round(ms * 100.0) / 100.0 + 0.0;
    return (shown >= 0.0 ? "+" : "") + juce::String(shown == 0.0 ? 0.0 : shown, 2);
}

} // namespace

void CaptureComponent::autoAlign()
{
    auto& strips = reviewTab.strips;
    if (strips.size() < 2 || channelIrs.size() != strips.size())
        return;

    // The selected channel strip, else the loudest channel (the first of
    // equals, and the first when all are silent).
    const int selected = selectedChannelStrip();
    std::size_t reference = 0;
    if (selected >= 0) {
        reference = static_cast<std::size_t>(selected);
    } else {
        double loudest = -1.0;
        for (std::size_t i = 0; i < channelIrs.size(); ++i) {
            double energy = 0.0;
            for (const float s : channelIrs[i])
                energy += static_cast<double>(s) * static_cast<double>(s);
            if (energy > loudest) {
                loudest = energy;
                reference = i;
            }
        }
    }

    const auto alignments = tq::alignByCorrelation(channelIrs, mixRate, reference, kLargestShiftMs);
    const auto nameOf = [&strips](std::size_t i) { return strips[i]->nameLabel.getText(); };
    juce::String text = korvex::core::fill(selected >= 0 ? tarn::tr("Auto-aligned to {channel} (selected):")
                                                         : tarn::tr("Auto-aligned to {channel} (loudest):"),
                                           { { "channel", nameOf(reference) } });
    for (std::size_t i = 0; i < strips.size() && i < alignments.size(); ++i) {
        auto& strip = *strips[i];
        const auto& a = alignments[i];
        if (i == reference) {
            strip.shiftKnob.setValue(0.0, juce::dontSendNotification);
            continue;
        }
        if (!(a.match > 0.0)) {
            text << "  " << korvex::core::fill(tarn::tr("{channel} no match"), { { "channel", nameOf(i) } });
            continue;
        }
        strip.shiftKnob.setValue(a.shift, juce::dontSendNotification);
        strip.phaseKnob.setValue(a.inverted ? 180.0 : 0.0, juce::dontSendNotification);
        text << "  "
             << korvex::core::fill(a.inverted ? tarn::tr("{channel} {shift}ms inv") : tarn::tr("{channel} {shift}ms"),
                                   { { "channel", nameOf(i) }, { "shift", signedShift(a.shift) } });
    }
    updateSpectrumLegend();
    refreshSpectrum();
    saveMix(true);
    reviewTab.statusLabel.setText(text, juce::dontSendNotification);
}

void CaptureComponent::confirmResetMixer()
{
    showBox(mixQuestion,
            makeBox(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Reset mixer"),
                    tarn::tr("Reset every channel and the Master to flat? (0 dB, no phase/shift, filters off, no "
                             "solo/mute)"),
                    { tarn::tr("Reset"), tarn::tr("Cancel") }),
            [this](int answer) {
                if (answer != 1)
                    return;
                flattenMixer();
                updateSpectrumLegend();
                refreshSpectrum();
                saveMix(true);
            });
}
