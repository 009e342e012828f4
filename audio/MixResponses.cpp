/*
 * Turns a set of impulse responses and their mixer settings into dB curves for drawing. Input is
 * checked and cleaned first, then each strip is processed once, and the same outputs feed both the
 * strip curves and the sum. That sum is kept twice, bare and with the master applied: the bare one
 * is compared with the strips' power sum, the other gives the mix curve.
 */
#include "audio/MixResponses.h"

#include "kit/blend/Blend.h"

#include <algorithm>
#include <cmath>

namespace tarn {
namespace {

namespace kb = korvex::blend;

double finiteOr(double v, double otherwise) { return std::isfinite(v) ? v : otherwise; }

void sanitise(kb::Filter& hpf, kb::Filter& lpf)
{
    hpf.hz = finiteOr(hpf.hz, kb::kNeutralHpf.hz);
    lpf.hz = finiteOr(lpf.hz, kb::kNeutralLpf.hz);
}

} // namespace

MixResponses makeMixResponses(std::span<const std::vector<float>> irs, std::span<const kb::Strip> strips,
                              const kb::Master& master, double rate, tq::SpectrumOptions options)
{
    MixResponses out;
    // Written as !(rate > 0.0) so that a NaN rate is turned away too.
    if (irs.empty() || strips.size() != irs.size() || !(rate > 0.0) || !std::isfinite(rate))
        return out;
    for (const auto& ir : irs)
        if (ir.empty())
            return out;

    std::vector<kb::Strip> clean(strips.begin(), strips.end());
    for (kb::Strip& s : clean) {
        s.gainDb = finiteOr(s.gainDb, 0.0);
        s.phaseDeg = finiteOr(s.phaseDeg, 0.0);
        s.shiftMs = finiteOr(s.shiftMs, 0.0);
        sanitise(s.hpf, s.lpf);
    }
    kb::Master cleanMaster = master;
    cleanMaster.gainDb = finiteOr(cleanMaster.gainDb, 0.0);
    sanitise(cleanMaster.hpf, cleanMaster.lpf);

    // The deviation below subtracts one curve from another, which needs a common reference;
    // scaling each to its own peak would break it.
    options.peakAtZero = false;
    auto curveOf = [&](const std::vector<float>& x) {
        tq::SpectrumOptions o = options;
        return tq::logSpectrum(x, rate, o);
    };

    // Each strip goes through its processing once; both mixes are summed from
    // these outputs exactly as the kernel sums them.
    std::vector<std::vector<float>> outputs;
    outputs.reserve(clean.size());
    for (std::size_t j = 0; j < clean.size(); ++j) {
        outputs.push_back(kb::stripOutput(irs[j], clean[j], rate));
        out.stripCurves.push_back(curveOf(outputs.back()));
    }
    out.audible = kb::audibleStrips(clean);

    const std::vector<float> bareMix = kb::sumStrips(outputs, out.audible, irs.front().size());
    std::vector<float> mix = bareMix;
    kb::applyMaster(mix, cleanMaster, rate);
    out.mixCurve = curveOf(mix);
    // The strip curves and audible flags stay filled on this return.
    if (out.mixCurve.empty())
        return out;

    const std::vector<double> bare = curveOf(bareMix);
    out.interactionCurve.assign(out.mixCurve.size(), 0.0);
    for (std::size_t j = 0; j < out.mixCurve.size(); ++j) {
        // Two heard strips at 0 dB give a power of 2, or 3.01 dB; fully in phase they sum to 6.02
        // dB, so the deviation is +3.01.
        double power = 0.0;
        int heard = 0;
        for (std::size_t s = 0; s < clean.size(); ++s) {
            if (out.audible[s] && j < out.stripCurves[s].size()) {
                power += std::pow(10.0, out.stripCurves[s][j] / 10.0);
                ++heard;
            }
        }
        const double coherent = j < bare.size() ? bare[j] : out.mixCurve[j];
        // Near silence the deviation stays 0, which also keeps log10 away from zero.
        if (heard > 0 && power > 1e-19)
            out.interactionCurve[j] = coherent - 10.0 * std::log10(power);
    }

    // Where the master filters cut, the deviation fades with them.
    if (kb::hpfActive(cleanMaster.hpf) || kb::lpfActive(cleanMaster.lpf)) {
        std::vector<float> impulse(irs.front().size(), 0.0f);
        impulse[0] = 1.0f;
        kb::applyFilters(impulse, cleanMaster.hpf, cleanMaster.lpf, rate);
        const std::vector<double> m = curveOf(impulse);
        const std::size_t both = std::min(m.size(), out.interactionCurve.size());
        // A master response of -20 dB scales the deviation by 0.1; the cap at 0 dB stops a boost
        // from enlarging it.
        for (std::size_t j = 0; j < both; ++j)
            out.interactionCurve[j] *= std::pow(10.0, std::min(m[j], 0.0) / 20.0);
    }
    return out;
}

} // namespace tarn
