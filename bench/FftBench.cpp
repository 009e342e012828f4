// tq::fft beside FFTW (complex double, in place, FFTW_ESTIMATE) on the same
// data in the same run. Each iteration transforms a fresh copy of the input;
// only the transform is timed. Prints our time / FFTW's time per size.

#include "kit/blend/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

// Base-2 logarithms of the transform lengths: 12 gives 4096 points, 22 gives 4194304. Registration
// and the final ratios both loop over this list.
const int kLogs[] = {12, 16, 20, 22};

// The fastest mean time per transform seen for (which, log): 0 ours, 1 FFTW.
std::map<std::pair<int, int>, double> best;

// Called once at the end of each benchmark run. The library may run a function several times, for
// trial iteration counts and for the repetitions, so the smallest mean is kept.
void note(int which, int log, double seconds)
{
    // emplace leaves an existing entry as it is, so a repeated key still needs the minimum taken.
    auto [it, fresh] = best.emplace(std::make_pair(which, log), seconds);
    if (!fresh)
        it->second = std::min(it->second, seconds);
}

// The seed depends on the size alone, so both transforms get identical data.
std::vector<std::complex<double>> input(int log)
{
    std::mt19937_64 rng(static_cast<unsigned>(log));
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<std::complex<double>> x(std::size_t{1} << log);
    for (auto& v : x)
        v = {d(rng), d(rng)};
    return x;
}

using Clock = std::chrono::steady_clock;

void ours(benchmark::State& state)
{
    const int log = static_cast<int>(state.range(0));
    const auto x = input(log);
    std::vector<std::complex<double>> buf(x.size());
    double total = 0.0;
    for (auto _ : state) {
        std::copy(x.begin(), x.end(), buf.begin());
        const auto t0 = Clock::now();
        tq::fft(buf, -1);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(buf.data());
        const double s = std::chrono::duration<double>(t1 - t0).count();
        // With UseManualTime this is the time the library counts, which leaves out the copy; total
        // gathers the same spans for note.
        state.SetIterationTime(s);
        total += s;
    }
    note(0, log, total / static_cast<double>(state.iterations()));
}

void fftw(benchmark::State& state)
{
    const int log = static_cast<int>(state.range(0));
    const auto x = input(log);
    const std::size_t n = x.size();
    auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    // The plan is tied to buf, so each iteration must refill that same array. FFTW_FORWARD is the
    // exponent sign -1, matching the -1 given to tq::fft.
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
    double total = 0.0;
    for (auto _ : state) {
        // std::complex<double> and fftw_complex are both two adjacent doubles, real part first, so
        // a byte copy is enough.
        std::memcpy(buf, x.data(), sizeof(fftw_complex) * n);
        const auto t0 = Clock::now();
        fftw_execute(plan);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(buf);
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        total += s;
    }
    note(1, log, total / static_cast<double>(state.iterations()));
    fftw_destroy_plan(plan);
    fftw_free(buf);
}

} // namespace

int main(int argc, char** argv)
{
    for (int log : kLogs) {
        benchmark::RegisterBenchmark("tq_fft", ours)->Arg(log)->UseManualTime()
            ->Unit(benchmark::kMicrosecond)->Repetitions(3);
        benchmark::RegisterBenchmark("fftw", fftw)->Arg(log)->UseManualTime()
            ->Unit(benchmark::kMicrosecond)->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int log : kLogs) {
        const auto o = best.find({0, log});
        const auto f = best.find({1, log});
        // A benchmark filter can leave out either side, and then no ratio is printed. 3 ms against
        // 2 ms prints 1.500; below 1 ours is faster.
        if (o != best.end() && f != best.end() && f->second > 0.0)
            std::printf("FIGURE fft_vs_fftw_%d %.3f\n", log, o->second / f->second);
    }
    return 0;
}
