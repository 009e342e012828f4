/*
 * Checks which filter settings leave a response untouched and which act on it, and how a shift by
 * part of a sample interpolates and drops what leaves the span. The filters work in place, so the
 * tests keep a copy of the input or build it again to compare with, while shiftFractional returns
 * a new vector of the same length.
 */
#include "kit/blend/Blend.h"

#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace kb = korvex::blend;
using fixture::impulse;

struct NoOpFilter
{
    const char* what;
    double hz;
    bool highPass;
    int slope;
};

void PrintTo(const NoOpFilter& c, std::ostream* os) { *os << c.what; }

class FilterLeavesResponse : public ::testing::TestWithParam<NoOpFilter> {};

TEST_P(FilterLeavesResponse, Unchanged)
{
    const auto& c = GetParam();
    const auto in = impulse(64, 3);
    auto x = in;
    kb::applyFilter(x, 48000.0, c.hz, c.highPass, c.slope);
    // Exact equality, because such a setting must not process the samples at all, not even with a
    // nearly flat response.
    EXPECT_EQ(x, in) << c.what;
}

// At 6 dB per octave and order, slopes 18 and 30 would be orders 3 and 5; the slopes that act in
// these tests are 6 and multiples of 12. The rate of 48000 puts Nyquist at 24000, which is itself
// already out of range.
INSTANTIATE_TEST_SUITE_P(Cases, FilterLeavesResponse, ::testing::Values(
    NoOpFilter{"slope 0", 1000.0, true, 0},
    NoOpFilter{"negative slope", 1000.0, false, -12},
    NoOpFilter{"slope 18 (odd order)", 1000.0, true, 18},
    NoOpFilter{"slope 30 (odd order)", 1000.0, false, 30},
    NoOpFilter{"slope 9 (odd order)", 1000.0, false, 9},
    NoOpFilter{"one-pole at Nyquist", 24000.0, false, 6},
    NoOpFilter{"biquad at Nyquist", 24000.0, true, 24},
    NoOpFilter{"biquad above Nyquist", 30000.0, false, 96},
    NoOpFilter{"zero frequency", 0.0, true, 12}));

TEST(Filters, EveryOfferedSlopePassesDcOrBlocksIt)
{
    // Long enough for every response to have died away: the sum of an impulse
    // response is its gain at DC, 1 for a low-pass and 0 for a high-pass.
    for (int slope : {6, 12, 24, 36, 48, 72, 96}) {
        for (bool highPass : {false, true}) {
            auto x = impulse(9600);
            kb::applyFilter(x, 48000.0, 1000.0, highPass, slope);
            double sum = 0.0;
            for (float v : x)
                sum += v;
            EXPECT_NEAR(sum, highPass ? 0.0 : 1.0, 1e-3) << slope << (highPass ? " high" : " low");
            // A filter that did nothing would also sum to 1 and pass as a low-pass, so the
            // response must have changed too.
            EXPECT_NE(x, impulse(9600));
        }
    }
    std::vector<float> empty;
    kb::applyFilter(empty, 48000.0, 1000.0, true, 24);
    EXPECT_TRUE(empty.empty());
}

TEST(Filters, RangeEndsActAsOff)
{
    const auto in = impulse(128, 5);
    auto x = in;
    // x is carried through all three calls, which works because none may change it. The steep
    // slope would make a filter that did run easy to see.
    kb::applyFilters(x, {true, 20.0, 96}, {true, 20000.0, 96}, 48000.0);
    EXPECT_EQ(x, in);
    kb::applyFilters(x, {false, 500.0, 96}, {false, 900.0, 96}, 48000.0);
    EXPECT_EQ(x, in);
    kb::applyFilters(x, {true, 500.0, 0}, {true, 900.0, 0}, 48000.0);
    EXPECT_EQ(x, in);

    // Just inside the ends both act.
    auto hp = in;
    // The other filter is switched off, so a change can come only from the one near its range end.
    kb::applyFilters(hp, {true, 21.0, 12}, {false, 8000.0, 12}, 48000.0);
    EXPECT_NE(hp, in);
    auto lp = in;
    kb::applyFilters(lp, {false, 80.0, 12}, {true, 19999.0, 12}, 48000.0);
    EXPECT_NE(lp, in);
}

TEST(Filters, HighPassThenLowPassOrderMatters)
{
    // Both filters on: the result equals the high-pass followed by the low-pass.
    auto both = impulse(256);
    // In exact arithmetic the two orders give the same result. With rounding they can differ in
    // the last bits, which is why the comparison is exact.
    kb::applyFilters(both, {true, 200.0, 24}, {true, 4000.0, 6}, 48000.0);
    auto manual = impulse(256);
    kb::applyFilter(manual, 48000.0, 200.0, true, 24);
    kb::applyFilter(manual, 48000.0, 4000.0, false, 6);
    EXPECT_EQ(both, manual);
}

struct ShiftCase
{
    // In samples; a positive shift moves the response later.
    double shift;
    std::vector<float> in;
    std::vector<float> out;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "shift " << c.shift << " of " << c.in.size(); }

class Shift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(Shift, Interpolates)
{
    const auto& c = GetParam();
    const auto y = kb::shiftFractional(c.in, c.shift);
    ASSERT_EQ(y.size(), c.out.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y[i], c.out[i], 1e-6) << "shift " << c.shift << " index " << i;
}

// A shift of 0.25 leaves 0.75 of a sample in place and puts 0.25 on the next. Samples from outside
// the span count as zero, so -0.5 on {0, 0, 2} ends in 0.5 * 2 + 0.5 * 0 = 1. A shift of 5e-5 is
// skipped: applied, it would move the middle value by 5e-5, well over the tolerance. NaN also
// returns the input, while infinity pushes everything out.
INSTANTIATE_TEST_SUITE_P(Cases, Shift, ::testing::Values(
    ShiftCase{0.5, {0, 1, 0, 0}, {0, 0.5f, 0.5f, 0}},
    ShiftCase{0.25, {1, 0, 0}, {0.75f, 0.25f, 0}},
    ShiftCase{-1.0, {1, 2, 3, 4}, {2, 3, 4, 0}},
    ShiftCase{2.0, {1, 2, 3, 4}, {0, 0, 1, 2}},
    ShiftCase{-0.5, {0, 0, 2}, {0, 1, 1}},
    ShiftCase{9.5, {1, 2, 3}, {0, 0, 0}},
    ShiftCase{-9.5, {1, 2, 3}, {0, 0, 0}},
    ShiftCase{5e-5, {1, 2, 3}, {1, 2, 3}},
    ShiftCase{std::numeric_limits<double>::quiet_NaN(), {1, 2}, {1, 2}},
    ShiftCase{std::numeric_limits<double>::infinity(), {1, 2}, {0, 0}},
    ShiftCase{1.0, {}, {}}));
