// The carry-over of a former data folder holding a 1 GiB library, beside a
// plain copy of the same folder with a 1 MiB buffer and the same flushes
// (each file, the new folder, its parent after the move), in one run on one
// file system. FIGURE carry_vs_plain_copy is the ratio of their medians.

#include "kit/appkit/Migration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvex::appkit::migration;

// Times two ways of carrying a large folder over and prints how they compare. main builds the
// source folder if needed, registers both benchmarks five times in turn and lets the library run
// them. Each run clears the earlier targets, takes its own clock readings and appends the time to
// carryTimes or plainTimes, from which main works out the figure. A failed run adds no time.
constexpr std::uint64_t kLibraryBytes = std::uint64_t(1) << 30;
constexpr std::string_view kFormers[] = { "Ferrow Capture" };
const korvex::appkit::Product kProduct { "Vorlane", "Ferrow", "ferrow", "", "ferrow", "HalyardCapture", kFormers, 0 };

fs::path share()
{
    const char* given = std::getenv("FERROW_BENCH_DIR");
    return fs::path(given != nullptr && *given != '\0' ? given : "carry-bench") / "share";
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; zero or an
    // error ends it with false.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The former folder, made once and kept between runs.
bool makeFormer()
{
    const fs::path former = share() / "Ferrow Capture";
    std::error_code error;
    // A library of exactly the right size is reused as it stands; a missing or shorter one is
    // written again from the start.
    if (fs::file_size(former / "library.db", error) == kLibraryBytes && !error)
        return true;
    fs::create_directories(former);
    const int fd = ::open((former / "library.db").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    // The state runs on from block to block, so the 1024 blocks of 1 MiB are not copies of one
    // another that a file system could compress or share. It must not start at zero, since shifts
    // and exclusive ors would keep it there.
    std::uint64_t state = 88172645463325252ull;
    bool ok = true;
    for (std::uint64_t done = 0; done < kLibraryBytes && ok; done += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            std::memcpy(block.data() + i, &state, 8);
        }
        ok = writeAll(fd, block.data(), block.size());
    }
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    const int settings = ::open((former / "settings.xml").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ok = settings >= 0 && writeAll(settings, "<settings/>", 11) && ok;
    if (settings >= 0)
        ::close(settings);
    return ok;
}

std::vector<double> carryTimes, plainTimes;

// Works on its own copy, so the caller's list keeps its run order. An even count gives the upper
// of the two middle values: with four, the third.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Has to run before each timing: plainCopy fails if its staging folder already exists. The sync
// flushes writes still pending, so that the next timing does not pay for them.
void clearTargets()
{
    fs::remove_all(share() / "Ferrow");
    fs::remove_all(share() / "plain");
    fs::remove_all(share() / "plain.staging");
    ::sync();
}

void carryOver(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        clearTargets();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const Carried carried = carryFormer(kProduct, [](const juce::String& name) {
            return Places { juce::File((share() / name.toStdString()).native()), "settings.xml", {}, {} };
        });
        const auto t1 = std::chrono::steady_clock::now();
        if (carried.main != kCarried) {
            state.SkipWithError("the carry did not carry");
            return;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        carryTimes.push_back(s);
    }
}

// O_EXCL makes the copy fail if the target exists. A read of 0 bytes is the end of the file and
// counts as success; a negative one is a failure. The flush belongs to the result, so its cost is
// timed too.
bool plainCopyFile(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::vector<char> buffer(1 << 20);
    bool ok = in >= 0 && out >= 0;
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = writeAll(out, buffer.data(), static_cast<std::size_t>(n));
    }
    ok = ok && ::fsync(out) == 0;
    if (in >= 0)
        ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}

bool syncPath(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

void plainCopy(benchmark::State& state)
{
    const fs::path former = share() / "Ferrow Capture";
    const fs::path staging = share() / "plain.staging";
    for (auto _ : state) {
        state.PauseTiming();
        clearTargets();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // The order matters: the files and the staging folder are flushed before the rename, so
        // the final name never stands for a half-written copy, and the parent is flushed last to
        // make the rename durable. The first failure stops the chain.
        const bool ok = fs::create_directory(staging) && plainCopyFile(former / "library.db", staging / "library.db")
            && plainCopyFile(former / "settings.xml", staging / "settings.xml") && syncPath(staging)
            && ::rename(staging.c_str(), (share() / "plain").c_str()) == 0 && syncPath(share());
        const auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the plain copy failed");
            return;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        plainTimes.push_back(s);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!makeFormer()) {
        std::fprintf(stderr, "could not make the former folder under %s\n", share().c_str());
        return 1;
    }
    // Alternating, so that both see the same state of the disk.
    for (int round = 0; round < 5; ++round) {
        // One iteration per registration, so five rounds give the median five separate times for
        // each benchmark.
        benchmark::RegisterBenchmark("plain_copy_1MiB_buffer", plainCopy)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("carry_former_folder", carryOver)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    clearTargets();
    const double base = median(plainTimes);
    // A command-line filter can leave either list empty; then the base is 0 or the second test
    // fails, and no figure is printed.
    if (base > 0.0 && !carryTimes.empty())
        std::printf("FIGURE carry_vs_plain_copy %.3f\n", median(carryTimes) / base);
    return 0;
}
