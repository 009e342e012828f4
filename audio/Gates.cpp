/*
 * Judges whether a sweep recording is usable before an impulse response is trusted to it.
 * gateAnalysis() runs from cheap to costly: sample checks, a band level ratio, then a
 * deconvolution whose peak is compared with the noise ahead of it. The inner version takes the
 * deconvolution as a callback, the outer one supplies convolution with the sweep's inverse, and
 * gateCheck() turns the measures into a report with text. recordingProblem() stands apart and
 * compares rate and lengths with the sweep.
 */
#include "audio/Gates.h"

#include "kit/blend/Fft.h"
#include "audio/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tq {

namespace {

// A count from a non-negative double, conversion as to an unsigned 64-bit
// count; what cannot be one (negative, NaN) counts as 0, what is too large
// as the largest.
std::size_t toCount(double v)
{
    if (!(v > 0.0))
        return 0;
    // As a double this literal is 2^64, the first value a 64-bit count cannot hold, so the cast
    // below stays defined.
    if (v >= 18446744073709551615.0)
        return static_cast<std::size_t>(-1);
    return static_cast<std::size_t>(v);
}

double bandRatioDb(std::span<const double> recording, double rate, const GateParams& p)
{
    // Of 10000 samples, 1500 to 5499 count as signal and 9000 to 9999 as quiet. Each energy is
    // divided by its own length because the stretches differ in size.
    const std::vector<double> signal = sliceFraction(recording, 0.15, 0.55);
    const std::vector<double> quiet = sliceFraction(recording, 0.90, 1.0);
    const double eS = bandEnergy(signal, rate, p.bandLoHz, p.bandHiHz)
                      / static_cast<double>(std::max<std::size_t>(signal.size(), 1));
    const double eQ = bandEnergy(quiet, rate, p.bandLoHz, p.bandHiHz)
                      / static_cast<double>(std::max<std::size_t>(quiet.size(), 1));
    // The tiny terms keep the division and logarithm finite: two silent stretches give 0 dB.
    return 10.0 * std::log10((eS + 1e-30) / (eQ + 1e-30));
}

} // namespace

std::string gateReasonText(GateReason reason)
{
    switch (reason) {
    case GateReason::None: return "";
    case GateReason::EmptyRecording: return "empty recording";
    case GateReason::NonFinite: return "non-finite samples in recording";
    case GateReason::Clipped: return "clipped (nonlinearity would bleed into IR)";
    case GateReason::NotDetected: return "sweep not detected";
    }
    return "";
}

// Returns the first problem found, or an empty string if there is none. The rate is tested first,
// then presence, then each length; microphones are numbered from 1 in the text.
std::string recordingProblem(const Sweep& sweep, double deviceRate,
                             const std::vector<std::vector<double>>& recordings)
{
    char text[160];
    const double sweepRate = sweep.settings.rate;
    // A rate that is not a number never matches.
    if (!(std::abs(sweepRate - deviceRate) < 1e-6)) {
        std::snprintf(text, sizeof text, "the device now runs at %.0f Hz, the sweep played at %.0f Hz",
                      deviceRate, sweepRate);
        return text;
    }
    if (recordings.empty())
        return "nothing was recorded";
    for (std::size_t k = 0; k < recordings.size(); ++k) {
        if (recordings[k].size() != sweep.signal.size()) {
            std::snprintf(text, sizeof text, "mic%zu recorded %zu samples, the sweep has %zu", k + 1,
                          recordings[k].size(), sweep.signal.size());
            return text;
        }
    }
    return {};
}

// Both ends are rounded down and the end is exclusive, so adjoining fractions share no sample:
// 0.15 to 0.55 of 10 samples gives indices 1 to 4. An end past the data is cut to its size; an
// empty or reversed range gives an empty vector.
std::vector<double> sliceFraction(std::span<const double> x, double a, double b)
{
    const auto n = static_cast<double>(x.size());
    const std::size_t from = toCount(std::floor(n * a));
    const std::size_t to = std::min(toCount(std::floor(n * b)), x.size());
    if (from >= to)
        return {};
    return std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(from),
                               x.begin() + static_cast<std::ptrdiff_t>(to));
}

double bandEnergy(std::span<const double> x, double rate, double loHz, double hiHz)
{
    if (x.empty() || !(rate > 0.0) || !std::isfinite(rate))
        return 0.0;
    const std::vector<double> mags = magnitudes(x, std::max<std::size_t>(x.size(), 4096));
    // The bins are taken to divide 0 to Nyquist evenly. With 2048 bins at 48000 Hz the step is
    // 11.71875 Hz, so 100 to 6000 Hz covers bins 9 to 512.
    const double df = rate / static_cast<double>(2 * mags.size());
    const double nyquist = rate / 2.0;
    // std::clamp would pass a NaN through, so non-finite limits are first replaced by the ends of
    // the spectrum.
    if (!std::isfinite(loHz))
        loHz = 0.0;
    if (!std::isfinite(hiHz))
        hiHz = nyquist;
    loHz = std::clamp(loHz, 0.0, nyquist);
    hiHz = std::clamp(hiHz, 0.0, nyquist);
    const std::size_t k0 = toCount(std::ceil(loHz / df));
    const std::size_t k1 = toCount(std::floor(hiHz / df));
    double sum = 0.0;
    // A band reaching Nyquist gives k1 = mags.size(), one past the last bin, hence the second
    // condition.
    for (std::size_t k = k0; k <= k1 && k < mags.size(); ++k)
        sum += mags[k] * mags[k];
    return sum;
}

