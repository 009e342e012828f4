#pragma once

// The measuring signal: an exponential sine sweep with raised-cosine fades and
// a silent tail, and its inverse filter, which turns a recording of the sweep
// into an impulse response by plain linear convolution.

#include <cstdint>
#include <vector>

namespace tq {

struct SweepSettings
{
    double f1Hz = 20.0;        // start frequency
    double f2Hz = 20000.0;     // end frequency
    double seconds = 5.0;      // sweep length
    double rate = 48000.0;     // sample rate
    double level = 0.5;        // linear peak amplitude
    double fadeSeconds = 0.05; // length of the fade-in and of the fade-out
    double tailSeconds = 1.0;  // silence after the sweep
};

struct Sweep
{
    std::vector<double> signal;  // the sweep (sweepSamples) followed by the tail's zeros
    std::vector<double> inverse; // sweepSamples values
    SweepSettings settings;      // as clamped
    std::uint64_t sweepSamples = 0;
    double timeConstant = 0.0;   // seconds / ln(f2Hz / f1Hz)
};

// Clamps `settings` in place to the safe ranges (bad values are replaced, never
// refused) and builds the sweep from them. The inverse filter is scaled so
// that the unchanged sweep, convolved with it, peaks at 1.0 at index
// sweepSamples - 1. Only running out of memory throws.
Sweep makeSweep(SweepSettings& settings);

// The settings a capture sweeps with at `rate` for a sweep of `seconds`:
// 20 Hz to 20 kHz at level 0.5 with 50 ms fades, and a tail that grows with
// the length (1.0, 1.6, 2.2 and 2.7 s for 5, 10, 15 and 20 s).
SweepSettings captureSweepSettings(double rate, double seconds);

} // namespace tq
