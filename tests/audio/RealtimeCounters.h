#pragma once

// Counters of what the audio thread must never do, for a test program of its
// own (RealtimeCounters.cpp replaces malloc and the lock functions for the
// whole process): on the threads marked as audio threads only, every heap
// allocation (the program's own malloc family, or the sanitizer's allocator
// hooks where a sanitizer owns malloc) and every lock or wait (pthread
// mutexes, read-write locks, spin locks, semaphores and condition waits).
//
//   test::realtime::resetCounts();
//   std::thread audio([&] { test::realtime::AudioThread marked; ...callbacks... });
//   ...
//   EXPECT_EQ(test::realtime::allocations(), 0);

namespace test::realtime {

// Both counts back to 0.
void resetCounts() noexcept;
// What the marked threads did since the last reset.
long allocations() noexcept;
long locks() noexcept;

// Marks the thread that makes it as an audio thread while it lives.
class AudioThread {
public:
    AudioThread() noexcept;
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;
};

} // namespace test::realtime
