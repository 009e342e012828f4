#pragma once

// The C++ heap in use, counted by replacing the global operator new and
// delete (tests/app/PeakMemory.cpp, linked into one test program of its own):
// the bytes of the blocks in use, and the most in use since the last reset.
// JUCE's HeapBlock and SQLite allocate with malloc and are not counted.

#include <cstddef>

namespace test::memory {

std::size_t liveBytes();
std::size_t peakBytes();
// The peak starts again from the bytes in use now.
void resetPeak();

} // namespace test::memory
