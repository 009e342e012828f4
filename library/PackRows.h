#pragma once

// Small readers that the pack records share.

#include "kit/sql/Statement.h"
#include "library/Refusal.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarn::library::detail {

// A stored digest or uid, which must be a blob of exactly N bytes; else
// refuses (code 6).
template <std::size_t N>
std::array<std::uint8_t, N> digestColumn(const korvex::sql::Statement& st, std::string_view column)
{
    if (st.isNull(column) || st.blob(column).size() != N)
        refuse(Refusal::damaged, "a stored digest has the wrong length");
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), st.blob(column).data(), N);
    return out;
}

} // namespace tarn::library::detail
