// The pack file writer: a sealed pack from fixture contents, and every refusal
// leaving nothing behind.

#include "PackStores.h"

#include "kit/sql/Schema.h"
#include "persist/PackSeal.h"
#include "tests/FailingCalls.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using korvex::sql::Db;
using korvex::sql::OpenMode;
using korvex::sql::Statement;
using tarn::pack::Contents;

namespace {

// Each file of a folder, all levels, with its bytes ("<folder>" for a folder,
// "-> target" for a link).
std::map<std::string, std::string> treeOf(const std::filesystem::path& dir)
{
    // The map is sorted by relative path, so two snapshots compare equal whatever order the
    // directory iterator returned the entries in.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const auto name = std::filesystem::relative(entry.path(), dir).string();
        // Links are tested first because is_directory follows them: a link to a folder would be
        // recorded as a folder, and a dangling one would end in the branch that reads bytes.
        if (entry.is_symlink())
            tree[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            tree[name] = "<folder>";
        else
            tree[name] = packtest::bytesOf(entry.path());
    }
    return tree;
}

// A write's outcome in one line: "sealed", or the refusal's code, message and
// detail.
std::string outcome(const std::filesystem::path& target, const Contents& contents, std::uint64_t limit,
                    const std::function<void()>& beforeMove = {})
{
    // `beforeMove` runs once the pack is finished but not yet at the target, which lets a test
    // change the folder in that gap. By default it is an empty function.
    const auto written = tarn::packexport::detail::writePackFile(target, contents, limit, {}, beforeMove);
    if (written)
        return "sealed";
    const auto& refused = written.refused();
    return std::to_string(refused.code) + " | " + refused.message + " | " + refused.detail;
}

// Builds the same line that `outcome` gives for a refusal, so the two can be compared as strings.
// With no detail the line still ends in " | ".
std::string refusal(int code, const std::string& reason, const std::string& detail = "")
{
    return std::to_string(code) + " | The pack was not written: " + reason + " | " + detail;
}

// One reason for whatever occupies the target: the tests expect it for a file, a folder and a
// dangling link alike.
const std::string kTaken = "a file is already there: a pack is written into a new file only";

} // namespace

