// The audio thread allocates nothing and takes no locks. This program counts,
// on the thread marked as the audio thread only, every heap allocation (its
// own malloc family, or the sanitizer's allocator hooks where a sanitizer owns
// malloc) and every lock or wait (pthread mutexes, read-write locks, spin
// locks, semaphores and condition waits, interposed here), and runs the
// engine's callback on that thread for a long stretch while the message side
// changes IRs, clips, recorder and captures.

#include "audio/AudioEngine.h"

#include "tests/audio/EngineHarness.h"
#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FERROW_SANITIZER_ALLOCATOR 1
// From the sanitizer runtime's allocator interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                          void (*free_hook)(const volatile void*));
#endif

namespace {

thread_local bool onAudioThread = false;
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
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// ---------------------------------------------------------------- allocations

#ifdef FERROW_SANITIZER_ALLOCATOR
namespace {
void mallocHook(const volatile void*, std::size_t) { noteAllocation(); }
void freeHook(const volatile void*) {}
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(mallocHook, freeHook);
} // namespace
#else
extern "C" {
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
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p)
{
    __libc_free(p);
}
}
#endif

// ---------------------------------------------------------------- locks and waits

extern "C" {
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

namespace {

// The counters see what they should, or a zero below would mean nothing.
TEST(RealtimeRules, TheCountersSeeAllocationsAndLocksOnTheMarkedThread)
{
    audioAllocations = 0;
    audioLocks = 0;
    std::mutex mutex;
    std::thread([&] {
        onAudioThread = true;
        auto* p = new std::vector<float>(1000);
        delete p;
        { std::lock_guard<std::mutex> lock(mutex); }
        onAudioThread = false;
    }).join();
    { std::lock_guard<std::mutex> lock(mutex); } // not marked: not counted
    EXPECT_GE(audioAllocations.load(), 2);
    EXPECT_EQ(audioLocks.load(), 1);
}

TEST(RealtimeRules, TheCallbackNeitherAllocatesNorLocks)
{
    auto engine = std::make_unique<tarn::AudioEngine>();
    engine->source.samples.assign(48000, 0.0f);
    engine->recorder.samples.assign(48000, 0.0f);
    int completed = 0;
    engine->captureDone = [&completed] { ++completed; };
    engine->sampleRate = 48000.0;
    engine->sweepLength = 1.0; // clamped to the shortest capture sweep the settings allow
    engine->prepareSweep();
    engine->audioDeviceAboutToStart(nullptr);
    const std::vector<std::vector<float>> irs = {fixture::cabinetIr(24000, 1), fixture::cabinetIr(48000, 2),
                                                  fixture::cabinetIr(700, 3)};

    audioAllocations = 0;
    audioLocks = 0;
    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<int> fades{0};
    std::thread audio([&] {
        std::mt19937 rng(3);
        std::vector<float> in(2048), out(2048);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
        const float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {out.data(), out.data()};
        const int sizes[] = {32, 64, 100, 256, 512, 1024};
        onAudioThread = true;
        while (!stop.load(std::memory_order_relaxed)) {
            if (engine->convolver.state() == 2)
                fades.fetch_add(1, std::memory_order_relaxed);
            // Sometimes a block longer than the scratch block, as a device may send.
            engine->audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, sizes[rng() % 6], {});
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
        onAudioThread = false;
    });

    std::mt19937 rng(5);
    int ir = 0, changes = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (std::chrono::steady_clock::now() < end) {
        switch (rng() % 6) {
        case 0:
            if (engine->convolver.setIr(irs[static_cast<std::size_t>(ir)].data(),
                                        static_cast<int>(irs[static_cast<std::size_t>(ir)].size()))) {
                ir = (ir + 1) % 3;
                ++changes;
            }
            break;
        case 1:
            if (!(engine->source.take() & tarn::AudioEngine::busyBit)) {
                engine->source.length = 20000;
                engine->source.position = 0;
                engine->loop.exchange((rng() & 1) != 0);
                engine->source.start(1 + rng() % 2);
            }
            break;
        case 2:
            if (!(engine->recorder.take() & tarn::AudioEngine::busyBit)) {
                engine->recorder.position = 0;
                engine->recorder.recorded = 0;
                engine->recorder.start(1);
            }
            break;
        case 3:
            if (rng() % 20 == 0 && !engine->capturing.load(std::memory_order_acquire))
                test::armCapture(*engine, {0, 1});
            break;
        case 4:
            engine->noiseOn.exchange((rng() & 1) != 0);
            if (engine->scopeCopyFull.load(std::memory_order_acquire))
                engine->scopeCopyFull.store(false, std::memory_order_release);
            break;
        default:
            for (auto& p : engine->inputPeaks)
                p.exchange(0.0f);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    audio.join();

    EXPECT_EQ(audioAllocations.load(), 0);
    EXPECT_EQ(audioLocks.load(), 0);
    EXPECT_GT(blocks.load(), 1000);
    EXPECT_GT(changes, 10);
    EXPECT_GT(fades.load(), 10);
}

} // namespace
