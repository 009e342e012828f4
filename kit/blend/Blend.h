#pragma once

// The IR mix kernel: each channel's impulse response through its strip (phase
// rotation, high- and low-pass filters, fractional shift, gain), summed, and
// optionally through the master. Stateless; computes in double, holds float.

#include "kit/blend/BlendParams.h"

#include <cstdint>
#include <vector>

namespace korvex::blend {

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
