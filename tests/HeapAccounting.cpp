// The accounting of HeapAccounting.h: every block of the replaced operator
// new (every form, nothrow ones included, so that no block is made by one
// allocator and freed by another) counts with its usable size until its
// operator delete.

#include "tests/HeapAccounting.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both counters are constant-initialised, so blocks made by other files' static constructors are
// already counted correctly.
std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* track(void* p)
{
    // A failed allocation throws before either counter is touched.
    if (!p)
        throw std::bad_alloc();
    // fetch_add returns the total before the addition, so the size is added again to get the total
    // with this block. A separate load could already include another thread's changes.
    const std::size_t now = live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t highest = peak.load();
    // A failed exchange reloads `highest`. With now 150 and highest 100, if another thread stores
    // 180 first, the exchange fails, highest becomes 180 and the loop ends.
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    return p;
}

// The nothrow forms: the same block, or null where the throwing form throws.
template <typename Allocate> void* orNull(Allocate allocate) noexcept
{
    // The callers are noexcept too, so a bad_alloc that got past here would end the program.
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void untrack(void* p)
{
    if (p) {
        // The size has to be read before the free. It is the allocator's own figure, as in track,
        // so each block takes off what it added.
        live.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}

void* alignedBlock(std::size_t n, std::align_val_t a)
{
    void* p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer, so 4 is raised to 8 on a
    // 64-bit system. On failure p is nulled, which makes track throw.
    if (posix_memalign(&p, std::max(sizeof(void*), static_cast<std::size_t>(a)), n ? n : 1) != 0)
        p = nullptr;
    return track(p);
}

} // namespace

// malloc(0) may return null, which track would take for a failure, so an empty request asks for
// one byte.
void* operator new(std::size_t n) { return track(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return track(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return alignedBlock(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return alignedBlock(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return orNull([n] { return track(std::malloc(n ? n : 1)); });
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return orNull([n] { return track(std::malloc(n ? n : 1)); });
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return orNull([n, a] { return alignedBlock(n, a); });
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return orNull([n, a] { return alignedBlock(n, a); });
}
// Every delete form can share untrack: free also takes posix_memalign blocks, and the size passed
// in is not needed.
void operator delete(void* p) noexcept { untrack(p); }
void operator delete[](void* p) noexcept { untrack(p); }
void operator delete(void* p, std::size_t) noexcept { untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { untrack(p); }
void operator delete(void* p, std::align_val_t) noexcept { untrack(p); }
void operator delete[](void* p, std::align_val_t) noexcept { untrack(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { untrack(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { untrack(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { untrack(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { untrack(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { untrack(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { untrack(p); }

namespace testsupport::heap {

std::size_t liveBytes() noexcept { return live.load(); }

std::size_t peakBytes() noexcept { return peak.load(); }

void resetPeak() noexcept { peak.store(live.load()); }

} // namespace testsupport::heap