namespace detail {

GateMeasures gateAnalysis(std::span<const double> recording, double rate,
                          std::size_t inverseSize, const GateParams& params,
                          const std::function<std::span<const double>()>& deconvolve)
{
    GateMeasures m;
    if (recording.empty()) {
        m.reason = GateReason::EmptyRecording;
        return m;
    }

    bool nonFinite = false;
    double peak = 0.0;
    std::int32_t run = 0;
    std::int32_t longest = 0;
    for (double v : recording) {
        // A non-finite sample breaks a clipping run and is kept out of the peak; the verdict
        // follows after the loop.
        if (!std::isfinite(v)) {
            nonFinite = true;
            run = 0;
            continue;
        }
        const double a = std::abs(v);
        peak = std::max(peak, a);
        if (a >= params.clipLevel) {
            if (run < INT32_MAX)
                ++run;
            longest = std::max(longest, run);
        } else {
            run = 0;
        }
    }
    if (nonFinite) {
        m.reason = GateReason::NonFinite;
        return m;
    }
    m.peakDbfs = peak > 0.0 ? 20.0 * std::log10(peak) : -120.0;
    m.clipRun = longest;
    // The lower bound of 1 matters: with a required run of 0, a recording without a single clipped
    // sample would count as clipped.
    m.clipped = longest >= std::max<std::int32_t>(params.clipRun, 1);

    // Without an inverse there is nothing to deconvolve, but peak and clipping measures are
    // already filled in for the caller.
    if (inverseSize == 0) {
        m.reason = GateReason::NotDetected;
        return m;
    }
    if (recording.size() >= 4096)
        m.snrDb = bandRatioDb(recording, rate, params);

    // Called at most once, and only after the cheaper checks. The span must stay valid until this
    // function returns.
    const std::span<const double> ir = deconvolve();
    if (ir.empty()) {
        m.snrDb = 0.0;
        m.reason = GateReason::NotDetected;
        return m;
    }
    double irPeak = 0.0;
    std::size_t irPeakIndex = 0;
    for (std::size_t k = 0; k < ir.size(); ++k) {
        const double a = std::abs(ir[k]);
        // Strictly greater, so the earliest of equal peaks gives the index.
        if (a > irPeak) {
            irPeak = a;
            irPeakIndex = k;
        }
    }
    m.irPeakIndex = irPeakIndex;
    // The stretch before the response arrives is the noise floor.
    const std::size_t w = std::min<std::size_t>(ir.size() / 8 + 1, 2000);
    double sumSquares = 0.0;
    for (std::size_t k = 0; k < w; ++k)
        sumSquares += ir[k] * ir[k];
    const double rms = std::sqrt(sumSquares / static_cast<double>(w));
    // A plain amplitude ratio, not decibels; the small term avoids dividing by zero when the
    // stretch is silent.
    m.gateSnr = irPeak / (rms + 1e-12);
    m.detected = m.gateSnr >= params.minPeakToNoise;

    // Clipping outranks detection: a clipped sweep that was found still fails, with detected left
    // true.
    if (m.clipped) {
        m.reason = GateReason::Clipped;
    } else if (m.detected) {
        m.ok = true;
        m.reason = GateReason::None;
    } else {
        m.reason = GateReason::NotDetected;
    }
    return m;
}

GateReport toReport(const GateMeasures& m)
{
    GateReport r;
    r.ok = m.ok;
    r.clipped = m.clipped;
    r.peakDbfs = m.peakDbfs;
    r.clipRun = m.clipRun;
    r.detected = m.detected;
    r.gateSnr = m.gateSnr;
    r.snrDb = m.snrDb;
    r.irPeakIndex = m.irPeakIndex;
    r.reason = gateReasonText(m.reason);
    return r;
}

} // namespace detail

GateMeasures gateAnalysis(std::span<const double> recording, const Sweep& sweep,
                          const GateParams& params)
{
    // Declared outside the callback so that the samples outlive the call and the returned span
    // stays valid.
    std::vector<double> ir;
    return detail::gateAnalysis(recording, sweep.settings.rate, sweep.inverse.size(), params,
                                [&]() -> std::span<const double> {
                                    ir = convolve(recording, std::span<const double>(sweep.inverse));
                                    return ir;
                                });
}

GateReport gateCheck(std::span<const double> recording, const Sweep& sweep, double clipLevel,
                     int clipRun, double minPeakToNoise)
{
    // Filled by position, so the order must match the fields of GateParams; the last two are the
    // band limits in Hz.
    const GateParams params{clipLevel, clipRun, minPeakToNoise, 100.0, 6000.0};
    return detail::toReport(gateAnalysis(recording, sweep, params));
}

} // namespace tq
