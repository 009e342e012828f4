#include "kit/blend/Blend.h"

#include "audio/Spectrum.h"
#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace kb = korvex::blend;

namespace {

constexpr double kRate = 48000.0;

using fixture::impulse;

// A response with some shape: a decaying, ringing tail.
std::vector<float> ringing(std::size_t n, double hz, double tau, std::size_t at = 4)
{
    std::vector<float> x(n, 0.0f);
    for (std::size_t i = at; i < n; ++i) {
        const double t = static_cast<double>(i - at) / kRate;
        x[i] = static_cast<float>(std::exp(-t / tau) * std::cos(2.0 * std::numbers::pi * hz * t));
    }
    return x;
}

// The level in dB of the filter's response at `hz`, read off the smoothed
// spectrum at a point placed exactly on that frequency.
double levelAt(const std::vector<float>& response, double hz, double rate = kRate)
{
    tq::SpectrumOptions o;
    o.fmin = hz / 1.25; // the middle point on hz, the top below every Nyquist
    o.fmax = hz * 1.25;
    o.points = 3;
    o.bandsPerOctave = 96.0;
    o.minFft = std::size_t{1} << 17;
    const auto curve = tq::logSpectrum(response, rate, o);
    return curve.at(1);
}

} // namespace

class CutOff : public ::testing::TestWithParam<int> {};

