/*
 * Checks the exponential sweep used for measuring and the inverse filter that turns it back into
 * an impulse. makeSweep first clamps the settings, in the caller's object as well as in the
 * result, and builds both sequences from the clamped values. The tests therefore look at the
 * settings and sizes first, then at the two sequences convolved with each other, and last at the
 * signal sample by sample against the formula.
 */
#include "audio/Sweep.h"

#include "kit/blend/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The values fill the aggregate by position, so this order must match the order of the fields.
tq::SweepSettings settings(double f1, double f2, double seconds, double rate, double level,
                           double fade, double tail)
{
    return {f1, f2, seconds, rate, level, fade, tail};
}

// Leaves out the silent tail. Sweep and inverse both hold m samples, so their full convolution has
// 2m - 1, with the zero lag at index m - 1.
std::vector<double> deconvolveSweep(const tq::Sweep& s)
{
    return tq::convolve(std::span<const double>(s.signal.data(), s.sweepSamples),
                        std::span<const double>(s.inverse));
}

} // namespace

struct ClampCase
{
    const char* what;
    tq::SweepSettings in;
    tq::SweepSettings out;
    // Counts the sweep alone; the tail comes on top of it in the signal.
    std::uint64_t samples;
};

void PrintTo(const ClampCase& c, std::ostream* os) { *os << c.what; }

class SweepClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SweepClamp, ClampsTheCallersSettingsAndBuildsFromThem)
{
    const auto& c = GetParam();
    // makeSweep writes the clamped values back, so it gets a copy of the const parameter.
    tq::SweepSettings s = c.in;
    const tq::Sweep sweep = tq::makeSweep(s);
    // The caller's copy and the settings kept in the result must agree. The cast gives both
    // pointers one type, without which the braced list could not be deduced.
    for (const tq::SweepSettings* got : {static_cast<const tq::SweepSettings*>(&s), &sweep.settings}) {
        EXPECT_DOUBLE_EQ(got->f1Hz, c.out.f1Hz);
        EXPECT_DOUBLE_EQ(got->f2Hz, c.out.f2Hz);
        EXPECT_DOUBLE_EQ(got->seconds, c.out.seconds);
        EXPECT_DOUBLE_EQ(got->rate, c.out.rate);
        EXPECT_DOUBLE_EQ(got->level, c.out.level);
        EXPECT_DOUBLE_EQ(got->fadeSeconds, c.out.fadeSeconds);
        EXPECT_DOUBLE_EQ(got->tailSeconds, c.out.tailSeconds);
    }
    EXPECT_EQ(sweep.sweepSamples, c.samples);
    EXPECT_EQ(sweep.inverse.size(), c.samples);
    EXPECT_EQ(sweep.signal.size(),
              c.samples + static_cast<std::uint64_t>(std::nearbyint(c.out.rate * c.out.tailSeconds)));
    // The time in which the frequency grows by a factor of e: 1 s from 20 Hz to 20 kHz gives 1 /
    // ln(1000), about 0.145 s.
    EXPECT_DOUBLE_EQ(sweep.timeConstant, c.out.seconds / std::log(c.out.f2Hz / c.out.f1Hz));
}

