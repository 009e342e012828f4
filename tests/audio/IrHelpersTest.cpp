#include "audio/IrHelpers.h"

#include "CaptureFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

// A cabinet-like response: silence, then a decaying ring from `at`.
std::vector<float> response(std::size_t n, std::size_t at, double hz = 1200.0, double tau = 0.004)
{
    std::vector<float> x(n, 0.0f);
    for (std::size_t i = at; i < n; ++i) {
        const double t = static_cast<double>(i - at) / kRate;
        x[i] = static_cast<float>(std::exp(-t / tau) * std::sin(2.0 * std::numbers::pi * hz * t + 0.3));
    }
    return x;
}

std::vector<float> delayed(const std::vector<float>& x, std::size_t by)
{
    std::vector<float> y(x.size(), 0.0f);
    for (std::size_t i = by; i < x.size(); ++i)
        y[i] = x[i - by];
    return y;
}

std::vector<float> negated(std::vector<float> x)
{
    for (float& v : x)
        v = -v;
    return x;
}

} // namespace

TEST(Align, FindsDelayAndPolarity)
{
    const auto ref = response(4000, 100);
    const std::vector<std::vector<float>> irs{ref, delayed(ref, 10), negated(ref), ref, {}};
    const auto a = tq::alignByCorrelation(irs, kRate, 0, 2.0);
    ASSERT_EQ(a.size(), 5u);

    EXPECT_EQ(a[0].shift, 0.0); // the reference's own entry
    EXPECT_EQ(a[0].match, 0.0);

    EXPECT_NEAR(a[1].shift, -10.0 * 1000.0 / kRate, 1e-12); // -0.2083 ms
    EXPECT_FALSE(a[1].inverted);
    EXPECT_NEAR(a[1].match, 1.0, 1e-9);

    EXPECT_NEAR(a[2].shift, 0.0, 1e-12);
    EXPECT_TRUE(a[2].inverted);
    EXPECT_NEAR(a[2].match, 1.0, 1e-9);

    EXPECT_EQ(a[3].shift, 0.0);
    EXPECT_FALSE(a[3].inverted);
    EXPECT_NEAR(a[3].match, 1.0, 1e-12);

    EXPECT_EQ(a[4].match, 0.0); // an empty channel

    // The same in samples, and against a reference that is itself later.
    const std::vector<double> r(ref.begin(), ref.end());
    const auto late = delayed(ref, 10);
    const std::vector<double> l(late.begin(), late.end());
    EXPECT_EQ(tq::xcorrAlign(r, l, 96, 8192, kRate).shift, -10.0);
    EXPECT_EQ(tq::xcorrAlign(l, r, 96, 8192, kRate).shift, 10.0);
}

TEST(Align, NoMatch)
{
    const auto ref = response(4000, 100);
    const std::vector<std::vector<float>> irs{ref, delayed(ref, 200), response(150, 100), std::vector<float>(4000, 0.0f)};
    const auto a = tq::alignByCorrelation(irs, kRate, 0, 2.0); // ±96 samples
    EXPECT_EQ(a[1].match, 0.0); // onsets further apart than the lag
    EXPECT_EQ(a[2].match, 0.0); // too short for a window of 64 after the lag
    EXPECT_EQ(a[3].match, 0.0); // silent

    for (const auto& e : tq::alignByCorrelation(irs, kRate, irs.size(), 2.0))
        EXPECT_EQ(e.match, 0.0);
    for (double rate : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        for (const auto& e : tq::alignByCorrelation(irs, rate, 0, 2.0))
            EXPECT_EQ(e.match, 0.0);
    EXPECT_TRUE(tq::alignByCorrelation({}, kRate, 0, 2.0).empty());

    const std::vector<double> r(ref.begin(), ref.end());
    EXPECT_EQ(tq::xcorrAlign(r, r, 0, 8192, kRate).match, 0.0);
    EXPECT_EQ(tq::xcorrAlign(r, {}, 10, 8192, kRate).match, 0.0);
    EXPECT_EQ(tq::xcorrAlign(r, r, 10, 63, kRate).match, 0.0); // window under 64
    EXPECT_NEAR(tq::xcorrAlign(r, r, 10, 64, kRate).match, 1.0, 1e-12);
}

TEST(Align, Onsets)
{
    EXPECT_EQ(tq::onsetOf(std::vector<float>{}, kRate), 0u);
    EXPECT_EQ(tq::onsetOf(std::vector<double>{}, kRate), 0u);
    // Back from the peak to the first sample of the ring, then the pre-roll.
    EXPECT_EQ(tq::onsetOf(response(2000, 300), kRate), 292u);
    std::vector<double> d(100, 0.0);
    d[50] = 1.0;
    EXPECT_EQ(tq::onsetOf(d, kRate), 42u);
    // A response whose first cycles rise from zero keeps them.
    std::vector<float> rising(300, 0.0f);
    for (double v : fixture::burst(kRate, 1000.0))
        rising.push_back(static_cast<float>(v));
    EXPECT_NEAR(double(tq::onsetOf(rising, kRate)), double(300 + fixture::rollOffDelay(kRate) - 8), 4.0);
}

TEST(IrHelpers, ShiftWhole)
{
    const std::vector<double> x{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(tq::shiftWhole(x, -3, 5), (std::vector<double>{4, 5, 6, 0, 0}));
    EXPECT_EQ(tq::shiftWhole(x, 2, 5), (std::vector<double>{0, 0, 1, 2, 3}));
    EXPECT_EQ(tq::shiftWhole(x, 0, 8), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0}));
    EXPECT_EQ(tq::shiftWhole(x, 6, 4), std::vector<double>(4, 0.0));
    EXPECT_EQ(tq::shiftWhole(x, -6, 4), std::vector<double>(4, 0.0));
    EXPECT_EQ(tq::shiftWhole(x, std::numeric_limits<std::int64_t>::min(), 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(tq::shiftWhole(x, std::numeric_limits<std::int64_t>::max(), 3), std::vector<double>(3, 0.0));
    EXPECT_TRUE(tq::shiftWhole(x, 1, 0).empty());
}

TEST(IrHelpers, PadAndNormalise)
{
    std::vector<std::vector<float>> ch{std::vector<float>(10, 1.0f), std::vector<float>(20, 2.0f),
                                       std::vector<float>(15, 3.0f)};
    tq::padToLongest(ch);
    for (const auto& c : ch)
        ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(ch[0][9], 1.0f);
    EXPECT_EQ(ch[0][10], 0.0f);
    EXPECT_EQ(ch[2][14], 3.0f);
    EXPECT_EQ(ch[2][19], 0.0f);

    std::vector<float> s{0.5f, -0.25f};
    tq::normalise(s);
    EXPECT_EQ(s, (std::vector<float>{0.98f, -0.49f}));
    std::vector<float> loud{-4.0f, 2.0f};
    tq::normalise(loud);
    EXPECT_EQ(loud, (std::vector<float>{-0.98f, 0.49f}));
    std::vector<float> silent(4, 0.0f);
    tq::normalise(silent);
    EXPECT_EQ(silent, std::vector<float>(4, 0.0f));
}
