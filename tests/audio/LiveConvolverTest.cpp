#include "audio/LiveConvolver.h"

#include "kit/blend/Fft.h"

#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;
constexpr int kLongest = 524288;
constexpr int kFade = 512;

using fixture::cabinetIr;
using fixture::noise;

// Runs x through the convolver in device blocks of `block` samples, in place.
std::vector<float> run(tq::LiveConvolver& conv, std::vector<float> x, int block)
{
    for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t>(block)) {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), x.size() - at));
        float* p = x.data() + at;
        conv.process(&p, &p, 1, n);
    }
    return x;
}

double peakOf(const std::vector<double>& v)
{
    double p = 0.0;
    for (double x : v)
        p = std::max(p, std::abs(x));
    return p;
}

// Largest error against the reference, relative to the reference's peak.
double relativeError(const std::vector<float>& got, const std::vector<double>& want)
{
    double e = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i)
        e = std::max(e, std::abs(static_cast<double>(got[i]) - (i < want.size() ? want[i] : 0.0)));
    return e / std::max(peakOf(want), 1e-30);
}

std::vector<double> toDouble(const std::vector<float>& v)
{
    return {v.begin(), v.end()};
}

// ---------------------------------------------------------------- FFT

TEST(LiveFft, PrepareAcceptsOnlyPowersOfTwoFromFour)
{
    tq::Fft fft;
    for (int n : {0, 1, 2, 3, 6, 100, -8}) {
        EXPECT_FALSE(fft.prepare(n)) << n;
        EXPECT_EQ(fft.size(), 0) << n;
    }
    for (int n : {4, 8, 1024}) {
        EXPECT_TRUE(fft.prepare(n)) << n;
        EXPECT_EQ(fft.size(), n);
    }
}