TEST_P(CutOff, MinusThreeDbAtTheSetFrequency)
{
    const int slope = GetParam();
    struct Point { bool highPass; double hz; };
    const std::vector<Point> points{{true, 100.0}, {true, 1000.0}, {true, 2000.0}, {false, 500.0},
                                    {false, 1000.0}, {false, 5000.0}, {false, 12000.0}};
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (const Point& p : points) {
            auto x = impulse(std::size_t{1} << 17);
            kb::applyFilter(x, rate, p.hz, p.highPass, slope);
            const std::string what = std::string(p.highPass ? "high-pass " : "low-pass ")
                                     + std::to_string(p.hz) + " Hz at " + std::to_string(rate);
            // The smoothing reads a steep slope a little low; a gentle one exactly.
            EXPECT_NEAR(levelAt(x, p.hz, rate), -3.01, slope == 6 ? 0.02 : 0.5) << what;
            // One octave into the stop band the slope shows, at least half of it.
            const double octave = p.highPass ? p.hz / 2.0 : p.hz * 2.0;
            if (octave <= 10000.0) {
                EXPECT_LT(levelAt(x, octave, rate), -3.01 - slope * 0.5) << what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OfferedSlopes, CutOff, ::testing::Values(6, 12, 24, 36, 48, 72, 96));

TEST(Phase, RotationsOfAResponse)
{
    const auto x = ringing(300, 2000.0, 0.001);

    auto same = x;
    kb::rotatePhase(same, 0.4);
    EXPECT_EQ(same, x);

    for (double deg : {180.0, -180.0}) {
        auto flipped = x;
        kb::rotatePhase(flipped, deg);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(flipped[i], -x[i], 1e-6) << deg << " at " << i;
    }

    std::vector<float> empty;
    kb::rotatePhase(empty, 90.0);
    EXPECT_TRUE(empty.empty());
}

TEST(Phase, QuarterTurnOfAnImpulseIsTheNegatedHilbertTransform)
{
    // 64 samples, impulse at 5: the discrete Hilbert transform, summed directly,
    // h[n] = (2/N) Σ_{k=1}^{N/2-1} sin(2πk(n-5)/N).
    constexpr std::size_t n = 64;
    auto x = impulse(n, 5);
    kb::rotatePhase(x, 90.0);
    for (std::size_t i = 0; i < n; ++i) {
        double h = 0.0;
        for (std::size_t k = 1; k < n / 2; ++k)
            h += 2.0 / n * std::sin(2.0 * std::numbers::pi * k * (static_cast<double>(i) - 5.0) / n);
        ASSERT_NEAR(x[i], -h, 1e-6) << i;
    }
    EXPECT_LT(x[6], -0.5f); // the transform of an impulse is 1/(πn), here negated
    EXPECT_GT(x[4], 0.5f);
}

TEST(Strip, ShiftIsFractionalAndSmallShiftsAreLeftOut)
{
    kb::Strip s;
    s.shiftMs = 0.01; // 0.48 samples at 48 kHz
    const auto y = kb::processStrip(impulse(32, 10), s, kRate);
    EXPECT_NEAR(y[10], 0.52f, 1e-6);
    EXPECT_NEAR(y[11], 0.48f, 1e-6);

    s.shiftMs = -0.5; // 24 samples earlier
    const auto early = kb::processStrip(impulse(64, 30), s, kRate);
    EXPECT_NEAR(early[6], 1.0f, 1e-6);

    s.shiftMs = 0.005;
    EXPECT_EQ(kb::processStrip(impulse(32, 10), s, kRate), impulse(32, 10));
}

TEST(Strip, PhaseThenFiltersThenShift)
{
    kb::Strip s;
    s.phaseDeg = 45.0;
    s.hpf = {true, 200.0, 12};
    s.lpf = {true, 4000.0, 24};
    s.shiftMs = 0.3;
    const auto x = ringing(512, 1500.0, 0.002);
    auto manual = x;
    kb::rotatePhase(manual, 45.0);
    kb::applyFilter(manual, kRate, 200.0, true, 12);
    kb::applyFilter(manual, kRate, 4000.0, false, 24);
    manual = kb::shiftFractional(manual, 0.3 / 1000.0 * kRate);
    EXPECT_EQ(kb::processStrip(x, s, kRate), manual);
}

TEST(Blend, WhoIsHeard)
{
    const std::vector<std::vector<float>> irs{impulse(8, 0), impulse(8, 1), impulse(8, 2)};
    kb::Strip a, b, c;
    auto mix = [&] { return kb::blend(irs, std::vector<kb::Strip>{a, b, c}, kb::Master{}, kRate, true); };

    EXPECT_EQ(mix(), (std::vector<float>{1, 1, 1, 0, 0, 0, 0, 0}));

    // Solo overrides mute, even on the soloed strip itself.
    a.solo = true;
    b.solo = true;
    b.mute = true;
    EXPECT_EQ(mix(), (std::vector<float>{1, 1, 0, 0, 0, 0, 0, 0}));

    a = b = c = kb::Strip{};
    a.mute = b.mute = c.mute = true;
    EXPECT_EQ(mix(), std::vector<float>(8, 0.0f));

    a = b = c = kb::Strip{};
    b.mute = true;
    c.gainDb = -6.0;
    const auto y = mix();
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_NEAR(y[2], 0.501187f, 1e-6);
}

TEST(Blend, LengthsAndMismatches)
{
    const std::vector<std::vector<float>> irs{std::vector<float>(4, 1.0f), std::vector<float>(6, 2.0f),
                                              std::vector<float>(2, 4.0f)};
    const std::vector<kb::Strip> three(3);
    // The first response sets the length: a longer one is cut, a shorter one
    // leaves the rest alone.
    EXPECT_EQ(kb::blend(irs, three, {}, kRate, false), (std::vector<float>{7, 7, 3, 3}));
    EXPECT_TRUE(kb::blend(irs, std::vector<kb::Strip>(2), {}, kRate, true).empty());
    EXPECT_TRUE(kb::blend({}, std::vector<kb::Strip>{}, {}, kRate, true).empty());
}

TEST(Blend, Master)
{
    const std::vector<std::vector<float>> irs{ringing(2048, 300.0, 0.01), ringing(2048, 3000.0, 0.003, 9)};
    std::vector<kb::Strip> strips(2);
    strips[1].phaseDeg = 30.0;
    strips[1].gainDb = -2.5;

    // A neutral master is skipped outright: bit for bit the bare mix.
    const auto bare = kb::blend(irs, strips, kb::Master{}, kRate, false);
    EXPECT_EQ(kb::blend(irs, strips, kb::Master{}, kRate, true), bare);
    kb::Master off{0.0, {false, 500.0, 96}, {true, 20000.0, 48}};
    EXPECT_EQ(kb::blend(irs, strips, off, kRate, true), bare);

    kb::Master m{-6.0, {true, 150.0, 24}, {true, 6000.0, 12}};
    auto manual = bare;
    for (float& v : manual)
        v = static_cast<float>(static_cast<double>(v) * std::pow(10.0, -6.0 / 20.0));
    kb::applyFilter(manual, kRate, 150.0, true, 24);
    kb::applyFilter(manual, kRate, 6000.0, false, 12);
    EXPECT_EQ(kb::blend(irs, strips, m, kRate, true), manual);
    EXPECT_EQ(kb::blend(irs, strips, m, kRate, false), bare);
}
