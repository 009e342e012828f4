#pragma once

// The mixer fader's gain range. The library's and the pack's column checks
// repeat it, and the pack rules judge every gain against it.

namespace tarn::MixerRange {

inline constexpr double kMinDb = -24.0;
inline constexpr double kMaxDb = 6.0;

// True for a gain the fader can show: kMinDb to kMaxDb inclusive (NaN is not).
constexpr bool onFader(double db) { return db >= kMinDb && db <= kMaxDb; }

} // namespace tarn::MixerRange
