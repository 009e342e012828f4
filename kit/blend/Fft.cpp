#include "kit/blend/Fft.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TQ_FFT_HAVE_AVX_PATH 1
#endif

// The transform is the plain iterative decimation in time: a bit-reversal
// permutation, then stages of length 2, 4, ..., n whose twiddle factors start
// at 1 and advance by one complex multiplication per butterfly. Everything
// below only reorders independent work for the caches and the vector unit:
// every value goes through exactly the same operations in the same order, so
// the result is the same to the last bit whichever path runs.
//
// - Stages are taken two at a time (a butterfly of four values spans two
//   stages), which halves the passes over memory.
// - Stages up to kBaseLog run on blocks that fit the first-level cache; the
//   stages above run depth first, each block finished while it is still warm.
// - The twiddle factors of stages up to kTableLog come from tables built by the
//   same recurrence once per process; longer stages run their recurrences
//   alongside the butterflies, a chunk at a time.

namespace tq {

namespace {

using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846264338327950288;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kTwoOverPi = 2.0 / kPi;

// pi/2 in three parts, subtracted in this order.
constexpr double kHalfPi1 = 1.5707963267341256;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;

constexpr double inverseFactorial(int n)
{
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return 1.0 / f;
}

constexpr int kBaseLog = 10;  // 2^10 complex values: 16 KiB
constexpr int kTableLog = 16; // twiddle tables of stages up to 2^16 (1 MiB per direction)
constexpr std::size_t kChunk = 512;

Complex unitRoot(double theta)
{
    const ReducedAngle a = reduceAngle(theta);
    const double s = polySin(a.r);
    const double c = polyCos(a.r);
    switch (a.quadrant) {
    case 0: return {c, s};
    case 1: return {-s, c};
    case 2: return {-c, -s};
    default: return {s, -c};
    }
}

// The step factor of the stage of length 2^log.
Complex stageStep(int direction, int log)
{
    return unitRoot(static_cast<double>(direction) * kTwoPi
                    / static_cast<double>(std::size_t{1} << log));
}

// Twiddles of the stages 2^1 .. 2^maxLog: stage 2^j holds 2^(j-1) entries from
// offset 2^(j-1) - 1.
std::vector<Complex> buildTables(int direction, int maxLog)
{
    std::vector<Complex> t(maxLog > 0 ? (std::size_t{1} << maxLog) - 1 : 0);
    for (int j = 1; j <= maxLog; ++j) {
        const Complex step = stageStep(direction, j);
        Complex* out = t.data() + ((std::size_t{1} << (j - 1)) - 1);
        Complex w{1.0, 0.0};
        for (std::size_t k = 0; k < (std::size_t{1} << (j - 1)); ++k) {
            out[k] = w;
            w = w * step;
        }
    }
    return t;
}

const Complex* stageTable(const std::vector<Complex>& tables, int log)
{
    return tables.data() + ((std::size_t{1} << (log - 1)) - 1);
}

// ---------------------------------------------------------------- kernels

// t = b * w; b = a - t; a = a + t, as the transform defines the butterfly.
inline void butterfly(double& ar, double& ai, double& br, double& bi, double wr, double wi)
{
    const double tr = br * wr - bi * wi;
    const double ti = br * wi + bi * wr;
    br = ar - tr;
    bi = ai - ti;
    ar = ar + tr;
    ai = ai + ti;
}

// One stage on `count` pairs (a[k], b[k]) with twiddles w[k].
void pass2Plain(Complex* a, Complex* b, const Complex* w, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        double ar = a[k].real(), ai = a[k].imag(), br = b[k].real(), bi = b[k].imag();
        butterfly(ar, ai, br, bi, w[k].real(), w[k].imag());
        a[k] = {ar, ai};
        b[k] = {br, bi};
    }
}

// Two stages on `count` groups of four values x[k], x[q+k], x[2q+k], x[3q+k]:
// the shorter stage pairs (x0, x1) and (x2, x3) with u[k], the longer one
// (x0, x2) with v[k] and (x1, x3) with v2[k].
void pass4Plain(Complex* x, std::size_t q, std::size_t count, const Complex* u,
                const Complex* v, const Complex* v2)
{
    for (std::size_t k = 0; k < count; ++k) {
        double r0 = x[k].real(), i0 = x[k].imag();
        double r1 = x[q + k].real(), i1 = x[q + k].imag();
        double r2 = x[2 * q + k].real(), i2 = x[2 * q + k].imag();
        double r3 = x[3 * q + k].real(), i3 = x[3 * q + k].imag();
        butterfly(r0, i0, r1, i1, u[k].real(), u[k].imag());
        butterfly(r2, i2, r3, i3, u[k].real(), u[k].imag());
        butterfly(r0, i0, r2, i2, v[k].real(), v[k].imag());
        butterfly(r1, i1, r3, i3, v2[k].real(), v2[k].imag());
        x[k] = {r0, i0};
        x[q + k] = {r1, i1};
        x[2 * q + k] = {r2, i2};
        x[3 * q + k] = {r3, i3};
    }
}

#ifdef TQ_FFT_HAVE_AVX_PATH

// Two complex values per register. The product is formed as (br*wr - bi*wi,
// bi*wr + br*wi): the same roundings as the plain kernel. No fused multiply-add.
__attribute__((target("avx"))) inline __m256d productAvx(__m256d b, __m256d w)
{
    const __m256d wr = _mm256_movedup_pd(w);
    const __m256d wi = _mm256_permute_pd(w, 0xF);
    const __m256d bs = _mm256_permute_pd(b, 0x5);
    return _mm256_addsub_pd(_mm256_mul_pd(b, wr), _mm256_mul_pd(bs, wi));
}

__attribute__((target("avx"))) void pass2Avx(Complex* a, Complex* b, const Complex* w,
                                             std::size_t count)
{
    auto* pa = reinterpret_cast<double*>(a);
    auto* pb = reinterpret_cast<double*>(b);
    const auto* pw = reinterpret_cast<const double*>(w);
    for (std::size_t k = 0; k < 2 * count; k += 4) {
        const __m256d va = _mm256_loadu_pd(pa + k);
        const __m256d t = productAvx(_mm256_loadu_pd(pb + k), _mm256_loadu_pd(pw + k));
        _mm256_storeu_pd(pb + k, _mm256_sub_pd(va, t));
        _mm256_storeu_pd(pa + k, _mm256_add_pd(va, t));
    }
}

__attribute__((target("avx"))) void pass4Avx(Complex* x, std::size_t q, std::size_t count,
                                             const Complex* u, const Complex* v,
                                             const Complex* v2)
{
    auto* p0 = reinterpret_cast<double*>(x);
    auto* p1 = reinterpret_cast<double*>(x + q);
    auto* p2 = reinterpret_cast<double*>(x + 2 * q);
    auto* p3 = reinterpret_cast<double*>(x + 3 * q);
    const auto* pu = reinterpret_cast<const double*>(u);
    const auto* pv = reinterpret_cast<const double*>(v);
    const auto* pv2 = reinterpret_cast<const double*>(v2);
    for (std::size_t k = 0; k < 2 * count; k += 4) {
        const __m256d wu = _mm256_loadu_pd(pu + k);
        __m256d x0 = _mm256_loadu_pd(p0 + k);
        __m256d x1 = _mm256_loadu_pd(p1 + k);
        __m256d x2 = _mm256_loadu_pd(p2 + k);
        __m256d x3 = _mm256_loadu_pd(p3 + k);
        __m256d t = productAvx(x1, wu);
        x1 = _mm256_sub_pd(x0, t);
        x0 = _mm256_add_pd(x0, t);
        t = productAvx(x3, wu);
        x3 = _mm256_sub_pd(x2, t);
        x2 = _mm256_add_pd(x2, t);
        t = productAvx(x2, _mm256_loadu_pd(pv + k));
        x2 = _mm256_sub_pd(x0, t);
        x0 = _mm256_add_pd(x0, t);
        t = productAvx(x3, _mm256_loadu_pd(pv2 + k));
        x3 = _mm256_sub_pd(x1, t);
        x1 = _mm256_add_pd(x1, t);
        _mm256_storeu_pd(p0 + k, x0);
        _mm256_storeu_pd(p1 + k, x1);
        _mm256_storeu_pd(p2 + k, x2);
        _mm256_storeu_pd(p3 + k, x3);
    }
}

std::atomic<bool> avxAllowed{true};

bool haveAvx()
{
    static const bool have = __builtin_cpu_supports("avx");
    return have && avxAllowed.load(std::memory_order_relaxed);
}

#endif

void pass2(Complex* a, Complex* b, const Complex* w, std::size_t count)
{
#ifdef TQ_FFT_HAVE_AVX_PATH
    if (count % 2 == 0 && haveAvx()) {
        pass2Avx(a, b, w, count);
        return;
    }
#endif
    pass2Plain(a, b, w, count);
}

void pass4(Complex* x, std::size_t q, std::size_t count, const Complex* u, const Complex* v,
           const Complex* v2)
{
#ifdef TQ_FFT_HAVE_AVX_PATH
    if (count % 2 == 0 && haveAvx()) {
        pass4Avx(x, q, count, u, v, v2);
        return;
    }
#endif
    pass4Plain(x, q, count, u, v, v2);
}

// ------------------------------------------------------- bit reversal

std::size_t reverseBits(std::size_t x, int bits)
{
    std::size_t r = 0;
    for (int i = 0; i < bits; ++i) {
        r = (r << 1) | (x & 1);
        x >>= 1;
    }
    return r;
}

void bitReverseSimple(Complex* data, std::size_t n)
{
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
}

// The same permutation a tile at a time: an index is split into high, middle
// and low bits (the outer two of kTileLog bits each); reversing it reverses
// the middle and swaps the reversed outer parts, so the 2^kTileLog rows of one
// middle value (each a contiguous run) exchange places with those of the
// reversed middle value through two small tiles.
void bitReverse(Complex* data, int log)
{
    constexpr int kTileLog = 5;
    constexpr std::size_t kTile = std::size_t{1} << kTileLog;
    const std::size_t n = std::size_t{1} << log;
    if (log < 2 * kTileLog + 1) {
        bitReverseSimple(data, n);
        return;
    }
    std::array<std::size_t, kTile> rev{};
    for (std::size_t i = 0; i < kTile; ++i)
        rev[i] = reverseBits(i, kTileLog);
    const int midBits = log - 2 * kTileLog;
    const int highShift = log - kTileLog;
    std::vector<Complex> t1(kTile * kTile), t2(kTile * kTile);

    auto load = [&](std::vector<Complex>& tile, std::size_t mid) {
        for (std::size_t hi = 0; hi < kTile; ++hi) {
            const Complex* row = data + ((hi << highShift) | (mid << kTileLog));
            std::copy(row, row + kTile, tile.data() + hi * kTile);
        }
    };
    // Row a of middle value `mid` receives element (rev c, rev a) of the tile.
    auto store = [&](const std::vector<Complex>& tile, std::size_t mid) {
        for (std::size_t a = 0; a < kTile; ++a) {
            Complex* row = data + ((a << highShift) | (mid << kTileLog));
            for (std::size_t c = 0; c < kTile; ++c)
                row[c] = tile[rev[c] * kTile + rev[a]];
        }
    };

    const std::size_t mids = std::size_t{1} << midBits;
    for (std::size_t m = 0; m < mids; ++m) {
        const std::size_t mr = reverseBits(m, midBits);
        if (mr < m)
            continue;
        load(t1, m);
        if (mr == m) {
            store(t1, m);
        } else {
            load(t2, mr);
            store(t1, mr);
            store(t2, m);
        }
    }
}

// ------------------------------------------------------------- plan

struct Group
{
    int lo = 0; // stages 2^lo .. 2^hi (one or two of them)
    int hi = 0;
};

const std::vector<Complex>& tablesFor(int direction, std::vector<Complex>& own, int log)
{
    if (direction == -1) {
        static const std::vector<Complex> forward = buildTables(-1, kTableLog);
        return forward;
    }
    if (direction == 1) {
        static const std::vector<Complex> inverse = buildTables(1, kTableLog);
        return inverse;
    }
    own = buildTables(direction, std::min(log, kTableLog));
    return own;
}

class Transform
{
public:
    Transform(Complex* data, int log, int direction)
        : data_(data), n_(std::size_t{1} << log), log_(log), direction_(direction),
          tables_(tablesFor(direction, ownTables_, log))
    {
        const int base = std::min(log, kBaseLog);
        int j = 1;
        for (; j + 1 <= base; j += 2)
            groups_.push_back({j, j + 1});
        if (j == base)
            groups_.push_back({j, j});
        baseGroups_ = groups_.size();
        j = base + 1;
        if ((log - base) % 2 == 1) {
            groups_.push_back({j, j});
            ++j;
        }
        for (; j + 1 <= log; j += 2)
            groups_.push_back({j, j + 1});
    }

