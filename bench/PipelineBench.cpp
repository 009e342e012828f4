// The capture pipeline on six channels of a 20 s sweep at 96 kHz (gates,
// deconvolution, onsets, cut and gain), beside a baseline in the same run that
// only deconvolves the same six recordings with FFTW (complex double,
// FFTW_ESTIMATE), one channel after another: the inverse filter's transform
// once, then per channel a forward and an inverse transform. Prints the
// pipeline's wall time over the baseline's (medians) and the pipeline's peak
// heap use, inputs included.

#include "kit/blend/Fft.h"
#include "audio/Pipeline.h"
#include "audio/Sweep.h"

#include "tests/HeapAccounting.h"
#include "tests/audio/CaptureFixture.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ------------------------------------------------- the capture

namespace {

constexpr double kRate = 96000.0;
constexpr std::size_t kChannels = 6;

struct Capture
{
    tq::Sweep sweep;
    std::vector<std::vector<double>> recordings;
};

// The capture fixture's cabinet (two decaying modes) at six microphones with
// their own levels and latencies, with noise 70 dB down.
const Capture& capture()
{
    static const Capture c = [] {
        Capture c;
        tq::SweepSettings s = tq::captureSweepSettings(kRate, 20.0);
        c.sweep = tq::makeSweep(s);
        c.recordings = fixture::record(c.sweep, fixture::modes(kRate, 0.0, false), {240, 37, 120, 301, 555, 1000},
                                       {0.7, 0.6, 1.0, 0.35, 0.5, 0.9}, 70.0, 9)
                           .recordings;
        return c;
    }();
    return c;
}

using Clock = std::chrono::steady_clock;

std::vector<double> pipelineTimes, baselineTimes;
std::size_t pipelinePeak = 0;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void pipeline(benchmark::State& state)
{
    const Capture& c = capture();
    for (auto _ : state) {
        testsupport::heap::resetPeak();
        const auto t0 = Clock::now();
        tarn::CaptureResult r = tq::run(c.recordings, c.sweep, kRate, 0.5);
        const auto t1 = Clock::now();
        pipelinePeak = std::max(pipelinePeak, testsupport::heap::peakBytes());
        if (!r.ok)
            state.SkipWithError("the capture was rejected");
        benchmark::DoNotOptimize(r.irs.data());
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        pipelineTimes.push_back(s);
    }
}

void baseline(benchmark::State& state)
{
    const Capture& c = capture();
    const std::size_t n = c.recordings.front().size();
    const std::size_t m = c.sweep.inverse.size();
    const std::size_t size = tq::detail::convolutionSize(n, m);
    const std::size_t length = n + m - 1;
    auto* h = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * size));
    auto* x = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * size));
    const int ni = static_cast<int>(size);
    fftw_plan forwardH = fftw_plan_dft_1d(ni, h, h, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan forwardX = fftw_plan_dft_1d(ni, x, x, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan inverseX = fftw_plan_dft_1d(ni, x, x, FFTW_BACKWARD, FFTW_ESTIMATE);
    std::vector<std::vector<double>> irs(kChannels, std::vector<double>(length));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::memset(h, 0, sizeof(fftw_complex) * size);
        for (std::size_t i = 0; i < m; ++i)
            h[i][0] = c.sweep.inverse[i];
        fftw_execute(forwardH);
        for (std::size_t ch = 0; ch < kChannels; ++ch) {
            std::memset(x, 0, sizeof(fftw_complex) * size);
            for (std::size_t i = 0; i < n; ++i)
                x[i][0] = c.recordings[ch][i];
            fftw_execute(forwardX);
            for (std::size_t k = 0; k < size; ++k) {
                const double re = x[k][0] * h[k][0] - x[k][1] * h[k][1];
                const double im = x[k][0] * h[k][1] + x[k][1] * h[k][0];
                x[k][0] = re;
                x[k][1] = im;
            }
            fftw_execute(inverseX);
            const double scale = 1.0 / static_cast<double>(size);
            for (std::size_t i = 0; i < length; ++i)
                irs[ch][i] = x[i][0] * scale;
        }
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(irs.data());
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        baselineTimes.push_back(s);
    }
    fftw_destroy_plan(forwardH);
    fftw_destroy_plan(forwardX);
    fftw_destroy_plan(inverseX);
    fftw_free(h);
    fftw_free(x);
}

} // namespace

int main(int argc, char** argv)
{
    capture(); // built before anything is timed
    benchmark::RegisterBenchmark("fftw_deconvolution_one_channel_after_another", baseline)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("capture_pipeline", pipeline)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double base = median(baselineTimes);
    if (base > 0.0 && !pipelineTimes.empty())
        std::printf("FIGURE pipeline_vs_fftw_baseline %.3f\n", median(pipelineTimes) / base);
    if (pipelinePeak > 0)
        std::printf("FIGURE pipeline_peak_bytes %zu\n", pipelinePeak);
    return 0;
}
