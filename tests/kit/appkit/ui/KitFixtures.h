#pragma once

// What the kit's widget tests share: a product record and the chrome theme of
// the application's header.

#include "kit/appkit/Product.h"
#include "kit/appkit/ui/ChromeTheme.h"

#include <string_view>

namespace kittest {

inline constexpr std::string_view kFormerNames[] = { "Old Name" };

inline constexpr korvex::appkit::Product kProduct { "Vorlane", "Ferrow", "ferrow", "https://maker.example/audio-tools/ferrow",
                                                     "ferrow", "TestApp", kFormerNames, 0xff9778ff };

// A product record with other names.
inline korvex::appkit::Product productNamed(std::string_view maker, std::string_view name)
{
    auto p = kProduct;
    p.maker = maker;
    p.name = name;
    return p;
}

} // namespace kittest
