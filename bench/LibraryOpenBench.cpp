// Opening a library that holds 50 takes as the program opens the remembered
// one (the check, the lock, the store under its profile, the schema compared
// with what its migrations make, the migrations, the lookup cache, the write
// probe), beside the schema comparison alone on the same file. Runs of both
// alternate; the medians are compared. Prints the comparison's time over the
// time of the rest of the opening.
//
// The same ratio for the first opening of a process, as a start of the
// program pays it, is timed in fresh processes and printed on its own line.
//
// The folder is FERROW_BENCH_DIR when set, else "open-bench" in the current
// folder: it should be on the disk a library lives on, not on tmpfs.

#include "BenchCapture.h"
#include "BenchFolder.h"

#include "kit/sql/Statement.h"
#include "library/AppStore.h"
#include "library/Migrations.h"
#include "library/OpenLibrary.h"
#include "library/Rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarn::library;

constexpr int kTakes = 50;
constexpr std::size_t kRate = 48000;

std::filesystem::path libraryPath() { return benchsupport::benchFolder("open-bench") / "library.db"; }

void removeLibrary(const std::filesystem::path& path)
{
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-journal");
}

// A library of 50 takes of two channels: one second of recording and a tenth
// of a second of IR each.
bool makeLibrary(const std::filesystem::path& path)
{
    removeLibrary(path);
    auto made = StoreState::open(path, {}, false, -1);
    if (!made.ok()) {
        std::fprintf(stderr, "%s\n", made.refusal().message.c_str());
        return false;
    }
    AppStore store(std::move(made).value());
    korvex::sql::Statement session(store.state.connection,
                                   "INSERT INTO session (name, author, distance_unit_id) VALUES ('Bench', 'Me', 2)");
    session.run();
    const Id<SessionTag> id(detail::lastRowId(store.state.connection));
    const benchdata::Audio audio = benchdata::makeAudio(2, kRate, kRate / 10);
    const Capture capture = benchdata::captureOf(audio, kRate);
    for (int take = 0; take < kTakes; ++take) {
        const auto stored = store.library.commitCapture("The take was not saved", id, capture);
        if (!stored.ok()) {
            std::fprintf(stderr, "%s\n", stored.refusal().message.c_str());
            return false;
        }
    }
    return true;
}

std::vector<double> openTimes, checkTimes;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void open(benchmark::State& state)
{
    const auto path = libraryPath();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto opened = openFile(path, OpenKind::rememberedFile, {});
        const auto t1 = Clock::now();
        if (!opened.ok()) {
            state.SkipWithError(opened.refusal().message.c_str());
            return;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        openTimes.push_back(s);
    }
}

void schemaCheck(benchmark::State& state)
{
    const auto path = libraryPath();
    const korvex::sql::Db db = openLibraryStore(path);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        requireMigratedSchema(db, path);
        const auto t1 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        checkTimes.push_back(s);
    }
}

// In a fresh process, the first opening, or the first comparison on a
// connection opened beforehand: its time in seconds.
int firstInProcess(const std::string& what, const std::filesystem::path& path)
{
    if (what == "--first-opening") {
        const auto t0 = Clock::now();
        if (!openFile(path, OpenKind::rememberedFile, {}).ok())
            return 1;
        std::printf("%.9f\n", std::chrono::duration<double>(Clock::now() - t0).count());
        return 0;
    }
    const korvex::sql::Db db = openLibraryStore(path);
    const auto t0 = Clock::now();
    requireMigratedSchema(db, path);
    std::printf("%.9f\n", std::chrono::duration<double>(Clock::now() - t0).count());
    return 0;
}

double timeInFreshProcess(const std::string& what, const std::filesystem::path& path)
{
    const std::string command =
        std::filesystem::read_symlink("/proc/self/exe").string() + " " + what + " '" + path.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    double seconds = -1.0;
    if (child != nullptr) {
        if (std::fscanf(child, "%lf", &seconds) != 1)
            seconds = -1.0;
        ::pclose(child);
    }
    return seconds;
}

// The same ratio for the first opening of a process (what a start of the
// program pays), each part timed in fresh processes of its own.
double firstOpeningRatio(const std::filesystem::path& path)
{
    std::vector<double> openings, checks;
    for (int run = 0; run < 9; ++run) {
        openings.push_back(timeInFreshProcess("--first-opening", path));
        checks.push_back(timeInFreshProcess("--first-check", path));
    }
    const double check = median(checks);
    return check / (median(openings) - check);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::string(argv[1]) == "--first-opening" || std::string(argv[1]) == "--first-check"))
        return firstInProcess(argv[1], argv[2]);
    const auto path = libraryPath();
    if (!makeLibrary(path))
        return 1;
    std::printf("schema_check_vs_open at the first opening of a process: %.3f\n", firstOpeningRatio(path));
    for (int round = 0; round < 5; ++round) {
        benchmark::RegisterBenchmark("open_library_of_50_takes", open)
            ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
        benchmark::RegisterBenchmark("schema_check", schemaCheck)
            ->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeLibrary(path);
    const double check = median(checkTimes);
    const double rest = median(openTimes) - check;
    if (rest > 0.0)
        std::printf("FIGURE schema_check_vs_open %.3f\n", check / rest);
    return 0;
}
