/*
 * Checks the recording gate against a short synthetic sweep: each test damages a copy of the
 * sweep's signal in one way and compares the verdict, the reason and the measures. A table of
 * cases runs through both gateAnalysis and gateCheck, so the two have to agree. Separate tests pin
 * the edges of the level, the band ratio and the caller's limits, and the last two cover the
 * slicing and band energy functions with hand-computed results.
 */
#include "audio/Gates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Built on first use and then shared by reference, so a test that alters the signal works on a
// copy.
const tq::Sweep& shortSweep()
{
    static const tq::Sweep sweep = [] {
        tq::SweepSettings s{20, 20000, 0.25, 48000, 0.5, 0.01, 0.1};
        return tq::makeSweep(s);
    }();
    return sweep;
}

} // namespace

using Edit = void (*)(std::vector<double>&);

struct GateCase
{
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture; kNaN is usable there
    // because it is a namespace-scope constant.
    Edit edit;
    bool ok;
    tq::GateReason reason;
    bool clipped;
    // The longest run at or above the level, expected even when it is too short to count as
    // clipping: two samples give 2 with clipped false.
    std::int32_t clipRun;
    bool detected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in GateCase's namespace; a
// failing case then prints its description.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.what; }

class GateAnalysis : public ::testing::TestWithParam<GateCase> {};

TEST_P(GateAnalysis, ReportsTheReasonAndItsMeasures)
{
    const auto& c = GetParam();
    const tq::Sweep& sweep = shortSweep();
    std::vector<double> recording = sweep.signal;
    c.edit(recording);
    const tq::GateMeasures m = tq::gateAnalysis(recording, sweep, tq::GateParams{});
    EXPECT_EQ(m.ok, c.ok);
    EXPECT_EQ(m.reason, c.reason);
    EXPECT_EQ(m.clipped, c.clipped);
    EXPECT_EQ(m.clipRun, c.clipRun);
    EXPECT_EQ(m.detected, c.detected);
    if (c.detected) {
        EXPECT_GT(m.gateSnr, 1000.0);
        // Convolving the sweep with an inverse filter of equal length puts the peak at the last
        // sweep sample, as the recording has no added delay.
        EXPECT_EQ(m.irPeakIndex, sweep.sweepSamples - 1);
        EXPECT_GT(m.snrDb, 60.0);
    }
    // These two reasons end the analysis before anything is measured, so the measures keep their
    // floor values.
    if (c.reason == tq::GateReason::NonFinite || c.reason == tq::GateReason::EmptyRecording) {
        EXPECT_EQ(m.peakDbfs, -120.0);
        EXPECT_EQ(m.gateSnr, 0.0);
        EXPECT_EQ(m.snrDb, 0.0);
        EXPECT_EQ(m.irPeakIndex, 0u);
    }
    // The limits written out here must give the same outcome as a default GateParams.
    const tq::GateReport r = tq::gateCheck(recording, sweep, 0.999, 3, 1000);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.reason, tq::gateReasonText(c.reason));
    EXPECT_EQ(r.clipRun, c.clipRun);
    EXPECT_EQ(r.peakDbfs, m.peakDbfs);
    EXPECT_EQ(r.gateSnr, m.gateSnr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GateAnalysis, ::testing::Values(
    GateCase{"the played sweep and its silence", [](auto&) {}, true, tq::GateReason::None, false, 0, true},
    GateCase{"empty", [](auto& r) { r.clear(); }, false, tq::GateReason::EmptyRecording, false, 0, false},
    GateCase{"a NaN wins over clipping", [](auto& r) {
        std::fill_n(r.begin() + 500, 10, 1.0);
        r[9000] = kNaN; }, false, tq::GateReason::NonFinite, false, 0, false},
    GateCase{"three at exactly 0.999 clip while the sweep is found", [](auto& r) {
        std::fill_n(r.begin() + 6000, 3, 0.999); }, false, tq::GateReason::Clipped, true, 3, true},
    GateCase{"two at 0.999 do not clip", [](auto& r) {
        std::fill_n(r.begin() + 6000, 2, 0.999); }, true, tq::GateReason::None, false, 2, true},
    GateCase{"five just below the level", [](auto& r) {
        std::fill_n(r.begin() + 6000, 5, 0.99899); }, true, tq::GateReason::None, false, 0, true},
    GateCase{"the longest of several runs", [](auto& r) {
        std::fill_n(r.begin() + 6000, 2, 1.5);
        std::fill_n(r.begin() + 6100, 4, -1.0);
        std::fill_n(r.begin() + 6200, 1, 0.999); }, false, tq::GateReason::Clipped, true, 4, true},
    GateCase{"silence", [](auto& r) { std::fill(r.begin(), r.end(), 0.0); },
             false, tq::GateReason::NotDetected, false, 0, false}));

TEST(GateAnalysis, SilenceReadsMinus120WithoutSignal)
{
    const std::vector<double> zeros(5000, 0.0);
    const tq::GateMeasures m = tq::gateAnalysis(zeros, shortSweep(), tq::GateParams{});
    EXPECT_EQ(m.peakDbfs, -120.0);
    EXPECT_EQ(m.gateSnr, 0.0);
    EXPECT_FALSE(m.detected);
}

TEST(GateAnalysis, PeakLevelOfTheLargestFiniteSample)
{
    std::vector<double> r = shortSweep().signal;
    // Negative and larger than the rest of the sweep, so the peak must come from the magnitude:
    // about -2.5 dBFS.
    r[1234] = -0.75;
    const tq::GateMeasures m = tq::gateAnalysis(r, shortSweep(), tq::GateParams{});
    EXPECT_NEAR(m.peakDbfs, 20 * std::log10(0.75), 1e-12);
}

TEST(GateAnalysis, BandRatioNeedsAtLeast4096Samples)
{
    std::vector<double> r(shortSweep().signal.begin(), shortSweep().signal.begin() + 3600);
    r.resize(4096, 0.0);
    const tq::GateMeasures measured = tq::gateAnalysis(r, shortSweep(), tq::GateParams{});
    EXPECT_GT(measured.snrDb, 60.0);
    // Drops one padding zero, leaving 4095 samples: only the length changes, and the band ratio
    // falls back to 0 while the sweep measure is still taken.
    r.pop_back();
    const tq::GateMeasures skipped = tq::gateAnalysis(r, shortSweep(), tq::GateParams{});
    EXPECT_EQ(skipped.snrDb, 0.0);
    EXPECT_GT(skipped.gateSnr, 0.0);
}

TEST(GateCheck, LimitsComeFromTheCaller)
{
    std::vector<double> r = shortSweep().signal;
    r[7000] = 0.9995;
    // A run length below one counts as one.
    EXPECT_EQ(tq::gateCheck(r, shortSweep(), 0.999, 0, 1000).reason,
              "clipped (nonlinearity would bleed into IR)");
    // The single sample at 0.9995 is a run of one, below a limit of two.
    EXPECT_TRUE(tq::gateCheck(r, shortSweep(), 0.999, 2, 1000).ok);
    const tq::GateReport strict = tq::gateCheck(r, shortSweep(), 0.999, 3, 1e30);
    EXPECT_FALSE(strict.ok);
    EXPECT_FALSE(strict.detected);
    EXPECT_EQ(strict.reason, "sweep not detected");
    // Without an inverse filter nothing can be found.
    const tq::GateReport none = tq::gateCheck(r, tq::Sweep{}, 0.999, 3, 1000);
    EXPECT_EQ(none.reason, "sweep not detected");
    EXPECT_EQ(none.gateSnr, 0.0);
    EXPECT_NEAR(none.peakDbfs, 20 * std::log10(0.9995), 1e-12);
}

TEST(SliceFraction, CutsByFractionsOfTheLength)
{
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Both ends truncate and the end is exclusive: 1.5 becomes 1 and 5.5 becomes 5, leaving
    // elements 1 to 4. Below, out-of-range fractions clamp and a NaN start counts as 0.
    EXPECT_EQ(tq::sliceFraction(x, 0.15, 0.55), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(tq::sliceFraction(x, 0.90, 1.0), (std::vector<double>{9}));
    EXPECT_TRUE(tq::sliceFraction(x, 0.5, 0.2).empty());
    EXPECT_EQ(tq::sliceFraction(x, -1.0, 2.0), x);
    EXPECT_EQ(tq::sliceFraction(x, kNaN, 0.2), (std::vector<double>{0, 1}));
    EXPECT_TRUE(tq::sliceFraction({}, 0.0, 1.0).empty());
}

TEST(BandEnergy, SumsTheSquaredBinsInsideTheBand)
{
    const double rate = 48000;
    std::vector<double> tone(48000);
    double energy = 0.0;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = std::sin(2 * std::numbers::pi * 1000 * double(i) / rate);
        energy += tone[i] * tone[i];
    }
    // The 48000 samples are padded to 65536 points; the tone's energy is about 24000.
    const double total = 65536.0 * energy / 2; // the positive half of Parseval's sum
    EXPECT_NEAR(tq::bandEnergy(tone, rate, 100, 6000) / total, 1.0, 0.01);
    EXPECT_LT(tq::bandEnergy(tone, rate, 2000, 6000) / total, 1e-3);
    EXPECT_EQ(tq::bandEnergy(tone, rate, 6000, 100), 0.0);
    // A NaN lower bound reads as 0 and a NaN upper bound as half the rate, whereas a reversed band
    // or an unusable rate gives 0.
    EXPECT_EQ(tq::bandEnergy(tone, rate, kNaN, 6000), tq::bandEnergy(tone, rate, 0, 6000));
    EXPECT_EQ(tq::bandEnergy(tone, rate, 100, kNaN), tq::bandEnergy(tone, rate, 100, 24000));
    EXPECT_EQ(tq::bandEnergy(tone, rate, -5, 1e9), tq::bandEnergy(tone, rate, 0, 24000));
    EXPECT_EQ(tq::bandEnergy({}, rate, 100, 6000), 0.0);
    EXPECT_EQ(tq::bandEnergy(tone, 0.0, 100, 6000), 0.0);
    EXPECT_EQ(tq::bandEnergy(tone, kNaN, 100, 6000), 0.0);
    // A short span is padded to 4096 points: one sample is flat, |X| = 1.
    EXPECT_NEAR(tq::bandEnergy(std::vector<double>{1.0}, rate, 0, 24000), 2048.0, 1e-9);
}
