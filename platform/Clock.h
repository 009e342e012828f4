#pragma once

#include <cstdint>

namespace korvex::platform {

// Milliseconds since an arbitrary start, as a wrapping unsigned 32-bit counter
// (it turns over about every 49.7 days): only differences of two readings,
// taken as unsigned 32-bit values, mean anything.
std::uint32_t millisecondCounter() noexcept;

} // namespace korvex::platform
