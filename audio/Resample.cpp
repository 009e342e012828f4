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
// only sin a and cos a depend on the position.
//
// The Kaiser window I0(beta·√u) / I0(beta), u = 1 - (d/m)², is the Bessel series
// in powers of u: Σ c_k·u^k with c_k = (beta²/4)^k / (k!)² / I0(beta), taken to
// the term at which the series of beta itself stops (every smaller argument
// converges no later) and summed by Horner's rule, so it takes neither a square
// root nor a division per tap.
struct Kernel
{
    static constexpr std::int32_t kGroup = 32; // taps whose windows are summed together

    std::int32_t m;
    std::int32_t lanes; // 2m rounded up to whole groups
    double fc;
    std::vector<double> offsets;  // m - 1 - k
    std::vector<double> sinSteps; // sin(2π·fc·(m - 1 - k))
    std::vector<double> cosSteps;
    std::vector<double> window;   // c_0 .. c_K

    Kernel(std::int32_t m_, double fc_, double beta)
        : m(m_), lanes((2 * m_ + kGroup - 1) / kGroup * kGroup), fc(fc_),
          offsets(static_cast<std::size_t>(lanes)), sinSteps(offsets.size()), cosSteps(offsets.size())
    {
        for (std::int32_t k = 0; k < lanes; ++k) {
            const double c = static_cast<double>(m - 1 - k);
            offsets[static_cast<std::size_t>(k)] = c;
            sinSteps[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * fc * c);
            cosSteps[static_cast<std::size_t>(k)] = std::cos(2.0 * std::numbers::pi * fc * c);
        }
        const int terms = besselTermsOf(beta);
        const double q = beta * beta / 4.0;
        const double i0Beta = besselI0(beta);
        double term = 1.0;
        window.push_back(term / i0Beta);
        for (int k = 1; k <= terms; ++k) {
            term *= q * kInverseSquares.v[k];
            window.push_back(term / i0Beta);
        }
    }
};

// The sum of a kernel's weights, in four lanes.
inline double sumOfWeights(const double* w, std::int32_t taps)
{
    Lanes lanes = {0.0, 0.0, 0.0, 0.0};
    std::int32_t k = 0;
    for (; k + 4 <= taps; k += 4) {
        Lanes v;
        load(v, w + k);
        lanes += v;
    }
    double tail = 0.0;
    for (; k < taps; ++k)
        tail += w[k];
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + tail;
}

// Writes the 2m weights for position phi into w[0, 2m) and their sum into w[2m];
// `scratch` holds 2 × `lanes` doubles.
__attribute__((target_clones("avx2", "default")))
void kernelWeights(const Kernel& kn, double phi, double* w, double* scratch)
{
    const double a = 2.0 * std::numbers::pi * kn.fc * phi;
    const double sa = std::sin(a), ca = std::cos(a);
    const double invM = 1.0 / kn.m;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    double* sincs = scratch;
    double* us = scratch + kn.lanes; // 1 - (d/m)² of each tap, 0 outside the window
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
        const Lanes windowedSinc = inside ? sinc : zero;
        std::memcpy(sincs + k, &windowedSinc, sizeof windowedSinc);
        std::memcpy(us + k, &u, sizeof u);
    }
    // Eight independent sums at a time keep the multipliers and adders busy.
    constexpr int kVectors = Kernel::kGroup / 4;
    const double* c = kn.window.data();
    const auto top = static_cast<std::int32_t>(kn.window.size()) - 1;
    for (std::int32_t k = 0; k < kn.lanes; k += Kernel::kGroup) {
        Lanes u[kVectors], sum[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            load(u[v], us + k + 4 * v);
            sum[v] = zero + c[top];
        }
        for (std::int32_t i = top - 1; i >= 0; --i)
            for (int v = 0; v < kVectors; ++v)
                sum[v] = sum[v] * u[v] + c[i];
        for (int v = 0; v < kVectors; ++v) {
            Lanes sinc;
            load(sinc, sincs + k + 4 * v);
            const Lanes weight = sum[v] * sinc;
            std::memcpy(sincs + k + 4 * v, &weight, sizeof weight);
        }
    }
    const std::int32_t taps = 2 * kn.m;
    std::memcpy(w, sincs, static_cast<std::size_t>(taps) * sizeof(double));
    w[taps] = sumOfWeights(w, taps);
}