// Checks the finished file from the outside in: the folder, the store's profile and integrity, its
// schema, the seal, and then the rows and samples against the fixture.
TEST(PackFile, WritesASealedPackFromTheContents)
{
    const auto dir = testsupport::scratchFolder();
    const auto target = dir / "packs" / "Blue Room Cab.ferrowpack";
    // The pack gets a folder of its own, so the count of entries below is not upset by
    // pristine.db, which is made one level up.
    std::filesystem::create_directory(target.parent_path());
    const auto sealed = packtest::writtenPack(target);
    EXPECT_EQ(treeOf(target.parent_path()).size(), 1u) << "the scratch folder is gone";

    // Opening under the pack profile checks application id, page size,
    // auto-vacuum and journal.
    Db db = korvex::sql::openStore(target, tarn::pack::packProfile(), true, OpenMode::Existing);
    EXPECT_EQ(packtest::integerOf(db, "SELECT user_version AS n FROM pragma_user_version"), 1);
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM schema_migrations WHERE version = 1"), 1);
    EXPECT_EQ(korvex::sql::pragmaText(db, "integrity_check", "integrity_check"), "ok");
    EXPECT_FALSE(Statement(db, "PRAGMA foreign_key_check").step());

    // A store to compare with: its schema must equal the pack's object for object, and checkSeal
    // takes it as its second argument.
    Db pristine = packtest::pristineStore(dir / "pristine.db");
    EXPECT_EQ(korvex::sql::schemaObjects(db, 1000, ""), korvex::sql::schemaObjects(pristine, 1000, ""));
    // The seal is compared three ways: the one the writer returned, the one checkSeal gives for
    // the reopened file, and, below, the bytes stored in pack_seal.
    EXPECT_EQ(tarn::pack::detail::checkSeal(db, pristine), sealed);
    {
        Statement st(db, "SELECT content_sha256 FROM pack_seal");
        ASSERT_TRUE(st.step());
        const auto stored = st.blob("content_sha256");
        // Has to be an assertion that stops the test, since memcmp below reads sealed.size() bytes
        // from the stored blob.
        ASSERT_EQ(stored.size(), sealed.size());
        EXPECT_EQ(std::memcmp(stored.data(), sealed.data(), sealed.size()), 0);
    }

    // The two takes share one rig row; each catalog name is written once.
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM rig"), 1);
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM take WHERE rig_id = 1 AND number IN (1, 3)"), 2);
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM mic_model"), 2);
    // All the joins and values are in one query, so a single wrong or absent catalog link turns
    // the count from 1 to 0.
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM rig r JOIN cab_model c ON c.id = r.cab_model_id "
                                      "JOIN speaker_model s ON s.id = r.speaker_model_id JOIN amp_model a ON "
                                      "a.id = r.amp_model_id JOIN room_kind k ON k.id = r.room_kind_id WHERE "
                                      "c.name = 'Stack 412' AND s.name = 'Vintage 30' AND a.name = 'Plexi 50' AND "
                                      "k.code = 'treated' AND r.speaker_size_in = 12.0"),
              1);
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM pack p JOIN length_unit u ON u.id = "
                                      "p.distance_unit_id WHERE u.code = 'cm' AND p.revision = 2 AND p.notes IS "
                                      "NULL AND p.credits = 'Thanks to the band' AND length(p.uid) = 16"),
              1);

    // Samples as little-endian floats; strips on their own take's channel.
    const auto contents = packtest::contents();
    // Indexes here start at 0, while the stored ordinals start at 1: takes[1] is the take numbered
    // 3, and its channels[1] has ordinal 2.
    const auto& room = contents.takes[1].channels[1];
    Statement samples(db, "SELECT i.samples AS samples, i.sample_rate AS rate FROM ir i JOIN channel c ON c.id = "
                          "i.channel_id JOIN take t ON t.id = c.take_id WHERE t.number = 3 AND c.ordinal = 2");
    ASSERT_TRUE(samples.step());
    EXPECT_EQ(samples.integer("rate"), 48000);
    const auto bytes = samples.blob("samples");
    // Four bytes for each sample. The size is asserted before memcmp uses it as the length to read
    // from the fixture's samples.
    ASSERT_EQ(bytes.size(), room.samples.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), room.samples.data(), bytes.size()), 0);
    // Exactly two strips must match. The join on the channel together with `c.take_id = s.take_id`
    // fails for a strip that points at another take's channel. The decimal values compared here
    // are exact in binary, so plain equality works.
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM mix_strip s JOIN channel c ON c.id = s.channel_id "
                                      "WHERE c.take_id = s.take_id AND c.ordinal = 2 AND s.gain_db = -3.0 AND "
                                      "s.phase_deg = 90.0 AND s.hpf_on = 1 AND s.hpf_slope_db = 12 AND "
                                      "s.lpf_hz = 6000.0"),
              2);
}

