#pragma once

// The texts of a finished sweep: each channel's peak on its place card, the
// warning of a clipped input, the lines of a rejected set and the line of a
// good one. No window code beyond the colours' names.

#include "audio/Gates.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace tarn::capture {

// The peak at or above which a channel counts as clipped: 20 log10(0.999) dB.
double clipLevelDb();

// How a card shows its channel's peak.
enum class PeakLook { clipped, hot, plain };
struct CardPeak
{
    juce::String text;
    PeakLook look = PeakLook::plain;
};
// "OVERLOAD - clipped" when the report says clipped or the peak reaches the
// clip level; else "peak {db} dBFS", followed by " hot" above -1 dBFS.
CardPeak cardPeak(const tq::GateReport& report);

// The warning of a clipped channel: its input from 1 and its place's name.
juce::String clipWarningText(int inputNumber, int place);

// "REJECTED - whole set (retake is cheap):" with a line for every channel
// that failed a gate; `inputs` are the channels' inputs from 0.
juce::String rejectionText(const std::vector<tq::GateReport>& reports, const std::vector<std::int32_t>& inputs);

// One item a channel ("in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}"),
// joined by " | ", and the NOISY line when the lowest SNR is below 45 dB.
juce::String resultLine(const std::vector<tq::GateReport>& reports, const std::vector<std::int32_t>& inputs,
                        const std::vector<std::int64_t>& delays);

// A number with up to six significant digits, as C's "%g" writes it.
juce::String plainNumber(double x);

} // namespace tarn::capture
