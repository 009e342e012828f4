/*
 * Turns samples into FFT magnitudes and, from them, a curve of band levels in dB. logSpectrum
 * repairs or refuses its options, hands a cleaned copy of the signal to magnitudes, then averages
 * power over the bins around each point. Corrections reach the caller's options even when a later
 * check returns an empty result.
 */
#include "audio/Spectrum.h"

#include "kit/blend/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tq {

std::vector<double> magnitudes(std::span<const double> x, std::size_t minSize)
{
    if (minSize < 2)
        return {};
    const std::size_t n = detail::transformSize(minSize);
    if (n == 0)
        return {};
    const std::vector<std::complex<double>> buffer = detail::spectrum(x, n);
    std::vector<double> out(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        out[k] = std::hypot(buffer[k].real(), buffer[k].imag());
    return out;
}

std::vector<double> logSpectrum(std::span<const float> x, double rate, SpectrumOptions& options)
{
    if (x.size() < 8 || !(rate > 0.0) || !std::isfinite(rate))
        return {};
    if (options.points < 2)
        options.points = 2;
    // The negated comparisons refuse NaN as well.
    if (!(options.fmin > 0.0) || !(options.fmax > options.fmin))
        return {};
    if (!(options.bandsPerOctave > 0.0) || !std::isfinite(options.bandsPerOctave))
        options.bandsPerOctave = 12.0;
    options.bandsPerOctave = std::clamp(options.bandsPerOctave, 1.0, 96.0);
    options.fmax = std::min(options.fmax, rate / 2.0);
    if (!(options.fmin < options.fmax))
        return {};

    std::vector<double> samples(x.size());
    // One NaN or infinity would spread through the whole transform, so such samples count as
    // silence.
    for (std::size_t i = 0; i < x.size(); ++i)
        samples[i] = std::isfinite(x[i]) ? static_cast<double>(x[i]) : 0.0;
    const std::vector<double> mags = magnitudes(samples, std::max(samples.size(), options.minFft));
    if (mags.size() < 2)
        return {};
    const double df = rate / static_cast<double>(2 * mags.size());
    const auto last = static_cast<double>(mags.size() - 1);

    const double halfBand = std::pow(2.0, 1.0 / (2.0 * options.bandsPerOctave));
    const double span = options.fmax / options.fmin;
    std::vector<double> levels(static_cast<std::size_t>(options.points));
    for (std::int32_t i = 0; i < options.points; ++i) {
        const double f = options.fmin * std::pow(span, static_cast<double>(i) / (options.points - 1));
        // At 48 kHz with 8192 samples df is about 5.86 Hz; for f = 20 and 12 bands per octave the
        // edges 19.4 and 20.6 Hz give bins 3 and 4.
        double lo = std::floor(f / halfBand / df);
        double hi = std::ceil(f * halfBand / df);
        lo = std::min(std::max(lo, 1.0), last); // bin 0 (DC) is never used
        hi = std::min(std::max(hi, lo), last);
        double sum = 0.0;
        for (auto k = static_cast<std::size_t>(lo); k <= static_cast<std::size_t>(hi); ++k)
            sum += mags[k] * mags[k];
        // The added 1e-20 puts an empty band at -200 dB instead of minus infinity.
        const double level = 10.0 * std::log10(sum / (hi - lo + 1.0) + 1e-20);
        levels[static_cast<std::size_t>(i)] = std::isfinite(level) ? level : -200.0;
    }

    if (options.peakAtZero) {
        const double peak = *std::max_element(levels.begin(), levels.end());
        // A silent curve stays near -200 dB rather than being raised to 0.
        if (std::isfinite(peak) && peak > -199.0)
            for (double& l : levels)
                l -= peak;
    }
    return levels;
}

} // namespace tq
