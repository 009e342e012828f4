#include "audio/IrHelpers.h"

#include "CaptureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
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

namespace {

// A ring of `gain` from `at` at any rate, added into x.
void addRing(std::vector<double>& x, double rate, std::size_t at, double gain, double hz, double tau)
{
    for (std::size_t i = at; i < x.size(); ++i) {
        const double t = static_cast<double>(i - at) / rate;
        x[i] += gain * std::exp(-t / tau) * std::sin(2.0 * std::numbers::pi * hz * t + 0.3);
    }
}

struct Shape
{
    const char* what;
    // The clean response, 100 ms long, arriving at `at`.
    std::vector<double> (*make)(double rate, std::size_t at);
};

const Shape kShapes[] = {
    {"a cabinet's ring",
     [](double rate, std::size_t at) {
         std::vector<double> x(static_cast<std::size_t>(rate / 10), 0.0);
         addRing(x, rate, at, 1.0, 1200.0, 0.004);
         return x;
     }},
    {"a short bright click",
     [](double rate, std::size_t at) {
         std::vector<double> x(static_cast<std::size_t>(rate / 10), 0.0);
         addRing(x, rate, at, 1.0, 3500.0, 0.0005);
         return x;
     }},
    // A rear or room microphone: the direct sound at -20 dB, gone within a
    // millisecond, 3 ms before the louder reflection.
    {"a weak direct sound before a louder reflection",
     [](double rate, std::size_t at) {
         std::vector<double> x(static_cast<std::size_t>(rate / 10), 0.0);
         addRing(x, rate, at, 0.1, 1500.0, 0.0003);
         addRing(x, rate, at + static_cast<std::size_t>(0.003 * rate), 1.0, 1200.0, 0.004);
         return x;
     }},
};

// White noise of `floorDb` RMS re the response's peak over the whole response.
std::vector<double> withNoise(std::vector<double> x, double floorDb, unsigned seed)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, peak * std::pow(10.0, floorDb / 20.0));
    for (double& v : x)
        v += noise(random);
    return x;
}

std::vector<float> asFloats(const std::vector<double>& x) { return {x.begin(), x.end()}; }

} // namespace

// Imported IRs and quiet captures carry a noise floor over the whole response
// and nothing before it to measure it on; a rear or room microphone hears a
// weak direct sound well before the louder reflection. The window starts at
// most 16 samples before the arrival and never after it, and the alignment
// finds a known delay to within a sample. Above -40 dB the noise's own peaks
// reach the weak direct sound's level, so that shape is left out there.
TEST(Align, OnsetsAndAlignmentThroughANoiseFloor)
{
    unsigned seed = 1;
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        const auto arrival = static_cast<std::size_t>(0.005 * rate);
        for (const Shape& shape : kShapes) {
            const bool weakDirect = &shape == &kShapes[2];
            for (const double floorDb : {-90.0, -60.0, -45.0, -40.0, -35.0, -30.0}) {
                if (weakDirect && floorDb > -40.0)
                    continue;
                const std::string at = std::string(shape.what) + ", " + std::to_string(int(rate)) + " Hz, "
                    + std::to_string(int(floorDb)) + " dB";
                const auto ref = withNoise(shape.make(rate, arrival), floorDb, ++seed);
                const std::size_t onset = tq::onsetOf(ref, rate);
                EXPECT_LE(onset, arrival) << at;
                EXPECT_GE(onset + 16, arrival) << at;
                EXPECT_EQ(tq::onsetOf(asFloats(ref), rate), onset) << at;

                for (const std::size_t delay : {std::size_t{10}, static_cast<std::size_t>(0.0015 * rate)}) {
                    const auto late = withNoise(shape.make(rate, arrival + delay), floorDb, ++seed);
                    const auto a = tq::alignByCorrelation({asFloats(ref), asFloats(late)}, rate, 0, 2.0);
                    EXPECT_NEAR(a[1].shift * rate / 1000.0, -static_cast<double>(delay), 1.0) << at << ", " << delay;
                    EXPECT_FALSE(a[1].inverted) << at;
                    EXPECT_GT(a[1].match, 0.5) << at;
                }
            }
        }
    }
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
