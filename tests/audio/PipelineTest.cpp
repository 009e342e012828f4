/*
 * Runs synthetic cabinet recordings through the capture pipeline and checks the impulse responses,
 * delays, latencies, gain and gate reports that come back. Most tests follow one path: sweepOf
 * makes a sweep, fixture::record turns it and a known response into one recording per channel, and
 * tq::run deconvolves, gates, aligns and scales the set. The results are then held against the
 * latencies and levels that went in. Rejected sets, repeatability down to the bit, and the onset
 * and alignment steps on small hand-made vectors have tests of their own. Cases come from
 * parameter tables, and only BadRecordings shares data between its tests.
 */
#include "audio/Pipeline.h"

#include "CaptureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Largest magnitude in `x`, and 0 for an empty vector. A NaN never replaces `p`, because std::max
// keeps its first argument when the comparison is false.
double peakOf(const std::vector<double>& x)
{
    double p = 0.0;
    for (double v : x)
        p = std::max(p, std::abs(v));
    return p;
}

// The strict comparison keeps the first of equal peaks. An empty vector gives 0, which is then no
// valid index, so callers need at least one sample.
std::size_t peakIndexOf(const std::vector<double>& x)
{
    std::size_t at = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (std::abs(x[i]) > std::abs(x[at]))
            at = i;
    return at;
}

// Normalised correlation of `got` with `ir` placed at `offset` (which may be
// negative: the first samples of `ir` then fall before `got`).
double correlation(const std::vector<double>& got, const std::vector<double>& ir, std::ptrdiff_t offset)
{
    // `eg` is the energy of all of `got`, not just of the part `ir` overlaps, so stray energy
    // anywhere in the cut lowers the result.
    double cross = 0.0, eg = 0.0, ef = 0.0;
    for (double v : got)
        eg += v * v;
    for (std::size_t k = 0; k < ir.size(); ++k) {
        ef += ir[k] * ir[k];
        const std::ptrdiff_t i = offset + static_cast<std::ptrdiff_t>(k);
        if (i >= 0 && i < static_cast<std::ptrdiff_t>(got.size()))
            cross += got[static_cast<std::size_t>(i)] * ir[k];
    }
    // Dividing by both energies removes the gain but keeps the sign: got {0, 2, 0} with ir {1} at
    // offset 1 gives 2 / sqrt(4 * 1) = 1, and an inverted response gives -1. If either side is all
    // zeros this is 0/0, a NaN, which fails the EXPECT_GT of the caller.
    return cross / std::sqrt(eg * ef);
}

// Stricter than ==: 0.0 and -0.0 differ here, while NaNs with the same bits match. The empty case
// is settled first because data() may then be null, which memcmp must not be given.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Compares the floating-point fields by their bytes, so the smallest rounding difference between
// two runs shows up. `what` names the channel in the failure message.
void expectSameReport(const tq::GateReport& a, const tq::GateReport& b, const std::string& what)
{
    EXPECT_EQ(a.ok, b.ok) << what;
    EXPECT_EQ(a.clipped, b.clipped) << what;
    EXPECT_EQ(std::memcmp(&a.peakDbfs, &b.peakDbfs, sizeof(double)), 0) << what;
    EXPECT_EQ(a.clipRun, b.clipRun) << what;
    EXPECT_EQ(a.detected, b.detected) << what;
    EXPECT_EQ(std::memcmp(&a.gateSnr, &b.gateSnr, sizeof(double)), 0) << what;
    EXPECT_EQ(std::memcmp(&a.snrDb, &b.snrDb, sizeof(double)), 0) << what;
    EXPECT_EQ(a.irPeakIndex, b.irPeakIndex) << what;
    EXPECT_EQ(a.reason, b.reason) << what;
}

// Takes the pipeline's own capture settings, so the tests use the sweep they produce for this rate
// and length.
tq::Sweep sweepOf(double rate, double seconds)
{
    tq::SweepSettings s = tq::captureSweepSettings(rate, seconds);
    return tq::makeSweep(s);
}

} // namespace

// ------------------------------------------------------------------ round trip

