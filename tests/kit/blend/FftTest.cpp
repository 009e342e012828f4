/*
 * Holds the FFT bit for bit to a plainly written reference, then checks it against the direct sum,
 * a round trip and lengths it must leave alone; convolution is checked with small worked cases and
 * direct sums. The reference takes its factors from the library's own reduceAngle, polySin and
 * polyCos, so equal bits say nothing about those functions. A separate test compares them with the
 * standard sine and cosine. Direction -1 is the forward transform and 1 the unscaled inverse.
 */
#include "kit/blend/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Complex = std::complex<double>;

// Builds a fresh generator per call, so the same size and seed give the same buffer again within a
// run.
std::vector<Complex> randomBuffer(std::size_t n, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<Complex> x(n);
    // Braces fix the evaluation order, so the real part is drawn before the imaginary one.
    for (auto& v : x)
        v = {d(rng), d(rng)};
    return x;
}

// Returns e^(i*theta). The angle is r plus quadrant quarter turns, so the quadrant picks which of
// ±sin r and ±cos r to use: for theta = pi, r is about 0 and the quadrant 2, giving -cos r = -1
// and -sin r, about 0. Using std::polar here could change the last bits and break the bitwise
// comparison.
Complex root(double theta)
{
    const tq::ReducedAngle a = tq::reduceAngle(theta);
    const double s = tq::polySin(a.r), c = tq::polyCos(a.r);
    const double sines[4] = {s, c, -s, -c};
    const double cosines[4] = {c, -s, -c, s};
    return {cosines[a.quadrant], sines[a.quadrant]};
}

// The transform written as plainly as it is defined: bit reversal, then every
// stage with its factor advanced by one multiplication per butterfly.
void referenceFft(std::vector<Complex>& data, int direction)
{
    const std::size_t n = data.size();
    // Counts j upwards with its bits mirrored: the carry runs from the top bit down. For n = 8, j
    // takes 4, 2, 6, 1, 5, 3, 7 while i goes from 1 to 7. This needs n to be a power of two.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Both i and its mirror come up in the loop, so without this test the pair would be
        // swapped twice and end where it began.
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const Complex step = root(direction * 2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t s = 0; s < n; s += len) {
            Complex w = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const Complex t = data[s + k + len / 2] * w;
                data[s + k + len / 2] = data[s + k] - t;
                data[s + k] = data[s + k] + t;
                // The rounding error that builds up here is part of the expected result. Computing
                // the factor afresh for each k would be more accurate but could give different
                // bits.
                w = w * step;
            }
        }
    }
}

// Compares bytes, so 0.0 and -0.0 differ here although == calls them equal. The empty case is
// settled first because data() of an empty vector may be null, which memcmp must not be given.
bool sameBits(const std::vector<Complex>& a, const std::vector<Complex>& b)
{
    return a.size() == b.size()
        && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0);
}

} // namespace

// Every size from 2 to 2^18 covers the cache-sized blocks, the tabled stages
// and the longer stages whose factors are advanced as they run.
// With and without the vector unit.
TEST(Fft, SameBitsAsThePlainAlgorithmAtEverySize)
{
    for (bool vector : {true, false}) {
        tq::detail::allowVectorKernels(vector);
        for (int log = 1; log <= 18; ++log) {
            for (int direction : {-1, 1}) {
                const auto input = randomBuffer(std::size_t{1} << log, static_cast<unsigned>(log));
                auto expected = input;
                referenceFft(expected, direction);
                auto got = input;
                tq::fft(got, direction);
                EXPECT_TRUE(sameBits(got, expected))
                    << "2^" << log << " direction " << direction << (vector ? "" : " portable");
            }
        }
    }
    // The switch is global, so it is turned back on for the tests that follow. The loop uses
    // EXPECT, which carries on after a mismatch; an ASSERT would return before this line.
    tq::detail::allowVectorKernels(true);
}

TEST(Fft, ForwardIsTheDiscreteTransformWithNegativeKernel)
{
    const std::size_t n = 64;
    const auto x = randomBuffer(n, 7);
    auto got = x;
    tq::fft(got, -1);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        // The factor repeats every n steps, so i * k is reduced modulo n to keep the angle within
        // one turn and its rounding small: 63 * 63 = 3969 becomes 1 for n = 64.
        for (std::size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2.0 * std::numbers::pi * double(i * k % n) / double(n));
        EXPECT_NEAR(got[k].real(), sum.real(), 1e-12) << k;
        EXPECT_NEAR(got[k].imag(), sum.imag(), 1e-12) << k;
    }
}

TEST(Fft, ForwardThenInverseGivesInputTimesLength)
{
    for (std::size_t n : {std::size_t{2}, std::size_t{1024}, std::size_t{1} << 17}) {
        const auto x = randomBuffer(n, 3);
        auto y = x;
        tq::fft(y, -1);
        tq::fft(y, 1);
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(y[i] / double(n) - x[i]));
        EXPECT_LT(worst, 1e-9) << n;
    }
}