// The fast real transforms against the plain complex transform of the same block.
TEST(LiveFft, RealTransformsAgreeWithThePlainComplexTransform)
{
    for (int n : {4, 8, 64, 1024}) {
        tq::Fft fft;
        ASSERT_TRUE(fft.prepare(n));
        const auto x = noise(static_cast<std::size_t>(n), 1u + static_cast<unsigned>(n));
        std::vector<std::complex<float>> full(x.begin(), x.end());
        tq::complexFft(full.data(), n, false);

        std::vector<float> packed(static_cast<std::size_t>(n));
        fft.forward(x.data(), packed.data());
        const float tol = 1e-5f * static_cast<float>(n);
        EXPECT_NEAR(packed[0], full[0].real(), tol);
        EXPECT_NEAR(packed[1], full[static_cast<std::size_t>(n / 2)].real(), tol);
        for (int k = 1; k < n / 2; ++k) {
            ASSERT_NEAR(packed[static_cast<std::size_t>(2 * k)], full[static_cast<std::size_t>(k)].real(), tol) << n << " " << k;
            ASSERT_NEAR(packed[static_cast<std::size_t>(2 * k + 1)], full[static_cast<std::size_t>(k)].imag(), tol) << n << " " << k;
        }

        // Inverse of an arbitrary packed spectrum against the Hermitian full one.
        const auto p = noise(static_cast<std::size_t>(n), 3u + static_cast<unsigned>(n));
        std::vector<std::complex<float>> spectrum(static_cast<std::size_t>(n));
        spectrum[0] = p[0];
        spectrum[static_cast<std::size_t>(n / 2)] = p[1];
        for (int k = 1; k < n / 2; ++k) {
            spectrum[static_cast<std::size_t>(k)] = {p[static_cast<std::size_t>(2 * k)], p[static_cast<std::size_t>(2 * k + 1)]};
            spectrum[static_cast<std::size_t>(n - k)] = std::conj(spectrum[static_cast<std::size_t>(k)]);
        }
        tq::complexFft(spectrum.data(), n, true);
        std::vector<float> out(static_cast<std::size_t>(n));
        tq::inverseFft(fft, p.data(), out.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(out[static_cast<std::size_t>(i)], spectrum[static_cast<std::size_t>(i)].real() / n, 1e-6) << n << " " << i;
    }
}

TEST(LiveFft, GroupedLayoutHoldsTheSameBins)
{
    for (int n : {4, 8, 16, 32, 1024}) {
        tq::Fft fft;
        ASSERT_TRUE(fft.prepare(n));
        const int half = n / 2, group = std::min(8, half);
        auto place = [&](int k) {
            int r = 0; // k's bits reversed
            for (int bit = 1, top = half / 2; bit < half; bit <<= 1, top >>= 1)
                if (k & bit)
                    r |= top;
            return static_cast<std::size_t>((r / group) * 2 * group + r % group);
        };
        const auto x = noise(static_cast<std::size_t>(n), 5u + static_cast<unsigned>(n));
        std::vector<float> packed(static_cast<std::size_t>(n)), grouped(packed.size());
        fft.forward(x.data(), packed.data());
        fft.forward(x.data(), grouped.data(), tq::SpectrumLayout::grouped);
        EXPECT_NEAR(grouped[0], packed[0], 1e-5) << n;
        EXPECT_NEAR(grouped[static_cast<std::size_t>(group)], packed[1], 1e-5) << n;
        for (int k = 1; k < half; ++k) {
            ASSERT_NEAR(grouped[place(k)], packed[static_cast<std::size_t>(2 * k)], 1e-5) << n << " " << k;
            ASSERT_NEAR(grouped[place(k) + static_cast<std::size_t>(group)], packed[static_cast<std::size_t>(2 * k + 1)], 1e-5) << n << " " << k;
        }

        std::vector<float> a(static_cast<std::size_t>(n)), b(a.size());
        fft.inverse(packed.data(), a.data());
        fft.inverse(grouped.data(), b.data(), tq::SpectrumLayout::grouped);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR(a[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1e-6) << n << " " << i;
            ASSERT_NEAR(b[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1e-6) << n << " " << i;
        }
    }
}

TEST(LiveFft, ForwardMatchesTheDftAndInverseRestoresTheBlock)
{
    constexpr int n = 256;
    tq::Fft fft;
    ASSERT_TRUE(fft.prepare(n));
    const auto x = noise(n, 7);
    std::vector<float> packed(n), back(n);
    fft.forward(x.data(), packed.data());

    auto bin = [&](int k) {
        std::complex<double> s;
        for (int i = 0; i < n; ++i)
            s += static_cast<double>(x[static_cast<std::size_t>(i)]) *
                 std::polar(1.0, -2.0 * std::numbers::pi * k * i / n);
        return s;
    };
    EXPECT_NEAR(packed[0], bin(0).real(), 1e-4);
    EXPECT_NEAR(packed[1], bin(n / 2).real(), 1e-4);
    for (int k : {1, 5, 77, n / 2 - 1}) {
        EXPECT_NEAR(packed[static_cast<std::size_t>(2 * k)], bin(k).real(), 1e-4) << k;
        EXPECT_NEAR(packed[static_cast<std::size_t>(2 * k + 1)], bin(k).imag(), 1e-4) << k;
    }

    tq::inverseFft(fft, packed.data(), back.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(back[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1e-6) << i;
}

// ---------------------------------------------------------------- steady convolution

TEST(LiveConvolver, PrepareRefusesWhatItCannotRun)
{
    tq::LiveConvolver conv;
    EXPECT_FALSE(conv.prepare(512, kLongest, kFade, 2));
    EXPECT_FALSE(conv.prepare(500, kLongest, kFade, 1));
    EXPECT_FALSE(conv.prepare(0, kLongest, kFade, 1));
    EXPECT_FALSE(conv.prepare(1, kLongest, kFade, 1)); // FFT size 2
    EXPECT_FALSE(conv.isPrepared());
    const float one = 1.0f;
    EXPECT_FALSE(conv.setIr(&one, 1));

    ASSERT_TRUE(conv.prepare(kBlock, kLongest, 0, 1));
    EXPECT_EQ(conv.partitions(), 1023);
    EXPECT_EQ(conv.crossfadeLength(), 1);
}

TEST(LiveConvolver, IsSilentUntilAnIrIsSetAndAfterEveryPrepare)
{
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
    const auto x = noise(3000, 3);
    for (float y : run(conv, x, 100))
        ASSERT_EQ(y, 0.0f);

    const auto ir = cabinetIr(2000, 4);
    ASSERT_TRUE(conv.setIr(ir.data(), 2000));
    run(conv, x, 100);
    ASSERT_EQ(conv.state(), 0);

    ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
    for (float y : run(conv, x, 100))
        ASSERT_EQ(y, 0.0f);
}

TEST(LiveConvolver, UnitIrPassesTheInputUnchangedWithoutDelay)
{
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, 1, 1));
    const float one = 1.0f;
    ASSERT_TRUE(conv.setIr(&one, 1));
    const auto x = noise(5000, 11);
    // A fade of one sample gives its single sample entirely to the old (silent) IR.
    auto y = run(conv, x, 64);
    EXPECT_EQ(y[0], 0.0f);
    for (std::size_t i = 1; i < x.size(); ++i)
        ASSERT_EQ(y[i], x[i]) << i;
}

struct SteadyCase {
    int irLength;
    int deviceBlock;
    int convolverBlock; // 0: the one blockFor chooses for the device block
};

class LiveConvolverSteady : public ::testing::TestWithParam<SteadyCase> {
protected:
    // Enough input to turn the ring of 1023 window spectra over once.
    static constexpr std::size_t inputLength = 530000;

    static const std::vector<float>& input()
    {
        static const auto x = noise(inputLength, 42);
        return x;
    }

    // The reference output for one IR length, shared by the device blocks.
    static const std::vector<double>& reference(int irLength)
    {
        static std::map<int, std::vector<double>> cache;
        auto it = cache.find(irLength);
        if (it == cache.end()) {
            auto ir = cabinetIr(irLength, 100u + static_cast<unsigned>(irLength));
            ir.resize(std::min<std::size_t>(ir.size(), kLongest)); // taps from 524288 on are not used
            it = cache.emplace(irLength, tq::convolve(toDouble(input()), toDouble(ir))).first;
        }
        return it->second;
    }
};

TEST_P(LiveConvolverSteady, MatchesTheReferenceConvolution)
{
    const auto [irLength, deviceBlock, chosen] = GetParam();
    const auto ir = cabinetIr(irLength, 100u + static_cast<unsigned>(irLength));

    const int b = chosen > 0 ? chosen : tq::LiveConvolver::blockFor(deviceBlock);
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(b, kLongest, 1, 1));
    ASSERT_TRUE(conv.setIr(ir.data(), irLength));
    const int expectedParts = irLength <= b ? 0 : std::min((irLength - 1) / b, (kLongest - 1) / b);
    EXPECT_EQ(conv.partitionsUsed(1), expectedParts);

    // The one-sample fade gives sample 0 to the silent former IR; the reference starts at 1.
    auto want = reference(irLength);
    want.resize(inputLength);
    want[0] = 0.0;
    const auto got = run(conv, input(), deviceBlock);
    EXPECT_LT(relativeError(got, want), 2e-5);
}

std::vector<SteadyCase> steadyCases()
{
    std::vector<SteadyCase> cases;
    // Besides the edges of the head, the end of the 512-tap partitions and the
    // first of the 4096-tap ones.
    for (int ir : {1, 511, 512, 513, 8192, 8193, 24000, 524288, 524289})
        for (int block : {32, 100, 512, 1000, 4096})
            cases.push_back({ir, block, kBlock});
    return cases;
}

// The engine's choice for every device block from 32 to 2048, powers of two
// (each call one whole block) and sizes between them (whole blocks and parts
// of them in one call); the IRs reach past the head and into every level.
std::vector<SteadyCase> deviceCases()
{
    std::vector<SteadyCase> cases;
    for (int ir : {1, 2049, 24000, 32769, 524289})
        for (int block : {32, 64, 96, 128, 160, 256, 480, 512, 1000, 1024, 1536, 2048})
            cases.push_back({ir, block, 0});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(IrLengthsAndDeviceBlocks, LiveConvolverSteady, ::testing::ValuesIn(steadyCases()),
                         [](const auto& info) {
                             return "ir" + std::to_string(info.param.irLength) + "_block" +
                                    std::to_string(info.param.deviceBlock);
                         });

INSTANTIATE_TEST_SUITE_P(ChosenForTheDeviceBlock, LiveConvolverSteady, ::testing::ValuesIn(deviceCases()),
                         [](const auto& info) {
                             return "ir" + std::to_string(info.param.irLength) + "_block" +
                                    std::to_string(info.param.deviceBlock);
                         });

TEST(LiveConvolver, BlockForTheDevice)
{
    const std::pair<int, int> cases[] = {{16, 512},   {32, 512},   {64, 512},   {96, 512},   {128, 128},
                                         {160, 512},  {256, 256},  {288, 128},  {480, 128},  {512, 512},
                                         {576, 256},  {1000, 256}, {1024, 1024}, {2048, 2048}, {2304, 1024},
                                         {8192, 8192}, {1 << 16, 1 << 15}};
    for (const auto& [device, block] : cases)
        EXPECT_EQ(tq::LiveConvolver::blockFor(device), block) << device;
}

TEST(LiveConvolver, NonFiniteInputCountsAsSilenceAndANonFiniteIrIsRefused)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto ir = cabinetIr(24000, 7);
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, 1, 1));
    ASSERT_TRUE(conv.setIr(ir.data(), 24000));

    auto x = noise(60000, 8);
    x[100] = nan;
    x[5000] = inf;
    x[5001] = -inf;
    auto clean = x;
    clean[100] = clean[5000] = clean[5001] = 0.0f;
    const auto y = run(conv, x, 256);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
    auto want = tq::convolve(toDouble(clean), toDouble(ir));
    want.resize(x.size());
    want[0] = 0.0; // the one-sample fade from silence
    EXPECT_LT(relativeError(y, want), 2e-5);

    for (float bad : {nan, inf, -inf}) {
        auto poisoned = ir;
        poisoned[12345] = bad;
        EXPECT_FALSE(tq::LiveConvolver::accepts(poisoned.data(), 24000));
        EXPECT_FALSE(conv.setIr(poisoned.data(), 24000));
        EXPECT_EQ(conv.state(), 0);
    }
    EXPECT_TRUE(tq::LiveConvolver::accepts(ir.data(), 24000));
}

