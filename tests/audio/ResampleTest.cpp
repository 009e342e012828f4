/*
 * Checks the resampler from three sides: what it does to simple signals, whether it agrees with a
 * windowed sinc summed directly, and how its kernel cache counts, fills and switches off. The
 * parameterised suites draw rates and sizes from small case structs, whose PrintTo overloads name
 * the case in a failure. Refused input is expected to come back as an empty vector, while certain
 * out-of-range options must act exactly like fixed fallback values.
 */
#include "audio/Resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

// The default amplitude of 0.5 is what the Level test's input reference of 0.125 relies on; change
// both together.
std::vector<float> sine(double hz, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return x;
}

// RMS level in dB of the middle of a signal, away from the faded edges.
double middleRmsDb(const std::vector<double>& y, std::size_t margin)
{
    // Needs more than 2 * margin samples. The loop adds margin to i instead of subtracting it from
    // the unsigned size, and covers size - 2 * margin values: 8820 samples with a margin of 200
    // average 8420.
    double sum = 0.0;
    for (std::size_t i = margin; i + margin < y.size(); ++i)
        sum += y[i] * y[i];
    return 10.0 * std::log10(sum / static_cast<double>(y.size() - 2 * margin));
}

} // namespace

TEST(Resample, ImpulseKeepsItsTimePosition)
{
    std::vector<float> x(9600, 0.0f);
    x[4800] = 1.0f;
    const auto y = tq::resample(x, 48000.0, 44100.0);
    ASSERT_EQ(y.size(), 8820u);
    const auto peak = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    // Sample centres aligned: (t + 0.5) / 44100 = (4800 + 0.5) / 48000.
    const double expected = 4800.5 * 44100.0 / 48000.0 - 0.5;
    // expected is about 4409.96, so the largest sample must be 4410, with the true peak some 0.04
    // of a sample before it.
    ASSERT_EQ(peak, 4410u);
    // A parabola through the peak and its neighbours places the band-limited peak.
    const double a = y[peak - 1], b = y[peak], c = y[peak + 1];
    // The vertex offset from the middle sample: a larger left neighbour makes a - c positive over
    // a negative denominator, which moves the result left.
    const double at = static_cast<double>(peak) + 0.5 * (a - c) / (a - 2.0 * b + c);
    EXPECT_NEAR(at, expected, 0.05);
}

TEST(Resample, ConstantKeepsItsLevelAwayFromTheEdges)
{
    const std::vector<float> x(4410, 0.5f);
    const auto y = tq::resample(x, 44100.0, 48000.0);
    ASSERT_EQ(y.size(), 4800u);
    // Leaves out 80 outputs, or 73.5 input samples, at each end, where the fade checked below
    // would break the tight tolerance.
    for (std::size_t i = 80; i + 80 < y.size(); ++i)
        ASSERT_NEAR(y[i], 0.5, 1e-6) << i;
    EXPECT_LT(y.front(), 0.49); // the kernel runs off the signal: the edges fade
    EXPECT_LT(y.back(), 0.49);
}

