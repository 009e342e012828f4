// Reading a stranger's pack: what the writer wrote comes back, every damage
// ends as its refusal, and nothing is left in the temporary folder.

#include "PackMutations.h"
#include "PackStores.h"

#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "persist/PackContentsReader.h"
#include "persist/PackReader.h"
#include "persist/PackSource.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using korvex::sql::Db;
using korvex::sql::OpenMode;
using tarn::pack::ReadLimits;
using tarn::pack::detail::Refused;

namespace {

// Cannot be mistaken for a refusal, as those strings start with a number.
constexpr const char* kOpened = "opened";
// Stands before the reason in what read() returns. The Refused exceptions thrown inside the reader
// carry the bare reason, so the tests that catch them leave this out.
const std::string kCannot = "The pack could not be opened: ";

// Puts code, message and detail into one string, so that a single comparison covers all three and
// a failure prints them together.
std::string outcomeOf(const tarn::pack::Result<tarn::pack::Opened>& read)
{
    if (read)
        return kOpened;
    return std::to_string(read.refused().code) + " | " + read.refused().message + " | " + read.refused().detail;
}

// Has to build the same form as outcomeOf(), or no row would match. refusal(3, "it is not a Ferrow
// pack", "no SQLite header") gives "3 | The pack could not be opened: it is not a Ferrow pack | no
// SQLite header".
std::string refusal(int code, const std::string& reason, const std::string& detail)
{
    return std::to_string(code) + " | " + kCannot + reason + " | " + detail;
}

// A folder that does not exist counts as empty, because a file may be refused before the temporary
// folder is made.
bool isEmptyFolder(const std::filesystem::path& dir)
{
    return !std::filesystem::exists(dir) || std::filesystem::is_empty(dir);
}

// The fixture pack written at dir/pack.ferrowpack.
std::filesystem::path pack(const std::filesystem::path& dir)
{
    const auto file = dir / "pack.ferrowpack";
    packtest::writtenPack(file);
    return file;
}

// Without a new seal the edit leaves the stored seal behind the content, which is what the seal
// check looks for. With one, the file gets past that check, and a refusal must come from the rule
// that the edit breaks.
std::filesystem::path edited(const std::filesystem::path& dir, const std::string& sql, bool resealed)
{
    const auto file = pack(dir);
    packfuzz::editTrusted(file, sql);
    if (resealed)
        packfuzz::reseal(file);
    return file;
}

// Overwrites in place, so the file keeps its length and passes or fails on the changed field and
// not on its size. The seal is left as it was.
std::filesystem::path patched(const std::filesystem::path& dir, std::size_t offset, const std::string& bytes)
{
    const auto file = pack(dir);
    auto all = packtest::bytesOf(file);
    all.replace(offset, bytes.size(), bytes);
    packtest::writeBytes(file, all);
    return file;
}

// A file of one SQLite page with the pack's header settings, holding `sql`.
std::filesystem::path store(const std::filesystem::path& dir, const std::string& sql)
{
    const auto file = dir / "store.ferrowpack";
    const Db db = korvex::sql::openConnection(file, OpenMode::Create);
    // The page size comes first because SQLite settles it when the database is first written. The
    // application id and the version let the file past the header checks, so that the tables, or
    // their absence, decide. With empty `sql` the store has no table at all.
    db.exec("PRAGMA page_size = 16384; PRAGMA application_id = 1179801424; PRAGMA user_version = 1; " + sql);
    return file;
}

// Highest byte first, as SQLite writes header numbers: be(2) is 00 00 00 02. It returns a
// std::string because a plain literal would end at its first zero byte when converted.
std::string be(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

const std::string kPristineDiffers = "sqlite_schema differs from a pristine store's";
const std::string kLayout = "its layout is not a pack's: something in it was added, removed or changed";
const std::string kSettings = "the file was made with other storage settings than a pack's";
const std::string kDamaged = "the file is damaged or incomplete";
const std::string kSizeNotHeader = "the file's size is not the one its header gives";

} // namespace

// Checks both directions: the content and the seal come back as written, and the source file keeps
// its bytes.
TEST(PackRead, GivesBackWhatTheWriterWroteAndLeavesNoFolder)
{
    const auto dir = storetest::scratchDir();
    const auto file = dir / "Blue Room Cab.ferrowpack";
    const auto sealed = packtest::writtenPack(file);
    // Taken before the read, so that the last comparison would show a write to the file.
    const auto before = packtest::bytesOf(file);

    const auto read = tarn::pack::read(file, dir / "tmp", ReadLimits{});
    ASSERT_TRUE(read) << outcomeOf(read);
    // Compares with the fixture's contents in memory, so a value lost by either the writer or the
    // reader shows up here.
    EXPECT_EQ(read.value().contents, packtest::contents());
    EXPECT_EQ(read.value().seal, sealed);
    EXPECT_EQ(read.value().formatStep, 1);
    EXPECT_GT(read.value().checkMicros, 0);
    EXPECT_TRUE(isEmptyFolder(dir / "tmp"));
    EXPECT_EQ(packtest::bytesOf(file), before) << "the file itself is only read";
}

// Each row is one damaged or strange file and the exact refusal it gets;
// "{dir}" stands for the row's folder. Whatever the outcome, the temporary
// folder is empty afterwards.
TEST(PackRead, EveryDamageEndsAsItsRefusal)
{
    const auto root = storetest::scratchDir();
    struct Row
    {
        const char* name;
        // Gets the row's own folder and returns the path to open. That path need not exist or lie
        // in the folder, as the rows for a missing file and a device show.
        std::function<std::filesystem::path(const std::filesystem::path&)> make;
        // May hold "{dir}" and "{size}", which the loop below replaces once each, at their first
        // place.
        std::string want;
        bool prefix = false;            // the detail goes on with SQLite's own words
        // A value of 1 means "not set", so no row can ask for a limit of size + 1. 0 puts the
        // limit exactly at the size and -1 one byte below it.
        std::int64_t limitFromSize = 1; // maxBytes = the file's size + this (when not 1)
    };
    // Edits and then reseals, so the seal cannot be the reason for the refusal. The inner lambda
    // keeps just the pointer to the SQL, which is sound for literals as they live as long as the
    // program.
    const auto checks = [](const char* sql) {
        return [sql](const std::filesystem::path& dir) { return edited(dir, sql, true); };
    };
    // The codes group the causes: 1 unreadable, 2 too large, 3 not a pack, 4 a library, 5 a newer
    // format, 6 a wrong format record, 7 wrong settings or layout, 8 bad content or size, 9 the
    // seal. Several edits are worked numbers: the fixture has 2 takes and the edit adds 499, which
    // makes 501; the bytes 00 00 18 41 are the little-endian float 0x41180000, or 9.5, which is
    // beyond 8.
    const std::vector<Row> rows = {
        // The bytes, before SQLite sees them.
        {"99 bytes",
         [](const std::filesystem::path& dir) {
             const auto file = pack(dir);
             // One byte less than SQLite's 100-byte header, so the magic text is there but the
             // header is not whole.
             std::filesystem::resize_file(file, 99);
             return file;
         },
         refusal(3, "it is not a Ferrow pack", "no SQLite header")},
        {"a FIFO",
         [](const std::filesystem::path& dir) {
             const auto file = dir / "fifo.ferrowpack";
             // An ordinary open of a FIFO for reading waits until someone writes to it. Nobody
             // does here, so a reader that opened it that way would hang instead of failing.
             EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
             return file;
         },
         refusal(3, "it is not a Ferrow pack", "{dir}/fifo.ferrowpack is not a regular file")},
        {"a device", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); },
         refusal(3, "it is not a Ferrow pack", "/dev/zero is not a regular file")},
        {"a folder", [](const std::filesystem::path& dir) { return dir; },
         refusal(3, "it is not a Ferrow pack", "{dir} is not a regular file")},
        {"nothing there", [](const std::filesystem::path& dir) { return dir / "gone.ferrowpack"; },
         refusal(1, "the file could not be read", "cannot open {dir}/gone.ferrowpack: No such file or directory (errno 2)")},
        {"not SQLite", [](const std::filesystem::path& dir) { return patched(dir, 0, "SQLite format 2"); },
         refusal(3, "it is not a Ferrow pack", "no SQLite header")},
        {"a library", [](const std::filesystem::path& dir) { return patched(dir, 68, "FRWL"); },
         refusal(4, "it is a Ferrow library, not a pack", "application_id 0x4652574C")},
        {"another program's file", [](const std::filesystem::path& dir) { return patched(dir, 68, be(0)); },
         refusal(3, "it is not a Ferrow pack", "application_id 0x00000000")},
        {"a newer format", [](const std::filesystem::path& dir) { return patched(dir, 60, be(2)); },
         refusal(5, "it was made by a newer version of the app; update the app", "format 2, this app reads up to 1")},
        {"page size 4096", checks("PRAGMA page_size = 4096; VACUUM"), refusal(7, kSettings, "page size")},
        {"WAL", [](const std::filesystem::path& dir) { return patched(dir, 18, "\x02\x02"); },
         refusal(7, kSettings, "not a rollback-journal file (WAL)")},
        {"schema format 3", [](const std::filesystem::path& dir) { return patched(dir, 44, be(3)); },
         refusal(7, kSettings, "schema format 3")},
        {"auto-vacuum", [](const std::filesystem::path& dir) { return patched(dir, 52, be(3)); },
         refusal(7, kSettings, "auto-vacuum")},
        {"UTF-16", [](const std::filesystem::path& dir) { return patched(dir, 56, be(2)); },
         refusal(7, kSettings, "text encoding 2, not UTF-8")},
        // Bytes behind the header's last page are no part of the sealed pack.
        {"padding behind the last page",
         [](const std::filesystem::path& dir) {
             const auto file = pack(dir);
             // Exactly one page of zeros. The file is still a whole number of pages, so just the
             // comparison with the header's page count can notice it.
             packtest::writeBytes(file, packtest::bytesOf(file) + std::string(16384, '\0'));
             return file;
         },
         refusal(8, kSizeNotHeader, ""), true},
        {"a byte behind the last page",
         [](const std::filesystem::path& dir) {
             const auto file = pack(dir);
             // One byte leaves the size no longer a multiple of the page size, unlike the row
             // above.
             packtest::writeBytes(file, packtest::bytesOf(file) + "x");
             return file;
         },
         refusal(8, kSizeNotHeader, ""), true},
        {"the last page cut off",
         [](const std::filesystem::path& dir) {
             const auto file = pack(dir);
             // Cuts one full page while the header still counts it.
             std::filesystem::resize_file(file, std::filesystem::file_size(file) - 16384);
             return file;
         },
         refusal(8, kSizeNotHeader, ""), true},
        {"a page count not valid for this change",
         [](const std::filesystem::path& dir) { return patched(dir, 92, be(0xFFFFFFFF)); },
         refusal(8, kSizeNotHeader, ""), true},
        {"exactly the byte limit", pack, kOpened, false, 0},
        {"one byte over the limit", pack, "2 | " + kCannot + "the file is larger than a pack can be | {size} bytes",
         false, -1},
        // The store and its record of the format.
        {"an empty store", [](const std::filesystem::path& dir) { return store(dir, ""); },
         refusal(8, "the file holds no pack", "an empty store")},
        {"tables but no record",
         [](const std::filesystem::path& dir) { return store(dir, "CREATE TABLE t (x INTEGER) STRICT"); },
         refusal(3, "it is not a Ferrow pack", "tables but no schema_migrations")},
        {"a record table of its own",
         [](const std::filesystem::path& dir) {
             // The table has the runner's name but its own definition. It therefore gets past the
             // "no schema_migrations" refusal and must be caught by a look at the definition.
             return store(dir, "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT, sha256 BLOB)");
         },
         refusal(7, kLayout, "schema_migrations is not the runner's table")},
        {"user_version 0", checks("PRAGMA user_version = 0"),
         refusal(6, "its record of the pack format is not this app's", "user_version 0, records up to 1")},
        {"a damaged record", checks("UPDATE schema_migrations SET sha256 = zeroblob(31)"),
         refusal(6, "its record of the pack format is not this app's", "a damaged record")},
        {"an edited record", checks("UPDATE schema_migrations SET sha256 = zeroblob(32)"),
         refusal(6, "its record of the pack format is not this app's", "migration 1 (pack) was edited"), true},
        // The layout, checked before any page of content is read.
        {"an extra index over a damaged page",
         [](const std::filesystem::path& dir) {
             // The file has two faults, and the expected answer names the layout. That fixes the
             // order of the checks: had the content been read first, the damaged page would have
             // been reported.
             const auto file = edited(dir, "CREATE INDEX extra ON take (name)", true);
             auto bytes = packtest::bytesOf(file);
             // Replaces the last page by as many bytes, so the file's size still agrees with its
             // header.
             bytes.replace(bytes.size() - 16384, 16384, std::string(16384, '\xff'));
             packtest::writeBytes(file, bytes);
             return file;
         },
         refusal(7, kLayout, kPristineDiffers)},
        {"an extra trigger", checks("CREATE TRIGGER extra AFTER INSERT ON take BEGIN SELECT 1; END"),
         refusal(7, kLayout, kPristineDiffers)},
        {"an extra view", checks("CREATE VIEW extra AS SELECT 1 AS one"), refusal(7, kLayout, kPristineDiffers)},
        {"an edited CHECK",
         checks("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'BETWEEN 1 AND 9', "
                "'BETWEEN 1 AND 99') WHERE name = 'rig'; PRAGMA writable_schema = OFF"),
         refusal(7, kLayout, kPristineDiffers)},
        // The content.
        {"a damaged page",
         [](const std::filesystem::path& dir) {
             const auto file = pack(dir);
             auto bytes = packtest::bytesOf(file);
             // The same damage as in the row with the extra index, but under a correct layout, so
             // here it is integrity_check that reports it. The words after that name are SQLite's
             // own, hence the prefix match.
             bytes.replace(bytes.size() - 16384, 16384, std::string(16384, '\xff'));
             packtest::writeBytes(file, bytes);
             return file;
         },
         refusal(8, kDamaged, "integrity_check: "), true},
        {"a speaker count of 10", checks("UPDATE rig SET speaker_count = 10"),
         refusal(8, kDamaged, "integrity_check: CHECK constraint failed in rig")},
        {"a dangling reference", checks("DELETE FROM amp_model"),
         refusal(8, kDamaged, "foreign_key_check: a row in rig")},
        {"a spare catalog row", checks("INSERT INTO mic_model (name) VALUES ('Spare')"),
         refusal(8, "the pack holds rows nothing in it uses", "an unreferenced rig or catalog row")},
        {"501 takes",
         checks("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 499) INSERT INTO take "
                "(number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) SELECT 10 + i, "
                "1, 'v', 'i', 1, 20.0, 20000.0, 10.0, 2.0 FROM k"),
         refusal(8, "the pack holds more than a pack can hold",
                 "takes 501, most channels 2, most mixes 1, most strips 2")},
        {"a changed lookup row", checks("UPDATE cab_back SET label = 'Open' WHERE code = 'open'"),
         refusal(7, "its fixed lists are not a pack's", "the seeded rows of cab_back differ")},
        {"no seal", checks("DELETE FROM pack_seal"), refusal(9, "the pack has no seal", "pack_seal is empty")},
        {"a change after sealing",
         [](const std::filesystem::path& dir) { return edited(dir, "UPDATE pack SET title = 'Red Room'", false); },
         refusal(9, "its content does not match its seal: it was damaged or changed after it was made", "stored "),
         true},
        {"a resealed change that keeps every rule", checks("UPDATE pack SET title = 'Red Room'"), kOpened},
        {"a card in mm", checks("UPDATE pack SET distance_unit_id = 1"),
         refusal(8, "the pack breaks one of a pack's rules", "rule: unit")},
        {"a grille mic without an aim", checks("UPDATE channel SET aim_deg = NULL WHERE ordinal = 1"),
         refusal(8, "the pack breaks one of a pack's rules", "rule: placement")},
        {"a rear mic on a closed back",
         checks("UPDATE rig SET cab_back_id = 1; UPDATE channel SET slot_id = 6 WHERE slot_id = 5"),
         refusal(8, "the pack breaks one of a pack's rules", "rule: rear")},
        {"two rates in a take", checks("UPDATE ir SET sample_rate = 44100 WHERE channel_id = 2"),
         refusal(8, "the pack breaks one of a pack's rules", "rule: rate")},
        {"a sample beyond 8",
         checks("UPDATE ir SET samples = CAST(X'00001841' || substr(samples, 5) AS BLOB) WHERE channel_id = 1"),
         refusal(8, "the pack holds what a pack cannot hold",
                 "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000")},
        {"a take number beyond 32 bits", checks("UPDATE take SET number = 4294967296 WHERE number = 3"),
         refusal(8, "the pack holds a number out of range", "number")},
        {"a blob over 4 MiB",
         checks("UPDATE ir SET samples = zeroblob(4194308), frames = 1048577 WHERE channel_id = 1"),
         refusal(8, kDamaged, "integrity_check: CHECK constraint failed in ir")},
    };

    int index = 0;
    for (const auto& row : rows) {
        // Numbered and not named after the row, and one for each row, because pack() uses the same
        // file name every time.
        const auto dir = root / ("row-" + std::to_string(index++));
        std::filesystem::create_directory(dir);
        // The file must exist before the expectation is finished, since "{size}" and the limit
        // come from it.
        const auto file = row.make(dir);
        ReadLimits limits;
        std::string want = row.want;
        // Rows without a limit of their own keep the default. Asking for the size just here also
        // matters for the missing file and the device, where file_size() would throw.
        if (row.limitFromSize != 1) {
            const auto size = std::filesystem::file_size(file);
            // The cast turns -1 into 2^64 - 1, and the unsigned addition wraps to size - 1: 100000
            // becomes 99999.
            limits.maxBytes = size + static_cast<std::uint64_t>(row.limitFromSize);
            if (const auto at = want.find("{size}"); at != std::string::npos)
                want.replace(at, 6, std::to_string(size));
        }
        if (const auto at = want.find("{dir}"); at != std::string::npos)
            want.replace(at, 5, dir.string());
        // All rows share one temporary folder, so it is checked after each row; otherwise a
        // leftover could be blamed on a later one.
        const auto got = outcomeOf(tarn::pack::read(file, root / "tmp", limits));
        if (row.prefix) {
            EXPECT_TRUE(got.starts_with(want)) << row.name << ":\n  got  " << got << "\n  want " << want << "...";
        } else {
            EXPECT_EQ(got, want) << row.name;
        }
        EXPECT_TRUE(isEmptyFolder(root / "tmp")) << row.name;
    }
}

