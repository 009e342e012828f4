/*
 * Runs the recursive filters and the fractional delay over a response held as float, keeping
 * coefficients and filter memory in double. applyFilters checks each filter and hands the active
 * ones to applyFilter, which picks one first-order pass or a chain of second-order passes. Each
 * pass starts from zero state and overwrites the samples, so the next pass reads values already
 * rounded to float. shiftFractional stands apart and builds a new vector.
 */
#include "kit/blend/Blend.h"

#include <cmath>
#include <numbers>

namespace korvex::blend {
namespace {

// A first-order Butterworth filter made bilinear, with the frequency
// pre-warped so that it is 3 dB down at `hz` at every rate.
void onePole(std::vector<float>& ir, double rate, double hz, bool highPass)
{
    // The negated comparisons also turn away a NaN frequency or rate. At half the rate the tangent
    // below would blow up.
    if (ir.empty() || !(hz > 0.0) || !(hz < rate / 2.0))
        return;
    const double k = std::tan(std::numbers::pi * hz / rate);
    const double a1 = (k - 1.0) / (k + 1.0);
    const double b0 = highPass ? 1.0 / (k + 1.0) : k / (k + 1.0);
    // Opposite signs cancel a constant input; equal signs give it a gain of exactly one, since 1 +
    // a1 = 2k / (k + 1).
    const double b1 = highPass ? -b0 : b0;
    double xPrev = 0.0, y = 0.0;
    for (float& s : ir) {
        const double x = s;
        y = b0 * x + b1 * xPrev - a1 * y;
        xPrev = x;
        s = static_cast<float>(y);
    }
}

void biquad(std::vector<float>& ir, double rate, double hz, bool highPass, double q)
{
    if (ir.empty() || !(hz > 0.0) || !(hz < rate / 2.0))
        return;
    const double w0 = 2.0 * std::numbers::pi * hz / rate;
    const double cw = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double a1 = -2.0 * cw / a0;
    const double a2 = (1.0 - alpha) / a0;
    double b0, b1;
    if (highPass) {
        b0 = (1.0 + cw) / 2.0 / a0;
        b1 = -(1.0 + cw) / a0;
    } else {
        b0 = (1.0 - cw) / 2.0 / a0;
        b1 = (1.0 - cw) / a0;
    }
    const double b2 = b0;
    double s1 = 0.0, s2 = 0.0;
    for (float& s : ir) {
        const double x = s;
        const double y = b0 * x + s1;
        // s1 must take the old s2 before the next line replaces it.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        s = static_cast<float>(y);
    }
}

} // namespace

bool hpfActive(const Filter& hpf)
{
    return hpf.on && hpf.hz > kHpfActiveAbove && hpf.slopeDbPerOctave != 0;
}

bool lpfActive(const Filter& lpf)
{
    return lpf.on && lpf.hz < kLpfActiveBelow && lpf.slopeDbPerOctave != 0;
}

void applyFilter(std::vector<float>& ir, double rate, double hz, bool highPass,
                 std::int32_t slopeDbPerOctave)
{
    if (slopeDbPerOctave < 1)
        return;
    if (slopeDbPerOctave == 6) {
        onePole(ir, rate, hz, highPass);
        return;
    }
    const std::int32_t order = slopeDbPerOctave / 6;
    if (order % 2 != 0)
        return;
    const std::int32_t sections = slopeDbPerOctave / 12;
    for (std::int32_t k = 0; k < sections; ++k) {
        // Each section gets the Q of one Butterworth pole pair: slope 24 gives order 4 and Qs of
        // about 0.541 and 1.307. Equal Qs would not keep the cascade 3 dB down at `hz`.
        const double q = 1.0 / (2.0 * std::cos((2.0 * k + 1.0) * std::numbers::pi / (2.0 * order)));
        biquad(ir, rate, hz, highPass, q);
    }
}

void applyFilters(std::vector<float>& ir, const Filter& hpf, const Filter& lpf, double rate)
{
    if (hpfActive(hpf))
        applyFilter(ir, rate, hpf.hz, true, hpf.slopeDbPerOctave);
    if (lpfActive(lpf))
        applyFilter(ir, rate, lpf.hz, false, lpf.slopeDbPerOctave);
}

std::vector<float> shiftFractional(const std::vector<float>& ir, double samples)
{
    // A shift that is not a number moves nothing.
    if (ir.empty() || std::isnan(samples) || std::abs(samples) < 1e-4)
        return ir;
    const auto n = static_cast<std::int64_t>(ir.size());
    auto at = [&](double k) -> double {
        return (k >= 0.0 && k < static_cast<double>(n)) ? ir[static_cast<std::size_t>(k)] : 0.0;
    };
    std::vector<float> out(ir.size(), 0.0f);
    for (std::int64_t i = 0; i < n; ++i) {
        const double pos = static_cast<double>(i) - samples;
        const double k = std::floor(pos);
        // k = -1 stays in because its right neighbour is the first sample: a delay of 0.25 gives
        // out[0] = 0.75 * ir[0].
        if (!(k >= -1.0 && k < static_cast<double>(n)))
            continue; // both neighbours outside the response (or the shift is infinite)
        const double f = pos - k;
        const double a = at(k);
        const double b = at(k + 1.0);
        out[static_cast<std::size_t>(i)] = static_cast<float>(a + f * (b - a));
    }
    return out;
}

} // namespace korvex::blend
