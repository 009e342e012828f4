#pragma once

// What the kit's widget tests and snapshots share: a product record and a
// list of sessions as the application puts it into the preset cell.

#include "kit/appkit/Product.h"
#include "kit/appkit/ui/ChromeTheme.h"
#include "kit/appkit/ui/PresetSlotCell.h"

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

// Two sessions, the first one current, with a long name.
inline korvex::appkit::chrome::PresetList sessionList()
{
    korvex::appkit::chrome::PresetList sessions;
    sessions.groups = { "" };
    sessions.presets = { { 0, "Marshall 4x12 with SM57 and R121" }, { 0, "Bass cab" } };
    sessions.placeholder = "";
    sessions.mode = 2;
    sessions.index = 0;
    sessions.current = sessions.presets[0].name;
    return sessions;
}

} // namespace kittest