TEST(PackSource, CopiesUpToTheLimitEvenOfAFileThatGrows)
{
    const auto dir = storetest::scratchDir();
    const auto file = pack(dir);
    const auto size = std::filesystem::file_size(file);
    // Opens the file afresh for each call and returns an empty string when the copy succeeds. The
    // texts lack the "could not be opened" opening, as they come straight from the exception.
    const auto refusedCopy = [&](std::uint64_t limit, const std::filesystem::path& target) -> std::string {
        tarn::pack::detail::SourceFile source(file);
        try {
            source.copyTo(target, limit, nullptr);
            return "";
        } catch (const Refused& refused) {
            return std::to_string(refused.code) + " | " + refused.message + " | " + refused.detail;
        }
    };

    EXPECT_EQ(tarn::pack::detail::SourceFile(file).size(), size);
    // The limit is inclusive: a file of exactly that many bytes is copied.
    EXPECT_EQ(refusedCopy(size, dir / "exact"), "");
    EXPECT_EQ(packtest::bytesOf(dir / "exact"), packtest::bytesOf(file));
    // Owner read and write and nothing else, so other users of the machine cannot read the copy of
    // the pack.
    EXPECT_EQ(std::filesystem::status(dir / "exact").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Opened at its size, then grown by one byte while it is copied.
    {
        // Opened before the file grows, so the size seen at opening is within the limit and just
        // the bytes met while copying go beyond it.
        tarn::pack::detail::SourceFile source(file);
        // The stream is a temporary, flushed and closed at the end of this statement, so the extra
        // byte is in the file before copyTo() starts.
        std::ofstream(file, std::ios::binary | std::ios::app) << 'x';
        try {
            source.copyTo(dir / "grown", size, nullptr);
            ADD_FAILURE() << "a file grown past the limit was copied";
        } catch (const Refused& refused) {
            EXPECT_EQ(refused, (Refused{2, "the file is larger than a pack can be",
                                        "more than " + std::to_string(size) + " bytes", 0}));
        }
    }

    // A copy is only ever a new file.
    packtest::writeBytes(dir / "taken", "someone's");
    // The source is one byte longer since the block above, hence size + 1: the limit must not be
    // what refuses this copy. The existing target is.
    EXPECT_EQ(refusedCopy(size + 1, dir / "taken"),
              "1 | a temporary copy could not be made | " + (dir / "taken").string() + ": File exists (errno 17)");
    // The refusal must come before the target is truncated or written.
    EXPECT_EQ(packtest::bytesOf(dir / "taken"), "someone's");
}

TEST(PackRead, TheHardenedConnectionWritesNothingAndRunsNothingTheFileHolds)
{
    const auto dir = storetest::scratchDir();
    const auto file = pack(dir);
    // Declared before the connection and so destroyed after it. The test reads the steps left in
    // it once the file is open.
    korvex::sql::StepBudget budget{0, std::chrono::steady_clock::time_point::max(), nullptr};
    // The last two arguments are the time in milliseconds and the number of steps.
    const Db db = tarn::pack::detail::openHardened(file, budget, 5000, 100000);
    sqlite3* handle = db.handle();
    EXPECT_EQ(korvex::sql::pragmaInteger(db, "query_only", "query_only"), 1);
    for (const auto& [option, want] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
                                       {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0}, {SQLITE_DBCONFIG_ENABLE_VIEW, 0}}) {
        // Starts at a value that is neither on nor off, so an option that SQLite did not answer
        // would fail the comparison.
        int now = -1;
        // A negative setting changes nothing and just reports the current state through the
        // pointer.
        sqlite3_db_config(handle, option, -1, &now);
        EXPECT_EQ(now, want) << "option " << option;
    }
    // sqlite3_limit() with -1 works in the same way: it returns the limit in force and leaves it
    // alone.
    for (const auto& [limit, want] :
         {std::pair{SQLITE_LIMIT_LENGTH, 4096}, {SQLITE_LIMIT_SQL_LENGTH, 4096}, {SQLITE_LIMIT_EXPR_DEPTH, 100},
          {SQLITE_LIMIT_COLUMN, 64}, {SQLITE_LIMIT_COMPOUND_SELECT, 4}, {SQLITE_LIMIT_FUNCTION_ARG, 8},
          {SQLITE_LIMIT_ATTACHED, 0}})
        EXPECT_EQ(sqlite3_limit(handle, limit, -1), want) << "limit " << limit;
    EXPECT_LT(budget.stepsLeft, 100000) << "the schema was parsed under the budget";
    // With no attached database allowed, the statement has to fail, and the check after it makes
    // sure that no file was created on the way.
    EXPECT_NE(sqlite3_exec(handle, ("ATTACH DATABASE '" + (dir / "other.db").string() + "' AS other").c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.db"));
    // The statement is valid for a pack's schema, so the refusal comes from the connection and not
    // from the SQL.
    EXPECT_NE(sqlite3_exec(handle, "DELETE FROM mix_strip", nullptr, nullptr, nullptr), SQLITE_OK);

    // Too few steps, or a deadline already past, stop the parse itself.
    for (const auto& [timeout, steps] : {std::pair<std::uint64_t, std::uint64_t>{5000, 1}, {0, 100000}}) {
        // The first pair has time but a single step, the second has steps but no time, so each
        // limit is seen to stop the opening by itself.
        try {
            tarn::pack::detail::openHardened(file, budget, timeout, steps);
            ADD_FAILURE() << "opened with " << steps << " steps in " << timeout << " ms";
        } catch (const korvex::sql::sqlite::StoreError& error) {
            // SQLite may report an extended code; its low byte is the primary code.
            EXPECT_EQ(error.sqliteCode & 0xff, SQLITE_INTERRUPT) << error.what();
        }
    }
}

// A format of two steps, the second adding a table and marking the card, so
// that what the reader returns shows whether it migrated the copy.
TEST(PackRead, AnEarlierFormatIsComparedWithItsOwnStepAndMigrated)
{
    const auto dir = storetest::scratchDir();
    // Step 1 is the app's real migration and step 2 is made up here, so the test does not depend
    // on the app having a second step.
    const auto chain = korvex::sql::loadMigrations(
        {{"0001_pack.sql", tarn::pack::migrations()[0].sql},
         {"0002_note.sql", "CREATE TABLE pack_note (id INTEGER PRIMARY KEY, note TEXT NOT NULL) STRICT;\n"
                           "UPDATE pack SET title = title || ' (step 2)';\n"}});
    // Goes to the inner read(), which takes the chain of migrations as an argument; the public one
    // knows just the app's own.
    const auto read = [&](const std::filesystem::path& file, std::span<const korvex::sql::Migration> with) {
        return tarn::pack::detail::read(file, dir / "tmp", ReadLimits{}, with);
    };

    const auto earlier = pack(dir);
    const auto opened = read(earlier, chain);
    ASSERT_TRUE(opened) << outcomeOf(opened);
    // The step is the one the file was made at, even though its content comes back migrated, as
    // the title shows.
    EXPECT_EQ(opened.value().formatStep, 1);
    EXPECT_EQ(opened.value().contents.card.title, "Blue Room Cab (step 2)");

    // A pack made at step 2 is compared with the whole chain.
    std::filesystem::create_directory(dir / "newest");
    const auto newest = pack(dir / "newest");
    {
        // The block closes this connection before reseal() opens its own.
        const Db db = korvex::sql::openStore(newest, tarn::pack::packProfile(), false, OpenMode::Existing);
        korvex::sql::migrate(db, tarn::pack::packProfile(), chain);
        // The header's version has to agree with the two records in schema_migrations, or the pack
        // would be refused for its record.
        db.exec("PRAGMA user_version = 2");
    }
    // Step 2 changed the title after the pack was sealed, so the old seal no longer fits.
    packfuzz::reseal(newest);
    const auto current = read(newest, chain);
    ASSERT_TRUE(current) << outcomeOf(current);
    EXPECT_EQ(current.value().formatStep, 2);
    // The mark stands there once: a pack already at step 2 is not migrated again.
    EXPECT_EQ(current.value().contents.card.title, "Blue Room Cab (step 2)");
    // The same file through the public read(), whose chain ends at step 1, is refused as too new.
    EXPECT_EQ(outcomeOf(tarn::pack::read(newest, dir / "tmp", ReadLimits{})),
              refusal(5, "it was made by a newer version of the app; update the app",
                      "format 2, this app reads up to 1"));

    // A step-1 pack that already holds step 2's table is not a step-1 pack.
    std::filesystem::create_directory(dir / "mixed");
    // The table is defined exactly as step 2 would define it, while the pack still says step 1.
    // Compared with the finished chain its layout would fit, so the refusal shows that a pack is
    // held against the schema of its own step.
    const auto mixed =
        edited(dir / "mixed", "CREATE TABLE pack_note (id INTEGER PRIMARY KEY, note TEXT NOT NULL) STRICT", true);
    EXPECT_EQ(outcomeOf(read(mixed, chain)), refusal(7, kLayout, kPristineDiffers));
    EXPECT_TRUE(isEmptyFolder(dir / "tmp"));
}

TEST(PackRead, ACancelDuringTheCopyOrTheChecksEndsAsCancelled)
{
    const auto dir = storetest::scratchDir();
    const auto small = pack(dir);
    const auto large = dir / "most-rows.ferrowpack";
    // A pack with this many rows keeps the checks busy long enough for the watcher thread to set
    // the flag in the middle of them.
    packfuzz::writePack(large, packfuzz::mostRows());
    const std::string cancelledText = "10 | " + kCannot + "it was cancelled | ";

    // Already set when the read begins, so the first part of the test covers a cancel at the
    // start.
    std::atomic<bool> cancel{true};
    ReadLimits limits;
    // The reader gets a pointer, so the flag can change while it works; it has to outlive both
    // calls.
    limits.cancel = &cancel;
    EXPECT_EQ(outcomeOf(tarn::pack::read(small, dir / "tmp", limits)), cancelledText);
    EXPECT_TRUE(isEmptyFolder(dir / "tmp"));

    // Set once the copy is made and the pristine store begun: the checks of
    // the copy, which take far longer, notice it.
    cancel = false;
    // Lets the watcher end when the read finishes without the pristine store being seen. Without
    // it a failing read would leave join() waiting forever.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done) {
            // The temporary folder may not exist yet. With the error code, opening it then gives
            // an empty iteration instead of an exception, which would end the program from this
            // thread.
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(dir / "tmp", error))
                if (std::filesystem::exists(entry.path() / "pristine.db")) {
                    cancel = true;
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto got = outcomeOf(tarn::pack::read(large, dir / "tmp", limits));
    done = true;
    watcher.join();
    // Separates two failures: if this one fails, the flag was never set, and the next check says
    // nothing about how the reader handles a cancel.
    EXPECT_TRUE(cancel) << "the watcher saw the pristine store";
    EXPECT_EQ(got, cancelledText);
    EXPECT_TRUE(isEmptyFolder(dir / "tmp"));
}

// The largest packs a pack may be, by rows and by bytes, open with every
// budget at half of what the opener gives, so that the budgets are at least
// twice what SQLite spends on them; SQLite's own memory stays under 64 MiB.
TEST(PackRead, TheLargestPacksOpenWithHalfTheBudgets)
{
    const auto dir = storetest::scratchDir();
    for (const auto& [name, contents] :
         {std::pair{"most-rows", packfuzz::mostRows()}, {"most-bytes", packfuzz::mostBytes()}}) {
        const auto file = dir / (std::string(name) + ".ferrowpack");
        packfuzz::writePack(file, contents);
        // Makes sure that the pack is within the limit before it is read, so a refusal further
        // down is not about its size.
        ASSERT_LE(std::filesystem::file_size(file), tarn::pack::PackModel::kOpenMaxBytes) << name;
        // Starts from the default limits, so the test follows them when they change.
        ReadLimits halved;
        halved.openStepsPerObject /= 2;
        halved.layoutStepsPerObject /= 2;
        halved.checkSteps /= 2;
        sqlite3_int64 now = 0;
        sqlite3_int64 peak = 0;
        // The final 1 resets the peak to the present use. Without it the peak would still include
        // the memory spent on writing the pack.
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 1);
        const auto read = tarn::pack::read(file, dir / "tmp", halved);
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
        ASSERT_TRUE(read) << name << ": " << outcomeOf(read);
        // A plain boolean check, so a mismatch prints the pack's name and not its whole contents.
        EXPECT_TRUE(read.value().contents == contents) << name;
        // 64 << 20 is 67,108,864 bytes, about a quarter of the 258 million sample bytes in the
        // second pack, so SQLite cannot be holding all the samples at once.
        EXPECT_LT(peak, sqlite3_int64{64} << 20) << name;
        // Frees the disk space before the next pack is written, as one of them is close to 256
        // MiB.
        std::filesystem::remove(file);
    }
}

// The contents reader on its own, on stores the reader's checks would have
// refused earlier, so that its own refusals are seen.
TEST(PackContentsReader, RefusesWhatCannotBeReadAsContents)
{
    const auto root = storetest::scratchDir();
    // Some edits fail narrowly. 2147483648 is one above the largest 32-bit integer and -2147483649
    // one below the smallest. Two extra bytes on a blob are half a sample. Zero frames with an
    // empty blob agree with each other and are still refused. The fixture's takes are numbered 1
    // and 3 with two channels each, so channel_id 3 is the first channel of take 3.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"DELETE FROM pack", "8 | the pack has no card | pack is empty"},
        {"UPDATE pack SET uid = zeroblob(15)", "8 | the pack's name is damaged | uid length"},
        {"DELETE FROM cab_model", "8 | a take's rig is missing | take rows without their rig"},
        {"UPDATE ir SET samples = CAST(samples || X'0000' AS BLOB) WHERE channel_id = (SELECT c.id FROM channel c "
         "JOIN take t ON t.id = c.take_id WHERE t.number = 1 AND c.ordinal = 2)",
         "8 | an impulse response is shorter or longer than it says | take 1, channel 2"},
        {"UPDATE ir SET frames = 0, samples = X'' WHERE channel_id = 1",
         "8 | an impulse response is shorter or longer than it says | take 1, channel 1"},
        {"DELETE FROM ir WHERE channel_id = 3", "8 | a microphone's impulse response is missing | take 3, channel 1"},
        {"UPDATE ir SET sample_rate = 44100 WHERE channel_id = 4",
         "8 | a take's microphones are at different sample rates | take 3"},
        {"DELETE FROM mix_master WHERE mix_id = 2", "8 | a mix's master is missing | take 3, mix Main"},
        {"UPDATE rig SET speaker_count = 2147483648", "8 | the pack holds a number out of range | speaker_count"},
        {"UPDATE mix_strip SET lpf_slope_db = -2147483649", "8 | the pack holds a number out of range | lpf_slope_db"},
    };
    int index = 0;
    for (const auto& [sql, want] : rows) {
        const auto dir = root / ("row-" + std::to_string(index++));
        std::filesystem::create_directory(dir);
        // Not resealed: readContents() is called directly, and none of these refusals is about the
        // seal.
        const auto file = edited(dir, sql, false);
        // A plain read-only connection in place of the hardened one, because just the reading of
        // the contents is under test.
        const Db db = korvex::sql::openConnection(file, OpenMode::ReadOnly);
        try {
            tarn::pack::detail::readContents(db);
            // Reached when nothing was thrown; without it an edit that was read without complaint
            // would pass.
            ADD_FAILURE() << sql << ": read";
        } catch (const Refused& refused) {
            EXPECT_EQ(std::to_string(refused.code) + " | " + refused.message + " | " + refused.detail, want) << sql;
        }
    }

    // A pack without takes reads as its card alone; the rules refuse it later.
    const auto file = edited(root, "DELETE FROM mix_strip; DELETE FROM mix_master; DELETE FROM mix; DELETE FROM ir; "
                                   "DELETE FROM channel; DELETE FROM take",
                             false);
    const Db db = korvex::sql::openConnection(file, OpenMode::ReadOnly);
    // Must return normally: a Refused thrown here is not caught and would fail the test.
    const auto contents = tarn::pack::detail::readContents(db);
    EXPECT_EQ(contents.card, packtest::contents().card);
    EXPECT_TRUE(contents.takes.empty());
}
