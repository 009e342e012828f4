#include "audio/Pipeline.h"

#include "CaptureFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

double peakOf(const std::vector<double>& x)
{
    double p = 0.0;
    for (double v : x)
        p = std::max(p, std::abs(v));
    return p;
}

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
    double cross = 0.0, eg = 0.0, ef = 0.0;
    for (double v : got)
        eg += v * v;
    for (std::size_t k = 0; k < ir.size(); ++k) {
        ef += ir[k] * ir[k];
        const std::ptrdiff_t i = offset + static_cast<std::ptrdiff_t>(k);
        if (i >= 0 && i < static_cast<std::ptrdiff_t>(got.size()))
            cross += got[static_cast<std::size_t>(i)] * ir[k];
    }
    return cross / std::sqrt(eg * ef);
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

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

tq::Sweep sweepOf(double rate, double seconds)
{
    tq::SweepSettings s = tq::captureSweepSettings(rate, seconds);
    return tq::makeSweep(s);
}

} // namespace

// ------------------------------------------------------------------ round trip

struct RoundTrip
{
    const char* what;
    std::size_t channels;
    double seconds;
    double rate;
    bool lobe;
    double snrDb;
    double minCorrelation;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class CaptureRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CaptureRoundTrip, RecoversTheCabinetWithItsDelaysAndOneGain)
{
    const auto& c = GetParam();
    const tq::Sweep sweep = sweepOf(c.rate, c.seconds);
    const std::vector<double> ir = c.lobe ? fixture::negativeLobe(c.rate) : fixture::resonance(c.rate);
    const std::vector<std::size_t> allLatencies{240, 37, 120, 301, 555, 1000};
    const std::vector<double> allLevels{0.7, 0.6, 1.0, 0.35, 0.5, 0.9};
    const std::vector<std::size_t> latencies(allLatencies.begin(), allLatencies.begin() + c.channels);
    const std::vector<double> levels(allLevels.begin(), allLevels.begin() + c.channels);
    const fixture::Take take = fixture::record(sweep, ir, latencies, levels, c.snrDb);

    const tarn::CaptureResult r = tq::run(take.recordings, sweep, c.rate, 0.5);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.reports.size(), c.channels);
    ASSERT_EQ(r.irs.size(), c.channels);
    ASSERT_EQ(r.delays.size(), c.channels);
    ASSERT_EQ(r.latencies.size(), c.channels);

    const bool clean = c.snrDb > 60;
    const std::int64_t slack = clean ? 0 : 2;
    const std::size_t zeroLag = sweep.sweepSamples - 1;
    const std::size_t first = *std::min_element(latencies.begin(), latencies.end());
    const std::size_t firstReported = *std::min_element(r.latencies.begin(), r.latencies.end());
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
        const auto offset = static_cast<std::ptrdiff_t>(zeroLag + latencies[ch])
                            - static_cast<std::ptrdiff_t>(r.start);
        EXPECT_GT(correlation(r.irs[ch], ir, offset), c.minCorrelation) << what;
        // One gain for all: level differences survive.
        EXPECT_NEAR(peakOf(r.irs[ch]) / peakOf(r.irs[0]), levels[ch] / levels[0],
                    clean ? 1e-4 : 0.05) << what;
        loudest = std::max(loudest, peakOf(r.irs[ch]));
    }
    EXPECT_NEAR(loudest, 0.98, 1e-12);
    // The responses are the plain deconvolution, cut and scaled by that gain.
    const std::vector<double> raw = tq::convolve(std::span<const double>(take.recordings[0]),
                                                 std::span<const double>(sweep.inverse));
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

// ------------------------------------------------------------ bad recordings

using Mutation = void (*)(std::vector<std::vector<double>>&);

