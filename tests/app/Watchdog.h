#pragma once

// How long the message thread goes without turning, timed from another
// thread, as the road, the window tests and the benchmarks measure it.

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace test {

// Counts its ticks: the window's timers, on the same loop.
struct Ticks : juce::Timer {
    int count = 0;
    void timerCallback() override { ++count; }
};

// Posts a call to the message thread again and again, and keeps the longest
// time one took to run: the longest the window could not have answered.
class Watchdog {
public:
    Watchdog()
        : thread_([this] { run(); })
    {
    }
    ~Watchdog()
    {
        stop_ = true;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The longest wait since the last call, in ms; starts the next span.
    double takeLongest() { return longestUs_.exchange(0) / 1000.0; }

    // takeLongest on the message thread at the end of a step, with the wait
    // of the call still on its way counted up to now; the rest of that wait
    // falls in the next span.
    double cut()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto inFlight = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::duration(now - posted_.exchange(now)))
                                  .count();
        return static_cast<double>(std::max<std::int64_t>(longestUs_.exchange(0), inFlight)) / 1000.0;
    }

    // While one is held, the test's own checks run on the message thread:
    // a wait that overlaps them is not counted.
    struct Pause {
        explicit Pause(Watchdog& dog)
            : dog_(dog)
        {
            dog_.paused_ = true;
            dog_.overlapped_ = true;
        }
        ~Pause() { dog_.paused_ = false; }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        Watchdog& dog_;
    };

private:
    void run()
    {
        while (!stop_) {
            // Shared with the call, which may run after the watchdog is gone.
            auto ran = std::make_shared<std::atomic<bool>>(false);
            overlapped_ = paused_.load();
            posted_ = std::chrono::steady_clock::now().time_since_epoch().count();
            juce::MessageManager::callAsync([ran] { ran->store(true); });
            while (!ran->load() && !stop_)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (!ran->load())
                return;
            if (overlapped_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now()
                                    - std::chrono::steady_clock::time_point(
                                        std::chrono::steady_clock::duration(posted_.load())))
                                    .count();
            auto longest = longestUs_.load();
            while (waited > longest && !longestUs_.compare_exchange_weak(longest, waited)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<bool> stop_ { false };
    std::atomic<bool> paused_ { false };
    std::atomic<bool> overlapped_ { false };
    std::atomic<std::int64_t> longestUs_ { 0 };
    std::atomic<std::chrono::steady_clock::rep> posted_ { 0 }; // when the call on its way was posted
    std::thread thread_;
};

} // namespace test
