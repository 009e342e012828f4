#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <system_error>

namespace korvex::platform {

// The calling thread's id as the kernel numbers it (gettid), never 0.
std::uint32_t currentThreadId() noexcept;

// Runs `body` on a new thread whose stack is `stackBytes` large and waits for
// it to end. The error of creating or joining the thread when it could not
// run; `body` must not throw (an escaping exception ends the program).
std::error_code runWithStack(std::size_t stackBytes, const std::function<void()>& body) noexcept;

} // namespace korvex::platform
