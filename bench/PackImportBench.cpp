// Importing an opened pack into the library, as the main component does on
// the message thread once the pack was read: the pack with the most rows
// (500 takes of six microphones, 32 mixes each) and the one with the most
// sample bytes (14 takes of six two-second IRs at 384 kHz), each into a new
// library. The fastest of three rounds of each is printed in milliseconds;
// the figure is the slower of the two, the longest the window waits.
//
// The folder is FERROW_BENCH_DIR when set, else "pack-bench" in the current
// folder.

#include "BenchFolder.h"
#include "library/AppStore.h"
#include "library/OpenLibrary.h"
#include "tests/persist/PackMutations.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path folder() { return benchsupport::benchFolder("pack-bench"); }

// The fastest import of the contents into a new library, in ms; -1 on a refusal.
double fastestImport(const tarn::pack::Contents& contents, const char* name)
{
    double best = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 3; ++round) {
        const auto path = folder() / "import.db";
        for (const char* suffix : { "", "-wal", "-shm", "-journal" })
            std::filesystem::remove(path.string() + suffix);
        auto opened = tarn::library::openFile(path, tarn::library::OpenKind::defaultFile, {});
        if (!opened.ok()) {
            std::fprintf(stderr, "%s: the library did not open: %s\n", name, opened.refusal().message.c_str());
            return -1.0;
        }
        tarn::pack::Seal seal {};
        seal[0] = static_cast<std::uint8_t>(round + 1);
        const auto t0 = Clock::now();
        const auto imported = opened.value().store->packs.importPack("The pack was not opened", contents, seal,
                                                                     "bench.ferrowpack");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!imported.ok()) {
            std::fprintf(stderr, "%s: %s [%s]\n", name, imported.refusal().message.c_str(),
                         imported.refusal().detail.c_str());
            return -1.0;
        }
        best = std::min(best, ms);
    }
    std::printf("%s: %.1f ms\n", name, best);
    return best;
}

} // namespace

int main()
{
    const double rows = fastestImport(packfuzz::mostRows(), "most rows");
    const double bytes = fastestImport(packfuzz::mostBytes(), "most bytes");
    if (rows < 0.0 || bytes < 0.0)
        return 1;
    std::printf("FIGURE pack_import_slowest_ms %.1f\n", std::max(rows, bytes));
    return 0;
}
