#pragma once

#include "kit/appkit/Product.h"

#include <string_view>

namespace tarn {

inline constexpr std::string_view kFormerNames[] = { "Ferrow Capture", "HalyardCapture" };

// The program's record for the app kit.
inline constexpr korvex::appkit::Product kProduct {
    "Vorlane",
    "Ferrow",
    "ferrow",
    "https://vorlane.example/audio-tools/ferrow",
    "ferrow",
    "HalyardCapture",
    kFormerNames,
    0xff9778ffu,
};

} // namespace tarn
