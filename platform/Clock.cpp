#include "platform/Clock.h"

#include <time.h>

namespace korvex::platform {

std::uint32_t millisecondCounter() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const auto ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

} // namespace korvex::platform
