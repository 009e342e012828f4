// Reading the largest pack (14 takes of six two-second IRs at 384 kHz, about
// 248 MiB), beside what any reader of a file that large must at least do:
// copy it into a new file and take one SHA-256 over it. Five rounds of each,
// alternating; the medians are compared. Prints the read's time over the
// copy and hash.
//
// The folder is FERROW_BENCH_DIR when set, else "pack-bench" in the current
// folder.

#include "BenchFolder.h"
#include "kit/core/Sha256.h"
#include "persist/PackReader.h"
#include "tests/persist/PackMutations.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Times one read of a large pack against one copy and hash of the same file, and prints the ratio
// of the medians. main asks for the pack's size before it registers anything, which makes the
// file, so neither timed function pays for writing it. Each run appends its seconds to a shared
// vector, and main takes the medians once all runs are over.
std::filesystem::path folder() { return benchsupport::benchFolder("pack-bench"); }

// The first call writes the pack afresh; later calls only return its path, even after main has
// removed the file.
const std::filesystem::path& largestPack()
{
    static const std::filesystem::path made = [] {
        const auto file = folder() / "most-bytes.ferrowpack";
        std::filesystem::remove(file);
        packfuzz::writePack(file, packfuzz::mostBytes());
        return file;
    }();
    return made;
}

std::vector<double> readTimes, copyTimes;

// Takes a copy, so sorting leaves the caller's order alone. Five values give the one at index 2;
// an empty vector gives 0.0, which main takes as no result.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void readPack(benchmark::State& state)
{
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto read = tarn::pack::read(largestPack(), folder() / "tmp", tarn::pack::ReadLimits{});
        // Taken while the result is still alive, so destroying it is not timed.
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!read) {
            state.SkipWithError(read.refused().message.c_str());
            return;
        }
        state.SetIterationTime(s);
        readTimes.push_back(s);
    }
}

void copyAndHash(benchmark::State& state)
{
    const auto target = folder() / "copy.ferrowpack";
    const auto buffer = std::make_unique<unsigned char[]>(1 << 20);
    for (auto _ : state) {
        // O_EXCL below refuses an existing file, so the last round's copy must go first, outside
        // the timed span.
        std::filesystem::remove(target);
        const auto t0 = Clock::now();
        const int in = ::open(largestPack().c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool ok = in >= 0 && out >= 0;
        for (ssize_t n = 0; ok && (n = ::read(in, buffer.get(), 1 << 20)) > 0;)
            ok = ::write(out, buffer.get(), static_cast<std::size_t>(n)) == n;
        // close stands before ok so that it runs even after a failed copy; its own failure fails
        // the round too.
        ok = ::close(out) == 0 && ok;
        ::close(in);
        korvex::core::Sha256 hasher;
        const int again = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        for (ssize_t n = 0; ok && (n = ::read(again, buffer.get(), 1 << 20)) > 0;)
            hasher.update(buffer.get(), static_cast<std::size_t>(n));
        ::close(again);
        // Keeps the compiler from dropping the hash, whose value nothing else uses.
        benchmark::DoNotOptimize(hasher.finish());
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("the copy could not be made");
            return;
        }
        state.SetIterationTime(s);
        copyTimes.push_back(s);
    }
    std::filesystem::remove(target);
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("pack bytes %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(largestPack())));
    for (int round = 0; round < 5; ++round) {
        benchmark::RegisterBenchmark("copy_and_sha256", copyAndHash)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("read_pack", readPack)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(largestPack());
    const double base = median(copyTimes);
    // A filter on the command line can leave out either side, and then there is no ratio to print.
    if (base > 0.0 && !readTimes.empty())
        std::printf("FIGURE pack_open_vs_copy_and_hash %.3f\n", median(readTimes) / base);
    return 0;
}