struct RoundTrip
{
    // Printed by PrintTo as the name of the row; the checks do not use it.
    const char* what;
    // At most 6, the length of the latency and level tables in the test.
    std::size_t channels;
    double seconds;
    double rate;
    bool lobe;
    double snrDb;
    // Lower in the noisy rows, since noise adds energy to the cut that does not match the cabinet.
    double minCorrelation;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip. Without it a failing row would be shown as raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class CaptureRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Checks timing against the latencies put in, shape by correlation, and level by the ratio to the
// first channel. The absolute gain is checked through the loudest peak alone.
TEST_P(CaptureRoundTrip, RecoversTheCabinetWithItsDelaysAndOneGain)
{
    const auto& c = GetParam();
    const tq::Sweep sweep = sweepOf(c.rate, c.seconds);
    const std::vector<double> ir = c.lobe ? fixture::negativeLobe(c.rate) : fixture::resonance(c.rate);
    // Deliberately unsorted: with six channels the earliest is the second (37), so the first has
    // an expected delay of 240 - 37 = 203 and cannot pass as the reference by accident.
    const std::vector<std::size_t> allLatencies{240, 37, 120, 301, 555, 1000};
    const std::vector<double> allLevels{0.7, 0.6, 1.0, 0.35, 0.5, 0.9};
    const std::vector<std::size_t> latencies(allLatencies.begin(), allLatencies.begin() + c.channels);
    const std::vector<double> levels(allLevels.begin(), allLevels.begin() + c.channels);
    const fixture::Take take = fixture::record(sweep, ir, latencies, levels, c.snrDb);

    const tarn::CaptureResult r = tq::run(take.recordings, sweep, c.rate, 0.5);
    // The ASSERTs leave the test on failure, which keeps the indexing below within the vectors.
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.reports.size(), c.channels);
    ASSERT_EQ(r.irs.size(), c.channels);
    ASSERT_EQ(r.delays.size(), c.channels);
    ASSERT_EQ(r.latencies.size(), c.channels);