struct SineCase
{
    // The dB bounds are relative to the input sine's level, not absolute.
    double from, to, hz, minDb, maxDb;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type.
void PrintTo(const SineCase& c, std::ostream* os) { *os << c.hz << " Hz, " << c.from << " to " << c.to; }

class ResampleSine : public ::testing::TestWithParam<SineCase> {};

TEST_P(ResampleSine, Level)
{
    const auto& c = GetParam();
    // A fifth of a second of input, so 44100 Hz gives 8820 samples, well beyond the two margins of
    // 200.
    const auto x = sine(c.hz, c.from, static_cast<std::size_t>(c.from / 5));
    // A sine's mean square is half its squared amplitude: 0.5 * 0.5 / 2 = 0.125, about -9.03 dB.
    const double inDb = 10.0 * std::log10(0.125); // 0.5 amplitude
    const double db = middleRmsDb(tq::resample(x, c.from, c.to), 200) - inDb;
    EXPECT_GE(db, c.minDb);
    EXPECT_LE(db, c.maxDb);
}

// The lower bound of -300 dB leaves that side practically open. Unfiltered, 23000 Hz would fold to
// 21100 Hz at a rate of 44100, and 30000 Hz to 14100 Hz.
INSTANTIATE_TEST_SUITE_P(Cases, ResampleSine, ::testing::Values(
    // 0.9 of the lower Nyquist frequency passes.
    SineCase{48000.0, 44100.0, 0.9 * 22050.0, -0.5, 0.5},
    SineCase{44100.0, 48000.0, 0.9 * 22050.0, -0.5, 0.5},
    SineCase{44100.0, 96000.0, 1000.0, -0.01, 0.01},
    // Above the cutoff nothing may come through (it would fold back as an alias).
    SineCase{48000.0, 44100.0, 23000.0, -300.0, -80.0},
    SineCase{96000.0, 44100.0, 30000.0, -300.0, -80.0}));

TEST(Resample, CopiesWithinOneHertz)
{
    const std::vector<float> x{0.25f, -1.0f, 0.5f, 0.0f};
    EXPECT_EQ(tq::resample(x, 48000.0, 48000.5), (std::vector<double>{0.25, -1.0, 0.5, 0.0}));
    EXPECT_EQ(tq::resample(x, 48000.0, 47999.01).size(), 4u);
    // One hertz apart is a conversion: the edges fade.
    const auto y = tq::resample(x, 48000.0, 48001.0);
    // The size cannot tell a copy from a conversion here, since 4 * 48001 / 48000 still rounds to
    // 4; the values must differ.
    ASSERT_EQ(y.size(), 4u);
    EXPECT_NE(y, (std::vector<double>{0.25, -1.0, 0.5, 0.0}));
    // Empty input gives empty output with equal rates and with a real conversion alike.
    EXPECT_TRUE(tq::resample({}, 48000.0, 48000.0).empty());
    EXPECT_TRUE(tq::resample({}, 48000.0, 44100.0).empty());
}

struct Refusal
{
    const char* what;
    // Kept apart from the buffer, which holds 1000 samples in every case, so that zero and
    // negative counts can be passed.
    std::int32_t n;
    double from, to;
    tq::ResampleOptions options;
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class ResampleRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ResampleRefuses, Empty)
{
    const auto& c = GetParam();
    const std::vector<float> x(1000, 0.1f);
    EXPECT_TRUE(tq::resampleKaiser(x.data(), c.n, c.from, c.to, c.options).empty());
}

// NaN compares false with everything, so a plain test such as rate <= 0 does not catch it; it
// needs a case of its own.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The size cases sit around limits: 1000 * 16778 is 16778000 outputs, just over 16777216, one
// sample at 16777217 is over by one, and 1000 * 3e6 = 3e9 no longer fits a signed 32-bit count.
// 1e300 / 1e-300 overflows a double to infinity.
INSTANTIATE_TEST_SUITE_P(Cases, ResampleRefuses, ::testing::Values(
    Refusal{"no samples", 0, 48000.0, 44100.0, {}},
    Refusal{"negative count", -5, 48000.0, 44100.0, {}},
    Refusal{"zero rate", 1000, 0.0, 44100.0, {}},
    Refusal{"negative rate", 1000, 48000.0, -44100.0, {}},
    Refusal{"rate not a number", 1000, kNan, 44100.0, {}},
    Refusal{"infinite rate", 1000, 48000.0, kInf, {}},
    Refusal{"ratio overflows", 1000, 1e-300, 1e300, {}},
    Refusal{"more than 16777216 outputs", 1000, 1.0, 16778.0, {}},
    Refusal{"16777217 outputs", 1, 1.0, 16777217.0, {}},
    Refusal{"more than 2^31 outputs", 1000, 1.0, 3e6, {}},
    Refusal{"5000 taps", 1000, 48000.0, 44100.0, {5000, 10.0, 0.95}},
    Refusal{"beta 60", 1000, 48000.0, 44100.0, {64, 60.0, 0.95}}));

TEST(Resample, SizeLimits)
{
    const float one = 1.0f;
    EXPECT_EQ(tq::resampleKaiser(&one, 1, 48000.0, 96000.0, {}).size(), 2u);
    // 8000 / 96000 is about 0.08 and would round to no output at all.
    EXPECT_EQ(tq::resampleKaiser(&one, 1, 96000.0, 8000.0, {}).size(), 1u); // at least one sample
    EXPECT_TRUE(tq::resampleKaiser(nullptr, 10, 48000.0, 44100.0, {}).empty());
}

TEST(Resample, OutOfRangeOptionsFallBack)
{
    const auto x = sine(1000.0, 48000.0, 2000);
    // Input and rates are fixed, so two runs differ in their options alone and can be compared for
    // exact equality.
    auto run = [&](tq::ResampleOptions o) { return tq::resampleKaiser(x.data(), 2000, 48000.0, 44100.0, o); };
    EXPECT_EQ(run({64, -1.0, 0.95}), run({64, 8.0, 0.95}));
    EXPECT_EQ(run({64, kNan, 0.95}), run({64, 8.0, 0.95}));
    EXPECT_EQ(run({64, 10.0, 1.5}), run({64, 10.0, 0.95}));
    EXPECT_EQ(run({64, 10.0, 0.0}), run({64, 10.0, 0.95}));
    EXPECT_EQ(run({64, 10.0, kNan}), run({64, 10.0, 0.95}));
    EXPECT_EQ(run({0, 10.0, 0.95}), run({1, 10.0, 0.95}));
    // Shows that the options do change the output; without it, the equalities above would also
    // hold for a converter that ignored them.
    EXPECT_NE(run({32, 10.0, 0.95}), run({64, 10.0, 0.95}));
}

TEST(Resample, IrrationalRatioMatchesARationalNeighbour)
{
    // A ratio whose positions never repeat switches the kernel cache off; the
    // output must still be the same conversion.
    const auto x = sine(3000.0, 48000.0, 12000);
    const auto a = tq::resampleKaiser(x.data(), 12000, 48000.0, 44100.0, {});
    // The tiny change keeps the output count at 11025 and moves the last positions by only about
    // 1.2e-8 of an input sample, far too little to explain a difference of 1e-6.
    const auto b = tq::resampleKaiser(x.data(), 12000, 48000.0, 44100.0 * (1.0 + 1e-12), {});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6) << i;
}