// The kernel of position 1 - phi from that of phi: tap k lies at the distance
// (1 - phi) + (m - 1 - k) = -(phi + (m - 1 - (2m - 1 - k))), and the windowed
// sinc is even, so the weights are those of phi in reverse order.
__attribute__((target_clones("avx2", "default")))
void mirroredWeights(const double* of, std::int32_t taps, double* w)
{
    for (std::int32_t k = 0; k < taps; ++k)
        w[k] = of[taps - 1 - k];
    w[taps] = sumOfWeights(w, taps);
}

// Σ w[k]·x_i[k] over [0, count) for `B` inputs that share one set of weights,
// each divided by `norm` (0 when the norm is 0) and stored as a float to
// outs[i]. Every sum runs through the same fixed lanes whatever B and whichever
// vector unit runs it, so an output's value does not depend on how it was
// batched.
// `Eights`: count is a multiple of eight (as 2m is for the usual tap counts), so
// the loop runs without its tails.
template <int B, bool Eights>
__attribute__((always_inline)) inline void dotBody(const double* w, const double* const* xs, std::int32_t count,
                                                   double norm, float* const* outs)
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
    Lanes tails = zero;
    if constexpr (!Eights) {
        if (k + 4 <= count) {
            load(w0, w + k);
            for (int i = 0; i < B; ++i) {
                load(x0, xs[i] + k);
                lo[i] += w0 * x0;
            }
            k += 4;
        }
        for (int i = 0; i < B; ++i)
            for (std::int32_t t = k; t < count; ++t)
                tails[i] += w[t] * xs[i][t];
    }
    Lanes sums;
    if constexpr (B == 4) {
        // ((s[0] + s[1]) + (s[2] + s[3])) of the four sums at once.
        Lanes both[4];
        for (int i = 0; i < 4; ++i)
            both[i] = lo[i] + hi[i];
        const Lanes s01 = __builtin_shuffle(both[0], both[1], Mask{0, 4, 2, 6})
            + __builtin_shuffle(both[0], both[1], Mask{1, 5, 3, 7});
        const Lanes s23 = __builtin_shuffle(both[2], both[3], Mask{0, 4, 2, 6})
            + __builtin_shuffle(both[2], both[3], Mask{1, 5, 3, 7});
        sums = (__builtin_shuffle(s01, s23, Mask{0, 1, 4, 5}) + __builtin_shuffle(s01, s23, Mask{2, 3, 6, 7})) + tails;
    } else {
        static_assert(B == 1);
        const Lanes both = lo[0] + hi[0];
        sums = zero;
        sums[0] = ((both[0] + both[1]) + (both[2] + both[3])) + tails[0];
    }
    const Lanes scaled = norm == 0.0 ? zero : sums / norm;
    for (int i = 0; i < B; ++i)
        *outs[i] = static_cast<float>(scaled[i]);
}

__attribute__((target_clones("avx2", "default")))
void dot1(const double* w, const double* x, std::int32_t count, double norm, float* out)
{
    if (count % 8 == 0)
        dotBody<1, true>(w, &x, count, norm, &out);
    else
        dotBody<1, false>(w, &x, count, norm, &out);
}

__attribute__((target_clones("avx2", "default")))
void dot4(const double* w, const double* const* xs, std::int32_t count, double norm, float* const* outs)
{
    if (count % 8 == 0)
        dotBody<4, true>(w, xs, count, norm, outs);
    else
        dotBody<4, false>(w, xs, count, norm, outs);
}