    // Splits the table into the 90 dB rows, whose delays must be exact, and the 30 and 40 dB rows,
    // where noise may move an onset by up to two samples.
    const bool clean = c.snrDb > 60;
    const std::int64_t slack = clean ? 0 : 2;
    // Convolving the sweep with its inverse puts a delay of zero at index sweepSamples - 1, so a
    // latency of L samples lands at sweepSamples - 1 + L.
    const std::size_t zeroLag = sweep.sweepSamples - 1;
    const std::size_t first = *std::min_element(latencies.begin(), latencies.end());
    const std::size_t firstReported = *std::min_element(r.latencies.begin(), r.latencies.end());
    // The cut is common to all channels and opens at the earliest reported latency. Reported
    // latencies include the pre-roll, so they are compared with each other here and not with the
    // true ones.
    EXPECT_EQ(r.start, zeroLag + firstReported);
    double loudest = 0.0;
    for (std::size_t ch = 0; ch < c.channels; ++ch) {
        const std::string what = "channel " + std::to_string(ch);
        EXPECT_TRUE(r.reports[ch].ok) << what << ": " << r.reports[ch].reason;
        EXPECT_GT(r.reports[ch].gateSnr, 1000.0) << what;
        ASSERT_EQ(r.irs[ch].size(), static_cast<std::size_t>(std::round(c.rate * 0.5))) << what;
        EXPECT_NEAR(double(r.delays[ch]), double(latencies[ch] - first), double(slack)) << what;
        EXPECT_NEAR(double(r.latencies[ch]) - double(r.latencies[0]),
                    double(latencies[ch]) - double(latencies[0]), double(slack)) << what;
        // Where the true response begins inside the cut. Both terms become signed before the
        // subtraction, because an unsigned difference would wrap if the window opened after that
        // point.
        const auto offset = static_cast<std::ptrdiff_t>(zeroLag + latencies[ch])
                            - static_cast<std::ptrdiff_t>(r.start);
        EXPECT_GT(correlation(r.irs[ch], ir, offset), c.minCorrelation) << what;
        // One gain for all: level differences survive.
        EXPECT_NEAR(peakOf(r.irs[ch]) / peakOf(r.irs[0]), levels[ch] / levels[0],
                    clean ? 1e-4 : 0.05) << what;
        loudest = std::max(loudest, peakOf(r.irs[ch]));
    }
    // The gain brings the loudest peak of the whole set to 0.98, so the other channels stay below
    // it in proportion to their levels.
    EXPECT_NEAR(loudest, 0.98, 1e-12);
    // The responses are the plain deconvolution, cut and scaled by that gain.
    const std::vector<double> raw = tq::convolve(std::span<const double>(take.recordings[0]),
                                                 std::span<const double>(sweep.inverse));
    // Exact equality, with no tolerance: each sample must be the deconvolved one times the gain.
    // Past the end of the deconvolution the cut has to hold zeros.
    for (std::size_t i = 0; i < r.irs[0].size(); ++i)
        ASSERT_EQ(r.irs[0][i], r.start + i < raw.size() ? raw[r.start + i] * r.gain : 0.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, CaptureRoundTrip, ::testing::Values(
    RoundTrip{"1 channel, 5 s at 44.1 kHz", 1, 5, 44100, false, 90, 0.999},
    RoundTrip{"6 channels, 5 s at 48 kHz, negative lobe", 6, 5, 48000, true, 90, 0.999},
    RoundTrip{"6 channels, 20 s at 96 kHz", 6, 20, 96000, false, 90, 0.999},
    RoundTrip{"1 channel, 20 s at 48 kHz, negative lobe", 1, 20, 48000, true, 90, 0.999},
    RoundTrip{"6 channels, 5 s at 96 kHz, 30 dB noise", 6, 5, 96000, false, 30, 0.99},
    RoundTrip{"1 channel, 10 s at 44.1 kHz, negative lobe, 40 dB noise", 1, 10, 44100, true, 40, 0.995}));

// ------------------------------------------------------------ first arrival

struct Cabinet
{
    const char* what;
    // A plain function pointer that takes the rate alone, so a cabinet's frequencies are fixed as
    // template arguments of the makers below.
    std::vector<double> (*make)(double rate);
    double rate;
    double seconds;
    double snrDb;
    std::size_t latency; // of the first channel; the second arrives 100 samples later
};

void PrintTo(const Cabinet& c, std::ostream* os) { *os << c.what; }

class FirstArrival : public ::testing::TestWithParam<Cabinet> {};

// The window opens within the pre-roll of where the cabinet's response
// begins, and next to none of the measured response lies before it.
TEST_P(FirstArrival, WindowOpensAtTheArrivalAndKeepsTheEnergy)
{
    const auto& c = GetParam();
    const tq::Sweep sweep = sweepOf(c.rate, c.seconds);
    const std::vector<std::size_t> latencies{c.latency, c.latency + 100};
    const fixture::Take take = fixture::record(sweep, c.make(c.rate), latencies, {1.0, 0.6}, c.snrDb);
    const tarn::CaptureResult r = tq::run(take.recordings, sweep, c.rate, 0.5);
    ASSERT_TRUE(r.ok);
    // The 100 samples between the two channels must survive even when both onsets are off by a
    // common error.
    EXPECT_NEAR(double(r.delays[1] - r.delays[0]), 100.0, 2.0);

    const std::size_t zeroLag = sweep.sweepSamples - 1;
    const std::size_t length = r.irs[0].size();
    std::string figures;
    for (std::size_t ch = 0; ch < latencies.size(); ++ch) {
        // The generated response starts with a roll-off, so its arrival counts from the latency
        // plus that delay. A positive error below means that the onset was found too late.
        const auto arrival = static_cast<double>(latencies[ch] + fixture::rollOffDelay(c.rate));
        const double error = static_cast<double>(r.latencies[ch]) - arrival;
        EXPECT_LE(std::abs(error), 8.0) << "channel " << ch;

        const std::vector<double> d = tq::convolve(std::span<const double>(take.recordings[ch]),
                                                   std::span<const double>(sweep.inverse));
        // Splits the energy of the unscaled deconvolution at the start of the window. Lags before
        // zero are left out, since no response can arrive there.
        double before = 0.0, kept = 0.0;
        for (std::size_t i = zeroLag; i < r.start; ++i)
            before += d[i] * d[i];
        for (std::size_t i = r.start; i < std::min(d.size(), r.start + length); ++i)
            kept += d[i] * d[i];
        // The level lost by cutting: 0 dB when nothing lies before the window. The limit of 0.05
        // dB lets through about 1.1 % of the energy, as 10 * log10(1.0116) is 0.05.
        const double lossDb = 10.0 * std::log10((before + kept) / kept);
        EXPECT_LE(lossDb, 0.05) << "channel " << ch;

        char line[120];
        // The figures are printed for passing rows too, so a drift towards the limits can be seen
        // before a test fails. snprintf cuts the text at the size of the buffer.
        std::snprintf(line, sizeof line, "%s channel %zu: latency error %+.0f, before the window %.3f %% (%.4f dB)",
                      ch ? ";" : "", ch + 1, error, 100.0 * before / (before + kept), lossDb);
        figures += line;
    }
    std::printf("[ figures  ] %s:%s\n", c.what, figures.c_str());
}

// Each instantiation has the signature Cabinet::make expects; the template arguments take the
// place of captures, which a function pointer cannot hold.
template <int Hz>
std::vector<double> burstAt(double rate) { return fixture::burst(rate, Hz); }
template <int LowHz, int HighHz, bool HighPass>
std::vector<double> resonancesAt(double rate) { return fixture::resonances(rate, LowHz, HighHz, HighPass); }
template <int Hz, int Amount>
std::vector<double> bassAt(double rate) { return fixture::bass(rate, Hz, Amount); }

// Signal-to-noise ratios in dB, named after the noise: the larger the number, the quieter it is.
constexpr double kQuiet = 80, kFair = 60, kNoisy = 40;

INSTANTIATE_TEST_SUITE_P(Cabinets, FirstArrival, ::testing::Values(
    Cabinet{"200 Hz burst, 96 kHz, 5 s, 80 dB", burstAt<200>, 96000, 5, kQuiet, 500},
    Cabinet{"200 Hz burst, 44.1 kHz, 20 s, 40 dB", burstAt<200>, 44100, 20, kNoisy, 240},
    Cabinet{"500 Hz burst, 48 kHz, 5 s, 60 dB", burstAt<500>, 48000, 5, kFair, 37},
    Cabinet{"1 kHz burst, 48 kHz, 5 s, 80 dB", burstAt<1000>, 48000, 5, kQuiet, 500},
    Cabinet{"1 kHz burst, 96 kHz, 20 s, 60 dB", burstAt<1000>, 96000, 20, kFair, 1000},
    Cabinet{"4 kHz burst, 44.1 kHz, 5 s, 60 dB", burstAt<4000>, 44100, 5, kFair, 500},
    Cabinet{"4 kHz burst, 96 kHz, 5 s, 40 dB", burstAt<4000>, 96000, 5, kNoisy, 500},
    Cabinet{"resonances 300 Hz + 2 kHz, 48 kHz, 5 s, 60 dB", resonancesAt<300, 2000, false>, 48000, 5, kFair, 500},
    Cabinet{"resonances 150 Hz + 1.1 kHz, 44.1 kHz, 5 s, 40 dB", resonancesAt<150, 1100, false>, 44100, 5, kNoisy, 500},
    Cabinet{"resonances 300 Hz + 2 kHz, 70 Hz high-pass, 44.1 kHz, 5 s, 80 dB", resonancesAt<300, 2000, true>, 44100, 5, kQuiet, 500},
    Cabinet{"resonances 300 Hz + 2 kHz, 70 Hz high-pass, 48 kHz, 20 s, 60 dB", resonancesAt<300, 2000, true>, 48000, 20, kFair, 240},
    Cabinet{"resonances 150 Hz + 1.1 kHz, 70 Hz high-pass, 96 kHz, 5 s, 40 dB", resonancesAt<150, 1100, true>, 96000, 5, kNoisy, 500},
    Cabinet{"bass 30 Hz, 48 kHz, 5 s, 80 dB", bassAt<30, 1>, 48000, 5, kQuiet, 500},
    Cabinet{"bass 30 Hz, 44.1 kHz, 5 s, 40 dB", bassAt<30, 1>, 44100, 5, kNoisy, 500},
    Cabinet{"bass 25 Hz, 96 kHz, 5 s, 60 dB", bassAt<25, 1>, 96000, 5, kFair, 500},
    Cabinet{"bass 40 Hz three times as loud, 48 kHz, 20 s, 40 dB", bassAt<40, 3>, 48000, 20, kNoisy, 500},
    Cabinet{"bass 30 Hz three times as loud, 96 kHz, 20 s, 80 dB", bassAt<30, 3>, 96000, 20, kQuiet, 1000}));

// ------------------------------------------------------------ bad recordings

using Mutation = void (*)(std::vector<std::vector<double>>&);

// One way to spoil a good three-channel set, with the answer expected for it. `mutate` works on
// the test's own copy of the recordings.
struct BadCase
{
    const char* what;
    Mutation mutate;
    // Added to the 48000 Hz of the sweep to give the device rate: -3900 makes it 44100.
    double rateOffset;
    const char* problem;               // what recordingProblem says, "" when nothing
    // An empty string means that the channel passes. The list stays empty in rows with a problem,
    // because the test returns before it reads it.
    std::vector<std::string> reasons;  // per channel, when the set is processed
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadRecordings : public ::testing::TestWithParam<BadCase>
{
protected:
    // Runs once for the suite, as making the sweep and the take for every row would repeat the
    // same work. The tests must leave both objects unchanged.
    static void SetUpTestSuite()
    {
        sweep_ = new tq::Sweep(sweepOf(48000, 1));
        take_ = new fixture::Take(fixture::record(*sweep_, fixture::resonance(48000), {10, 20, 30},
                                                  {1.0, 0.8, 0.6}, 90));
    }
    static void TearDownTestSuite()
    {
        delete sweep_;
        delete take_;
    }
    static tq::Sweep* sweep_;
    static fixture::Take* take_;
};

tq::Sweep* BadRecordings::sweep_ = nullptr;
fixture::Take* BadRecordings::take_ = nullptr;

TEST_P(BadRecordings, RejectTheWholeSetWithEachChannelsReason)
{
    const auto& c = GetParam();
    // A copy, so that the mutation of one row does not reach the next through the shared take.
    auto recordings = take_->recordings;
    c.mutate(recordings);
    const double deviceRate = 48000 + c.rateOffset;
    EXPECT_EQ(tq::recordingProblem(*sweep_, deviceRate, recordings), c.problem);
    // Compared as a string, since != on two char pointers would compare addresses. A set with a
    // problem is not passed on to run.
    if (std::string(c.problem) != "")
        return;
    const tarn::CaptureResult r = tq::run(recordings, *sweep_, deviceRate, 0.5);
    // The reports come back for rejected sets too, one per channel, so that good channels can be
    // told from bad ones.
    ASSERT_EQ(r.reports.size(), c.reasons.size());
    bool allPass = true;
    for (std::size_t ch = 0; ch < c.reasons.size(); ++ch) {
        EXPECT_EQ(r.reports[ch].reason, c.reasons[ch]) << "channel " << ch;
        EXPECT_EQ(r.reports[ch].ok, c.reasons[ch].empty()) << "channel " << ch;
        allPass = allPass && c.reasons[ch].empty();
    }
    EXPECT_EQ(r.ok, allPass);
    // One bad channel withholds the responses of all of them, and start and gain hold 0 and 1.
    if (!allPass) {
        EXPECT_TRUE(r.irs.empty());
        EXPECT_TRUE(r.delays.empty());
        EXPECT_TRUE(r.latencies.empty());
        EXPECT_EQ(r.start, 0u);
        EXPECT_EQ(r.gain, 1.0);
    } else {
        EXPECT_EQ(r.irs.size(), 3u);
    }
}

// These texts are matched in full, so a change of wording in the pipeline has to be made here as
// well.
const std::string kClipped = "clipped (nonlinearity would bleed into IR)";
const std::string kNonFinite = "non-finite samples in recording";
const std::string kNotDetected = "sweep not detected";

INSTANTIATE_TEST_SUITE_P(Cases, BadRecordings, ::testing::Values(
    BadCase{"untouched", [](auto&) {}, 0, "", {"", "", ""}},
    BadCase{"three samples at 0.999 in the middle", [](auto& r) {
        // The limit is inclusive and needs a run of three: exactly 0.999 three times is clipping,
        // while the row with two such samples passes.
        std::fill_n(r[1].begin() + 30000, 3, 0.999); }, 0, "", {"", kClipped, ""}},
    BadCase{"three samples at -0.9995", [](auto& r) {
        std::fill_n(r[2].begin() + 30000, 3, -0.9995); }, 0, "", {"", "", kClipped}},
    BadCase{"two samples at 0.999", [](auto& r) {
        std::fill_n(r[1].begin() + 30000, 2, 0.999); }, 0, "", {"", "", ""}},
    BadCase{"a NaN wins over clipping", [](auto& r) {
        // Five full-scale samples would count as clipped by themselves, so this row fixes the
        // order of the checks: the non-finite test decides first.
        std::fill_n(r[1].begin() + 30000, 5, 1.0);
        r[1][100] = std::numeric_limits<double>::quiet_NaN(); }, 0, "", {"", kNonFinite, ""}},
    BadCase{"an infinity", [](auto& r) {
        // Put in the last sample, so a scan that stops early would miss it.
        r[0].back() = -std::numeric_limits<double>::infinity(); }, 0, "", {kNonFinite, "", ""}},
    BadCase{"a silent channel", [](auto& r) {
        std::fill(r[1].begin(), r[1].end(), 0.0); }, 0, "", {"", kNotDetected, ""}},
    BadCase{"a channel of pure noise", [](auto& r) {
        // A fixed seed gives the same noise in every run, which keeps the row from passing or
        // failing by chance.
        std::mt19937_64 rng(5);
        std::normal_distribution<double> noise(0.0, 0.05);
        for (double& v : r[1]) v = noise(rng); }, 0, "", {"", kNotDetected, ""}},
    BadCase{"two bad channels", [](auto& r) {
        std::fill(r[0].begin(), r[0].end(), 0.0);
        std::fill_n(r[2].begin() + 100, 4, 0.9991); }, 0, "", {kNotDetected, "", kClipped}},
    BadCase{"a channel one sample short", [](auto& r) { r[1].pop_back(); }, 0,
            "mic2 recorded 76799 samples, the sweep has 76800", {}},
    BadCase{"nothing recorded", [](auto& r) { r.clear(); }, 0, "nothing was recorded", {}},
    BadCase{"device rate off by 0.001 Hz", [](auto&) {}, 0.001,
            "the device now runs at 48000 Hz, the sweep played at 48000 Hz", {}},
    BadCase{"device rate off by 0.0000005 Hz", [](auto&) {}, 0.0000005, "", {"", "", ""}},
    BadCase{"device rate changed", [](auto&) {}, -3900, "the device now runs at 44100 Hz, the sweep played at 48000 Hz", {}},
    BadCase{"device rate not a number", [](auto&) {}, std::numeric_limits<double>::quiet_NaN(),
            "the device now runs at nan Hz, the sweep played at 48000 Hz", {}}));

// ---------------------------------------------------------- the exact sweep

TEST(Capture, NoRecordingsGiveNothing)
{
    const tq::Sweep sweep = sweepOf(48000, 1);
    // With no channels there is no peak to scale by, and the gain has to stay at 1.
    const tarn::CaptureResult r = tq::run({}, sweep, 48000, 0.5);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reports.empty());
    EXPECT_TRUE(r.irs.empty());
    EXPECT_EQ(r.gain, 1.0);
}

// Uses the sweep as its own recording, an arrival with no latency at all. The pre-roll has no room
// before the zero lag, so the latency is held at 0 and the peak is the first sample of the cut.
TEST(Capture, ThePlayedSignalItselfStartsAtTheZeroLag)
{
    const tq::Sweep sweep = sweepOf(48000, 1);
    const tarn::CaptureResult r = tq::run({sweep.signal}, sweep, 48000, 0.5);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.start, sweep.sweepSamples - 1);
    EXPECT_EQ(r.latencies[0], 0u);
    EXPECT_EQ(r.delays[0], 0);
    EXPECT_EQ(r.irs[0][0], 0.98);
    EXPECT_EQ(peakIndexOf(r.irs[0]), 0u);
    // Counted in the uncut deconvolution, whereas peakIndexOf above counts from the start of the
    // window.
    EXPECT_EQ(r.reports[0].irPeakIndex, sweep.sweepSamples - 1);
}