    void run()
    {
        bitReverse(data_, log_);
        std::size_t tableGroups = 0;
        while (tableGroups < groups_.size() && groups_[tableGroups].hi <= kTableLog)
            ++tableGroups;
        const std::size_t block = std::size_t{1} << groups_[tableGroups - 1].hi;
        for (std::size_t s = 0; s < n_; s += block)
            depthFirst(data_ + s, tableGroups - 1);
        for (std::size_t g = tableGroups; g < groups_.size(); ++g)
            streamed(groups_[g]);
    }

private:
    // The group's butterflies on one block of 2^hi values, twiddles from the tables.
    void onBlock(Complex* block, const Group& g) const
    {
        if (g.lo == g.hi) {
            const std::size_t q = std::size_t{1} << (g.lo - 1);
            pass2(block, block + q, stageTable(tables_, g.lo), q);
        } else {
            const std::size_t q = std::size_t{1} << (g.hi - 2);
            const Complex* v = stageTable(tables_, g.hi);
            pass4(block, q, q, stageTable(tables_, g.lo), v, v + q);
        }
    }

    // Every group up to `gi` on the block of 2^groups_[gi].hi values at `block`.
    void depthFirst(Complex* block, std::size_t gi) const
    {
        const Group& g = groups_[gi];
        if (gi + 1 <= baseGroups_) {
            const std::size_t size = std::size_t{1} << g.hi;
            for (std::size_t b = 0; b <= gi; ++b) {
                const std::size_t len = std::size_t{1} << groups_[b].hi;
                if (groups_[b].lo == 1 && groups_[b].hi == 2) {
                    // The first two stages, one group of four at a time.
                    const Complex* u = stageTable(tables_, 1);
                    const Complex* v = stageTable(tables_, 2);
                    for (std::size_t s = 0; s < size; s += 4)
                        pass4Plain(block + s, 1, 1, u, v, v + 1);
                    continue;
                }
                for (std::size_t s = 0; s < size; s += len)
                    onBlock(block + s, groups_[b]);
            }
            return;
        }
        const std::size_t child = std::size_t{1} << (g.lo - 1);
        const std::size_t children = std::size_t{1} << (g.hi - g.lo + 1);
        for (std::size_t c = 0; c < children; ++c)
            depthFirst(block + c * child, gi - 1);
        onBlock(block, g);
    }