// Some bad values are replaced by a default, others moved to the nearest limit: a level of -1
// becomes 0.5, but 100 becomes 16. The cap on f1 is 0.45 * 24000 = 10800 Hz at 48 kHz. An f2 that
// is not above f1 becomes ten times f1, while one barely above is raised to 1 + 1.0001 * f1.
// 0.0001 s would be 4.8 samples and is stretched to 16. A fade is at most 0.49 of the length, so
// the two fades cannot overlap.
INSTANTIATE_TEST_SUITE_P(Cases, SweepClamp, ::testing::Values(
    ClampCase{"all NaN", settings(kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN),
              settings(20, 200, 1.0, 48000, 0.5, 0, 0), 48000},
    ClampCase{"rate 2999 is replaced, not raised", settings(20, 1000, 0.1, 2999, 0.5, 0, 0),
              settings(20, 1000, 0.1, 48000, 0.5, 0, 0), 4800},
    ClampCase{"rate 3000 stays", settings(20, 1000, 0.1, 3000, 0.5, 0, 0),
              settings(20, 1000, 0.1, 3000, 0.5, 0, 0), 300},
    ClampCase{"0.0001 s becomes 16 samples", settings(20, 20000, 0.0001, 48000, 0.5, 0.05, 0),
              settings(20, 20000, 16.0 / 48000, 48000, 0.5, 0.49 * 16.0 / 48000, 0), 16},
    ClampCase{"infinite rate and zero length", settings(20, 20000, 0, INFINITY, 0.5, 0, 0),
              settings(20, 20000, 1.0, 48000, 0.5, 0, 0), 48000},
    ClampCase{"long sweep, tail and fade are capped", settings(20, 1000, 100, 3000, 0.5, 100, 100),
              settings(20, 1000, 60, 3000, 0.5, 0.49 * 60, 60), 180000},
    ClampCase{"negative tail and fade, huge level", settings(20, 1000, 1, 3000, 100, -1, -1),
              settings(20, 1000, 1, 3000, 16, 0, 0), 3000},
    ClampCase{"negative level", settings(20, 1000, 1, 3000, -1, 0, 0),
              settings(20, 1000, 1, 3000, 0.5, 0, 0), 3000},
    ClampCase{"f1 above 0.45 of Nyquist", settings(20000, 21000, 0.1, 48000, 0.5, 0, 0),
              settings(10800, 21000, 0.1, 48000, 0.5, 0, 0), 4800},
    ClampCase{"f1 below 1 Hz", settings(0.5, 1000, 0.1, 48000, 0.5, 0, 0),
              settings(1, 1000, 0.1, 48000, 0.5, 0, 0), 4800},
    ClampCase{"f2 equal to f1 becomes ten times f1", settings(100, 100, 0.1, 48000, 0.5, 0, 0),
              settings(100, 1000, 0.1, 48000, 0.5, 0, 0), 4800},
    ClampCase{"f2 just above f1 is raised", settings(100, 100.001, 0.1, 48000, 0.5, 0, 0),
              settings(100, 1.0 + 1.0001 * 100, 0.1, 48000, 0.5, 0, 0), 4800},
    ClampCase{"capture settings at 32 kHz lower f2", tq::captureSweepSettings(32000, 0.5),
              settings(20, 15984, 0.5, 32000, 0.5, 0.05, 0.5), 16000},
    ClampCase{"capture settings at 44.1 kHz keep 20 kHz", tq::captureSweepSettings(44100, 0.5),
              settings(20, 20000, 0.5, 44100, 0.5, 0.05, 0.5), 22050}));

TEST(CaptureSweepSettings, TailGrowsWithTheLength)
{
    // The tail grows more slowly than the sweep and not along a straight line: the first two steps
    // add 0.6 s, the last one 0.5 s.
    const struct { double seconds, tail; } cases[] = {{5, 1.0}, {10, 1.6}, {15, 2.2}, {20, 2.7}};
    for (const auto& c : cases) {
        const tq::SweepSettings s = tq::captureSweepSettings(48000, c.seconds);
        EXPECT_DOUBLE_EQ(s.tailSeconds, c.tail) << c.seconds;
        EXPECT_DOUBLE_EQ(s.seconds, c.seconds);
        EXPECT_DOUBLE_EQ(s.rate, 48000);
        EXPECT_DOUBLE_EQ(s.f1Hz, 20);
        EXPECT_DOUBLE_EQ(s.f2Hz, 20000);
        EXPECT_DOUBLE_EQ(s.level, 0.5);
        EXPECT_DOUBLE_EQ(s.fadeSeconds, 0.05);
    }
}

