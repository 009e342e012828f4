// Storing a capture: six channels of a 20 s sweep at 96 kHz with a 2 s tail
// and a one-second IR each (raw and IR audio, about 53 MB of floats), stored
// as one take in a library opened as the program opens an existing one,
// beside write + fsync of the same bytes to a plain file in the same folder.
// Each run gets a fresh file; the medians are compared. Prints the store's
// time over the plain write's.
//
// The folder is FERROW_BENCH_DIR when set, else "store-bench" in the current
// folder: it should be on the disk a library lives on, not on tmpfs.

#include "BenchCapture.h"

#include "library/AppStore.h"
#include "library/Rows.h"

#include "kit/sql/Statement.h"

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
using namespace tarn::library;

constexpr int kChannels = 6;
constexpr std::size_t kRate = 96000;
constexpr std::size_t kRawFrames = 22 * kRate; // 20 s sweep and 2 s tail
constexpr std::size_t kIrFrames = kRate;

const benchdata::Audio& audio()
{
    static const benchdata::Audio made = benchdata::makeAudio(kChannels, kRawFrames, kIrFrames);
    return made;
}

std::filesystem::path folder()
{
    const char* given = std::getenv("FERROW_BENCH_DIR");
    std::filesystem::path dir = given != nullptr && *given != '\0' ? given : "store-bench";
    std::filesystem::create_directories(dir);
    return dir;
}

void removeLibrary(const std::filesystem::path& path)
{
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-journal");
}

std::vector<double> storeTimes, plainTimes;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void store(benchmark::State& state)
{
    const Capture capture = benchdata::captureOf(audio(), kRate);
    const auto path = folder() / "library.db";
    for (auto _ : state) {
        state.PauseTiming();
        removeLibrary(path);
        std::int64_t session = 0;
        {
            auto made = StoreState::open(path, {}, false, -1);
            if (!made.ok()) {
                state.SkipWithError(made.refusal().message.c_str());
                return;
            }
            korvex::sql::Statement st(made.value().connection,
                                      "INSERT INTO session (name, author, distance_unit_id) VALUES ('Bench', 'Me', 2)");
            st.run();
            session = detail::lastRowId(made.value().connection);
        }
        auto opened = StoreState::open(path, {}, true, -1);
        if (!opened.ok()) {
            state.SkipWithError(opened.refusal().message.c_str());
            return;
        }
        auto appStore = std::make_unique<AppStore>(std::move(opened).value());
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto stored = appStore->library.commitCapture("The take was not saved", Id<SessionTag>(session), capture);
        const auto t1 = Clock::now();
        if (!stored.ok()) {
            state.SkipWithError(stored.refusal().message.c_str());
            return;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        storeTimes.push_back(s);
    }
    removeLibrary(path);
}

bool writeAll(int fd, const std::vector<float>& samples)
{
    const auto* p = reinterpret_cast<const char*>(samples.data());
    std::size_t left = samples.size() * sizeof(float);
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void plain(benchmark::State& state)
{
    const benchdata::Audio& a = audio();
    const auto path = folder() / "plain.f32";
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        bool ok = fd >= 0;
        for (int c = 0; ok && c < kChannels; ++c)
            ok = writeAll(fd, a.raw[static_cast<std::size_t>(c)]) && writeAll(fd, a.ir[static_cast<std::size_t>(c)]);
        ok = ok && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const auto t1 = Clock::now();
        if (!ok) {
            state.SkipWithError("the plain file could not be written");
            return;
        }
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        plainTimes.push_back(s);
        std::filesystem::remove(path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    audio(); // made before anything is timed
    std::printf("capture bytes %zu\n", kChannels * (kRawFrames + kIrFrames) * sizeof(float));
    // Alternating, so that both see the same state of the disk.
    for (int round = 0; round < 5; ++round) {
        benchmark::RegisterBenchmark("plain_write_and_fsync", plain)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark("commit_capture", store)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double base = median(plainTimes);
    if (base > 0.0 && !storeTimes.empty())
        std::printf("FIGURE store_vs_plain_write %.3f\n", median(storeTimes) / base);
    return 0;
}
