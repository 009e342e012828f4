// The counters of RealtimeCounters.h. The functions below replace the C
// library's for the whole program they are linked into.

#include "tests/audio/RealtimeCounters.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtimes bring their own malloc, so allocations are then counted through its hooks
// and not by replacing the functions.
#define FERROW_SANITIZER_ALLOCATOR 1
// From the sanitizer runtime's allocator interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace {

// Set per thread, so the test's other threads can allocate and lock without being counted. It has
// a constant initialiser, so reading it inside malloc runs no set-up code.
thread_local bool onAudioThread = false;
// Shared by all marked threads, which is why both counters are atomic. Relaxed increments suffice,
// as no other data is published through them.
std::atomic<long> audioAllocations{0};
std::atomic<long> audioLocks{0};

inline void noteAllocation() noexcept
{
    if (onAudioThread)
        audioAllocations.fetch_add(1, std::memory_order_relaxed);
}

inline void noteLock() noexcept
{
    if (onAudioThread)
        audioLocks.fetch_add(1, std::memory_order_relaxed);
}

template <typename F>
F next(const char* name) noexcept
{
    // RTLD_NEXT skips this program's own definition. An ordinary lookup could find the wrapper
    // again, and it would call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// ---------------------------------------------------------------- allocations

#ifdef FERROW_SANITIZER_ALLOCATOR
namespace {
void mallocHook(const volatile void*, std::size_t) { noteAllocation(); }
void freeHook(const volatile void*) {}
// Exists for its initialiser, which installs the hooks at start-up.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
} // namespace
#else
extern "C" {
// glibc's own entry points, called directly: finding them with dlsym could allocate and so come
// back into malloc.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n)
{
    noteAllocation();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n)
{
    // Counts as one allocation even when the block shrinks or stays in place.
    noteAllocation();
    return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    noteAllocation();
    return __libc_memalign(alignment, n);
}
void* memalign(std::size_t alignment, std::size_t n)
{
    noteAllocation();
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    noteAllocation();
    void* p = __libc_memalign(alignment, n);
    // Failure is reported by the return value, and `*out` is left as it was.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
// Not counted: allocations() says nothing about memory released on a marked thread.
void free(void* p)
{
    __libc_free(p);
}
}
#endif

// ---------------------------------------------------------------- locks and waits

extern "C" {
// Defines a wrapper that counts the call before making it, so a failed try-lock counts as well.
// The real function is looked up once, by the text of `name`, which therefore has to be the exact
// symbol.
#define FERROW_COUNTED(ret, name, params, args)                                 \
    ret name params                                                             \
    {                                                                           \
        noteLock();                                                             \
        static const auto real = next<ret(*) params>(#name);                    \
        return real args;                                                       \
    }

FERROW_COUNTED(int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
FERROW_COUNTED(int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
FERROW_COUNTED(int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
FERROW_COUNTED(int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
FERROW_COUNTED(int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
FERROW_COUNTED(int, pthread_rwlock_tryrdlock, (pthread_rwlock_t * l), (l))
FERROW_COUNTED(int, pthread_rwlock_trywrlock, (pthread_rwlock_t * l), (l))
FERROW_COUNTED(int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
FERROW_COUNTED(int, pthread_spin_trylock, (pthread_spinlock_t * l), (l))
FERROW_COUNTED(int, sem_wait, (sem_t * s), (s))
FERROW_COUNTED(int, sem_trywait, (sem_t * s), (s))
FERROW_COUNTED(int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))
FERROW_COUNTED(int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
FERROW_COUNTED(int, pthread_cond_timedwait, (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t),
               (c, m, t))

#undef FERROW_COUNTED
}

namespace test::realtime {

// Two separate stores, so call it while no marked thread is running if both counts are to start
// from zero together.
void resetCounts() noexcept
{
    audioAllocations = 0;
    audioLocks = 0;
}

long allocations() noexcept { return audioAllocations.load(); }

long locks() noexcept { return audioLocks.load(); }

// Marks the thread that constructs the object, so it has to be destroyed on that same thread for
// the mark to go.
AudioThread::AudioThread() noexcept { onAudioThread = true; }

AudioThread::~AudioThread() { onAudioThread = false; }

} // namespace test::realtime
