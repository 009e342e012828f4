#pragma once

// Runs the message loop from a test: the calls JUCE posts (change messages,
// asynchronous updates) are delivered while the test waits.

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce {
// The message loop's single step (JUCE's own, declared in its Linux messaging code).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace test {

// Delivers the messages posted to the message thread until `done` holds or
// `ms` have passed; without `done`, for `ms`. True when `done` held.
inline bool pumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        if (done && done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return done == nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Delivers what is pending now.
inline void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue(true)) {
    }
}

} // namespace test