// Finite samples far beyond full scale, in the input and in the IR, are
// clamped to the bound: the output stays finite over the whole IR and is the
// convolution of the clamped signals.
TEST(LiveConvolver, HugeFiniteSamplesAreClampedSoTheOutputStaysFinite)
{
    constexpr float largest = std::numeric_limits<float>::max();
    auto ir = cabinetIr(100000, 12);
    ir[70000] = -1e36f;
    auto clampedIr = ir;
    clampedIr[70000] = -tq::sampleBound;
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, 1, 1));
    ASSERT_TRUE(conv.setIr(ir.data(), 100000));

    auto x = noise(120000, 13);
    x[300] = 1e36f;
    x[9000] = largest;
    x[9001] = -largest;
    auto clean = x;
    clean[300] = clean[9000] = tq::sampleBound;
    clean[9001] = -tq::sampleBound;
    const auto y = run(conv, x, 128);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_TRUE(std::isfinite(y[i])) << i;
    auto want = tq::convolve(toDouble(clean), toDouble(clampedIr));
    want.resize(x.size());
    want[0] = 0.0; // the one-sample fade from silence
    EXPECT_LT(relativeError(y, want), 2e-5);
}

TEST(LiveConvolver, ClearForgetsTheInputSoFar)
{
    const auto ir = cabinetIr(100000, 9);
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, 1, 1));
    ASSERT_TRUE(conv.setIr(ir.data(), 100000));
    run(conv, noise(50000, 10), 100); // ends mid-block and mid-period of every level
    conv.clear();

    const auto x = noise(150000, 11);
    const auto y = run(conv, x, 64);
    auto want = tq::convolve(toDouble(x), toDouble(ir));
    want.resize(x.size());
    EXPECT_LT(relativeError(y, want), 2e-5);
}