TEST(Capture, ALateArrivalKeepsItsPreRollAndRelativeDelays)
{
    const tq::Sweep sweep = sweepOf(48000, 1);
    const std::vector<double> impulse{1.0};
    // An infinite signal-to-noise ratio and a single unit impulse leave the band limits of the
    // sweep as the only thing that shapes the response.
    const fixture::Take take = fixture::record(sweep, impulse, {500, 600}, {1.0, 1.0},
                                               std::numeric_limits<double>::infinity());
    const tarn::CaptureResult one = tq::run({take.recordings[0]}, sweep, 48000, 0.5);
    ASSERT_TRUE(one.ok);
    // The window opens the pre-roll before the impulse, not before the few
    // samples of ringing the sweep's top edge puts in front of it.
    const std::size_t p = peakIndexOf(one.irs[0]);
    // Eight samples of pre-roll, plus at most two for the rise of the main peak.
    EXPECT_GE(p, 8u);
    EXPECT_LE(p, 10u);
    EXPECT_NEAR(one.irs[0][p], 0.98, 1e-12);
    // The latency is where the window opens, not where the peak lies: a peak at p = 8 gives 492,
    // and the start is then 492 after the zero lag.
    EXPECT_EQ(one.latencies[0], 500 - p + 0u);
    EXPECT_EQ(one.start, sweep.sweepSamples - 1 + one.latencies[0]);

    const tarn::CaptureResult two = tq::run(take.recordings, sweep, 48000, 0.5);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.delays, (std::vector<std::int64_t>{0, 100}));
    EXPECT_EQ(two.latencies[1] - two.latencies[0], 100u);
    // The added channel arrives later, so it must not move the window; its peak moves to p + 100
    // instead.
    EXPECT_EQ(two.start, one.start);
    EXPECT_NEAR(peakOf(two.irs[1]), 0.98, 1e-9);
    EXPECT_EQ(peakIndexOf(two.irs[1]), p + 100);
}