TEST(Fft, LeavesShortAndNonPowerOfTwoBuffersUnchanged)
{
    // Lengths 0 and 1 leave nothing to combine; 3, 6 and 1000 are not powers of two. Such input
    // comes back as it was, with no error raised.
    for (std::size_t n : {0, 1, 3, 6, 1000}) {
        const auto x = randomBuffer(n, 1);
        auto y = x;
        tq::fft(y, -1);
        EXPECT_TRUE(sameBits(x, y)) << n;
    }
}

TEST(Fft, OwnSineAndCosineMatchTheLibraryAndReduceByQuadrant)
{
    // The sweep goes slightly past pi on both sides, so it also crosses the points where the
    // quadrant wraps.
    for (double x = -3.2; x <= 3.2; x += 0.001) {
        const tq::ReducedAngle a = tq::reduceAngle(x);
        ASSERT_LE(std::abs(a.r), std::numbers::pi / 4 + 1e-12);
        const Complex w = root(x);
        EXPECT_NEAR(w.real(), std::cos(x), 4e-16) << x;
        EXPECT_NEAR(w.imag(), std::sin(x), 4e-16) << x;
    }
    // Quadrants count modulo 4, so negative angles wrap round: -pi/2 is quarter turn -1 and gives
    // 3.
    struct Case { double x; int quadrant; };
    const Case cases[] = {{0.0, 0}, {std::numbers::pi / 2, 1}, {std::numbers::pi, 2},
                          {-std::numbers::pi / 2, 3}, {-std::numbers::pi, 2}, {3 * std::numbers::pi / 2, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(tq::reduceAngle(c.x).quadrant, c.quadrant) << c.x;
    // The limit is 2^24 and is itself excluded: from there on, r is NaN, while 16777215 still
    // reduces. NaN never equals itself, hence isnan.
    for (double bad : {16777216.0, -16777216.0, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(tq::reduceAngle(bad).r)) << bad;
    EXPECT_FALSE(std::isnan(tq::reduceAngle(16777215.0).r));
}

struct ConvolveCase
{
    const char* what;
    std::vector<double> a, b, expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const ConvolveCase& c, std::ostream* os) { *os << c.what; }

class Convolve : public ::testing::TestWithParam<ConvolveCase> {};

TEST_P(Convolve, GivesTheLinearConvolution)
{
    const auto& c = GetParam();
    const auto got = tq::convolve(std::span<const double>(c.a), std::span<const double>(c.b));
    // Fatal on purpose: the loop below indexes both vectors and would run past the shorter one.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
}

// The result has a.size() + b.size() - 1 values, or none if either input is empty; a trailing zero
// in an input still counts. In the three by three case, index 2 is 1 * 0.5 + 2 * 1 + 3 * 0 = 2.5.
INSTANTIATE_TEST_SUITE_P(Cases, Convolve, ::testing::Values(
    ConvolveCase{"single samples give their product", {1.0}, {1.0}, {1.0}},
    ConvolveCase{"single samples, scaled", {-2.5}, {4.0}, {-10.0}},
    ConvolveCase{"[1] with [1, 0]", {1.0}, {1.0, 0.0}, {1.0, 0.0}},
    ConvolveCase{"empty first", {}, {1.0, 2.0}, {}},
    ConvolveCase{"empty second", {1.0, 2.0}, {}, {}},
    ConvolveCase{"identity keeps the span", {0.5, -1.0, 2.0, 3.0, -4.0}, {1.0}, {0.5, -1.0, 2.0, 3.0, -4.0}},
    ConvolveCase{"three by three", {1.0, 2.0, 3.0}, {0.0, 1.0, 0.5}, {0.0, 1.0, 2.5, 4.0, 1.5}},
    ConvolveCase{"length not a power of two", {1.0, 1.0, 1.0}, {1.0, -1.0}, {1.0, 0.0, 0.0, -1.0}}));

TEST(ConvolveLong, MatchesDirectSumOnRandomSpans)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> a(3001), b(517);
    for (auto& v : a) v = d(rng);
    for (auto& v : b) v = d(rng);
    const auto got = tq::convolve(std::span<const double>(a), std::span<const double>(b));
    ASSERT_EQ(got.size(), a.size() + b.size() - 1);
    // Checks 96 of the 3517 outputs, since each direct sum walks all of a.
    for (std::size_t k = 0; k < got.size(); k += 37) {
        double sum = 0.0;
        // k >= i has to come first: the indices are unsigned, so k - i would wrap to a huge number
        // otherwise.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (k >= i && k - i < b.size())
                sum += a[i] * b[k - i];
        EXPECT_NEAR(got[k], sum, 1e-11) << k;
    }
}

TEST(ConvolveFloat, RunsThroughDoubleAndReturnsFloats)
{
    const std::vector<float> a{1.0f, 0.25f, -0.5f}, b{2.0f, 1.0f};
    const std::vector<float> got = tq::convolve(std::span<const float>(a), std::span<const float>(b));
    // Worked by hand: 1 * 2, then 1 * 1 + 0.25 * 2 = 1.5, then 0.25 * 1 - 0.5 * 2 = -0.75, then
    // -0.5 * 1.
    const std::vector<float> expected{2.0f, 1.5f, -0.75f, -0.5f};
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6f) << i;
    EXPECT_TRUE(tq::convolve(std::span<const float>(a), std::span<const float>()).empty());
}
