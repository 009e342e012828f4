// Storing a capture: six channels of a 20 s sweep at 96 kHz with a 2 s tail
// and a one-second IR each (raw and IR audio, about 53 MB of floats), stored
// as one take in a library opened as the program opens an existing one,
// beside write + fsync of the same bytes to a plain file in the same folder.
// Each run gets a fresh file; the medians are compared. Prints the store's
// time over the plain write's.
//
// The folder is FERROW_BENCH_DIR when set, else "store-bench" in the current
// folder: it should be on the disk a library lives on, not on tmpfs.

#include "library/AppStore.h"
#include "library/Capture.h"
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

const char* const kSlots[kChannels] = {"grille_a", "grille_b", "grille_c", "grille_d", "room", "rear"};

struct Audio
{
    std::vector<std::vector<float>> raw;
    std::vector<std::vector<float>> ir;
};

const Audio& audio()
{
    static const Audio made = [] {
        Audio a;
        std::uint32_t x = 7;
        const auto next = [&x] {
            x = x * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<std::int32_t>(x)) * (0.9f / 2147483648.0f);
        };
        for (int c = 0; c < kChannels; ++c) {
            a.raw.emplace_back(kRawFrames);
            a.ir.emplace_back(kIrFrames);
            for (float& v : a.raw.back())
                v = next();
            for (float& v : a.ir.back())
                v = next();
        }
        return a;
    }();
    return made;
}

Capture captureOf(const Audio& a)
{
    Capture c;
    c.capturedAt = 1700000000000;
    c.appVersion = "bench";
    c.interface = "Bench interface";
    c.f1Hz = 20.0;
    c.f2Hz = 20000.0;
    c.sweepSeconds = 20.0;
    c.tailSeconds = 2.0;
    c.sampleRate = static_cast<std::int32_t>(kRate);
    Rig rig;
    rig.back = "open"; // the rear microphone stands behind an open back
    c.rig = rig;
    for (int i = 0; i < kChannels; ++i) {
        CapturedChannel ch;
        ch.slot = kSlots[i];
        ch.input = i + 1;
        if (i < 4) {
            ch.setup.radiusMm = 20.0 * i;
            ch.setup.aimDeg = 0.0;
            ch.setup.angleDeg = 90.0;
        } else {
            ch.setup.distanceMm = 1000.0;
            ch.setup.distanceUnit = "cm";
        }
        ch.measurements = {-6.0, 40.0, 50.0, 100, 0, 0, static_cast<std::int64_t>(kIrFrames)};
        ch.raw = a.raw[static_cast<std::size_t>(i)];
        ch.ir = a.ir[static_cast<std::size_t>(i)];
        c.channels.push_back(ch);
    }
    return c;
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
    const Audio& a = audio();
    const Capture capture = captureOf(a);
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
    const Audio& a = audio();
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
