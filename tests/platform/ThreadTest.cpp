#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using korvex::platform::currentThreadId;

TEST(CurrentThreadId, IsStablePerThreadAndDiffersAcrossThreads)
{
    const auto mine = currentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(currentThreadId(), mine);

    std::uint32_t other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

TEST(CurrentThreadId, MainThreadIdIsTheProcessId)
{
    // gtest runs the test body on the main thread.
    EXPECT_EQ(currentThreadId(), static_cast<std::uint32_t>(::getpid()));
}
