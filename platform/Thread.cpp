/*
 * Reports the kernel's thread id and runs a function to its end on a helper thread with a chosen
 * stack size.
 */
#include "platform/Thread.h"

#include <pthread.h>
#include <unistd.h>

namespace korvex::platform {

std::uint32_t currentThreadId() noexcept
{
    return static_cast<std::uint32_t>(::gettid());
}

namespace {

void* runBody(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

} // namespace

std::error_code runWithStack(std::size_t stackBytes, const std::function<void()>& body) noexcept
{
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes); error != 0)
        return {error, std::generic_category()};
    // A size the system refuses, such as one below its minimum, skips the thread's creation and is
    // returned.
    int error = ::pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread {};
    // Passing the caller's function by address works because the join below keeps this call from
    // returning before the thread ends.
    if (error == 0)
        error = ::pthread_create(&thread, &attributes, runBody, const_cast<std::function<void()>*>(&body));
    ::pthread_attr_destroy(&attributes);
    if (error == 0)
        error = ::pthread_join(thread, nullptr);
    return error == 0 ? std::error_code() : std::error_code(error, std::generic_category());
}

} // namespace korvex::platform