    // A group above the tables over the whole buffer, its recurrences run a
    // chunk at a time and each chunk applied to every block.
    void streamed(const Group& g) const
    {
        std::array<Complex, kChunk> u{}, v{}, v2{};
        if (g.lo == g.hi) {
            const std::size_t len = std::size_t{1} << g.lo;
            const std::size_t q = len / 2;
            const Complex step = stageStep(direction_, g.lo);
            Complex w{1.0, 0.0};
            for (std::size_t k0 = 0; k0 < q; k0 += kChunk) {
                const std::size_t count = std::min(kChunk, q - k0);
                for (std::size_t k = 0; k < count; ++k) {
                    u[k] = w;
                    w = w * step;
                }
                for (std::size_t s = 0; s < n_; s += len)
                    pass2(data_ + s + k0, data_ + s + q + k0, u.data(), count);
            }
            return;
        }
        const std::size_t len = std::size_t{1} << g.hi;
        const std::size_t q = len / 4;
        const Complex stepLo = stageStep(direction_, g.lo);
        const Complex stepHi = stageStep(direction_, g.hi);
        Complex wu{1.0, 0.0}, wv{1.0, 0.0}, wv2{1.0, 0.0};
        for (std::size_t k = 0; k < q; ++k)
            wv2 = wv2 * stepHi;
        for (std::size_t k0 = 0; k0 < q; k0 += kChunk) {
            const std::size_t count = std::min(kChunk, q - k0);
            for (std::size_t k = 0; k < count; ++k) {
                u[k] = wu;
                v[k] = wv;
                v2[k] = wv2;
                wu = wu * stepLo;
                wv = wv * stepHi;
                wv2 = wv2 * stepHi;
            }
            for (std::size_t s = 0; s < n_; s += len)
                pass4(data_ + s + k0, q, count, u.data(), v.data(), v2.data());
        }
    }