struct BadCase
{
    const char* what;
    Mutation mutate;
    double rateOffset;
    const char* problem;               // what recordingProblem says, "" when nothing
    std::vector<std::string> reasons;  // per channel, when the set is processed
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class BadRecordings : public ::testing::TestWithParam<BadCase>
{
protected:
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
    auto recordings = take_->recordings;
    c.mutate(recordings);
    const double deviceRate = 48000 + c.rateOffset;
    EXPECT_EQ(tq::recordingProblem(*sweep_, deviceRate, recordings), c.problem);
    if (std::string(c.problem) != "")
        return;
    const tarn::CaptureResult r = tq::run(recordings, *sweep_, deviceRate, 0.5);
    ASSERT_EQ(r.reports.size(), c.reasons.size());
    bool allPass = true;
    for (std::size_t ch = 0; ch < c.reasons.size(); ++ch) {
        EXPECT_EQ(r.reports[ch].reason, c.reasons[ch]) << "channel " << ch;
        EXPECT_EQ(r.reports[ch].ok, c.reasons[ch].empty()) << "channel " << ch;
        allPass = allPass && c.reasons[ch].empty();
    }
    EXPECT_EQ(r.ok, allPass);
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

const std::string kClipped = "clipped (nonlinearity would bleed into IR)";
const std::string kNonFinite = "non-finite samples in recording";
const std::string kNotDetected = "sweep not detected";

INSTANTIATE_TEST_SUITE_P(Cases, BadRecordings, ::testing::Values(
    BadCase{"untouched", [](auto&) {}, 0, "", {"", "", ""}},
    BadCase{"three samples at 0.999 in the middle", [](auto& r) {
        std::fill_n(r[1].begin() + 30000, 3, 0.999); }, 0, "", {"", kClipped, ""}},
    BadCase{"three samples at -0.9995", [](auto& r) {
        std::fill_n(r[2].begin() + 30000, 3, -0.9995); }, 0, "", {"", "", kClipped}},
    BadCase{"two samples at 0.999", [](auto& r) {
        std::fill_n(r[1].begin() + 30000, 2, 0.999); }, 0, "", {"", "", ""}},
    BadCase{"a NaN wins over clipping", [](auto& r) {
        std::fill_n(r[1].begin() + 30000, 5, 1.0);
        r[1][100] = std::numeric_limits<double>::quiet_NaN(); }, 0, "", {"", kNonFinite, ""}},
    BadCase{"an infinity", [](auto& r) {
        r[0].back() = -std::numeric_limits<double>::infinity(); }, 0, "", {kNonFinite, "", ""}},
    BadCase{"a silent channel", [](auto& r) {
        std::fill(r[1].begin(), r[1].end(), 0.0); }, 0, "", {"", kNotDetected, ""}},
    BadCase{"a channel of pure noise", [](auto& r) {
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
    const tarn::CaptureResult r = tq::run({}, sweep, 48000, 0.5);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.reports.empty());
    EXPECT_TRUE(r.irs.empty());
    EXPECT_EQ(r.gain, 1.0);
}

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
    EXPECT_EQ(r.reports[0].irPeakIndex, sweep.sweepSamples - 1);
}

TEST(Capture, ALateArrivalKeepsItsPreRollAndRelativeDelays)
{
    const tq::Sweep sweep = sweepOf(48000, 1);
    const std::vector<double> impulse{1.0};
    const fixture::Take take = fixture::record(sweep, impulse, {500, 600}, {1.0, 1.0},
                                               std::numeric_limits<double>::infinity());
    const tarn::CaptureResult one = tq::run({take.recordings[0]}, sweep, 48000, 0.5);
    ASSERT_TRUE(one.ok);
    const std::size_t p = peakIndexOf(one.irs[0]);
    EXPECT_GT(p, 8u);
    EXPECT_LE(p, 20u);
    EXPECT_NEAR(one.irs[0][p], 0.98, 1e-12);
    EXPECT_EQ(one.latencies[0], 500 - p + 0u);
    EXPECT_EQ(one.start, sweep.sweepSamples - 1 + one.latencies[0]);

    const tarn::CaptureResult two = tq::run(take.recordings, sweep, 48000, 0.5);
    ASSERT_TRUE(two.ok);
    EXPECT_EQ(two.delays, (std::vector<std::int64_t>{0, 100}));
    EXPECT_EQ(two.latencies[1] - two.latencies[0], 100u);
    EXPECT_EQ(two.start, one.start);
    EXPECT_NEAR(peakOf(two.irs[1]), 0.98, 1e-9);
    EXPECT_EQ(peakIndexOf(two.irs[1]), p + 100);
}

TEST(Capture, AResponseShorterThanTheCutEndsInZeros)
{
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
    const tarn::CaptureResult base = tq::detail::run(take.recordings, sweep, 48000, 0.5, 1);
    ASSERT_TRUE(base.ok);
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

TEST_P(DetectOnset, FindsTheStartOfTheStretchBeforeThePeak)
{
    const auto& c = GetParam();
    const tq::Onset o = tq::detectOnset(c.x, -40.0, c.preRoll, c.from);
    EXPECT_EQ(o.onset, c.onset);
    EXPECT_EQ(o.peakIndex, c.peakIndex);
}

const std::vector<double> kRise{0, 0, 0, 0, 0, 0, 0.02, 0.1, 0.4, 0.8, 1.0, 0.5, 0.1};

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