TEST(Capture, AResponseShorterThanTheCutEndsInZeros)
{
    // A sweep of 0.2 s against a cut of 0.5 s, or 24000 samples at 48 kHz, so the deconvolution
    // runs out before the cut is full.
    tq::SweepSettings s{20, 20000, 0.2, 48000, 0.5, 0.01, 0.0};
    const tq::Sweep sweep = tq::makeSweep(s);
    const tarn::CaptureResult r = tq::run({sweep.signal}, sweep, 48000, 0.5);
    ASSERT_TRUE(r.ok) << r.reports[0].reason;
    ASSERT_EQ(r.irs[0].size(), 24000u);
    // The deconvolution has 2M - 1 samples and the cut starts at M - 1.
    const std::size_t left = sweep.sweepSamples;
    double energy = 0.0;
    for (std::size_t i = 0; i < left; ++i)
        energy += r.irs[0][i] * r.irs[0][i];
    // Shows that the part before the zeros holds the response: the peak of 0.98 alone contributes
    // about 0.96.
    EXPECT_GT(energy, 0.9);
    for (std::size_t i = left; i < r.irs[0].size(); ++i)
        ASSERT_EQ(r.irs[0][i], 0.0) << i;
}

// ---------------------------------------------------------- determinism

TEST(Capture, SameBitsForAnyThreadCountAndChannelOrder)
{
    const tq::Sweep sweep = sweepOf(48000, 1);
    const fixture::Take take = fixture::record(sweep, fixture::negativeLobe(48000),
                                               {40, 0, 75, 12, 300, 5}, {0.5, 1.0, 0.7, 0.9, 0.2, 0.6}, 50);
    // The run on one thread is the reference. The gain and the responses are compared by their
    // bits, so work split between threads must not change the order of any rounding.
    const tarn::CaptureResult base = tq::detail::run(take.recordings, sweep, 48000, 0.5, 1);
    ASSERT_TRUE(base.ok);
    // Seven is more than the six channels; 0 is passed as well and must give the same result.
    for (unsigned threads : {2u, 3u, 7u, 0u}) {
        const tarn::CaptureResult r = tq::detail::run(take.recordings, sweep, 48000, 0.5, threads);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(std::memcmp(&r.gain, &base.gain, sizeof(double)), 0) << threads;
        EXPECT_EQ(r.start, base.start);
        EXPECT_EQ(r.delays, base.delays);
        EXPECT_EQ(r.latencies, base.latencies);
        for (std::size_t c = 0; c < r.irs.size(); ++c) {
            EXPECT_TRUE(sameBits(r.irs[c], base.irs[c])) << threads << " threads, channel " << c;
            expectSameReport(r.reports[c], base.reports[c], "report " + std::to_string(c));
        }
    }
    // Reversed order: the same responses, reversed.
    auto reversed = take.recordings;
    // Channel c now holds what was channel n - 1 - c. Gain and delays may depend on the set as a
    // whole but not on which channel comes first.
    std::reverse(reversed.begin(), reversed.end());
    const tarn::CaptureResult r = tq::run(reversed, sweep, 48000, 0.5);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::memcmp(&r.gain, &base.gain, sizeof(double)), 0);
    const std::size_t n = r.irs.size();
    for (std::size_t c = 0; c < n; ++c) {
        EXPECT_TRUE(sameBits(r.irs[c], base.irs[n - 1 - c])) << c;
        EXPECT_EQ(r.delays[c], base.delays[n - 1 - c]);
    }
    // The pipeline's reports are the gates' own.
    for (std::size_t c = 0; c < n; ++c)
        expectSameReport(base.reports[c], tq::gateCheck(take.recordings[c], sweep, 0.999, 3, 1000),
                         "gate " + std::to_string(c));
}

