/*
 * Replaces the global operator new and delete so that each block adds its usable size to one
 * shared count when it is handed out and takes the same size off when it is released. A second
 * shared count is raised whenever the first passes it. Both are atomics, since any thread may
 * allocate.
 */
#include "tests/app/PeakMemory.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> live { 0 };
std::atomic<std::size_t> peak { 0 };

void* counted(void* block)
{
    if (block == nullptr)
        return nullptr;
    // The size is measured on the block, not taken from the request, because release often gets
    // only a pointer and must subtract exactly what was added here.
    const auto size = malloc_usable_size(block);
    const auto now = live.fetch_add(size, std::memory_order_relaxed) + size;
    auto seen = peak.load(std::memory_order_relaxed);
    // A failed exchange loads the current peak into seen, so the loop ends once this thread's
    // value is stored or another thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return block;
}

void* countedOrThrow(void* block)
{
    if (block == nullptr)
        throw std::bad_alloc();
    return counted(block);
}

void* alignedBlock(std::size_t n, std::align_val_t alignment)
{
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc is given a multiple of the alignment: with a = 64, n = 100 gives 163 / 64 * 64
    // = 128. For n = 0 the rounding gives 0, so one whole alignment unit is asked for.
    return std::aligned_alloc(a, (n + a - 1) / a * a + (n == 0 ? a : 0));
}

void release(void* block) noexcept
{
    if (block == nullptr)
        return;
    // Measured before the free, since the block may not be read after it.
    live.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

namespace test::memory {

std::size_t liveBytes()
{
    return live.load();
}

std::size_t peakBytes()
{
    return peak.load();
}

void resetPeak()
{
    peak.store(live.load());
}

} // namespace test::memory

// Zero bytes become one, because malloc(0) may return null, which countedOrThrow would report as
// out of memory.
void* operator new(std::size_t n) { return countedOrThrow(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return countedOrThrow(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return countedOrThrow(alignedBlock(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedOrThrow(alignedBlock(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted(alignedBlock(n, a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted(alignedBlock(n, a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
