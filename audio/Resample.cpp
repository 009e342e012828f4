#include "audio/Resample.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tq {
namespace {

constexpr std::int64_t kEmptyKey = -1;
constexpr std::uint64_t kGiveUpMisses = 4096;
constexpr double kCacheDoubles = 1048576.0;
constexpr double kIndexLimit = 2147483647.0;
constexpr double kMaxOutput = 16777216.0;
constexpr int kBesselTerms = 63;

std::uint64_t splitmix64(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

using Lanes = double __attribute__((vector_size(32)));
using Mask = std::int64_t __attribute__((vector_size(32)));

// Vectors pass by reference only: their by-value convention differs between
// the default and the AVX2 build of a function.
inline void load(Lanes& v, const double* p) { std::memcpy(&v, p, sizeof v); }

// 1/k² for the terms of the Bessel series.
struct InverseSquares
{
    double v[kBesselTerms + 1];
    constexpr InverseSquares() : v{}
    {
        for (int k = 1; k <= kBesselTerms; ++k)
            v[k] = 1.0 / (static_cast<double>(k) * k);
    }
};
constexpr InverseSquares kInverseSquares;

// The Bessel series of I0(x), summed as far as its term count allows; gives the
// number of terms after the first that it used.
int besselSeries(double x, double& sum)
{
    const double q = x * x / 4.0;
    double term = 1.0;
    sum = 1.0;
    int k = 1;
    for (; k < kBesselTerms; ++k) {
        term *= q * kInverseSquares.v[k];
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return std::min(k, kBesselTerms - 1);
}

int besselTermsOf(double x)
{
    double sum = 0.0;
    return besselSeries(x, sum);
}

// The windowed-sinc kernel of one conversion. Tap k (of 2m) at fractional
// position phi lies at the distance d = phi + (m - 1 - k). The sine of the sinc
// is split by angle addition, sin(a + cθ) = sin a·cos cθ + cos a·sin cθ, so that
// only sin a and cos a depend on the position; the Kaiser window's Bessel series
// runs for four taps at a time.
struct Kernel
{
    std::int32_t m;
    std::int32_t lanes; // 2m rounded up to whole groups of sixteen
    double fc;
    double beta;
    double i0Beta;
    int besselTerms; // the terms after the first that the series of beta takes
    std::vector<double> offsets;  // m - 1 - k
    std::vector<double> sinSteps; // sin(2π·fc·(m - 1 - k))
    std::vector<double> cosSteps;

    Kernel(std::int32_t m_, double fc_, double beta_)
        : m(m_), lanes((2 * m_ + 15) / 16 * 16), fc(fc_), beta(beta_), i0Beta(besselI0(beta_)), besselTerms(besselTermsOf(beta_)),
          offsets(static_cast<std::size_t>(lanes)), sinSteps(offsets.size()), cosSteps(offsets.size())
    {
        for (std::int32_t k = 0; k < lanes; ++k) {
            const double c = static_cast<double>(m - 1 - k);
            offsets[static_cast<std::size_t>(k)] = c;
            sinSteps[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * fc * c);
            cosSteps[static_cast<std::size_t>(k)] = std::cos(2.0 * std::numbers::pi * fc * c);
        }
    }
};

// Writes the 2m weights for position phi into w[0, 2m) and their sum into w[2m];
// `scratch` holds 2 × `lanes` doubles.
//
// Every lane's Bessel series runs for `kn.besselTerms` terms, the count that the
// series of the largest argument, beta, takes to converge; a smaller argument
// converges no later. A lane that converged earlier takes further terms only
// once each is below 1e-17 of its sum (the terms shrink from there on), which is
// less than half a unit in the sum's last place, so its sum stays exactly what
// its own series stopped at.
__attribute__((target_clones("avx2", "default")))
void kernelWeights(const Kernel& kn, double phi, double* w, double* scratch)
{
    const double a = 2.0 * std::numbers::pi * kn.fc * phi;
    const double sa = std::sin(a), ca = std::cos(a);
    const double invM = 1.0 / kn.m;
    const double invI0Beta = 1.0 / kn.i0Beta;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    double* sincs = scratch;
    double* quarters = scratch + kn.lanes; // (x/2)² of each tap's Bessel argument x
    for (std::int32_t k = 0; k < kn.lanes; k += 4) {
        Lanes offset, cosStep, sinStep;
        load(offset, kn.offsets.data() + k);
        load(cosStep, kn.cosSteps.data() + k);
        load(sinStep, kn.sinSteps.data() + k);
        const Lanes d = phi + offset;
        const Lanes sine = sa * cosStep + ca * sinStep;
        const Mask atCentre = (d < 1e-12) & (d > -1e-12);
        const Lanes sinc = atCentre ? zero + 2.0 * kn.fc : sine / (std::numbers::pi * d);

        const Lanes t = d * invM;
        const Mask inside = (t > -1.0) & (t < 1.0); // the window is 0 outside
        const Lanes u = inside ? 1.0 - t * t : zero;
        Lanes x;
        for (int l = 0; l < 4; ++l)
            x[l] = __builtin_sqrt(u[l]); // u >= 0
        x *= kn.beta;
        const Lanes q = x * x / 4.0;
        const Lanes windowedSinc = inside ? sinc : zero;
        std::memcpy(sincs + k, &windowedSinc, sizeof windowedSinc);
        std::memcpy(quarters + k, &q, sizeof q);
    }
    // Four independent series at a time keep the multiplier busy.
    for (std::int32_t k = 0; k < kn.lanes; k += 16) {
        Lanes q0, q1, q2, q3;
        load(q0, quarters + k), load(q1, quarters + k + 4), load(q2, quarters + k + 8), load(q3, quarters + k + 12);
        Lanes t0 = zero + 1.0, t1 = t0, t2 = t0, t3 = t0;
        Lanes s0 = t0, s1 = t0, s2 = t0, s3 = t0;
        for (int i = 1; i <= kn.besselTerms; ++i) {
            const double inv = kInverseSquares.v[i];
            t0 *= q0 * inv, t1 *= q1 * inv, t2 *= q2 * inv, t3 *= q3 * inv;
            s0 += t0, s1 += t1, s2 += t2, s3 += t3;
        }
        const Lanes* sums[4] = {&s0, &s1, &s2, &s3};
        for (int b = 0; b < 4; ++b) {
            Lanes sinc;
            load(sinc, sincs + k + 4 * b);
            const Lanes weight = *sums[b] * invI0Beta * sinc;
            std::memcpy(sincs + k + 4 * b, &weight, sizeof weight);
        }
    }
    const std::int32_t taps = 2 * kn.m;
    std::memcpy(w, sincs, static_cast<std::size_t>(taps) * sizeof(double));
    // The sum in four lanes (the taps past 2m are left out).
    Lanes lanes = zero;
    std::int32_t k = 0;
    for (; k + 4 <= taps; k += 4) {
        Lanes v;
        load(v, sincs + k);
        lanes += v;
    }
    double tail = 0.0;
    for (; k < taps; ++k)
        tail += sincs[k];
    w[taps] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + tail;
}

// Σ w[k]·x_i[k] over [0, count) for `B` inputs that share one set of weights.
// Every sum runs through the same fixed lanes whatever B and whichever vector
// unit runs it, so an output's value does not depend on how it was batched.
template <int B>
__attribute__((always_inline)) inline void dotBody(const double* w, const double* const* xs,
                                                   std::int32_t count, double* sums)
{
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    Lanes lo[B], hi[B];
    for (int i = 0; i < B; ++i)
        lo[i] = hi[i] = zero;
    Lanes w0, w1, x0, x1;
    std::int32_t k = 0;
    for (; k + 8 <= count; k += 8) {
        load(w0, w + k);
        load(w1, w + k + 4);
        for (int i = 0; i < B; ++i) {
            load(x0, xs[i] + k);
            load(x1, xs[i] + k + 4);
            lo[i] += w0 * x0;
            hi[i] += w1 * x1;
        }
    }
    if (k + 4 <= count) {
        load(w0, w + k);
        for (int i = 0; i < B; ++i) {
            load(x0, xs[i] + k);
            lo[i] += w0 * x0;
        }
        k += 4;
    }
    for (int i = 0; i < B; ++i) {
        double tail = 0.0;
        for (std::int32_t t = k; t < count; ++t)
            tail += w[t] * xs[i][t];
        const Lanes both = lo[i] + hi[i];
        sums[i] = ((both[0] + both[1]) + (both[2] + both[3])) + tail;
    }
}

__attribute__((target_clones("avx2", "default")))
void dot1(const double* w, const double* const* xs, std::int32_t count, double* sums)
{
    dotBody<1>(w, xs, count, sums);
}

__attribute__((target_clones("avx2", "default")))
void dot4(const double* w, const double* const* xs, std::int32_t count, double* sums)
{
    dotBody<4>(w, xs, count, sums);
}

// The input position p = (j + 0.5) / r - 0.5 of the outputs [j0, j0 + count)
// (sample centres aligned), split into floor(p) and the fraction p - floor(p).
__attribute__((target_clones("avx2", "default")))
void positions(std::int32_t j0, std::int32_t count, double r, double* whole, double* fraction)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const double p = (static_cast<double>(j0 + i) + 0.5) / r - 0.5;
        const double f = std::floor(p);
        whole[i] = f;
        fraction[i] = p - f;
    }
}

std::int64_t gcd(std::int64_t a, std::int64_t b)
{
    while (b != 0) {
        const std::int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// For whole-numbered rates, the number of outputs after which the fractional
// positions repeat (in exact arithmetic); 0 when there is no short one.
std::int32_t periodOf(double fromRate, double toRate)
{
    constexpr double kWhole = 1e9;
    if (fromRate != std::floor(fromRate) || toRate != std::floor(toRate) || fromRate > kWhole || toRate > kWhole)
        return 0;
    const auto from = static_cast<std::int64_t>(fromRate), to = static_cast<std::int64_t>(toRate);
    const std::int64_t period = to / gcd(from, to);
    return period <= 65536 ? static_cast<std::int32_t>(period) : 0;
}

} // namespace

KernelCache::KernelCache(std::int32_t length, std::int64_t limit)
    : entryLength(length)
{
    const auto byMemory = static_cast<std::int64_t>(std::floor(kCacheDoubles / std::max(length, 1)));
    capacity = static_cast<std::int32_t>(std::max<std::int64_t>(std::min(byMemory, limit), 1));
    std::int64_t tableSize = 2;
    while (tableSize < 2 * static_cast<std::int64_t>(capacity))
        tableSize *= 2;
    mask = static_cast<std::int32_t>(tableSize - 1);
    keys.assign(static_cast<std::size_t>(tableSize), kEmptyKey);
    slots.assign(static_cast<std::size_t>(tableSize), 0);
}

std::size_t KernelCache::slotOf(std::int64_t key) const
{
    const auto tableMask = static_cast<std::uint64_t>(mask);
    std::size_t slot = splitmix64(static_cast<std::uint64_t>(key)) & tableMask;
    while (keys[slot] != kEmptyKey && keys[slot] != key)
        slot = (slot + 1) & tableMask;
    return slot;
}

std::int32_t KernelCache::find(double phi)
{
    const auto key = std::bit_cast<std::int64_t>(phi);
    const std::size_t slot = slotOf(key);
    if (keys[slot] == key) {
        ++hits;
        return slots[slot];
    }
    if (hits == 0 && ++misses >= kGiveUpMisses)
        enabled = false;
    return -1;
}

std::int32_t KernelCache::store(double phi, const double* entry)
{
    const auto stored = static_cast<std::int32_t>(entries.size() / static_cast<std::size_t>(entryLength));
    if (!enabled || stored >= capacity)
        return -1;
    const auto key = std::bit_cast<std::int64_t>(phi);
    const std::size_t slot = slotOf(key);
    if (keys[slot] == key)
        return slots[slot];
    entries.insert(entries.end(), entry, entry + entryLength);
    keys[slot] = key;
    slots[slot] = stored;
    return stored;
}

double besselI0(double x)
{
    double sum = 0.0;
    besselSeries(x, sum);
    return sum;
}

std::vector<double> resample(std::span<const float> x, double fromRate, double toRate)
{
    if (std::abs(fromRate - toRate) < 1.0)
        return {x.begin(), x.end()};
    if (x.size() >= (std::size_t{1} << 31))
        return {};
    const auto out = resampleKaiser(x.data(), static_cast<std::int32_t>(x.size()), fromRate, toRate,
                                    ResampleOptions{64, 10.0, 0.95});
    return {out.begin(), out.end()};
}

std::vector<float> resampleKaiser(const float* x, std::int32_t n, double fromRate, double toRate,
                                  const ResampleOptions& options)
{
    if (x == nullptr || n < 1)
        return {};
    if (!(fromRate > 0.0) || !std::isfinite(fromRate) || !(toRate > 0.0) || !std::isfinite(toRate))
        return {};
    const double r = toRate / fromRate;
    if (!(r > 0.0) || !std::isfinite(r))
        return {};
    const double scaled = static_cast<double>(n) * r;
    if (!(scaled < kIndexLimit))
        return {};
    const double outLength = std::max(std::round(scaled), 1.0);
    if (outLength > kMaxOutput || options.tapsPerSide > 4096 || options.beta > 53.0)
        return {};

    const std::int32_t m = std::max(options.tapsPerSide, 1);
    const double beta = (options.beta < 0.0 || std::isnan(options.beta)) ? 8.0 : options.beta;
    const double cutoff = (!std::isfinite(options.cutoff) || !(options.cutoff > 0.0) || options.cutoff > 1.0)
        ? 0.95 : options.cutoff;
    if (!(m + ((outLength - 0.5) / r - 0.5) + 2.0 < kIndexLimit))
        return {};

    const Kernel kernel(m, cutoff * std::min(r, 1.0) * 0.5, beta);
    const auto count = static_cast<std::int32_t>(outLength);
    const std::int32_t taps = 2 * m;
    std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
    KernelCache cache(taps + 1, count);
    cache.entries.reserve(static_cast<std::size_t>(std::min(cache.capacity, 2048)) * static_cast<std::size_t>(taps + 1));
    std::vector<double> fresh(static_cast<std::size_t>(taps + 1));
    std::vector<double> scratch(2 * static_cast<std::size_t>(kernel.lanes));

    // The work goes a block of outputs at a time. The block's inputs are
    // converted to double once, with zeros outside [0, n): samples outside the
    // signal count as zero while the norm keeps their weights, so the edges
    // fade. The outputs that share a cached kernel are then computed one after
    // the other, so that its weights are read from memory once per block.
    const auto perBlock = static_cast<std::int32_t>(std::clamp(std::floor(8192.0 * r), 1.0, 2048.0));
    std::vector<double> block;
    std::vector<std::int32_t> firstOf(static_cast<std::size_t>(cache.capacity), -1); // per entry
    std::vector<std::int32_t> nextOf(static_cast<std::size_t>(perBlock), -1);         // per block output
    std::vector<std::int64_t> inputOf(static_cast<std::size_t>(perBlock), 0);          // per block output
    std::vector<double> wholeOf(static_cast<std::size_t>(perBlock));
    std::vector<double> fractionOf(static_cast<std::size_t>(perBlock));
    std::vector<std::int32_t> used;
    auto firstInput = [&](std::int32_t j) {
        return static_cast<std::int64_t>(std::floor((j + 0.5) / r - 0.5)) - m + 1;
    };
    auto finish = [&](std::int32_t j, double sum, double norm) {
        out[static_cast<std::size_t>(j)] = norm == 0.0 ? 0.0f : static_cast<float>(sum / norm);
    };

    // Positions of whole-numbered rates repeat every `period` outputs: the entry
    // found one period earlier is tried first. It is the entry the cache would
    // give for the same position, and counts as a hit the same way.
    const std::int32_t period = periodOf(fromRate, toRate);
    std::vector<std::int64_t> recentKey(static_cast<std::size_t>(period), kEmptyKey);
    std::vector<std::int32_t> recentEntry(static_cast<std::size_t>(period), -1);
    std::int32_t recentSlot = 0;

    for (std::int32_t j0 = 0; j0 < count; j0 += perBlock) {
        const std::int32_t j1 = std::min(count, j0 + perBlock);
        const std::int64_t base = firstInput(j0);
        const std::int64_t end = firstInput(j1 - 1) + taps;
        block.resize(static_cast<std::size_t>(end - base));
        for (std::int64_t i = base; i < end; ++i)
            block[static_cast<std::size_t>(i - base)] = (i >= 0 && i < n) ? x[i] : 0.0;
        auto inputsOf = [&](std::int32_t at) { return block.data() + inputOf[static_cast<std::size_t>(at)]; };

        positions(j0, j1 - j0, r, wholeOf.data(), fractionOf.data());
        for (std::int32_t j = j0; j < j1; ++j) {
            const std::int32_t at = j - j0;
            const auto i0 = static_cast<std::int32_t>(wholeOf[static_cast<std::size_t>(at)]);
            const double phi = fractionOf[static_cast<std::size_t>(at)];
            inputOf[static_cast<std::size_t>(at)] = static_cast<std::int64_t>(i0) - m + 1 - base;
            const bool cached = i0 >= 0 && cache.enabled;
            std::int32_t e = -1;
            if (cached) {
                const auto key = std::bit_cast<std::int64_t>(phi);
                if (period > 0 && recentKey[static_cast<std::size_t>(recentSlot)] == key) {
                    e = recentEntry[static_cast<std::size_t>(recentSlot)];
                    ++cache.hits;
                } else {
                    e = cache.find(phi);
                }
            }
            if (e < 0) {
                kernelWeights(kernel, phi, fresh.data(), scratch.data());
                if (cached)
                    e = cache.store(phi, fresh.data());
            }
            if (period > 0) {
                recentKey[static_cast<std::size_t>(recentSlot)] = e >= 0 ? std::bit_cast<std::int64_t>(phi) : kEmptyKey;
                recentEntry[static_cast<std::size_t>(recentSlot)] = e;
                recentSlot = recentSlot + 1 == period ? 0 : recentSlot + 1;
            }
            if (e < 0) {
                const double* xs[1] = {inputsOf(at)};
                double sum = 0.0;
                dot1(fresh.data(), xs, taps, &sum);
                finish(j, sum, fresh[static_cast<std::size_t>(taps)]);
                continue;
            }
            auto& head = firstOf[static_cast<std::size_t>(e)];
            if (head < 0)
                used.push_back(e);
            nextOf[static_cast<std::size_t>(at)] = head;
            head = at;
        }

        // The outputs of each kernel together, four at a time.
        for (std::int32_t e : used) {
            const double* w = cache.entry(e);
            const double norm = w[taps];
            std::int32_t ats[4];
            const double* xs[4];
            double sums[4];
            int batch = 0;
            for (std::int32_t at = firstOf[static_cast<std::size_t>(e)]; at >= 0;
                 at = nextOf[static_cast<std::size_t>(at)]) {
                ats[batch] = at;
                xs[batch] = inputsOf(at);
                if (++batch == 4) {
                    dot4(w, xs, taps, sums);
                    for (int i = 0; i < 4; ++i)
                        finish(j0 + ats[i], sums[i], norm);
                    batch = 0;
                }
            }
            for (int i = 0; i < batch; ++i) {
                dot1(w, xs + i, taps, sums);
                finish(j0 + ats[i], sums[0], norm);
            }
            firstOf[static_cast<std::size_t>(e)] = -1;
        }
        used.clear();
    }
    return out;
}

} // namespace tq
