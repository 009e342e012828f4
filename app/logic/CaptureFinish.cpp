/*
 * Turns the gate reports of a sweep into the texts the user reads. cardPeak judges one channel by
 * its peak, while rejectionText and resultLine walk the whole set and match inputs and delays to
 * reports by index. Numbers pass through oneDecimal or plainNumber, and the sentences are
 * templates filled after translation.
 */
#include "app/logic/CaptureFinish.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace tarn::capture {

namespace {

juce::String oneDecimal(double x)
{
    return juce::String(x, 1);
}

std::int32_t at(const std::vector<std::int32_t>& list, std::size_t i)
{
    // A list shorter than the reports yields 0, which the texts show as input 1.
    return i < list.size() ? list[i] : 0;
}

} // namespace

double clipLevelDb()
{
    // About -0.0087 dBFS, worked out once on the first call.
    static const double level = 20.0 * std::log10(0.999);
    return level;
}

CardPeak cardPeak(const tq::GateReport& report)
{
    // Tested before "hot", since a clipped peak lies above -1 dBFS as well.
    if (report.clipped || report.peakDbfs >= clipLevelDb())
        return { tarn::tr("OVERLOAD - clipped"), PeakLook::clipped };
    const juce::String text = korvex::core::fill(tarn::tr("peak {db} dBFS"), { { "db", oneDecimal(report.peakDbfs) } });
    // A peak of -0.5 is hot; exactly -1.0 is still plain.
    if (report.peakDbfs > -1.0)
        return { text + " " + tarn::tr("hot"), PeakLook::hot };
    return { text, PeakLook::plain };
}

juce::String clipWarningText(int inputNumber, int place)
{
    return korvex::core::fill(
        tarn::tr("Input {input} ({place}) clipped: this take is spoiled - turn the gain down and capture again."),
        { { "input", juce::String(inputNumber) }, { "place", juce::String(placement::slotName(place)) } });
}

juce::String rejectionText(const std::vector<tq::GateReport>& reports, const std::vector<std::int32_t>& inputs)
{
    juce::String text = tarn::tr("REJECTED - whole set (retake is cheap):");
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& report = reports[i];
        // Channels that passed are skipped but keep their number, so a failing third channel reads
        // "mic3" even when it is the only line.
        if (report.ok)
            continue;
        text << "\n  "
             << korvex::core::fill(tarn::tr("mic{n} (in{input}): {reason} (peak {peak} dBFS, snr {snr})"),
                                   { { "n", juce::String(static_cast<int>(i) + 1) },
                                     { "input", juce::String(at(inputs, i) + 1) },
                                     { "reason", juce::String(report.reason) },
                                     { "peak", oneDecimal(report.peakDbfs) },
                                     { "snr", plainNumber(report.gateSnr) } });
    }
    return text;
}

juce::String resultLine(const std::vector<tq::GateReport>& reports, const std::vector<std::int32_t>& inputs,
                        const std::vector<std::int64_t>& delays)
{
    juce::StringArray items;
    // Starts far above the noise limit, so an empty set, or one whose SNRs are all not numbers,
    // gets no NOISY line.
    double lowest = 1e9;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto& report = reports[i];
        const std::int64_t delay = i < delays.size() ? delays[i] : 0;
        items.add(korvex::core::fill(tarn::tr("in{input} peak {peak} dB, SNR {snr} dB, dly +{delay}"),
                                     { { "input", juce::String(at(inputs, i) + 1) },
                                       { "peak", oneDecimal(report.peakDbfs) },
                                       { "snr", oneDecimal(report.snrDb) },
                                       { "delay", juce::String(delay) } }));
        if (report.snrDb < lowest) // a value that is not a number never wins
            lowest = report.snrDb;
    }
    juce::String line = items.joinIntoString(" | ");
    // Compares the unrounded value: 44.96 is reported as noisy although it prints as "45.0".
    if (lowest < 45.0)
        line << "\n"
             << korvex::core::fill(tarn::tr("NOISY (SNR {snr} dB) - capture louder for a cleaner IR tail."),
                                   { { "snr", oneDecimal(lowest) } });
    return line;
}

juce::String plainNumber(double x)
{
    std::ostringstream out;
    // The classic locale keeps the decimal point a "." and adds no digit grouping, whatever the
    // global locale is. 0.1234567 comes out as "0.123457".
    out.imbue(std::locale::classic());
    out << x; // six significant digits, as "%g"
    return juce::String(out.str());
}

} // namespace tarn::capture
