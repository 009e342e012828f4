#include "platform/Thread.h"

#include <unistd.h>

namespace korvex::platform {

std::uint32_t currentThreadId() noexcept
{
    return static_cast<std::uint32_t>(::gettid());
}

} // namespace korvex::platform