// ---------------------------------------------------------------- crossfades

struct FadeCase {
    int deviceBlock;
    int blocksBefore; // device blocks run on the first IR before the change
    int firstLength;
    int secondLength;
};

class LiveConvolverFade : public ::testing::TestWithParam<FadeCase> {};

double smoothstep(long t, int length)
{
    if (t < 0)
        return 0.0;
    if (t >= length)
        return 1.0;
    const double c = static_cast<double>(t) / std::max(length - 1, 1);
    return c * c * (3.0 - 2.0 * c);
}

TEST_P(LiveConvolverFade, IsTheWeightedSumOfBothReferences)
{
    const auto [deviceBlock, blocksBefore, firstLength, secondLength] = GetParam();
    const auto first = cabinetIr(firstLength, 5);
    const auto second = cabinetIr(secondLength, 6);
    // Room for the longest wait before the fade (two periods of the largest partition).
    const std::size_t total = static_cast<std::size_t>(blocksBefore * deviceBlock + 40000);
    auto x = noise(total, 9);
    const auto a = tq::convolve(toDouble(x), toDouble(first));
    const auto b = tq::convolve(toDouble(x), toDouble(second));

    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
    ASSERT_TRUE(conv.setIr(first.data(), firstLength));
    // Let the first IR's own fade-in end before the change under test.
    std::vector<float> warm(kFade, 0.0f);
    float* w = warm.data();
    conv.process(&w, &w, 1, kFade);
    ASSERT_EQ(conv.state(), 0);
    // kFade is one convolver block, so the changes below fall on the block
    // positions the cases name; the silent warm-up leaves no trace.
    static_assert(kFade == kBlock);

    const long change = static_cast<long>(blocksBefore) * deviceBlock;
    std::vector<float> y(total);
    bool refusedDuringFade = true;
    for (std::size_t at = 0; at < total; at += static_cast<std::size_t>(deviceBlock)) {
        if (static_cast<long>(at) == change) {
            ASSERT_TRUE(conv.setIr(second.data(), secondLength));
            refusedDuringFade = refusedDuringFade && !conv.setIr(first.data(), firstLength);
        }
        if (static_cast<long>(at) > change && conv.state() != 0)
            refusedDuringFade = refusedDuringFade && conv.state() == 2 && !conv.setIr(first.data(), firstLength);
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(deviceBlock), total - at));
        std::copy_n(x.data() + at, n, y.data() + at);
        float* p = y.data() + at;
        conv.process(&p, &p, 1, n);
    }
    EXPECT_TRUE(refusedDuringFade) << "a second change was taken during the fade";
    EXPECT_EQ(conv.state(), 0);
    EXPECT_EQ(conv.activeSlot(), 0); // first IR went to slot 1, the second back to slot 0

    // The fade starts at the change, or, when the new IR's longer partitions
    // had to catch up first, at a block end at most two of their periods (of
    // 4096 samples) later.
    const long start = static_cast<long>(conv.fadeStart()) - kFade;
    EXPECT_GE(start, change);
    EXPECT_LE(start, change + 2 * 4096);
    if (start > change) {
        EXPECT_EQ((start + kFade) % kBlock, 0);
    }
    std::vector<double> want(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double g = smoothstep(static_cast<long>(i) - start, kFade);
        want[i] = (1.0 - g) * a[i] + g * b[i];
    }
    EXPECT_LT(relativeError(y, want), 2e-5);
    // The fade's first sample is all the old IR, its last all the new one.
    const auto c = static_cast<std::size_t>(start);
    EXPECT_NEAR(y[c], a[c], 1e-4);
    EXPECT_NEAR(y[c + kFade - 1], b[c + kFade - 1], 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    StartsAndBlockEnds, LiveConvolverFade,
    ::testing::Values(FadeCase{100, 7, 3000, 2000},   // starts at 700: mid-block, crosses the end at 1024
                      FadeCase{32, 31, 24000, 513},   // starts at 992, 32 samples before a block end
                      FadeCase{512, 2, 600, 24000},   // starts on a block boundary, ends on the next
                      FadeCase{1000, 1, 24000, 24000}, // inside one device block, across a block end
                      FadeCase{4096, 1, 1, 10000},    // long, but only silence reached its long partitions: at once
                      FadeCase{64, 200, 24000, 100000}, // early in a 4096-period: joins it, heard from its end
                      FadeCase{64, 230, 24000, 100000}, // late in its period: waits for the next one
                      FadeCase{256, 100, 100000, 700}), // from a long IR to a short one: at once
    [](const auto& info) {
        return "block" + std::to_string(info.param.deviceBlock) + "_at" +
               std::to_string(info.param.blocksBefore * info.param.deviceBlock);
    });

