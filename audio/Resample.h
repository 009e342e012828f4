#pragma once

// Band-limited sample-rate conversion of impulse responses and clips: a
// windowed-sinc interpolator with a Kaiser window. Requests outside the limits
// give an empty result; nothing is thrown but running out of memory.

#include <cstdint>
#include <span>
#include <vector>

namespace tq {

struct ResampleOptions
{
    std::int32_t tapsPerSide = 64;
    double beta = 10.0;   // the Kaiser window's shape
    double cutoff = 0.95; // a fraction of the lower of the two Nyquist frequencies
};

// The kernels of the fractional positions met during one conversion, keyed by
// the exact bit pattern of the position, so that a rational rate pair computes
// each distinct kernel once. Bounded to about 1,048,576 doubles; it gives up
// when positions never repeat.
struct KernelCache
{
    KernelCache(std::int32_t entryLength, std::int64_t limit);

    // The index of the stored entry for this position, or -1. Counts hits and,
    // until the first hit, misses; the 4096th miss without any hit switches the
    // cache off.
    std::int32_t find(double phi);
    // Keeps a computed entry while the cache is on and has room; gives its
    // index, or -1 when it was not kept.
    std::int32_t store(double phi, const double* entry);
    // An entry: entryLength doubles, the weights and then their sum.
    const double* entry(std::int32_t index) const
    {
        return entries.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(entryLength);
    }

    std::vector<std::int64_t> keys;  // per table slot: -1 empty, else the position's bits
    std::vector<std::int32_t> slots; // per table slot: the index of its entry
    std::vector<double> entries;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::int32_t entryLength = 0;
    std::int32_t capacity = 0;
    std::int32_t mask = 0;
    bool enabled = true;

private:
    std::size_t slotOf(std::int64_t key) const;
};

// x from fromRate to toRate (Hz). Rates within 1 Hz of each other give an
// unchanged copy; otherwise resampleKaiser with 64 taps, beta 10 and cutoff 0.95.
std::vector<double> resample(std::span<const float> x, double fromRate, double toRate);

// The converter itself; empty when the request is refused (bad rates, more than
// 16,777,216 output samples, more than 4096 taps per side, beta above 53).
std::vector<float> resampleKaiser(const float* x, std::int32_t n, double fromRate, double toRate,
                                  const ResampleOptions& options);

// What the kernel cache of one conversion did: lookups that found a kernel,
// misses counted towards giving up, kernels kept, and whether it stayed on.
struct KernelCacheCounts
{
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::int32_t stored = 0;
    bool enabled = true;
};

// The same conversion, reporting its cache's counts.
std::vector<float> resampleKaiser(const float* x, std::int32_t n, double fromRate, double toRate,
                                  const ResampleOptions& options, KernelCacheCounts& counts);

// The modified Bessel function of the first kind, order 0.
double besselI0(double x);

} // namespace tq