    Complex* data_;
    std::size_t n_;
    int log_;
    int direction_;
    std::vector<Complex> ownTables_;
    const std::vector<Complex>& tables_;
    std::vector<Group> groups_;
    std::size_t baseGroups_ = 0;
};

} // namespace

ReducedAngle reduceAngle(double x)
{
    if (!(std::abs(x) < 16777216.0))
        return {std::numeric_limits<double>::quiet_NaN(), 0};
    const double k = std::round(x * kTwoOverPi);
    const auto quadrant = static_cast<int>(static_cast<std::int64_t>(k) & 3);
    double r = x - k * kHalfPi1;
    r = r - k * kHalfPi2;
    r = r - k * kHalfPi3;
    return {r, quadrant};
}

double polySin(double r)
{
    const double z = r * r;
    double p = -inverseFactorial(15);
    p = p * z + inverseFactorial(13);
    p = p * z - inverseFactorial(11);
    p = p * z + inverseFactorial(9);
    p = p * z - inverseFactorial(7);
    p = p * z + inverseFactorial(5);
    p = p * z - inverseFactorial(3);
    p = p * z + 1.0;
    return r * p;
}

double polyCos(double r)
{
    const double z = r * r;
    double p = inverseFactorial(16);
    p = p * z - inverseFactorial(14);
    p = p * z + inverseFactorial(12);
    p = p * z - inverseFactorial(10);
    p = p * z + inverseFactorial(8);
    p = p * z - inverseFactorial(6);
    p = p * z + inverseFactorial(4);
    p = p * z - inverseFactorial(2);
    p = p * z + 1.0;
    return p;
}

