#pragma once

// The IR mix kernel: each channel's impulse response through its strip (phase
// rotation, high- and low-pass filters, fractional shift, gain), summed, and
// optionally through the master. Stateless; computes in double, holds float.

#include "kit/blend/BlendParams.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvex::blend {

// The mix of one take's responses, one strip per response in the same order:
// each audible strip's processed response times its gain, summed over the
// length of the first response; then, when `withMaster`, the master's gain and
// filters. Empty when there are no responses or the strip count differs.
// Audible: the soloed strips when any is soloed (mute is then ignored), else
// every strip that is not muted.
std::vector<float> blend(std::span<const std::vector<float>> irs, std::span<const Strip> strips,
                         const Master& master, double rate, bool withMaster);

// A copy of one response through its strip: phase rotation, high-pass,
// low-pass, fractional shift. The gain is left to the caller.
std::vector<float> processStrip(const std::vector<float>& ir, const Strip& strip, double rate);

// One response as its strip gives it to the mix: processStrip, then the
// strip's gain (each product rounded to float).
std::vector<float> stripOutput(const std::vector<float>& ir, const Strip& strip, double rate);

// Which strips the mix hears, by the rule of blend().
std::vector<bool> audibleStrips(std::span<const Strip> strips);

// The strip outputs that are heard, summed over `length` samples (a longer
// output is cut, a shorter one leaves the rest at zero).
std::vector<float> sumStrips(std::span<const std::vector<float>> outputs, const std::vector<bool>& audible,
                             std::size_t length);

// The master's gain (skipped at 0 dB) and then its filters, in place.
void applyMaster(std::vector<float>& mix, const Master& master, double rate);

// A constant phase rotation in place, by way of the analytic signal:
// y = x·cos φ − H{x}·sin φ. Below half a degree nothing is done; ±180 inverts.
void rotatePhase(std::vector<float>& ir, double degrees);

// A high-pass at or below this, or a low-pass at or above the next, acts as off.
inline constexpr double kHpfActiveAbove = 20.5;
inline constexpr double kLpfActiveBelow = 19999.5;

// True when the filter is on, has a slope and lies inside the range where it acts.
bool hpfActive(const Filter& hpf);
bool lpfActive(const Filter& lpf);

// One filter in place. A slope of 6 is a one-pole filter; an even multiple of 12
// is a Butterworth cascade of slope/12 biquads; anything else (below 1, or an odd
// multiple of 6 such as 18) leaves the response unchanged, as does a frequency
// at or above half the rate.
void applyFilter(std::vector<float>& ir, double rate, double hz, bool highPass,
                 std::int32_t slopeDbPerOctave);

// The strip's or master's high-pass, then its low-pass, each only when active.
void applyFilters(std::vector<float>& ir, const Filter& hpf, const Filter& lpf, double rate);

// A copy delayed by `samples` (negative advances), by linear interpolation;
// the length is kept.
std::vector<float> shiftFractional(const std::vector<float>& ir, double samples);

} // namespace korvex::blend
