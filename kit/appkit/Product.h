#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The host of the maker's site comes from the build's configuration
// (FERROW_MAKER_HOST), so that the kit's links and its release endpoint are
// set in one place.
#ifndef KORVEX_MAKER_HOST
#error "KORVEX_MAKER_HOST names the maker's host; the kit's build target defines it"
#endif

namespace korvex::appkit {

// The maker's web site: "https://" and its bare host name.
inline constexpr std::string_view kMakerSite = "https://" KORVEX_MAKER_HOST;

// A product as the kit knows it: constant data that the application keeps and
// hands to the kit's widgets, its update checker and its carry-over.
struct Product {
    std::string_view maker;
    std::string_view name;
    std::string_view slug;       // the product's word in links and at the release endpoint
    std::string_view page;       // the product page
    std::string_view repository; // on the code-hosting service
    std::string_view appId;
    std::span<const std::string_view> formerNames; // in the order they are looked for
    std::uint32_t accent;        // 0xAARRGGBB
};

} // namespace korvex::appkit
