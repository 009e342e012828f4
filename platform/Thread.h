#pragma once

#include <cstdint>

namespace korvex::platform {

// The calling thread's id as the kernel numbers it (gettid), never 0.
std::uint32_t currentThreadId() noexcept;

} // namespace korvex::platform
