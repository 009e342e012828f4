#pragma once

// Benchmarks that compare two runs on a shared machine read the fastest of
// their repetitions: the one least disturbed by other work.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

inline double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Prints as the console does and keeps, by benchmark name, the fastest real
// time per iteration of the "min" statistic (see registerFastest). Colour
// only on a terminal: piped, every line (a FIGURE line after the table too)
// starts clean, with no escape before it.
struct Recorder : benchmark::ConsoleReporter
{
    std::map<std::string, double> seconds;

    Recorder() : benchmark::ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
                seconds[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Registers a benchmark timed in real milliseconds whose repetitions report
// only their aggregates, the fastest among them.
inline benchmark::internal::Benchmark* registerFastest(const char* name, void (*run)(benchmark::State&),
                                                       int repetitions)
{
    return benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(repetitions)
        ->ComputeStatistics("min", fastest)
        ->ReportAggregatesOnly();
}

} // namespace benchsupport