// `runs` groups of four outputs that share weights: output i of group g reads
// its inputs from x + (4g + i)·step and goes to out[(4g + i)·outStride].
__attribute__((target_clones("avx2", "default")))
void dot4Runs(const double* w, const double* x, std::int64_t step, std::int32_t runs, std::int32_t count, double norm,
              float* out, std::int64_t outStride)
{
    for (std::int64_t first = 0; first < 4 * static_cast<std::int64_t>(runs); first += 4) {
        const double* xs[4];
        float* outs[4];
        for (std::int64_t i = 0; i < 4; ++i) {
            xs[i] = x + (first + i) * step;
            outs[i] = out + (first + i) * outStride;
        }
        if (count % 8 == 0)
            dotBody<4, true>(w, xs, count, norm, outs);
        else
            dotBody<4, false>(w, xs, count, norm, outs);
    }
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

// The positions of whole-numbered rates F -> T in integers: p = (j + 0.5) / r - 0.5
// is ((2j + 1)·F - T) / 2T, so floor(p) and the remainder are exact and the
// fraction (remainder / 2T) has one bit pattern per remainder. The kernels of
// a rate pair then number exactly its period, T / gcd(F, T), where the rounding
// of the floating-point position would give many near-copies of each.
class ExactPositions
{
public:
    // Whole rates up to 2^31 Hz: for the at most 2^24 outputs the numerator
    // stays far inside 64 bits.
    static bool fits(double fromRate, double toRate)
    {
        constexpr double kMaxRate = 2147483648.0;
        return fromRate == std::floor(fromRate) && toRate == std::floor(toRate) && fromRate <= kMaxRate
            && toRate <= kMaxRate;
    }

    ExactPositions(double fromRate, double toRate)
        : from_(static_cast<std::int64_t>(fromRate)), to_(static_cast<std::int64_t>(toRate))
    {
        const std::int64_t g = gcd(from_, to_);
        periodOutputs_ = to_ / g;
        periodInputs_ = from_ / g;
    }

    // Outputs j and j + periodOutputs() share the fraction; the second lies
    // periodInputs() input samples further on.
    std::int64_t periodOutputs() const { return periodOutputs_; }
    std::int64_t periodInputs() const { return periodInputs_; }

    std::int64_t wholeOf(std::int64_t j) const
    {
        std::int64_t whole = 0, rest = 0;
        at(j, whole, rest);
        return whole;
    }

    void at(std::int64_t j, std::int64_t& whole, double& fraction) const
    {
        std::int64_t rest = 0;
        at(j, whole, rest);
        fraction = static_cast<double>(rest) / static_cast<double>(2 * to_);
    }

    // floor(p) and the fraction of the outputs [j0, j0 + count).
    void fill(std::int32_t j0, std::int32_t count, double* whole, double* fraction) const
    {
        const std::int64_t den = 2 * to_;
        std::int64_t w = 0, rest = 0;
        at(j0, w, rest);
        const std::int64_t stepWhole = 2 * from_ / den, stepRest = 2 * from_ % den;
        for (std::int32_t i = 0; i < count; ++i) {
            whole[i] = static_cast<double>(w);
            fraction[i] = static_cast<double>(rest) / static_cast<double>(den);
            w += stepWhole;
            rest += stepRest;
            if (rest >= den) {
                rest -= den;
                ++w;
            }
        }
    }

private:
    static std::int64_t gcd(std::int64_t a, std::int64_t b)
    {
        while (b != 0) {
            const std::int64_t t = a % b;
            a = b;
            b = t;
        }
        return a;
    }

    void at(std::int64_t j, std::int64_t& whole, std::int64_t& rest) const
    {
        const std::int64_t num = (2 * j + 1) * from_ - to_;
        const std::int64_t den = 2 * to_;
        whole = num / den;
        rest = num - whole * den;
        if (rest < 0) {
            rest += den;
            --whole;
        }
    }

    std::int64_t from_ = 1, to_ = 1;
    std::int64_t periodOutputs_ = 1, periodInputs_ = 1;
};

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
    KernelCacheCounts counts;
    return resampleKaiser(x, n, fromRate, toRate, options, counts);
}