namespace detail {

void allowVectorKernels(bool allowed)
{
#ifdef TQ_FFT_HAVE_AVX_PATH
    avxAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}

void fft(std::span<std::complex<double>> data, int direction)
{
    const std::size_t n = data.size();
    if (n < 2 || (n & (n - 1)) != 0)
        return;
    int log = 0;
    while ((std::size_t{1} << log) < n)
        ++log;
    Transform(data.data(), log, direction).run();
}

std::size_t transformSize(std::size_t n)
{
    static const std::size_t largest = std::bit_floor(std::vector<Complex>().max_size());
    if (n > largest)
        return 0;
    return std::bit_ceil(std::max<std::size_t>(n, 1));
}

std::size_t convolutionSize(std::size_t n, std::size_t m)
{
    if (n == 0 || m == 0)
        return 0;
    return transformSize(n + m - 1);
}

std::vector<std::complex<double>> spectrum(std::span<const double> x, std::size_t size)
{
    std::vector<Complex> out(size);
    const std::size_t count = std::min(x.size(), size);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Complex(x[i], 0.0);
    fft(out, -1);
    return out;
}

void multiplySpectra(std::span<std::complex<double>> a, std::span<const std::complex<double>> b)
{
    for (std::size_t k = 0; k < b.size(); ++k)
        a[k] = a[k] * b[k];
}

} // namespace detail

void fft(std::vector<std::complex<double>>& data, int direction)
{
    detail::fft(std::span<std::complex<double>>(data), direction);
}

std::vector<double> convolve(std::span<const double> a, std::span<const double> b)
{
    const std::size_t size = detail::convolutionSize(a.size(), b.size());
    if (size == 0)
        return {};
    std::vector<Complex> product = detail::spectrum(a, size);
    {
        const std::vector<Complex> other = detail::spectrum(b, size);
        detail::multiplySpectra(product, other);
    }
    detail::fft(product, 1);
    const std::size_t length = a.size() + b.size() - 1;
    std::vector<double> out(length);
    const auto scale = static_cast<double>(size);
    for (std::size_t k = 0; k < length; ++k)
        out[k] = product[k].real() / scale;
    return out;
}

std::vector<float> convolve(std::span<const float> a, std::span<const float> b)
{
    const std::vector<double> da(a.begin(), a.end());
    const std::vector<double> db(b.begin(), b.end());
    const std::vector<double> r = convolve(std::span<const double>(da), std::span<const double>(db));
    std::vector<float> out(r.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        out[i] = static_cast<float>(r[i]);
    return out;
}

} // namespace tq