// The longer partitions that a short IR leaves unused make no window spectra;
// a long IR after it must still hear the input from long before the change
// through every partition, at every stage of the periods of its levels.
TEST(LiveConvolver, ALongIrAfterAShortOneHearsTheInputBeforeTheChange)
{
    const auto shortIr = cabinetIr(600, 41);
    const auto longIr = cabinetIr(300000, 42);
    // Early, half-way and late in a period of 32768 samples; last, so late that
    // the IR's sums reach back to no window made before.
    for (long change : {200000L, 212992L, 230000L, 425000L}) {
        const std::size_t total = static_cast<std::size_t>(change) / 64 * 64 + 80000;
        const auto x = noise(total, 43);
        const auto a = tq::convolve(toDouble(x), toDouble(shortIr));
        const auto b = tq::convolve(toDouble(x), toDouble(longIr));

        tq::LiveConvolver conv;
        ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
        ASSERT_TRUE(conv.setIr(shortIr.data(), 600));
        std::vector<float> warm(kFade, 0.0f);
        float* w = warm.data();
        conv.process(&w, &w, 1, kFade);
        ASSERT_EQ(conv.state(), 0);

        constexpr int deviceBlock = 64;
        std::vector<float> y(total);
        for (std::size_t at = 0; at < total; at += deviceBlock) {
            if (static_cast<long>(at) == change / deviceBlock * deviceBlock) {
                ASSERT_TRUE(conv.setIr(longIr.data(), 300000));
            }
            std::copy_n(x.data() + at, deviceBlock, y.data() + at);
            float* p = y.data() + at;
            conv.process(&p, &p, 1, deviceBlock);
        }
        ASSERT_EQ(conv.state(), 0) << change;
        const long start = static_cast<long>(conv.fadeStart()) - kFade;
        std::vector<double> want(total);
        for (std::size_t i = 0; i < total; ++i) {
            const double g = smoothstep(static_cast<long>(i) - start, kFade);
            want[i] = (1.0 - g) * a[i] + g * b[i];
        }
        EXPECT_LT(relativeError(y, want), 2e-5) << change;
    }
}

