/*
 * Builds an exponential sine sweep and the filter that compresses it back into a pulse. makeSweep
 * first forces the caller's settings into range, and the sample counts, the logarithm of the
 * frequency ratio and the fade indices rely on that. The filter comes from the finished, faded
 * sweep, and a trial convolution of the two sets its scale. captureSweepSettings only fills in
 * settings and clamps nothing itself.
 */
#include "audio/Sweep.h"

#include "kit/blend/Fft.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>

namespace tq {

namespace {

constexpr double kPi = 3.14159265358979323846264338327950288;

bool finite(double x) { return std::isfinite(x); }

// rate * seconds rounded to the nearest count, ties to even. A count no vector
// could hold fails as the allocation would.
std::size_t sampleCount(double rate, double seconds)
{
    const double n = std::nearbyint(rate * seconds);
    if (!(n >= 0.0) || n >= 9007199254740992.0
        || n > static_cast<double>(std::vector<double>().max_size()))
        throw std::bad_alloc();
    return static_cast<std::size_t>(n);
}

void clampSettings(SweepSettings& s)
{
    if (!finite(s.rate) || s.rate < 3000.0)
        s.rate = 48000.0;
    if (!finite(s.seconds) || !(s.seconds > 0.0))
        s.seconds = 1.0;
    s.seconds = std::clamp(s.seconds, 16.0 / s.rate, 60.0);
    if (!finite(s.tailSeconds))
        s.tailSeconds = 0.0;
    s.tailSeconds = std::clamp(s.tailSeconds, 0.0, 60.0);
    if (!finite(s.fadeSeconds))
        s.fadeSeconds = 0.0;
    // Keeps the two fades from overlapping: in the shortest sweep, 16 samples, the limit is 7.84,
    // rounded to 8, so they just meet and m - fade in makeSweep cannot wrap below zero.
    s.fadeSeconds = std::clamp(s.fadeSeconds, 0.0, 0.49 * s.seconds);
    if (!finite(s.level) || !(s.level > 0.0))
        s.level = 0.5;
    else
        s.level = std::min(s.level, 16.0);
    if (!finite(s.f1Hz) || !(s.f1Hz > 0.0))
        s.f1Hz = 20.0;
    s.f1Hz = std::clamp(s.f1Hz, 1.0, 0.225 * s.rate);
    if (!finite(s.f2Hz) || !(s.f2Hz > s.f1Hz))
        s.f2Hz = 10.0 * s.f1Hz;
    // The lower bound holds f2Hz above f1Hz, so the logarithm makeSweep divides by is positive. It
    // stays under the upper bound because f1Hz is at most 0.225 of the rate: at 3000 Hz, 676.07
    // against 1498.5.
    s.f2Hz = std::clamp(s.f2Hz, 1.0 + 1.0001 * s.f1Hz, 0.4995 * s.rate);
}

} // namespace

Sweep makeSweep(SweepSettings& settings)
{
    clampSettings(settings);
    const SweepSettings& s = settings;
    const std::size_t m = sampleCount(s.rate, s.seconds);
    const std::size_t tail = sampleCount(s.rate, s.tailSeconds);
    const std::size_t fade = sampleCount(s.rate, s.fadeSeconds);

    Sweep sweep;
    sweep.settings = s;
    sweep.signal.assign(m + tail, 0.0);

    const double w1 = 2.0 * kPi * s.f1Hz;
    const double w2 = 2.0 * kPi * s.f2Hz;
    const double l = std::log(w2 / w1);
    const double k = w1 * s.seconds / l;
    const auto f = static_cast<double>(fade);
    for (std::size_t i = 0; i < m; ++i) {
        // The slope of the phase is w1 at time 0 and w1 * e^l = w2 at the end, so equal times
        // raise the frequency by equal ratios.
        const double phase = k * (std::exp((static_cast<double>(i) / s.rate) / s.seconds * l) - 1.0);
        double window = 1.0;
        if (fade > 0) {
            if (i < fade)
                window = 0.5 * (1.0 - std::cos(kPi * static_cast<double>(i) / f));
            else if (i >= m - fade)
                window = 0.5 * (1.0 - std::cos(kPi * static_cast<double>(m - 1 - i) / f));
        }
        sweep.signal[i] = s.level * std::sin(phase) * window;
    }
    sweep.timeConstant = s.seconds / l;
    sweep.sweepSamples = m;

    // Time-reversed, with the envelope that gives every octave the same energy.
    sweep.inverse.resize(m);
    const auto count = static_cast<double>(m);
    // The gain grows from 1 to almost e^l, which is f2Hz / f1Hz: about 1000 for 20 Hz to 20 kHz.
    for (std::size_t i = 0; i < m; ++i)
        sweep.inverse[m - 1 - i] = sweep.signal[i] * std::exp(l * static_cast<double>(i) / count);

    const std::vector<double> c = convolve(std::span<const double>(sweep.signal.data(), m),
                                           std::span<const double>(sweep.inverse));
    double peak = 0.0;
    for (double v : c)
        peak = std::max(peak, std::abs(v));
    if (peak > 0.0) {
        const double scale = 1.0 / peak;
        for (double& v : sweep.inverse)
            v *= scale;
    }
    return sweep;
}

SweepSettings captureSweepSettings(double rate, double seconds)
{
    SweepSettings s;
    s.f1Hz = 20.0;
    s.f2Hz = 20000.0;
    s.seconds = seconds;
    s.rate = rate;
    s.level = 0.5;
    s.fadeSeconds = 0.05;
    // Rounded up to a tenth: 10 s gives 15.56, then 16, then 1.6. Subtracting 1e-9 keeps a tiny
    // rounding error above a whole tenth from adding another.
    s.tailSeconds = std::ceil(10.0 * (1.0 + (seconds - 5.0) / 9.0) - 1e-9) / 10.0;
    return s;
}

} // namespace tq
