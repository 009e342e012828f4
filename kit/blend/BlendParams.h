#pragma once

// The values of an IR mix and their bounds. Plain values only: the library and
// the pack code include this header without taking in the mix kernel.

#include <cstdint>

namespace korvex::blend {

// One filter of a strip or of a master. The slopes offered are 6, 12, 24, 36,
// 48, 72 and 96 dB per octave.
struct Filter
{
    bool on = false;
    double hz = 0.0;
    std::int32_t slopeDbPerOctave = 0;

    friend bool operator==(const Filter&, const Filter&) = default;
};

// The neutral filters: a new strip or master has both off at these settings.
inline constexpr Filter kNeutralHpf{false, 80.0, 24};
inline constexpr Filter kNeutralLpf{false, 8000.0, 12};

// One strip of an IR mix, in the column order of the library's mix strips.
// A default-made strip is the neutral strip.
struct Strip
{
    double gainDb = 0.0;
    double phaseDeg = 0.0;
    double shiftMs = 0.0;
    bool solo = false;
    bool mute = false;
    Filter hpf = kNeutralHpf;
    Filter lpf = kNeutralLpf;

    friend bool operator==(const Strip&, const Strip&) = default;
};

// A mix's master, in the column order of the library's mix masters.
// A default-made master is neutral: 0 dB with both filters off.
struct Master
{
    double gainDb = 0.0;
    Filter hpf = kNeutralHpf;
    Filter lpf = kNeutralLpf;

    friend bool operator==(const Master&, const Master&) = default;
};

// The bounds of the mix values, repeated by the library's and the pack's column
// checks. The kernel itself renders whatever it is given.
namespace BlendParams {
inline constexpr double kHpfLo = 20.0;      // high-pass frequency, Hz
inline constexpr double kHpfHi = 2000.0;
inline constexpr double kLpfLo = 500.0;     // low-pass frequency, Hz
inline constexpr double kLpfHi = 20000.0;
inline constexpr double kShiftMsMax = 2.0;  // a strip's shift lies within ±this, ms
} // namespace BlendParams

} // namespace korvex::blend