// A change taken as soon as the last one ends, early in a period of the long
// partitions that the former IR was still part of.
TEST(LiveConvolver, BackToBackChangesOfLongIrsFollowTheReferences)
{
    const std::vector<std::vector<float>> irs = {cabinetIr(30000, 21), cabinetIr(30000, 22), cabinetIr(30000, 23)};
    constexpr std::size_t total = 64 * 940;
    const auto x = noise(total, 24);
    std::vector<std::vector<double>> want;
    for (const auto& ir : irs)
        want.push_back(tq::convolve(toDouble(x), toDouble(ir)));

    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
    ASSERT_TRUE(conv.setIr(irs[0].data(), 30000));
    constexpr int deviceBlock = 64;
    std::vector<float> y(total);
    std::vector<long> starts; // of the fades to irs[1] and irs[2]
    std::size_t next = 1;
    for (std::size_t at = 0; at < total; at += deviceBlock) {
        if (at >= 20000 && next < irs.size() && conv.state() == 0 && conv.setIr(irs[next].data(), 30000))
            ++next;
        std::copy_n(x.data() + at, deviceBlock, y.data() + at);
        float* p = y.data() + at;
        conv.process(&p, &p, 1, deviceBlock);
        if (starts.size() + 1 < next)
            starts.push_back(static_cast<long>(conv.fadeStart()));
    }
    ASSERT_EQ(starts.size(), 2u);
    ASSERT_LT(starts[1], static_cast<long>(total) - kFade);

    std::vector<double> mixed(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double g1 = smoothstep(static_cast<long>(i) - starts[0], kFade);
        const double g2 = smoothstep(static_cast<long>(i) - starts[1], kFade);
        mixed[i] = (1.0 - g1) * want[0][i] + g1 * ((1.0 - g2) * want[1][i] + g2 * want[2][i]);
    }
    // The first IR fades in from silence over the first kFade samples.
    for (int i = 0; i < kFade; ++i)
        mixed[static_cast<std::size_t>(i)] *= smoothstep(i, kFade);
    EXPECT_LT(relativeError(y, mixed), 2e-5);
}

