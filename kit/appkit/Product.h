#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace korvex::appkit {

// What the kit knows of the product it serves: a constant record that the
// application keeps. Every text views constant data.
struct Product
{
    std::string_view maker;
    std::string_view name;       // the current product name, also its data folder's name
    std::string_view slug;       // the product's word in addresses
    std::string_view page;       // the product page's web address
    std::string_view repository;
    std::string_view appId;
    // The names under which the product once kept its data, in the order a
    // carry-over tries them.
    std::span<const std::string_view> formerNames;
    std::uint32_t accent = 0; // ARGB
};

} // namespace korvex::appkit
