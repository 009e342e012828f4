// The fuzz test's generator at length: each case is opened as the opener
// opens a file and timed, beside opening the largest valid pack the cases
// start from. Prints the number of cases, the slowest case over the median
// open of that pack, and SQLite's highest memory mark over all cases.
//
//   pack_fuzz [--seed=N] [--cases=N | --seconds=S] [benchmark flags]
//
// Without --cases or --seconds it runs 1000 cases. The folder is
// FERROW_BENCH_DIR when set, else "pack-bench" in the current folder.

#include "BenchFolder.h"
#include "kit/sql/SqliteApi.h"
#include "persist/PackOpen.h"
#include "tests/persist/PackMutations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The seed is read once, when generator() first runs, so takeOwnFlags must have set it by then.
std::uint64_t seed = 20240611;
std::uint64_t cases = 1000;
// Zero leaves the number of cases in charge; a positive value makes fuzz ignore that number.
double seconds = 0.0;

std::filesystem::path folder() { return benchsupport::benchFolder("pack-bench"); }

// The generator is built on the first call and shared by both benchmarks. Building it empties and
// remakes the "bases" folder, so packs left there by an earlier run are not reused.
const packfuzz::Generator& generator()
{
    static const packfuzz::Generator made = [] {
        const auto bases = folder() / "bases";
        std::filesystem::remove_all(bases);
        std::filesystem::create_directories(bases);
        return packfuzz::Generator(seed, bases);
    }();
    return made;
}

std::vector<double> validTimes;
double worst = 0.0;
std::string worstLabel;
std::uint64_t ran = 0;
// timedOpen raises this for the valid pack's openings as well as for the fuzz cases.
sqlite3_int64 sqlitePeak = 0;

double timedOpen(const std::filesystem::path& file, tarn::packopen::Outcome& outcome)
{
    sqlite3_int64 now = 0;
    sqlite3_int64 peak = 0;
    // The last argument resets SQLite's process-wide high-water mark to the memory in use now, so
    // the second reading, which resets nothing, gives the peak of this opening alone.
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
    const auto t0 = Clock::now();
    outcome = tarn::packopen::open(file, folder() / "tmp", tarn::pack::ReadLimits{});
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
    sqlitePeak = std::max(sqlitePeak, peak);
    return s;
}

void openValid(benchmark::State& state)
{
    for (auto _ : state) {
        tarn::packopen::Outcome outcome;
        const double s = timedOpen(generator().largestPack(), outcome);
        if (outcome.kind != tarn::packopen::kOpened) {
            state.SkipWithError(outcome.refused.message.c_str());
            return;
        }
        state.SetIterationTime(s);
        validTimes.push_back(s);
    }
}

// The whole run is one iteration of the benchmark. Its reported time is the sum of the openings,
// without the making of the files or the clearing of the folder.
void fuzz(benchmark::State& state)
{
    const auto caseFolder = folder() / "case";
    for (auto _ : state) {
        const auto start = Clock::now();
        double total = 0.0;
        for (std::uint64_t index = 0;; ++index) {
            // The limit is tested only between cases, so the last one may run past --seconds. This
            // clock also counts the making of each case, unlike the reported time.
            if (seconds > 0.0 ? std::chrono::duration<double>(Clock::now() - start).count() >= seconds
                              : index >= cases)
                break;
            std::filesystem::remove_all(caseFolder);
            std::filesystem::create_directories(caseFolder);
            const auto made = generator().make(index, caseFolder);
            tarn::packopen::Outcome outcome;
            const double s = timedOpen(made.file, outcome);
            // An opened outcome must carry contents; any other must have both its kind and its
            // refusal code within the known ranges.
            const bool clean = outcome.kind == tarn::packopen::kOpened
                                   ? outcome.contents.has_value()
                                   : outcome.kind >= 1 && outcome.kind <= 5 && outcome.refused.code >= 0
                                         && outcome.refused.code <= 11;
            if (!clean) {
                state.SkipWithError(("an unclean end: " + made.label).c_str());
                // Returning here skips the removal below, so the case folder stays on disk with
                // the file that ended the run.
                return;
            }
            total += s;
            if (s > worst) {
                worst = s;
                worstLabel = made.label;
            }
            ++ran;
        }
        state.SetIterationTime(total);
    }
    std::filesystem::remove_all(caseFolder);
}

// Takes --seed, --cases and --seconds out of the arguments.
void takeOwnFlags(int& argc, char** argv)
{
    // Kept arguments move down over the removed ones: "prog --seed=7 --benchmark_filter=x
    // --cases=5" becomes "prog --benchmark_filter=x", with argc going from 4 to 2. Slot 0, the
    // program's name, always stays.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seed=", 0) == 0)
            seed = std::stoull(arg.substr(7));
        else if (arg.rfind("--cases=", 0) == 0)
            cases = std::stoull(arg.substr(8));
        else if (arg.rfind("--seconds=", 0) == 0)
            seconds = std::stod(arg.substr(10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv)
{
    takeOwnFlags(argc, argv);
    // Built before any benchmark starts; otherwise, with the valid pack filtered out, making the
    // bases would use up part of --seconds.
    generator();
    benchmark::RegisterBenchmark("open_largest_valid_pack", openValid)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
    // A second iteration would start again at index 0, repeat the same cases and count them twice
    // in the total.
    benchmark::RegisterBenchmark("open_fuzz_cases", fuzz)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::sort(validTimes.begin(), validTimes.end());
    const double valid = validTimes.empty() ? 0.0 : validTimes[validTimes.size() / 2];
    std::printf("seed %llu; slowest: %s (%.3f s)\n", static_cast<unsigned long long>(seed), worstLabel.c_str(), worst);
    std::printf("FIGURE pack_fuzz_cases %llu\n", static_cast<unsigned long long>(ran));
    // No valid opening is timed when a benchmark filter leaves that benchmark out, and the ratio
    // is then not printed. A worst case of 0.3 s over a median of 0.1 s prints 3.000.
    if (valid > 0.0)
        std::printf("FIGURE pack_fuzz_worst_vs_valid_open %.3f\n", worst / valid);
    std::printf("FIGURE pack_fuzz_sqlite_peak_bytes %lld\n", static_cast<long long>(sqlitePeak));
    return 0;
}
