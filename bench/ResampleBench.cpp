// Our resampler against soxr (very high quality) and libsamplerate (best sinc)
// on the same data in one run: time per conversion, and the signal-to-error
// ratio of a 1 kHz sine against its exact value at the new rate.

#include "audio/Resample.h"

#include <benchmark/benchmark.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Times three resamplers on the same sine for each case and measures how exact their outputs are.
// main registers one benchmark per case and peer, and the recorder keeps the seconds per iteration
// under the benchmark's name. After the runs main looks the times up by that name, converts once
// more outside the timing to get the signal-to-error ratio, and prints a table followed by the
// figures.
struct Case
{
    const char* name;
    double seconds;
    double from;
    double to;
};

const Case kCases[] = {
    {"clip_44k1_48k", 60.0, 44100.0, 48000.0},
    {"clip_48k_44k1", 60.0, 48000.0, 44100.0},
    {"ir_44k1_48k", 0.5, 44100.0, 48000.0},
    {"ir_48k_44k1", 0.5, 48000.0, 44100.0},
};

// The values index kPeerNames and main's ms and db arrays, so their order must stay in step.
enum class Peer { Ours, Soxr, Samplerate };
const char* const kPeerNames[] = {"ours", "soxr_vhq", "libsamplerate_best"};

constexpr double kToneHz = 1000.0;

// serDb rebuilds this sine with the same amplitude, frequency and zero phase, so a change here
// must be made there too.
std::vector<float> tone(const Case& c)
{
    const auto n = static_cast<std::size_t>(std::lround(c.seconds * c.from));
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * static_cast<double>(i) / c.from));
    return x;
}

// For example, 22050 samples at 44100 Hz become 22050 * 48000 / 44100 = 24000 at 48000 Hz.
std::size_t outputLength(const Case& c, std::size_t n)
{
    return static_cast<std::size_t>(std::lround(static_cast<double>(n) * c.to / c.from));
}

// Returns an empty vector when a peer library reports an error. The peers' float output is widened
// to double here, which counts towards their time.
std::vector<double> convert(Peer peer, const Case& c, const std::vector<float>& x)
{
    const std::size_t outLen = outputLength(c, x.size());
    switch (peer) {
    case Peer::Ours:
        return tq::resample(x, c.from, c.to);
    case Peer::Soxr: {
        std::vector<float> y(outLen);
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
        const soxr_runtime_spec_t rt = soxr_runtime_spec(1);
        size_t done = 0;
        // A non-null return is soxr's error; on success done holds the number of samples written.
        if (soxr_oneshot(c.from, c.to, 1, x.data(), x.size(), nullptr, y.data(), y.size(), &done, &io, &q, &rt))
            return {};
        y.resize(done);
        return {y.begin(), y.end()};
    }
    case Peer::Samplerate: {
        std::vector<float> y(outLen);
        SRC_DATA d{};
        d.data_in = x.data();
        d.input_frames = static_cast<long>(x.size());
        d.data_out = y.data();
        d.output_frames = static_cast<long>(y.size());
        d.src_ratio = c.to / c.from;
        if (src_simple(&d, SRC_SINC_BEST_QUALITY, 1) != 0)
            return {};
        y.resize(static_cast<std::size_t>(d.output_frames_gen));
        return {y.begin(), y.end()};
    }
    }
    return {};
}

// Sample j of our output stands for the time (j + 0.5) / to - 0.5 / from
// (sample centres aligned); the peers put sample j at j / to.
double serDb(Peer peer, const Case& c, const std::vector<double>& y)
{
    // From 44100 to 48000 Hz this is 10.42 - 11.34 = -0.92 microseconds. Left out, that shift
    // alone would hold the measured ratio of a 1 kHz tone to about 45 dB, however good the
    // conversion.
    const double offset = peer == Peer::Ours ? 0.5 / c.to - 0.5 / c.from : 0.0;
    const std::size_t margin = static_cast<std::size_t>(c.to * 0.01); // 10 ms from each edge
    double signal = 0.0, error = 0.0;
    // Adding margin to j, not taking it from the size, keeps the unsigned arithmetic from wrapping
    // on a short output. With an empty output both sums stay zero and the result is NaN.
    for (std::size_t j = margin; j + margin < y.size(); ++j) {
        const double t = static_cast<double>(j) / c.to + offset;
        const double want = 0.5 * std::sin(2.0 * std::numbers::pi * kToneHz * t);
        signal += want * want;
        error += (y[j] - want) * (y[j] - want);
    }
    return 10.0 * std::log10(signal / error);
}

void run(benchmark::State& state, Peer peer, const Case& c)
{
    // Made before the loop, so only the conversion is timed.
    const auto x = tone(c);
    for (auto _ : state) {
        auto y = convert(peer, c, x);
        benchmark::DoNotOptimize(y.data());
    }
}

struct Recorder : benchmark::ConsoleReporter
{
    std::map<std::string, double> seconds; // by benchmark name, real time per iteration

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Aggregate rows such as means are passed over. The accumulated time covers all iterations
        // of a run, hence the division. function_name leaves out the real-time suffix, so the key
        // equals what benchName returns.
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string benchName(Peer peer, const Case& c)
{
    return std::string(c.name) + "/" + kPeerNames[static_cast<int>(peer)];
}

} // namespace

int main(int argc, char** argv)
{
    const Peer peers[] = {Peer::Ours, Peer::Soxr, Peer::Samplerate};
    // The lambda may hold c by reference because kCases lives as long as the program.
    for (const auto& c : kCases)
        for (Peer p : peers)
            benchmark::RegisterBenchmark(benchName(p, c).c_str(), [p, &c](benchmark::State& s) { run(s, p, c); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);

    std::printf("\n%-15s %12s %12s %12s %10s %10s %10s %8s\n", "case", "ours ms", "soxr ms", "lsr ms",
                "ours dB", "soxr dB", "lsr dB", "vs soxr");
    std::vector<std::string> figures;
    for (const auto& c : kCases) {
        const auto x = tone(c);
        double ms[3], db[3];
        for (Peer p : peers) {
            const int i = static_cast<int>(p);
            const auto it = recorder.seconds.find(benchName(p, c));
            // A benchmark left out by a filter has no entry; NAN then carries through to the
            // ratio.
            ms[i] = it == recorder.seconds.end() ? NAN : it->second * 1e3;
            db[i] = serDb(p, c, convert(p, c, x));
        }
        // Below 1 means ours took less time than soxr.
        const double ratio = ms[0] / ms[1];
        std::printf("%-15s %12.3f %12.3f %12.3f %10.1f %10.1f %10.1f %8.3f\n", c.name, ms[0], ms[1], ms[2],
                    db[0], db[1], db[2], ratio);
        char line[160];
        std::snprintf(line, sizeof line, "FIGURE resample_vs_soxr_%s %.3f", c.name, ratio);
        figures.emplace_back(line);
        std::snprintf(line, sizeof line, "FIGURE resample_ser_db_%s %.1f", c.name, db[0]);
        figures.emplace_back(line);
    }
    for (const auto& f : figures)
        std::printf("%s\n", f.c_str());
    return 0;
}