// ---------------------------------------------------------- onsets and cuts

struct OnsetCase
{
    const char* what;
    std::vector<double> x;
    std::size_t preRoll, from;
    std::size_t onset, peakIndex;
};

void PrintTo(const OnsetCase& c, std::ostream* os) { *os << c.what; }

class DetectOnset : public ::testing::TestWithParam<OnsetCase> {};

// Without a sample rate the walk runs on the samples themselves and ends at
// the first one below the threshold.
TEST_P(DetectOnset, FindsTheStartOfTheStretchBeforeThePeak)
{
    const auto& c = GetParam();
    // None of these is a usable rate, and each has to lead to the same walk on the raw samples.
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        // The threshold of -40 dB is relative to the peak found from `from` onwards, so it is 0.01
        // of that peak.
        const tq::Onset o = tq::detectOnset(c.x, -40.0, c.preRoll, c.from, rate);
        EXPECT_EQ(o.onset, c.onset) << rate;
        EXPECT_EQ(o.peakIndex, c.peakIndex) << rate;
    }
}

// The peak is 1.0 at index 10, which makes the threshold 0.01. Walking back, 0.02 at index 6 still
// counts and the 0 at index 5 ends the stretch; a pre-roll of 2 then gives onset 4, and one of 8
// stops at 0.
const std::vector<double> kRise{0, 0, 0, 0, 0, 0, 0.02, 0.1, 0.4, 0.8, 1.0, 0.5, 0.1};

