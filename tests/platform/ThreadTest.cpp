/*
 * Checks thread ids and running a body on a thread with a requested stack size. The bodies hand
 * results back through captured locals, which are read only after the thread has ended.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <cerrno>

using korvex::platform::currentThreadId;
using korvex::platform::runWithStack;

TEST(CurrentThreadId, IsStablePerThreadAndDiffersAcrossThreads)
{
    const auto mine = currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(currentThreadId(), mine);

    std::uint32_t other = 0;
    // join comes before the read of the captured variable, so there is no race on it.
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(CurrentThreadId, MainThreadIdIsTheProcessId)
{
    // gtest runs the test body on the main thread.
    EXPECT_EQ(currentThreadId(), static_cast<std::uint32_t>(::getpid()));
}

TEST(RunWithStack, RunsTheBodyOnAThreadOfThatStackAndWaitsForIt)
{
    constexpr std::size_t kStack = std::size_t{64} << 20;
    std::uint32_t ranOn = 0;
    std::size_t stack = 0;
    const auto error = runWithStack(kStack, [&] {
        ranOn = currentThreadId();
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stack);
            pthread_attr_destroy(&attributes);
        }
    });
    EXPECT_FALSE(error) << error.message();
    EXPECT_NE(ranOn, 0u) << "the body ran before the call returned";
    EXPECT_NE(ranOn, currentThreadId());
    // At least, not exactly, since the system may round a stack size up.
    EXPECT_GE(stack, kStack);

    bool ran = false;
    // One byte is refused before any thread starts, so the body must not run.
    EXPECT_EQ(runWithStack(1, [&] { ran = true; }).value(), EINVAL) << "a stack below the system's least";
    EXPECT_FALSE(ran);
}