// Every row writes into a folder of its own. The folder's tree is recorded just before the write
// and must be the same afterwards, apart from a file that the row itself plants.
TEST(PackFile, EveryRefusalLeavesNothingBehind)
{
    const auto dir = storetest::scratchDir();
    const auto good = dir / "good.ferrowpack";
    packtest::writtenPack(good);
    // The fixture's size on disk, which the "larger than the limit" row expects in its detail.
    // That row leaves the contents unedited so that its pack comes out equally large.
    const auto size = std::filesystem::file_size(good);

    struct Row
    {
        const char* name;
        // Changes a fresh copy of the fixture. Empty means the contents are written as they are.
        std::function<void(Contents&)> edit;
        std::function<void(const std::filesystem::path& target)> before; // put at the target before the write
        // Called with the target between the finished file and its move.
        std::function<void(const std::filesystem::path& target)> beforeMove;
        // In bytes, though the refusal names it in KiB: 65536 is reported as 64 KiB.
        std::uint64_t limit;
        // Left empty for the row without a folder, as its line contains the folder's path and is
        // put together in the loop.
        std::string want;
        bool wantIsEnd = false; // the detail may begin with other text
        bool planted = false;   // `beforeMove` leaves someone's file at the target
    };
    // Used as `beforeMove`, so the target is still free when the write starts and taken when the
    // move comes. The move itself must then refuse to replace the file.
    const auto plant = [](const std::filesystem::path& target) { packtest::writeBytes(target, "someone's file"); };
    const std::vector<Row> rows = {
        {"a broken rule", [](Contents& c) { c.card.title = " Blue"; }, {}, {}, packtest::kLimit,
         refusal(0, "the pack's title is empty or too long (at most 200 characters, no space at either end)")},
        {"a file put at the target just before the move", {}, {}, plant, packtest::kLimit, refusal(0, kTaken), false,
         true},
        {"the finished file gone before the move", {}, {},
         [](const std::filesystem::path& target) {
             // The scratch folder's name is not known here, so the finished file is looked for
             // under each entry beside the target. Removing a path that does not exist is no
             // error.
             for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
                 std::filesystem::remove(entry.path() / "pack.ferrowpack");
         },
         packtest::kLimit, refusal(1, "the pack could not be put in its place", "No such file or directory (errno 2)")},
        {"larger than the limit", {}, {}, {}, 65536,
         refusal(0, "the pack would be larger than a pack can be (64 KiB)", std::to_string(size) + " bytes")},
        {"an unknown distance unit", [](Contents& c) { c.card.unit = "yd"; }, {}, {}, packtest::kLimit,
         refusal(0, "unknown distance unit 'yd'")},
        {"an unknown speaker size", [](Contents& c) { c.takes[1].rig.speakerSizeIn = 11.0; }, {}, {}, packtest::kLimit,
         refusal(0, "unknown speaker size 11.000000")},
        {"an unknown room kind", [](Contents& c) { c.takes[0].rig.roomKind = "cellar"; }, {}, {}, packtest::kLimit,
         refusal(0, "unknown room kind 'cellar'")},
        {"a grille mic without an aim", [](Contents& c) { c.takes[1].channels[0].aimDeg.reset(); }, {}, {},
         packtest::kLimit,
         refusal(0, "a grille mic has an aim, a room or rear mic has none",
                 "): channel: a grille mic has an aim, a room or rear mic has none"),
         true},
        {"one microphone spelt two ways", [](Contents& c) { c.takes[1].channels[1].micModel = "RIBBON 121"; }, {}, {},
         packtest::kLimit,
         refusal(0, "a value is outside what a pack accepts", "): UNIQUE constraint failed: mic_model.name"), true},
        {"a missing folder", {}, [](const std::filesystem::path& target) { std::filesystem::remove(target.parent_path()); },
         {}, packtest::kLimit, ""},
    };
    int index = 0;
    for (const auto& row : rows) {
        const auto folder = dir / ("row-" + std::to_string(index++));
        std::filesystem::create_directory(folder);
        const auto target = folder / "pack.ferrowpack";
        auto contents = packtest::contents();
        if (row.edit)
            row.edit(contents);
        if (row.before)
            row.before(target);
        // Evaluated after `before`, which in one row removes the folder. Listing a folder that
        // does not exist would throw, so that row gets an empty tree.
        const bool missing = !std::filesystem::exists(folder);
        const auto tree = missing ? std::map<std::string, std::string>{} : treeOf(folder);
        // Binds the target into the hook, which takes no arguments. A row without a hook passes an
        // empty function; a lambda around the empty member would look callable and throw
        // std::bad_function_call. Capturing by reference is enough because the write finishes
        // within this call.
        const auto got = outcome(target, contents, row.limit,
                                 row.beforeMove ? std::function<void()>([&] { row.beforeMove(target); })
                                                : std::function<void()>());
        if (missing) {
            EXPECT_EQ(got, "1 | The pack was not written: the folder is not there | " + folder.string()) << row.name;
            // A refused write must not create the folder it did not find.
            EXPECT_FALSE(std::filesystem::exists(folder)) << row.name;
            continue;
        }
        // Splits both lines at the last " | ". Code and reason must match in full, but the detail
        // only at its end, because it begins with the text of the failed statement. In the grille
        // row the expected end starts at "): channel: ".
        if (row.wantIsEnd) {
            const auto cut = row.want.rfind(" | ");
            EXPECT_EQ(got.substr(0, got.rfind(" | ")), row.want.substr(0, cut)) << row.name;
            // Skips the three characters of " | " to reach the detail.
            EXPECT_TRUE(got.ends_with(row.want.substr(cut + 3))) << row.name << ": " << got;
        } else {
            EXPECT_EQ(got, row.want) << row.name;
        }
        // A planted file has to survive with its own bytes: cleaning up after a refusal may remove
        // only what the writer made.
        auto after = tree;
        if (row.planted)
            after["pack.ferrowpack"] = "someone's file";
        EXPECT_EQ(treeOf(folder), after) << row.name << ": nothing left behind";
    }
}

