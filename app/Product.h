#pragma once

#include "kit/appkit/Product.h"

#include <juce_core/juce_core.h>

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

// A text of the record as JUCE text.
inline juce::String productText(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace tarn
