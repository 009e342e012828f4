#pragma once

// The program's heap use through operator new: the bytes live now and the
// most live at once since the last reset. HeapAccounting.cpp replaces the
// global operator new and delete, so a program links it only when it wants
// them counted (a benchmark's peak memory, a test's bound on what a hostile
// file can make it allocate). Memory taken with malloc directly is not seen.

#include <cstddef>

namespace testsupport::heap {

std::size_t liveBytes() noexcept;
std::size_t peakBytes() noexcept;
// The peak starts again from the bytes live now.
void resetPeak() noexcept;

} // namespace testsupport::heap