struct DirectCase
{
    double from, to;
    tq::ResampleOptions options;
    std::int32_t n;
    std::size_t every = 1; // the outputs checked: every this many
};

// Twelve digits keep 48000 * (1 + 1e-9) = 48000.000048 distinct from 48000 in the case's name.
void PrintTo(const DirectCase& c, std::ostream* os)
{
    *os << std::setprecision(12) << c.from << " to " << c.to << ", " << c.options.tapsPerSide << " taps, " << c.n << " samples";
}

class ResampleDirect : public ::testing::TestWithParam<DirectCase> {};

// Every output against the windowed sinc written out plainly, one output at a
// time: the cached, batched conversion must give the same numbers.
TEST_P(ResampleDirect, MatchesThePlainFormula)
{
    const auto& c = GetParam();
    std::vector<float> x(static_cast<std::size_t>(c.n));
    std::uint32_t seed = 12345;
    for (float& v : x) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. The
        // upper 24 bits fit a float exactly and give values from -0.5 up to, but not including,
        // 0.5.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    const auto y = tq::resampleKaiser(x.data(), c.n, c.from, c.to, c.options);
    const double r = c.to / c.from;
    ASSERT_EQ(y.size(), static_cast<std::size_t>(std::max(std::round(c.n * r), 1.0)));

    const int m = c.options.tapsPerSide;
    // The cutoff in cycles per input sample. Going down it follows the output's Nyquist frequency:
    // 48000 to 8000 with 0.8 gives 0.8 / 6 * 0.5, about 0.067. Going up, min() holds it to the
    // input's.
    const double fc = c.options.cutoff * std::min(r, 1.0) * 0.5;
    const double beta = c.options.beta;
    for (std::size_t j = 0; j < y.size(); j += c.every) {
        // Sample centres are aligned, so early positions can be negative: at r = 2, output 0 lies
        // at -0.25. floor then gives -1, where a plain cast would give 0 and shift the kernel.
        const double p = (static_cast<double>(j) + 0.5) / r - 0.5;
        const auto i0 = static_cast<std::int64_t>(std::floor(p));
        double sum = 0.0, norm = 0.0;
        for (int k = 0; k < 2 * m; ++k) {
            // Covers i0 - m + 1 to i0 + m, that is m inputs on either side of the position.
            const std::int64_t i = i0 - m + 1 + k;
            const double d = p - static_cast<double>(i);
            // At d = 0 the quotient would be 0 / 0; 2 * fc is its limit.
            const double sinc = std::abs(d) < 1e-12 ? 2.0 * fc
                                                    : std::sin(2.0 * std::numbers::pi * fc * d) / (std::numbers::pi * d);
            const double t = d / m;
            const double window = (t > -1.0 && t < 1.0) ? tq::besselI0(beta * std::sqrt(1.0 - t * t)) / tq::besselI0(beta)
                                                        : 0.0;
            // The norm takes in every tap, also those beyond the signal, while the sum takes only
            // real samples. That is what makes the edges fade; moving this line under the range
            // check would lift them to full level.
            norm += window * sinc;
            if (i >= 0 && i < c.n)
                sum += window * sinc * x[static_cast<std::size_t>(i)];
        }
        ASSERT_NEAR(y[j], sum / norm, 2e-7) << "output " << j;
    }
}

