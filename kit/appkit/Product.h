#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvex::appkit {

// What the kit knows of the product it serves: a constant record that the
// application keeps, whose texts point into constant data.
struct Product {
    std::string_view maker;
    std::string_view name;
    std::string_view slug;       // the product's word in addresses and the release endpoint
    std::string_view page;       // the product page's web address
    std::string_view repository;
    std::string_view appId;
    std::span<const std::string_view> formerNames; // names the product once kept its data under, in the order they are looked for
    std::uint32_t accent = 0;    // ARGB
};

} // namespace korvex::appkit