// A move whose rename cannot be confirmed (its folder cannot be opened or
// flushed) takes the pack back: the refusal is what the disk holds, the move
// is not run again on a file that is gone, and the next write succeeds.
TEST(PackFile, AMoveThatCannotBeConfirmedLeavesNoPack)
{
    // Each case changes one entry in the table of file calls, writes, and puts the table back
    // before it looks at the result.
    const auto dir = storetest::scratchDir();
    using korvex::platform::detail::FileCalls;
    const struct
    {
        const char* name;
        // A plain function pointer, so these lambdas cannot capture. The number of interruptions
        // therefore travels through the shared testsupport::folderInterruptions.
        void (*arrange)(FileCalls&);
        std::string want;
    } cases[] = {
        {"the folder's flush fails", [](FileCalls& c) { c.fsync = testsupport::folderFsyncFails; },
         refusal(1, "the pack could not be put in its place", "Input/output error (errno 5)")},
        {"the folder cannot be opened", [](FileCalls& c) { c.open = testsupport::folderOpenFails; },
         refusal(1, "the pack could not be put in its place", "Permission denied (errno 13)")},
        {"the folder's flush is interrupted again and again",
         [](FileCalls& c) {
             // More interruptions than the writer will retry, so the write ends with errno 4
             // instead of looping on. The next case interrupts once, which a retry gets over, and
             // the pack is sealed.
             testsupport::folderInterruptions = 1000;
             c.fsync = testsupport::folderFsyncInterrupted;
         },
         refusal(1, "the pack could not be put in its place", "Interrupted system call (errno 4)")},
        {"the folder's flush is interrupted once",
         [](FileCalls& c) {
             testsupport::folderInterruptions = 1;
             c.fsync = testsupport::folderFsyncInterrupted;
         },
         "sealed"},
    };
    testsupport::FileCallsSwap swap;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = dir / ("case-" + std::to_string(index++));
        std::filesystem::create_directory(folder);
        const auto target = folder / "pack.ferrowpack";
        c.arrange(swap.calls());
        const auto got = outcome(target, packtest::contents(), packtest::kLimit);
        // The real calls return before the checks, so the second write below runs without the
        // failure. The counter is set to 0 as well, because it is shared and would carry over into
        // the next case.
        swap.restore();
        testsupport::folderInterruptions = 0;
        EXPECT_EQ(got, c.want);
        if (got != "sealed") {
            EXPECT_TRUE(treeOf(folder).empty()) << "nothing at the target, no scratch folder";
            // Uses the same target on purpose: a pack left there by the refused write would make
            // this one fail as already taken.
            EXPECT_EQ(outcome(target, packtest::contents(), packtest::kLimit), "sealed") << "the next write";
        }
        // Holds on both paths: by now either the first or the second write has put its pack here,
        // and nothing else may lie beside it.
        EXPECT_EQ(treeOf(folder).size(), 1u);
        Db db = korvex::sql::openStore(target, tarn::pack::packProfile(), true, OpenMode::Existing);
        EXPECT_EQ(korvex::sql::pragmaText(db, "integrity_check", "integrity_check"), "ok");
    }
}

// The target is checked before anything is made: a child that may not write
// in the folder still gets "already there" (or the folder's own error), not a
// failure to make its scratch folder.
TEST(PackFile, TheTargetIsCheckedBeforeAnyStoreExists)
{
    // Permission checks do not bind root, so the write has to run as another user, and only root
    // can switch to one.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    const auto dir = storetest::scratchDir();
    struct Case
    {
        const char* name;
        // 0755 lets the other user look into the folder but not write there; 0700 shuts that user
        // out altogether, so not even the target can be examined.
        mode_t folderMode;
        std::function<void(const std::filesystem::path&)> make;
        std::string want;
    };
    // The dangling link counts as taken although an existence check that follows links would find
    // nothing there. The check has to look at the link itself.
    const std::vector<Case> cases = {
        {"a file", 0755, [](const std::filesystem::path& t) { packtest::writeBytes(t, "theirs"); }, refusal(0, kTaken)},
        {"a folder", 0755, [](const std::filesystem::path& t) { std::filesystem::create_directory(t); },
         refusal(0, kTaken)},
        {"a dangling link", 0755, [](const std::filesystem::path& t) { std::filesystem::create_symlink("nowhere", t); },
         refusal(0, kTaken)},
        {"a folder it may not look into", 0700, {}, refusal(1, "the folder could not be read", "Permission denied")},
    };
    for (const auto& c : cases) {
        // The case's name is also its folder's name, so names must be unique.
        const auto folder = dir / c.name;
        std::filesystem::create_directory(folder);
        // Set explicitly because the mode of a newly created folder depends on the process's
        // umask.
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const auto target = folder / "pack.ferrowpack";
        if (c.make)
            c.make(target);
        // Taken by the root process, before and after the write, so the 0700 folder can be listed
        // too.
        const auto tree = treeOf(folder);
        const auto got = storetest::runAsNobody(
            [&] { return outcome(target, packtest::contents(), packtest::kLimit); });
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(treeOf(folder), tree) << c.name;
    }
}
