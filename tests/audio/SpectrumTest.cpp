/*
 * Checks the transform magnitudes, the log-spaced dB curve and the strip, mix and deviation curves
 * that the mixer draws. Most inputs are impulses, whose spectrum is flat, so the expected levels
 * follow by hand from gains, filters and sums. The option cases show that logSpectrum writes its
 * corrections back into the options it is given, and that a range or rate it can't correct gives
 * an empty curve. The mix tests build on this: they feed responses and strips to makeMixResponses
 * and, at the end, compare its curves with those of the kernel's own blend().
 */
#include "audio/MixResponses.h"
#include "audio/Spectrum.h"
#include "kit/blend/Blend.h"

#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <vector>

namespace kb = korvex::blend;

namespace {

// Nyquist is then 24 kHz, above the 20 kHz at which the default curve ends, so the default options
// pass uncorrected.
constexpr double kRate = 48000.0;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

using fixture::impulse;

} // namespace

TEST(Magnitudes, SizeAndValues)
{
    EXPECT_TRUE(tq::magnitudes(std::vector<double>{1.0}, 1).empty());
    EXPECT_TRUE(tq::magnitudes(std::vector<double>{1.0}, 0).empty());
    // Half as many bins as the transform has points come back, without the Nyquist bin. The four
    // ones add up to 4 at DC and cancel in bin 1.
    EXPECT_EQ(tq::magnitudes(std::vector<double>{1, 1, 1, 1}, 4), (std::vector<double>{4.0, 0.0}));
    // 3 becomes 4; the input beyond the transform is cut.
    EXPECT_EQ(tq::magnitudes(std::vector<double>{1, 1, 1, 1, 9, 9}, 3), (std::vector<double>{4.0, 0.0}));
    const auto m = tq::magnitudes(std::vector<double>{0, 2}, 8); // a delayed impulse: flat
    ASSERT_EQ(m.size(), 4u);
    // The 2 at index 1 differs from a 2 at index 0 in phase only, so all four bins have size 2. It
    // also shows that the result is not divided by the transform length.
    for (double v : m)
        EXPECT_NEAR(v, 2.0, 1e-12);
    // No power of two in a size_t reaches this size, so rounding up must neither wrap to zero nor
    // loop for ever.
    EXPECT_TRUE(tq::magnitudes(std::vector<double>{1.0}, std::numeric_limits<std::size_t>::max()).empty());
    // Transforms longer than any buffer can hold are refused, not thrown.
    for (int log : {59, 60, 62}) {
        // The shifts need a 64-bit size_t. At 16 bytes for a complex double, 2^59 of them take
        // 2^63 bytes, just past the largest ptrdiff_t.
        EXPECT_TRUE(tq::magnitudes(std::vector<double>{1.0}, std::size_t{1} << log).empty()) << log;
        tq::SpectrumOptions o;
        // The input has only 64 samples; the minimum transform size alone asks for the huge length
        // here.
        o.minFft = std::size_t{1} << log;
        EXPECT_TRUE(tq::logSpectrum(impulse(64), kRate, o).empty()) << log;
    }
}

TEST(LogSpectrum, ImpulseIsFlatAtZeroAndSilenceAtTheFloor)
{
    tq::SpectrumOptions o;
    auto flat = impulse(1000, 17);
    // A NaN that reached the transform would spread to every bin, so the flat curve shows that it
    // was replaced beforehand.
    flat[500] = std::numeric_limits<float>::quiet_NaN(); // non-finite samples count as zero
    const auto curve = tq::logSpectrum(flat, kRate, o);
    ASSERT_EQ(curve.size(), 256u);
    for (double v : curve)
        ASSERT_NEAR(v, 0.0, 1e-9);

    // Silence has no logarithm; the curve reads -200 dB instead of minus infinity.
    const auto floor = tq::logSpectrum(std::vector<float>(1000, 0.0f), kRate, o);
    ASSERT_EQ(floor.size(), 256u);
    for (double v : floor)
        ASSERT_NEAR(v, -200.0, 1e-9);

    // Lifting by the curve's maximum would add 200 dB and draw silence as a flat response at full
    // level.
    o.peakAtZero = true; // nothing to lift: the floor stays where it is
    for (double v : tq::logSpectrum(std::vector<float>(1000, 0.0f), kRate, o))
        ASSERT_NEAR(v, -200.0, 1e-9);
}