// In the degenerate rows the onset stays in range: `from` = 10 with five samples gives the last
// index, 4, and an empty input gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, DetectOnset, ::testing::Values(
    OnsetCase{"all zeros", std::vector<double>(10, 0.0), 8, 2, 2, 2},
    OnsetCase{"from past the end", {1, 2, 3, 4, 5}, 8, 10, 4, 0},
    OnsetCase{"empty", {}, 8, 0, 0, 0},
    OnsetCase{"rise with pre-roll", kRise, 2, 0, 4, 10},
    OnsetCase{"pre-roll longer than the way back", kRise, 8, 0, 0, 10},
    OnsetCase{"pre-roll stops at from", kRise, 3, 3, 3, 10},
    OnsetCase{"below the threshold ends the stretch", {0, 0.5, 0.005, 0.2, 0.5, 1.0}, 1, 0, 2, 5},
    OnsetCase{"a negative peak counts by magnitude", {0, 0, 0, -1, 0.5}, 1, 0, 2, 3},
    OnsetCase{"the first of equal peaks", {0, 0, 1, 0, 0, 1}, 0, 0, 2, 2},
    OnsetCase{"search begins at from", {1, 0, 0, 0, 0.5, 0}, 0, 1, 4, 4}));

// With a rate: the first arrival, across dips shorter than a millisecond.
struct ArrivalCase
{
    const char* what;
    std::vector<double> (*make)();
    std::size_t onset;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.what; }