TEST(Sweep, DeconvolvesToAUnitImpulseAtTheZeroLag)
{
    // The last case has level 2 and no fades, so the unit peak also shows that the inverse makes
    // up for level and window.
    const tq::SweepSettings cases[] = {
        tq::captureSweepSettings(48000, 5),
        tq::captureSweepSettings(44100, 1),
        settings(50, 8000, 0.3, 16000, 2.0, 0, 0),
    };
    for (tq::SweepSettings s : cases) {
        const tq::Sweep sweep = tq::makeSweep(s);
        const auto c = deconvolveSweep(sweep);
        const std::size_t zeroLag = sweep.sweepSamples - 1;
        std::size_t at = 0;
        for (std::size_t i = 1; i < c.size(); ++i)
            if (std::abs(c[i]) > std::abs(c[at]))
                at = i;
        EXPECT_EQ(at, zeroLag) << s.rate;
        EXPECT_NEAR(c[zeroLag], 1.0, 1e-12) << s.rate;
        // Away from the main lobe the response is small: the inverse filter is
        // the time reversal with the right envelope.
        double far = 0.0;
        // One period of the lowest frequency, in samples: 48000 / 20 = 2400. The main lobe may
        // spread this far to either side.
        const std::size_t lobe = static_cast<std::size_t>(s.rate / s.f1Hz);
        // The lobe is added to i rather than taken from zeroLag, because the unsigned difference
        // would wrap if the lobe were the longer.
        for (std::size_t i = 0; i < c.size(); ++i)
            if (i + lobe < zeroLag || i > zeroLag + lobe)
                far = std::max(far, std::abs(c[i]));
        EXPECT_LT(far, 0.02) << s.rate;
    }
}

TEST(Sweep, SignalFollowsTheExponentialPhaseWithFadesAndASilentTail)
{
    tq::SweepSettings s = settings(100, 10000, 0.5, 48000, 0.25, 0.05, 0.25);
    const tq::Sweep sweep = tq::makeSweep(s);
    const std::size_t m = sweep.sweepSamples;
    ASSERT_EQ(m, 24000u);
    ASSERT_EQ(sweep.signal.size(), 36000u);
    const double l = std::log(10000.0 / 100.0);
    // Chosen so that the phase k * (exp(t / T * l) - 1) starts at 2 * pi * f1 radians per second
    // and ends at 2 * pi * f2.
    const double k = 2 * M_PI * 100 * 0.5 / l;
    // 0.05 s at 48 kHz.
    const std::size_t fade = 2400;
    for (std::size_t i = 0; i < m; ++i) {
        // Raised-cosine fades: the weight is 0 at the first sample, 0.5 at i = 1200 and 1 from i =
        // 2400. The fade-out mirrors it, counting back from m - 1, so the last sample is zero too.
        double w = 1.0;
        if (i < fade)
            w = 0.5 * (1 - std::cos(M_PI * double(i) / double(fade)));
        else if (i >= m - fade)
            w = 0.5 * (1 - std::cos(M_PI * double(m - 1 - i) / double(fade)));
        const double expected = 0.25 * std::sin(k * (std::exp(double(i) / 48000 / 0.5 * l) - 1)) * w;
        ASSERT_NEAR(sweep.signal[i], expected, 1e-12) << i;
    }
    EXPECT_EQ(sweep.signal[0], 0.0);
    EXPECT_EQ(sweep.signal[m - 1], 0.0);
    for (std::size_t i = m; i < sweep.signal.size(); ++i)
        ASSERT_EQ(sweep.signal[i], 0.0) << i;

    // Without a fade nothing is windowed; without a tail the signal is the sweep.
    tq::SweepSettings bare = settings(100, 10000, 0.5, 48000, 0.25, 0, 0);
    const tq::Sweep b = tq::makeSweep(bare);
    ASSERT_EQ(b.signal.size(), m);
    // The unwindowed value at the last sample. It is not zero, which tells a missing fade from a
    // very short one.
    const double last = 0.25 * std::sin(k * (std::exp(double(m - 1) / 48000 / 0.5 * l) - 1));
    EXPECT_NEAR(b.signal[m - 1], last, 1e-12);
    EXPECT_NE(b.signal[m - 1], 0.0);
}

TEST(Sweep, DefaultIsEmpty)
{
    const tq::Sweep s;
    EXPECT_TRUE(s.signal.empty());
    EXPECT_TRUE(s.inverse.empty());
    EXPECT_EQ(s.sweepSamples, 0u);
    EXPECT_EQ(s.timeConstant, 0.0);
    EXPECT_EQ(s.settings.rate, 48000.0);
    EXPECT_EQ(s.settings.tailSeconds, 1.0);
}