// The steps of 101 and 3 share no factor with the periods of 147 and 640 outputs, so the thinned
// checks still visit every fractional position.
INSTANTIATE_TEST_SUITE_P(Cases, ResampleDirect, ::testing::Values(
    DirectCase{44100.0, 48000.0, {}, 3000},
    DirectCase{48000.0, 44100.0, {}, 3000},
    DirectCase{48000.0, 96000.0, {}, 700},
    DirectCase{96000.0, 44100.0, {}, 3000},
    DirectCase{44100.0, 48000.0 * (1.0 + 1e-9), {}, 3000}, // positions never repeat
    DirectCase{48000.0, 8000.0, {7, 6.0, 0.8}, 9000},      // odd taps, a steep drop
    DirectCase{8000.0, 96000.0, {3, 10.0, 0.95}, 400},
    DirectCase{44100.0, 48000.0, {64, 10.0, 0.95}, 5},     // shorter than the kernel
    DirectCase{48000.0, 44100.0, {}, 400000, 101},          // far from the start
    DirectCase{44100.0, 192000.0, {}, 3000, 3}));           // blocks shorter than four periods

TEST(Resample, KernelCache)
{
    // 1048576 / 129 is 8128.5, so the budget, not the million asked for, sets the capacity. In the
    // cases here mask + 1 is the smallest power of two that holds twice the capacity: 16384 for
    // 8128, 8 for 3.
    tq::KernelCache cache(129, 1'000'000);
    EXPECT_EQ(cache.capacity, 8128); // 1048576 doubles at most
    EXPECT_EQ(cache.mask, 16383);

    std::vector<double> entry(129, 0.25);
    EXPECT_EQ(cache.find(0.125), -1);
    EXPECT_EQ(cache.store(0.125, entry.data()), 0);
    ASSERT_EQ(cache.find(0.125), 0);
    // Reads the last of the 129 values, to show that the whole kernel was stored.
    EXPECT_EQ(cache.entry(0)[128], 0.25);
    EXPECT_EQ(cache.hits, 1u);
    EXPECT_EQ(cache.find(0.5), -1);
    EXPECT_TRUE(cache.enabled); // misses after a hit never switch it off

    tq::KernelCache small(129, 3);
    EXPECT_EQ(small.capacity, 3);
    EXPECT_EQ(small.mask, 7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(small.store(0.1 * i, entry.data()), i);
    EXPECT_EQ(small.store(0.9, entry.data()), -1); // full
    // The refused store must not have grown the storage.
    EXPECT_EQ(small.entries.size(), 3u * 129u);

    tq::KernelCache fruitless(129, 100000);
    // Distinct keys, exact in binary, make 4095 misses without one hit. The next miss, the 4096th,
    // switches the cache off, and from then on store refuses as well.
    for (int i = 0; i < 4095; ++i)
        ASSERT_EQ(fruitless.find(i / 8192.0), -1);
    EXPECT_TRUE(fruitless.enabled);
    fruitless.find(0.99);
    EXPECT_FALSE(fruitless.enabled);
    EXPECT_EQ(fruitless.store(0.99, entry.data()), -1);

    // One entry of 2097152 doubles exceeds the whole budget, and the division gives 0; the
    // capacity is still 1.
    EXPECT_EQ(tq::KernelCache(1 << 21, 5).capacity, 1);
    EXPECT_EQ(tq::KernelCache(1 << 21, 5).mask, 1);
}

struct PeriodCase
{
    double from, to;
    std::int32_t n;
    std::int32_t kernels; // distinct fractional positions in exact arithmetic
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.from << " to " << c.to << ", " << c.n << " samples"; }

class ResamplePeriod : public ::testing::TestWithParam<PeriodCase> {};

// Whole-numbered rates repeat their positions every to / gcd(from, to) outputs:
// the cache keeps exactly that many kernels and every later output finds one.
TEST_P(ResamplePeriod, OneKernelPerPosition)
{
    const auto& c = GetParam();
    const auto x = sine(1000.0, c.from, static_cast<std::size_t>(c.n));
    tq::KernelCacheCounts counts;
    const auto y = tq::resampleKaiser(x.data(), c.n, c.from, c.to, {}, counts);
    ASSERT_FALSE(y.empty());
    // Asking for the counts must not change a single output value.
    EXPECT_EQ(y, tq::resampleKaiser(x.data(), c.n, c.from, c.to, {}));
    EXPECT_TRUE(counts.enabled);
    // Positions computed in floating point may differ in their last bits from one period to the
    // next; exact equality here demands that such near twins share one kernel.
    EXPECT_EQ(counts.stored, c.kernels);
    // For 44100 to 48000 with 22050 samples: 24000 outputs, 160 kernels stored, 23840 hits.
    EXPECT_EQ(counts.hits, y.size() - static_cast<std::size_t>(c.kernels));
    EXPECT_LE(counts.misses, static_cast<std::uint64_t>(c.kernels));
}

// Small periods can be checked by hand: 48000 to 8000 puts output j at 6j + 2.5, one fraction, and
// 48000 to 96000 puts it at j / 2 - 0.25, which alternates between two.
INSTANTIATE_TEST_SUITE_P(Cases, ResamplePeriod, ::testing::Values(
    PeriodCase{44100.0, 48000.0, 22050, 160},
    PeriodCase{48000.0, 44100.0, 24000, 147},
    PeriodCase{96000.0, 44100.0, 48000, 147},
    PeriodCase{8000.0, 44100.0, 4000, 441},
    PeriodCase{48000.0, 96000.0, 1000, 2},
    PeriodCase{48000.0, 8000.0, 6000, 1},
    PeriodCase{44100.0, 192000.0, 4410, 640}));

TEST(Resample, CacheLimitsHoldForWholeRates)
{
    const auto x = sine(1000.0, 44100.0, 22050);
    tq::KernelCacheCounts counts;
    // A period of 48001 outputs: no position repeats before the cache gives up.
    auto y = tq::resampleKaiser(x.data(), 22050, 44100.0, 48001.0, {}, counts);
    // 22050 * 48001 / 44100 is 24000.5, rounded up.
    ASSERT_EQ(y.size(), 24001u);
    EXPECT_FALSE(counts.enabled);
    EXPECT_EQ(counts.hits, 0u);
    // The miss that switches the cache off is not stored, so the count stays below 4096.
    EXPECT_LT(counts.stored, 4096);
    // Fewer outputs than the period: the cache holds at most one kernel each.
    y = tq::resampleKaiser(x.data(), 100, 44100.0, 48000.0, {}, counts);
    // 100 * 48000 / 44100 rounds to 109, short of the period of 160, so no position comes round
    // again.
    ASSERT_EQ(y.size(), 109u);
    EXPECT_LE(counts.stored, 109);
    EXPECT_EQ(counts.hits, 0u);
}

// ResampleDirect builds its reference window from this same function and would not notice an error
// in it, so known values pin it here.
TEST(Resample, BesselI0)
{
    EXPECT_EQ(tq::besselI0(0.0), 1.0);
    EXPECT_NEAR(tq::besselI0(1.0), 1.2660658777520082, 1e-15);
    // Dividing by the known value makes the tolerance relative, which suits a result in the
    // thousands.
    EXPECT_NEAR(tq::besselI0(10.0) / 2815.716628466254, 1.0, 1e-14);
    // The function is even, and a tolerance of 0 asks for exactly equal results.
    EXPECT_NEAR(tq::besselI0(-3.0), tq::besselI0(3.0), 0.0);
}