// Changes as often as they are taken and clears now and then, at every device
// block size, against the references mixed by the fades the convolver reports
// (a clear silences the input before it).
TEST(LiveConvolver, RandomChangesAndClearsFollowTheReferences)
{
    std::mt19937 rng(5);
    for (int block : {32, 64, 100, 256, 512, 1000, 4096}) {
        constexpr std::size_t total = 60000;
        const auto x = noise(total, 30u + static_cast<unsigned>(block));
        std::vector<std::vector<float>> irs;
        for (int length : {300, 8193, 30000})
            irs.push_back(cabinetIr(length, static_cast<unsigned>(length + block)));

        tq::LiveConvolver conv;
        ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
        std::vector<std::pair<long, int>> fades; // start, IR
        std::vector<long> clears = {0};
        int pending = -1;
        std::vector<float> y(total);
        for (std::size_t at = 0; at < total; at += static_cast<std::size_t>(block)) {
            const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), total - at));
            const int k = static_cast<int>(rng() % irs.size());
            if (rng() % 2 == 0 && conv.setIr(irs[static_cast<std::size_t>(k)].data(),
                                             static_cast<int>(irs[static_cast<std::size_t>(k)].size())))
                pending = k;
            if (rng() % 30 == 0) {
                conv.clear();
                clears.push_back(static_cast<long>(at));
            }
            std::copy_n(x.data() + at, n, y.data() + at);
            float* p = y.data() + at;
            conv.process(&p, &p, 1, n);
            if (pending >= 0 && conv.state() != 1) {
                fades.emplace_back(static_cast<long>(conv.fadeStart()), pending);
                pending = -1;
            }
        }
        clears.push_back(static_cast<long>(total));

        std::vector<std::vector<double>> through(irs.size(), std::vector<double>(total, 0.0));
        for (std::size_t c = 0; c + 1 < clears.size(); ++c) {
            const std::vector<double> part(x.begin() + clears[c], x.begin() + clears[c + 1]);
            for (std::size_t k = 0; k < irs.size(); ++k) {
                const auto out = tq::convolve(part, toDouble(irs[k]));
                for (long t = clears[c]; t < clears[c + 1]; ++t)
                    through[k][static_cast<std::size_t>(t)] = out[static_cast<std::size_t>(t - clears[c])];
            }
        }
        std::vector<double> want(total, 0.0);
        for (std::size_t t = 0; t < total; ++t)
            for (const auto& [start, k] : fades) {
                const double g = smoothstep(static_cast<long>(t) - start, kFade);
                want[t] = (1.0 - g) * want[t] + g * through[static_cast<std::size_t>(k)][t];
            }
        EXPECT_GE(fades.size(), 3u) << block;
        EXPECT_LT(relativeError(y, want), 2e-5) << block;
    }
}

TEST(LiveConvolver, SecondChangeIsRefusedUntilTheFadeEnds)
{
    tq::LiveConvolver conv;
    ASSERT_TRUE(conv.prepare(kBlock, kLongest, kFade, 1));
    const auto a = cabinetIr(700, 1), b = cabinetIr(900, 2);
    ASSERT_TRUE(conv.setIr(a.data(), 700));
    EXPECT_EQ(conv.state(), 1);
    EXPECT_FALSE(conv.setIr(b.data(), 900));

    std::vector<float> x(kFade - 1, 0.25f);
    float* p = x.data();
    conv.process(&p, &p, 1, kFade - 1);
    EXPECT_EQ(conv.state(), 2);
    EXPECT_FALSE(conv.setIr(b.data(), 900));

    conv.process(&p, &p, 1, 1);
    EXPECT_EQ(conv.state(), 0);
    EXPECT_EQ(conv.activeSlot(), 1);
    EXPECT_TRUE(conv.setIr(b.data(), 900));
}

} // namespace
