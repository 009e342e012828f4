/*
 * Checks that the millisecond counter advances plausibly across a 30 ms sleep.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using korvex::platform::millisecondCounter;

TEST(MillisecondCounter, AdvancesWithTheWallClock)
{
    const std::uint32_t before = millisecondCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // A reading of 4294967290 followed by 24 gives 30.
    const std::uint32_t elapsed = millisecondCounter() - before; // unsigned: right across a wrap too
    EXPECT_GE(elapsed, 29u);
    EXPECT_LT(elapsed, 5000u);
}
