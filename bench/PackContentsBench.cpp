// The pack maker's one long library call on the message thread: the contents
// of a session for its pack, every take ticked, for the two largest sessions
// a pack may carry. "most bytes": as many takes of six microphones with 2 s
// IRs at 96 kHz as the 256 MiB a pack opens with allow (58 takes); "most
// rows": 500 takes of six microphones with short IRs and 32 mixes each.
// Prints the fastest time of each, in milliseconds.
//
// The libraries are made once in FERROW_BENCH_DIR when set, else in
// "pack-contents-bench" in the current folder, and reused by later runs.

#include "BenchCapture.h"
#include "BenchFolder.h"
#include "Fastest.h"

#include "library/AppStore.h"
#include "persist/SessionSource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tarn::library;

struct Bench
{
    std::unique_ptr<AppStore> store;
    Id<SessionTag> session;
    std::vector<PackTakeIds> picks;
};

std::filesystem::path folder() { return benchsupport::benchFolder("pack-contents-bench"); }

Rig packRig()
{
    Rig r;
    r.instrument = "guitar";
    r.enclosure = "cabinet";
    r.cabModel = Id<CabModelTag>(1);
    r.ampType = "tube";
    r.back = "open";
    r.speakerCount = 2;
    r.speakerSize = 12.0;
    r.tweeter = false;
    return r;
}

// The library of `takes` takes of six microphones with IRs of `irFrames` at
// 96 kHz and `mixes` mixes each, made unless it stands there already.
Bench sessionOf(const std::string& name, int takes, std::size_t irFrames, int mixes)
{
    const auto path = folder() / (name + ".db");
    const bool made = std::filesystem::exists(path);
    auto opened = StoreState::open(path, {}, false, -1);
    if (!opened.ok()) {
        std::fprintf(stderr, "%s\n", opened.refusal().message.c_str());
        std::exit(1);
    }
    Bench s;
    s.store = std::make_unique<AppStore>(std::move(opened).value());
    auto& lib = s.store->library;
    if (!made) {
        std::fprintf(stderr, "making %s...\n", path.c_str());
        s.session = lib.createSession("x", name, "Ada Quill", "cm").value();
        (void)lib.setRig("x", s.session, packRig());
        const auto audio = benchdata::makeAudio(6, 4800, irFrames);
        auto capture = benchdata::captureOf(audio, 96000);
        capture.rig = packRig();
        for (std::size_t i = 0; i < capture.channels.size(); ++i) {
            capture.channels[i].setup.micModel = Id<MicModelTag>(1 + static_cast<std::int64_t>(i));
            capture.channels[i].setup.distanceMm = 20.0;
            capture.channels[i].setup.distanceUnit = "cm";
        }
        for (int t = 0; t < takes; ++t) {
            const auto take = lib.commitCapture("x", s.session, capture).value();
            const auto channels = lib.channels("x", take.id).value();
            std::vector<ChannelStrip> strips;
            for (const auto& c : channels)
                strips.push_back({ c.id, {} });
            for (int m = 1; m < mixes; ++m) // the take has its "Main" already
                (void)lib.saveMix("x", take.id, "Mix " + std::to_string(m), {}, strips);
        }
    } else {
        s.session = lib.listSessions("x").value().front().id;
    }
    auto source = tarn::packexport::sourceOf(*s.store, s.session).value();
    for (const auto& e : source.takes)
        s.picks.push_back({ e.take.id, e.channelIds, e.mixIds });
    return s;
}

void contents(Bench& s, benchmark::State& state)
{
    tarn::pack::Card card;
    card.title = "Bench";
    card.author = "Ada Quill";
    card.licence = "Any use.";
    card.madeWithVersion = "v0.4.0";
    for (auto _ : state) {
        auto made = s.store->packs.contentsForPack("x", s.session, card, s.picks);
        if (!made.ok()) {
            state.SkipWithError(made.refusal().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(made.value().takes.size());
    }
}

Bench* mostBytes = nullptr;
Bench* mostRows = nullptr;

void contentsMostBytes(benchmark::State& state)
{
    contents(*mostBytes, state);
}

void contentsMostRows(benchmark::State& state)
{
    contents(*mostRows, state);
}

} // namespace

int main(int argc, char** argv)
{
    // 58 takes x 6 x 192000 frames x 4 bytes = 267 MB, just under 256 MiB.
    Bench bytes = sessionOf("most-bytes", 58, 192000, 1);
    Bench rows = sessionOf("most-rows", 500, 480, 32);
    mostBytes = &bytes;
    mostRows = &rows;
    benchsupport::Recorder recorder;
    benchsupport::registerFastest("contents_most_bytes", contentsMostBytes, 5)->Iterations(1);
    benchsupport::registerFastest("contents_most_rows", contentsMostRows, 5)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    std::printf("FIGURE pack_contents_most_rows_ms %.1f\n", recorder.seconds["contents_most_rows"] * 1000.0);
    std::printf("FIGURE pack_contents_most_bytes_ms %.1f\n", recorder.seconds["contents_most_bytes"] * 1000.0);
    return 0;
}
