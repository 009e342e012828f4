#pragma once

#include "kit/appkit/Product.h"

#include <juce_core/juce_core.h>

#include <string_view>

namespace tarn {

// The names the product's data folder was kept under before, in the order
// they are looked for.
inline constexpr std::string_view kFormerNames[] = { "Ferrow Capture", "HalyardCapture" };

// The product as the kit's widgets, update check and carry-over know it.
inline constexpr korvex::appkit::Product kProduct {
    .maker = "Vorlane",
    .name = "Ferrow",
    .slug = "ferrow",
    .page = "https://" KORVEX_MAKER_HOST "/audio-tools/ferrow",
    .repository = "ferrow",
    .appId = "HalyardCapture",
    .formerNames = kFormerNames,
    .accent = 0xff9778ff,
};

// A text of the record as JUCE text.
inline juce::String productText(std::string_view text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

} // namespace tarn
