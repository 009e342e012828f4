// The temporary folder's peak while the largest pack the limits allow (14
// takes of six two-second IRs at 384 kHz, about 248 MiB) is opened, from its
// zip and as a pack file, over the reader's byte limit. A sampling thread
// adds up the sizes of the files under the temporary folder every
// millisecond. Prints the larger peak over the limit; at most 1.0 means the
// folder never holds more than one pack's bytes.
//
// The folder is FERROW_BENCH_DIR when set, else "pack-temp-bench" in the
// current folder.

#include "BenchFolder.h"
#include "kit/zip/ZipWriter.h"
#include "persist/PackOpen.h"
#include "tests/persist/PackMutations.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path folder() { return benchsupport::benchFolder("pack-temp-bench"); }

// The bytes of the files under `dir` now; files that go while they are
// counted count as nothing.
std::uint64_t bytesUnder(const std::filesystem::path& dir)
{
    std::uint64_t total = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

struct Made
{
    std::filesystem::path pack;
    std::filesystem::path zip;
};

const Made& largest()
{
    static const Made made = [] {
        Made m{folder() / "most-bytes.ferrowpack", folder() / "most-bytes.zip"};
        std::filesystem::remove(m.pack);
        std::filesystem::remove(m.zip);
        packfuzz::writePack(m.pack, packfuzz::mostBytes());
        const auto written =
            korvex::zip::writeZip(m.zip, {korvex::zip::Entry::file("Most/Most.ferrowpack", m.pack)}, {});
        if (!written.ok())
            std::fprintf(stderr, "the zip was not written\n");
        return m;
    }();
    return made;
}

std::uint64_t peakZip = 0, peakPack = 0;

void openWatched(benchmark::State& state, const std::filesystem::path& file, std::uint64_t& peak)
{
    const auto temp = folder() / "tmp";
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<std::uint64_t> most{0};
        std::thread sampler([&] {
            while (!done.load()) {
                most.store(std::max(most.load(), bytesUnder(temp)));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const auto t0 = Clock::now();
        const auto outcome = tarn::packopen::open(file, temp, tarn::pack::ReadLimits{});
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        done.store(true);
        sampler.join();
        if (!outcome.contents) {
            state.SkipWithError((outcome.refused.message + " " + outcome.refused.detail).c_str());
            return;
        }
        state.SetIterationTime(s);
        peak = std::max(peak, most.load());
        state.counters["peak_MiB"] = static_cast<double>(most.load()) / 1048576.0;
    }
}

void openZip(benchmark::State& state) { openWatched(state, largest().zip, peakZip); }
void openPack(benchmark::State& state) { openWatched(state, largest().pack, peakPack); }

} // namespace

int main(int argc, char** argv)
{
    const auto limit = tarn::pack::ReadLimits{}.maxBytes;
    std::printf("pack bytes %ju, limit %ju\n", static_cast<std::uintmax_t>(std::filesystem::file_size(largest().pack)),
                static_cast<std::uintmax_t>(limit));
    benchmark::RegisterBenchmark("open_largest_zip", openZip)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("open_largest_pack", openPack)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(largest().pack);
    std::filesystem::remove(largest().zip);
    std::printf("temp peak from the zip %ju bytes, from the pack file %ju bytes\n",
                static_cast<std::uintmax_t>(peakZip), static_cast<std::uintmax_t>(peakPack));
    if (peakZip > 0 && peakPack > 0)
        std::printf("FIGURE pack_open_temp_peak_vs_limit %.4f\n",
                    static_cast<double>(std::max(peakZip, peakPack)) / static_cast<double>(limit));
    return 0;
}