TEST(LogSpectrum, ShortestInput)
{
    tq::SpectrumOptions o;
    // Eight samples are the shortest input that gets a curve; seven give an empty one.
    EXPECT_TRUE(tq::logSpectrum(impulse(7), kRate, o).empty());
    const auto curve = tq::logSpectrum(impulse(8), kRate, o);
    ASSERT_EQ(curve.size(), 256u);
    EXPECT_NEAR(curve.front(), 0.0, 1e-9);

    o.minFft = 0; // an 8-point transform: four bins of 6 kHz
    // The number of points does not depend on the number of bins: on this curve most points lie
    // between 20 Hz and bin 1 at 6 kHz.
    EXPECT_EQ(tq::logSpectrum(impulse(8), kRate, o).size(), 256u);
}

TEST(LogSpectrum, ASineShowsAtItsFrequency)
{
    std::vector<float> x(8192);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / kRate));
    tq::SpectrumOptions o;
    o.peakAtZero = true;
    const auto curve = tq::logSpectrum(x, kRate, o);
    const auto peak = static_cast<std::size_t>(std::max_element(curve.begin(), curve.end()) - curve.begin());
    // Point p lies at 20 * 1000^(p / 255) Hz, because 20 Hz to 20 kHz spans a factor of 1000 over
    // 255 steps. 1 kHz falls near p = 144.4, and neighbours are about 1/26 octave apart, so the
    // tolerance of 1/24 octave allows roughly one step.
    const double f = 20.0 * std::pow(1000.0, static_cast<double>(peak) / 255.0);
    EXPECT_NEAR(std::log2(f / 1000.0), 0.0, 1.0 / 24.0);
    // The curve's maximum is subtracted from itself, which gives exactly zero, so no tolerance is
    // needed.
    EXPECT_EQ(curve[peak], 0.0);
    EXPECT_LT(curve.front(), -30.0);
}

struct Corrected
{
    const char* what;
    tq::SpectrumOptions in;
    double rate;
    std::size_t points; // 0: empty
    tq::SpectrumOptions out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const Corrected& c, std::ostream* os) { *os << c.what; }

class LogSpectrumOptions : public ::testing::TestWithParam<Corrected> {};

TEST_P(LogSpectrumOptions, Corrections)
{
    const auto& c = GetParam();
    // The parameter is const and logSpectrum changes its options, so a copy goes in and is
    // compared afterwards.
    auto o = c.in;
    EXPECT_EQ(tq::logSpectrum(impulse(64), c.rate, o).size(), c.points);
    if (c.points > 0) {
        EXPECT_EQ(o.points, c.out.points);
        EXPECT_EQ(o.fmax, c.out.fmax);
        EXPECT_EQ(o.bandsPerOctave, c.out.bandsPerOctave);
    }
}

tq::SpectrumOptions opts(double fmin, double fmax, std::int32_t points, double bands)
{
    tq::SpectrumOptions o;
    o.fmin = fmin;
    o.fmax = fmax;
    o.points = points;
    o.bandsPerOctave = bands;
    return o;
}

// fmax is lowered to 24 kHz before the range is judged: 25000 to 30000 becomes 25000 to 24000 and
// is refused. Bands are held within 1 to 96, but 0 and NaN fall back to 12 rather than to the
// nearest limit. Fewer than two points become two, as a single one would leave no step between the
// ends of the range.
INSTANTIATE_TEST_SUITE_P(Cases, LogSpectrumOptions, ::testing::Values(
    Corrected{"as given", opts(20, 20000, 256, 12), kRate, 256, opts(20, 20000, 256, 12)},
    Corrected{"fmax lowered to Nyquist", opts(20, 30000, 64, 12), kRate, 64, opts(20, 24000, 64, 12)},
    Corrected{"fmin above the lowered fmax", opts(25000, 30000, 64, 12), kRate, 0, {}},
    Corrected{"bands 0 become 12", opts(20, 20000, 16, 0), kRate, 16, opts(20, 20000, 16, 12)},
    Corrected{"bands NaN become 12", opts(20, 20000, 16, kNan), kRate, 16, opts(20, 20000, 16, 12)},
    Corrected{"bands 200 become 96", opts(20, 20000, 16, 200), kRate, 16, opts(20, 20000, 16, 96)},
    Corrected{"bands 0.5 become 1", opts(20, 20000, 16, 0.5), kRate, 16, opts(20, 20000, 16, 1)},
    Corrected{"points 1 become 2", opts(20, 20000, 1, 12), kRate, 2, opts(20, 20000, 2, 12)},
    Corrected{"points -5 become 2", opts(20, 20000, -5, 12), kRate, 2, opts(20, 20000, 2, 12)},
    Corrected{"fmin 0", opts(0, 20000, 16, 12), kRate, 0, {}},
    Corrected{"fmax below fmin", opts(500, 400, 16, 12), kRate, 0, {}},
    Corrected{"fmin NaN", opts(kNan, 400, 16, 12), kRate, 0, {}},
    Corrected{"rate 0", opts(20, 20000, 16, 12), 0.0, 0, {}},
    Corrected{"rate NaN", opts(20, 20000, 16, 12), kNan, 0, {}}));

