#pragma once

// Magnitude spectra and smoothed level curves on a logarithmic frequency axis.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

struct SpectrumOptions
{
    double fmin = 20.0;          // Hz
    double fmax = 20000.0;       // Hz; lowered to half the rate
    std::int32_t points = 256;   // at least 2
    double bandsPerOctave = 12;  // 1 … 96; each point averages one band around it
    std::size_t minFft = 8192;   // the shortest transform
    bool peakAtZero = false;     // lower every level so that the peak reads 0 dB
};

// |X[k]| for k in [0, N/2) of the first N samples of x, zero-padded, where N is
// the smallest power of two not below minSize (at least 2). Empty when minSize
// is below 2 (or too large for a transform).
std::vector<double> magnitudes(std::span<const double> x, std::size_t minSize);

// `options.points` levels in dB between fmin and fmax, spaced evenly on a
// logarithmic axis, each the mean power of the bins within half a band of its
// frequency; -200 dB where there is nothing. Empty for fewer than 8 samples, a
// rate that is not positive and finite, or a frequency range that is empty
// after fmax is lowered to half the rate. Corrects points, bandsPerOctave and
// fmax in `options`.
std::vector<double> logSpectrum(std::span<const float> x, double rate, SpectrumOptions& options);

} // namespace tq