class DetectArrival : public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(DetectArrival, WalksBackToTheFirstArrival)
{
    const auto& c = GetParam();
    const std::vector<double> x = c.make();
    const tq::Onset o = tq::detectOnset(x, -40.0, 8, 0, 48000.0);
    EXPECT_NEAR(double(o.onset), double(c.onset), 4.0); // the analysis filters delay it a few samples
    EXPECT_EQ(o.peakIndex, peakIndexOf(x));
    // Exact, so the peak has to be read from the input samples and not from their filtered
    // version.
    EXPECT_EQ(o.peak, std::abs(x[o.peakIndex]));
}

// At 48 kHz: silence, then from sample 1000 a 2 kHz tone of 0.1 for 2 ms,
// `Gap` samples of silence, and a louder 2 kHz ring.
template <std::size_t Gap>
std::vector<double> quietFirstArrival()
{
    std::vector<double> x(1000, 0.0);
    // 96 samples are 2 ms, four whole cycles of 24 samples. At a tenth of full scale the tone lies
    // well above the -40 dB threshold, so only the gap decides whether it belongs to the arrival.
    for (std::size_t i = 0; i < 96; ++i)
        x.push_back(0.1 * std::sin(2 * std::numbers::pi * 2000.0 * static_cast<double>(i) / 48000.0));
    x.resize(x.size() + Gap, 0.0);
    for (std::size_t i = 0; i < 2400; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // Starts at zero and dies away with a time constant of 2 ms; its first crest is the peak
        // from which the walk sets out.
        x.push_back(std::sin(2 * std::numbers::pi * 2000.0 * t) * std::exp(-t / 0.002));
    }
    return x;
}

// A gap of 24 samples is half a millisecond and is bridged, so the onset is 1000 - 8 = 992. One of
// 144 samples is 3 ms and ends the walk, so the onset is that of the ring, 1240 - 8 = 1232.
INSTANTIATE_TEST_SUITE_P(Cases, DetectArrival, ::testing::Values(
    ArrivalCase{"a burst rising from zero, from its first cycle", [] {
        std::vector<double> x(500, 0.0);
        const auto b = fixture::burst(48000.0, 1000.0);
        x.insert(x.end(), b.begin(), b.end());
        return x; }, 500 + fixture::rollOffDelay(48000.0) - 8},
    ArrivalCase{"a quiet arrival half a millisecond ahead", quietFirstArrival<24>, 1000 - 8},
    ArrivalCase{"a quiet sound three milliseconds ahead", quietFirstArrival<144>, 1000 + 96 + 144 - 8}));

// The earliest onset is 3, so both channels are cut from index 3, and the first keeps its delay of
// 5 - 3 = 2 inside the cut. The second has only two samples left, and zeros fill the rest of the
// four.
TEST(AlignOnsets, CutsFromTheEarliestOnsetAndPadsWithZeros)
{
    std::vector<tq::ChannelIr> channels(2);
    channels[0].ir = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    channels[0].onset = 5;
    channels[1].ir = {10, 11, 12, 13, 14};
    channels[1].onset = 3;
    const tq::AlignedIrs a = tq::alignOnsets(channels, 4);
    EXPECT_EQ(a.start, 3u);
    EXPECT_EQ(a.irs[0], (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(a.irs[1], (std::vector<double>{13, 14, 0, 0}));
    EXPECT_EQ(a.delays, (std::vector<std::int64_t>{2, 0}));

    const tq::AlignedIrs none = tq::alignOnsets({}, 4);
    EXPECT_TRUE(none.irs.empty());
    EXPECT_EQ(none.start, 0u);
}