TEST(MixResponses, RefusedInputs)
{
    const std::vector<std::vector<float>> two{impulse(64), impulse(64)};
    const std::vector<kb::Strip> strips(2);
    // A refusal must leave all four results empty, so that a caller never meets strip curves
    // without their mix.
    auto empty = [](const tarn::MixResponses& r) {
        return r.stripCurves.empty() && r.audible.empty() && r.mixCurve.empty() && r.interactionCurve.empty();
    };
    EXPECT_TRUE(empty(tarn::makeMixResponses({}, {}, {}, kRate, {})));
    EXPECT_TRUE(empty(tarn::makeMixResponses(two, std::vector<kb::Strip>(1), {}, kRate, {})));
    EXPECT_TRUE(empty(tarn::makeMixResponses(two, strips, {}, 0.0, {})));
    EXPECT_TRUE(empty(tarn::makeMixResponses(two, strips, {}, kNan, {})));
    EXPECT_TRUE(empty(tarn::makeMixResponses(std::vector<std::vector<float>>{impulse(64), {}}, strips, {}, kRate, {})));
    // Too short for a curve: the strips still get theirs (empty), the mix none.
    const auto shortOnes = tarn::makeMixResponses(std::vector<std::vector<float>>{impulse(4), impulse(4)}, strips, {},
                                                  kRate, {});
    EXPECT_EQ(shortOnes.stripCurves.size(), 2u);
    EXPECT_TRUE(shortOnes.mixCurve.empty());
    EXPECT_TRUE(shortOnes.interactionCurve.empty());
}

TEST(MixResponses, IdenticalStripsSumCoherently)
{
    const std::vector<std::vector<float>> irs{impulse(512, 3), impulse(512, 3)};
    std::vector<kb::Strip> strips(2);
    tq::SpectrumOptions o;
    o.peakAtZero = true; // ignored: the curves are absolute
    const auto r = tarn::makeMixResponses(irs, strips, {}, kRate, o);
    ASSERT_EQ(r.stripCurves.size(), 2u);
    ASSERT_EQ(r.mixCurve.size(), 256u);
    ASSERT_EQ(r.interactionCurve.size(), 256u);
    EXPECT_EQ(r.audible, (std::vector<bool>{true, true}));
    for (std::size_t j = 0; j < 256; ++j) {
        ASSERT_NEAR(r.stripCurves[0][j], 0.0, 1e-9);
        // Equal strips double the amplitude, 20 * log10(2) = 6.02 dB. Their powers add up to 2, or
        // 3.01 dB, and the deviation is the difference, 3.01 dB.
        ASSERT_NEAR(r.mixCurve[j], 20.0 * std::log10(2.0), 1e-6);
        ASSERT_NEAR(r.interactionCurve[j], 10.0 * std::log10(2.0), 1e-6); // about +3 dB
    }

    // In opposite polarity they cancel: the deviation drops to the floor's depth.
    strips[1].phaseDeg = 180.0;
    const auto cancel = tarn::makeMixResponses(irs, strips, {}, kRate, {});
    EXPECT_LT(cancel.interactionCurve[100], -60.0);
}

