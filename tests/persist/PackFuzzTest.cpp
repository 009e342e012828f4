// Hostile packs from one seeded generator: each ends as opened or as a
// refusal with a known code, with SQLite's memory bounded and nothing left in
// the temporary folder or beside the file. The time a case takes is measured
// by bench/pack_fuzz, never here.

#include "PackMutations.h"

#include "kit/sql/SqliteApi.h"
#include "persist/PackOpen.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

// Fixed, so that a case's index names the same mutation on every run and a failure can be
// repeated.
constexpr std::uint64_t kSeed = 20240611;
constexpr std::uint64_t kCases = 200;

} // namespace

TEST(PackFuzz, EveryMutationEndsOpenedOrRefusedAndLeavesNothing)
{
    const auto dir = storetest::scratchDir();
    // The generator's base files stay outside both the case folder and the temporary one, so the
    // leftover checks do not count them.
    std::filesystem::create_directory(dir / "bases");
    const packfuzz::Generator generator(kSeed, dir / "bases");
    // Not created here, which is why the check after each case accepts a folder that does not
    // exist as well as an empty one.
    const auto temporary = dir / "tmp";
    std::map<std::string, int> tally;
    const auto start = std::chrono::steady_clock::now();

    for (std::uint64_t index = 0; index < kCases; ++index) {
        const auto folder = dir / "case";
        // Every case starts from an empty folder, so a file found beside the pack belongs to this
        // case.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        const auto made = generator.make(index, folder);

        sqlite3_int64 now = 0;
        sqlite3_int64 peak = 0;
        // The last argument resets SQLite's high-water mark to the memory now in use. The second
        // call then reads the peak reached during this open alone, not that of an earlier case or
        // of the generator.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
        const auto outcome = tarn::packopen::open(made.file, temporary, tarn::pack::ReadLimits{});
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);

        if (outcome.kind == tarn::packopen::kOpened) {
            EXPECT_TRUE(outcome.contents) << made.label;
            ++tally["opened"];
        } else {
            EXPECT_FALSE(outcome.contents) << made.label;
            EXPECT_GE(outcome.kind, 1) << made.label;
            EXPECT_LE(outcome.kind, 5) << made.label;
            EXPECT_GE(outcome.refused.code, 0) << made.label;
            EXPECT_LE(outcome.refused.code, 11) << made.label << ": " << outcome.refused.message << " ["
                                                << outcome.refused.detail << "]";
            ++tally["kind " + std::to_string(outcome.kind) + " code " + std::to_string(outcome.refused.code)];
        }
        // 64 shifted by 20 bits is 67,108,864 bytes, or 64 MiB.
        EXPECT_LT(peak, sqlite3_int64{64} << 20) << made.label;
        EXPECT_TRUE(!std::filesystem::exists(temporary) || std::filesystem::is_empty(temporary)) << made.label;
        std::vector<std::filesystem::path> beside;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            beside.push_back(entry.path());
        // Equality with a one-element list proves two things: no journal or other file was left,
        // and the pack itself is still there.
        EXPECT_EQ(beside, std::vector<std::filesystem::path>{made.file}) << made.label;
    }

    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string summary;
    for (const auto& [what, count] : tally)
        summary += what + ": " + std::to_string(count) + "; ";
    std::printf("%llu cases in %.1f s: %s\n", static_cast<unsigned long long>(kCases), seconds, summary.c_str());
    // Indexing adds a zero entry when no case opened, so this comes after the summary is built. A
    // run in which everything is refused fails here, since it would say nothing about packs that
    // should open.
    EXPECT_GT(tally["opened"], 0) << "some cases are packs that keep every rule";
}