std::vector<float> resampleKaiser(const float* x, std::int32_t n, double fromRate, double toRate,
                                  const ResampleOptions& options, KernelCacheCounts& counts)
{
    counts = {};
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
    std::vector<double> fresh(static_cast<std::size_t>(taps + 1));
    std::vector<double> scratch(2 * static_cast<std::size_t>(kernel.lanes));

    const bool exact = ExactPositions::fits(fromRate, toRate);
    const ExactPositions exactPositions = exact ? ExactPositions(fromRate, toRate) : ExactPositions(1.0, 1.0);
    auto firstInput = [&](std::int32_t j) {
        const std::int64_t whole = exact ? exactPositions.wholeOf(j)
                                         : static_cast<std::int64_t>(std::floor((j + 0.5) / r - 0.5));
        return whole - m + 1;
    };
    auto outAt = [&](std::int32_t j) { return out.data() + j; };

    // The work goes a block of outputs at a time. The block's inputs are
    // converted to double once, with zeros outside [0, n): samples outside the
    // signal count as zero while the norm keeps their weights, so the edges
    // fade. The outputs that share a kernel are then computed one after the
    // other, so that its weights are read from memory once per block.
    auto perBlock = static_cast<std::int32_t>(std::clamp(std::floor(8192.0 * r), 1.0, 2048.0));
    std::vector<double> block;
    auto loadBlock = [&](std::int32_t j0, std::int32_t j1) {
        const std::int64_t base = firstInput(j0);
        const std::int64_t end = firstInput(j1 - 1) + taps;
        block.assign(static_cast<std::size_t>(end - base), 0.0);
        const std::int64_t from = std::max<std::int64_t>(base, 0), to = std::min<std::int64_t>(end, n);
        for (std::int64_t i = from; i < to; ++i)
            block[static_cast<std::size_t>(i - base)] = x[i];
        return base;
    };

    // A period short enough that the cache keeps a kernel for each of its
    // positions and meets a repeat before it would give up: the period's
    // kernels are computed first, in the order of the outputs, and every output
    // then takes the kernel of its place in the period. These are the entries
    // and hits that looking up each output would give.
    const std::int64_t period = exact ? exactPositions.periodOutputs() : 0;
    if (exact && period <= cache.capacity && period < static_cast<std::int64_t>(kGiveUpMisses)) {
        const auto classes = static_cast<std::int32_t>(period);
        const std::int64_t step = exactPositions.periodInputs();
        cache.entries.reserve(static_cast<std::size_t>(classes) * static_cast<std::size_t>(taps + 1));
        std::vector<std::int64_t> wholeOf(static_cast<std::size_t>(classes));
        // Outputs c and period - 1 - c have fractions phi and 1 - phi (the
        // numerators of the two add up to a multiple of 2T), so the second half
        // of the period takes the first half's kernels in reverse.
        for (std::int32_t c = 0; c < classes; ++c) {
            double phi = 0.0;
            exactPositions.at(c, wholeOf[static_cast<std::size_t>(c)], phi);
            if (wholeOf[static_cast<std::size_t>(c)] >= 0)
                cache.find(phi);
            const std::int32_t mirror = classes - 1 - c;
            if (mirror < c)
                mirroredWeights(cache.entry(mirror), taps, fresh.data());
            else
                kernelWeights(kernel, phi, fresh.data(), scratch.data());
            cache.store(phi, fresh.data());
        }
        cache.hits += static_cast<std::uint64_t>(count - classes);

        // Where the block holds them, whole groups of four periods per block,
        // so that each kernel's outputs go four at a time.
        const std::int32_t group = 4 * classes;
        if (perBlock >= group)
            perBlock = perBlock / group * group;
        for (std::int32_t j0 = 0; j0 < count; j0 += perBlock) {
            const std::int32_t j1 = std::min(count, j0 + perBlock);
            const std::int64_t base = loadBlock(j0, j1);
            for (std::int32_t c = 0; c < classes; ++c) {
                // The first output of the block in place c of the period.
                const std::int64_t periods = c >= j0 ? 0 : (j0 - c + classes - 1) / classes;
                std::int32_t j = c + static_cast<std::int32_t>(periods) * classes;
                if (j >= j1)
                    continue;
                const double* w = cache.entry(c);
                const double norm = w[taps];
                std::int64_t at = wholeOf[static_cast<std::size_t>(c)] + periods * step - m + 1 - base;
                const std::int32_t runs = ((j1 - j - 1) / classes + 1) / 4;
                if (runs > 0) {
                    dot4Runs(w, block.data() + at, step, runs, taps, norm, outAt(j), classes);
                    j += runs * group;
                    at += 4 * runs * step;
                }
                for (; j < j1; j += classes, at += step)
                    dot1(w, block.data() + at, taps, norm, outAt(j));
            }
        }
    } else {
        cache.entries.reserve(static_cast<std::size_t>(std::min(cache.capacity, 2048)) * static_cast<std::size_t>(taps + 1));
        std::vector<std::int32_t> firstOf(static_cast<std::size_t>(cache.capacity), -1); // per entry
        std::vector<std::int32_t> nextOf(static_cast<std::size_t>(perBlock), -1);         // per block output
        std::vector<std::int64_t> inputOf(static_cast<std::size_t>(perBlock), 0);          // per block output
        std::vector<double> wholeOf(static_cast<std::size_t>(perBlock));
        std::vector<double> fractionOf(static_cast<std::size_t>(perBlock));
        std::vector<std::int32_t> used;
        for (std::int32_t j0 = 0; j0 < count; j0 += perBlock) {
            const std::int32_t j1 = std::min(count, j0 + perBlock);
            const std::int64_t base = loadBlock(j0, j1);
            auto inputsOf = [&](std::int32_t at) { return block.data() + inputOf[static_cast<std::size_t>(at)]; };

            if (exact)
                exactPositions.fill(j0, j1 - j0, wholeOf.data(), fractionOf.data());
            else
                positions(j0, j1 - j0, r, wholeOf.data(), fractionOf.data());
            for (std::int32_t j = j0; j < j1; ++j) {
                const std::int32_t at = j - j0;
                const auto i0 = static_cast<std::int32_t>(wholeOf[static_cast<std::size_t>(at)]);
                const double phi = fractionOf[static_cast<std::size_t>(at)];
                inputOf[static_cast<std::size_t>(at)] = static_cast<std::int64_t>(i0) - m + 1 - base;
                const bool cached = i0 >= 0 && cache.enabled;
                std::int32_t e = cached ? cache.find(phi) : -1;
                if (e < 0) {
                    kernelWeights(kernel, phi, fresh.data(), scratch.data());
                    if (cached)
                        e = cache.store(phi, fresh.data());
                }
                if (e < 0) {
                    dot1(fresh.data(), inputsOf(at), taps, fresh[static_cast<std::size_t>(taps)], outAt(j));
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
                const double* xs[4];
                float* outs[4];
                int batch = 0;
                for (std::int32_t at = firstOf[static_cast<std::size_t>(e)]; at >= 0;
                     at = nextOf[static_cast<std::size_t>(at)]) {
                    xs[batch] = inputsOf(at);
                    outs[batch] = outAt(j0 + at);
                    if (++batch == 4) {
                        dot4(w, xs, taps, norm, outs);
                        batch = 0;
                    }
                }
                for (int i = 0; i < batch; ++i)
                    dot1(w, xs[i], taps, norm, outs[i]);
                firstOf[static_cast<std::size_t>(e)] = -1;
            }
            used.clear();
        }
    }
    counts = {cache.hits, cache.misses, static_cast<std::int32_t>(cache.entries.size() / static_cast<std::size_t>(taps + 1)),
              cache.enabled};
    return out;
}

} // namespace tq