TEST(MixResponses, MutedAndSoloedStrips)
{
    const std::vector<std::vector<float>> irs{impulse(512), impulse(512), impulse(512)};
    std::vector<kb::Strip> strips(3);
    strips[1].mute = true;
    strips[1].gainDb = -6.0;
    strips[2].gainDb = kNan; // becomes 0 dB
    strips[2].hpf = {true, kNan, 24}; // becomes 80 Hz
    auto r = tarn::makeMixResponses(irs, strips, {}, kRate, {});
    EXPECT_EQ(r.audible, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(r.stripCurves[1].size(), 256u); // a muted strip keeps its curve
    // Point 200 lies far above the 80 Hz high-pass, so only the gains show there.
    EXPECT_NEAR(r.stripCurves[1][200], -6.0, 1e-6);
    EXPECT_NEAR(r.stripCurves[2][200], 0.0, 1e-3);
    EXPECT_LT(r.stripCurves[2][0], -20.0); // the 80 Hz high-pass
    EXPECT_NEAR(r.interactionCurve[200], 10.0 * std::log10(2.0), 1e-2); // the muted strip is left out

    // Strip 1 is still muted: solo wins over mute and silences the others.
    strips[1].solo = true;
    r = tarn::makeMixResponses(irs, strips, {}, kRate, {});
    EXPECT_EQ(r.audible, (std::vector<bool>{false, true, false}));
    EXPECT_NEAR(r.mixCurve[200], -6.0, 1e-6);
    // With one audible strip the mix is that strip, -6 - (-6) = 0 dB.
    EXPECT_NEAR(r.interactionCurve[200], 0.0, 1e-6);
}

TEST(MixResponses, MasterFiltersFadeTheDeviation)
{
    const std::vector<std::vector<float>> irs{impulse(8192), impulse(8192)};
    const std::vector<kb::Strip> strips(2);
    const kb::Master m{0.0, {true, 1000.0, 48}, {false, 8000.0, 12}};
    const auto r = tarn::makeMixResponses(irs, strips, m, kRate, {});
    // Point 0 lies at 20 Hz, deep in the high-pass's stop band; point 200 near 4.7 kHz.
    EXPECT_LT(r.mixCurve[0], -100.0);
    // The two equal strips deviate by 3 dB at all frequencies, but the deviation is weighted by
    // the master filters. Where the high-pass leaves nothing to hear it goes to zero.
    EXPECT_NEAR(std::abs(r.interactionCurve[0]), 0.0, 1e-3);
    EXPECT_NEAR(r.interactionCurve[200], 10.0 * std::log10(2.0), 1e-2);
}

// The mixer draws the mix that the kernel renders: the mix curve is the curve
// of blend() with the master, and the deviation is measured on blend() without
// it, to the bit, whatever the strips do.
TEST(MixResponses, CurvesAreThoseOfTheKernelsMixes)
{
    std::vector<std::vector<float>> irs;
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<float> x(3000, 0.0f);
        // Strip c starts 5 * c samples late and rings at its own frequency, so the strips overlap
        // with differing phase. The last index written is 1999 + 10 = 2009, inside the 3000
        // samples.
        for (std::size_t i = 0; i < 2000; ++i)
            x[i + 5 * c] = static_cast<float>(std::exp(-static_cast<double>(i) / 300.0)
                                              * std::sin(0.05 * static_cast<double>((c + 1) * i)));
        irs.push_back(std::move(x));
    }
    std::vector<kb::Strip> strips(3);
    strips[0].phaseDeg = 40.0;
    strips[0].gainDb = -3.0;
    strips[0].hpf = {true, 120.0, 24};
    strips[1].shiftMs = 0.7;
    strips[1].lpf = {true, 5000.0, 12};
    strips[2].mute = true;
    for (const kb::Master& master : {kb::Master{}, kb::Master{-4.0, {true, 200.0, 12}, {true, 9000.0, 6}}}) {
        const auto r = tarn::makeMixResponses(irs, strips, master, kRate, {});
        tq::SpectrumOptions o;
        // The comparison is exact, so makeMixResponses has to take the same steps in the same
        // order; an equivalent formula that rounds differently would fail.
        EXPECT_EQ(r.mixCurve, tq::logSpectrum(kb::blend(irs, strips, master, kRate, true), kRate, o));
        if (kb::hpfActive(master.hpf) || kb::lpfActive(master.lpf))
            continue; // the deviation is then weighted by the master filters
        const auto bare = tq::logSpectrum(kb::blend(irs, strips, master, kRate, false), kRate, o);
        ASSERT_EQ(r.interactionCurve.size(), bare.size());
        for (std::size_t j = 0; j < bare.size(); ++j) {
            // Levels become powers, which add without regard to phase. Strip 2 is muted and must
            // stay out of the sum.
            const double power = std::pow(10.0, r.stripCurves[0][j] / 10.0) + std::pow(10.0, r.stripCurves[1][j] / 10.0);
            ASSERT_EQ(r.interactionCurve[j], bare[j] - 10.0 * std::log10(power)) << j;
        }
    }
}
