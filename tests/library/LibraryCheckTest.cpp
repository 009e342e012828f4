/*
 * Runs transfer::check and transfer::checkForSwitch against good, damaged, locked and unreadable
 * library files, and compares the refusals field by field. A table of damaged files feeds one
 * parameterised test; the other cases build their file with library() and have tests of their own.
 * A passed check hands back a held file and its lock, which last as long as the Checked value, so
 * several tests drop that value before they lock the file again. checkForSwitch returns only a
 * path and keeps no lock. Where another process or thread has to hold something, the test waits
 * for its signal before it checks.
 */
#include "TestFiles.h"

#include "kit/sql/Store.h"
#include "library/LibraryCheck.h"
#include "library/Migrations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

using namespace tarn::library;
using detail::Refusal;
using librarytest::Child;

namespace {

class LibraryCheck : public librarytest::FilesTest
{
};

// The default of 100 is the length of the SQLite database header. A file shorter than n gives what
// it has.
std::string headerOf(const std::filesystem::path& path, std::size_t n = 100)
{
    return librarytest::bytesOf(path).substr(0, n);
}

// A store with the library's settings but for the ones changed.
std::filesystem::path storeWith(const std::filesystem::path& path, const std::function<void(korvex::sql::Profile&)>& change)
{
    // Starting from the library's own profile means that a refusal comes from the one setting that
    // was changed, or, with no change, from the table t that is written without a migration
    // record.
    korvex::sql::Profile profile = libraryProfile();
    change(profile);
    korvex::sql::openStore(path, profile, false, korvex::sql::OpenMode::Create).exec("CREATE TABLE t (x INTEGER)");
    return path;
}

// Makes a complete library, then runs the optional SQL over a plain connection that skips the
// library's own checks. Both are temporaries, so neither is still open here when the path is
// returned.
std::filesystem::path library(const std::filesystem::path& path, const char* sql = nullptr)
{
    librarytest::newStore(path);
    if (sql != nullptr)
        librarytest::rawConnection(path).exec(sql);
    return path;
}

struct Damaged
{
    // Also the test's name in gtest, so it may hold only letters, digits and underscores, and no
    // two rows may share one.
    const char* name;
    // Builds the file under dir and returns the path to check, which may lie elsewhere (/dev/null)
    // or not exist at all.
    std::function<std::filesystem::path(const std::filesystem::path& dir)> make;
    int code;
    // Set only with code 8: 1 for not a library, 2 for a newer one, 3 for a changed migration, 4
    // for other storage settings. The rows with other codes expect 0.
    int fileReason;
    const char* reason;
    // An empty string matches any detail.
    const char* detailEnd; // the detail ends with it
    // The migration that the refusal is about, or 0 where it is about none.
    int migration = 0;
};

// Without this, gtest would print a failing row as raw bytes.
void PrintTo(const Damaged& row, std::ostream* out) { *out << row.name; }

class DamagedFile : public librarytest::FilesTest, public ::testing::WithParamInterface<Damaged>
{
};

// EditedDigest keeps the 32 bytes of a SHA-256, so the record is well formed but different (code
// 8). ShortDigest halves it, which needs SQLite's check constraints switched off, and counts as
// unreadable (code 6). A page size of 65536 has a row of its own because SQLite stores it in the
// header as 1, the real number being too large for the two-byte field.
const Damaged kDamaged[] = {
    {"Folder", [](const auto& dir) { std::filesystem::create_directory(dir / "folder.db"); return dir / "folder.db"; },
     8, 1, "the file is not a Ferrow library", "not a regular file"},
    {"Fifo",
     [](const auto& dir) {
         ::mkfifo((dir / "fifo.db").c_str(), 0600);
         // An ordinary open for reading waits until a fifo has a writer. Nobody writes to this
         // one, so a check that opened it that way would hang here.
         return dir / "fifo.db";
     },
     8, 1, "the file is not a Ferrow library", "not a regular file"},
    {"DevNull", [](const auto&) { return std::filesystem::path("/dev/null"); }, 8, 1,
     "the file is not a Ferrow library", "not a regular file"},
    {"Empty",
     [](const auto& dir) {
         librarytest::writeBytes(dir / "empty.db", "");
         return dir / "empty.db";
     },
     8, 1, "the file is not a Ferrow library", "empty, or not an SQLite database"},
    {"NinetyNineBytes",
     [](const auto& dir) {
         const auto whole = library(dir / "whole.db");
         // One byte short of a full SQLite header, so the length is tested right at its limit.
         librarytest::writeBytes(dir / "short.db", headerOf(whole, 99));
         return dir / "short.db";
     },
     8, 1, "the file is not a Ferrow library", "empty, or not an SQLite database"},
    {"WrongHeader",
     [](const auto& dir) {
         std::string bytes = librarytest::bytesOf(library(dir / "lib.db"));
         // Byte 14 is the '3' in "SQLite format 3"; the rest of the file stays valid.
         bytes[14] = '4';
         librarytest::writeBytes(dir / "lib.db", bytes);
         return dir / "lib.db";
     },
     8, 1, "the file is not a Ferrow library", "empty, or not an SQLite database"},
    {"AnotherApplicationId",
     [](const auto& dir) { return storeWith(dir / "pack.db", [](auto& p) { p.applicationId = 0x46525750; }); }, 8, 1,
     "the file is not a Ferrow library", "another application_id"},
    {"PageSize4096", [](const auto& dir) { return storeWith(dir / "p.db", [](auto& p) { p.pageSize = 4096; }); }, 8,
     4, "the file was made with other storage settings", "page size or auto-vacuum"},
    {"PageSize65536", [](const auto& dir) { return storeWith(dir / "p.db", [](auto& p) { p.pageSize = 65536; }); }, 8,
     4, "the file was made with other storage settings", "page size or auto-vacuum"},
    {"AutoVacuumOff", [](const auto& dir) { return storeWith(dir / "v.db", [](auto& p) { p.autoVacuum = 0; }); }, 8,
     4, "the file was made with other storage settings", "page size or auto-vacuum"},
    {"AutoVacuumFull", [](const auto& dir) { return storeWith(dir / "v.db", [](auto& p) { p.autoVacuum = 1; }); }, 8,
     4, "the file was made with other storage settings", "page size or auto-vacuum"},
    {"Wal", [](const auto& dir) { return library(dir / "wal.db", "PRAGMA journal_mode = WAL"); }, 8, 4,
     "the file was made with other storage settings", "a WAL database (header bytes 18-19)"},
    {"TablesWithoutRecord", [](const auto& dir) { return storeWith(dir / "t.db", [](auto&) {}); }, 8, 1,
     "the file is not a Ferrow library", "tables but no schema_migrations"},
    {"NewerMigration",
     [](const auto& dir) {
         // The store already has the record of migration 1. Adding version 2 puts it one ahead of
         // the program, and the refusal must name that migration.
         return library(dir / "newer.db",
                        "INSERT INTO schema_migrations (version, name, sha256) VALUES (2, 'later', zeroblob(32))");
     },
     8, 2, "it was made by a newer version of the app", "", 2},
    {"EditedDigest",
     [](const auto& dir) { return library(dir / "edited.db", "UPDATE schema_migrations SET sha256 = zeroblob(32)"); },
     8, 3, "it was made with an earlier draft of the app's database layout (migration 1 changed)", "", 1},
    {"ShortDigest",
     [](const auto& dir) { return library(dir / "short.db", "PRAGMA ignore_check_constraints = ON;"
                                                   "UPDATE schema_migrations SET sha256 = zeroblob(16)"); },
     6, 0, "the file could not be read as a library", ": a damaged migration record"},
    {"Missing", [](const auto& dir) { return dir / "absent.db"; }, 1, 0, "the file is not there",
     ": No such file or directory"},
};

} // namespace

TEST_P(DamagedFile, IsRefusedWithItsReason)
{
    const Damaged& row = GetParam();
    const auto path = row.make(dir);
    const auto result = transfer::check(path);
    ASSERT_FALSE(result.ok());
    const Refusal& r = result.refusal();
    EXPECT_EQ(r.code, row.code);
    EXPECT_EQ(r.fileReason, row.fileReason);
    EXPECT_EQ(r.migration, row.migration);
    EXPECT_EQ(r.message, std::string("The library was not opened: ") + row.reason);
    const std::string end = row.detailEnd;
    // Only the end is compared, because what comes before it can depend on the test's folder.
    EXPECT_TRUE(r.detail.size() >= end.size() && r.detail.compare(r.detail.size() - end.size(), end.size(), end) == 0)
        << r.detail;
    // Nothing is left held: the same file can be locked again at once.
    if (const auto identity = detail::identityAt(path); identity && std::filesystem::is_regular_file(path)) {
        // A lock still held by the check would make this one heldElsewhere, even within the same
        // process. Folders, fifos and devices are left out, as is the path where no file exists.
        EXPECT_EQ(detail::LibraryLock(*identity, path).state, detail::LibraryLock::held);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFile, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryCheck, AGoodLibraryThroughALinkIsHeldAndLockedUnderItsCanonicalPath)
{
    const auto path = library(dir / "library.db");
    std::filesystem::create_symlink(path, dir / "link.db");
    const auto bytes = librarytest::bytesOf(path);

    auto result = transfer::check(dir / "link.db");
    ASSERT_TRUE(result.ok()) << result.refusal().message << " [" << result.refusal().detail << "]";
    transfer::Checked& checked = result.value();
    EXPECT_EQ(checked.path, std::filesystem::canonical(path));
    EXPECT_EQ(checked.identity, *detail::identityAt(path));
    EXPECT_GE(checked.file.fd, 0);
    ASSERT_TRUE(checked.lock);
    EXPECT_EQ(checked.lock->state, detail::LibraryLock::held);
    EXPECT_FALSE(checked.journal);
    // A second lock is turned away although the first belongs to the same process, and although it
    // is asked for by the real path and not by the link.
    EXPECT_EQ(detail::LibraryLock(checked.identity, path).state, detail::LibraryLock::heldElsewhere);

    // Moving keeps the lock; destroying lets it go. Nothing was written.
    transfer::Checked moved = std::move(checked);
    // The moved-from value gives up its descriptor, so the file has one owner and is not closed
    // twice.
    EXPECT_EQ(checked.file.fd, -1);
    EXPECT_EQ(detail::LibraryLock(moved.identity, path).state, detail::LibraryLock::heldElsewhere);
    // Assigning an empty Checked destroys what was held, and with it the lock; the next line can
    // then take it.
    moved = transfer::Checked();
    EXPECT_EQ(detail::LibraryLock(*detail::identityAt(path), path).state, detail::LibraryLock::held);
    EXPECT_EQ(librarytest::bytesOf(path), bytes);
}

// The first file differs from the refused TablesWithoutRecord only in having no table. It is the
// presence of tables without a migration record that marks a file as foreign, not the missing
// record alone.
TEST_F(LibraryCheck, AnEmptyDatabaseAndAnOlderLibraryPass)
{
    // The right header and no schema objects: the opening migrates it.
    korvex::sql::openStore(dir / "bare.db", libraryProfile(), false, korvex::sql::OpenMode::Create);
    auto bare = transfer::check(dir / "bare.db");
    ASSERT_TRUE(bare.ok()) << bare.refusal().message;
    EXPECT_FALSE(bare.value().journal);

    // Fewer migrations than the program knows: an empty record is the oldest.
    const auto older = library(dir / "older.db", "DELETE FROM schema_migrations");
    EXPECT_TRUE(transfer::check(older).ok());
}

TEST_F(LibraryCheck, AFileLockedByAnotherProcessIsOpenElsewhere)
{
    const auto path = library(dir / "library.db");
    Child holder([&](Child& self) {
        detail::LibraryLock lock(*detail::identityAt(path), path);
        self.signal(lock.state == detail::LibraryLock::held ? 'y' : 'n');
        self.wait();
        return 0;
    });
    char held = 0;
    // Waiting for the child's signal makes sure that its lock is in place before the check runs.
    ASSERT_TRUE(holder.wait(&held));
    ASSERT_EQ(held, 'y');
    const auto result = transfer::check(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.refusal().code, 9);
    EXPECT_EQ(result.refusal().message, "The library was not opened: it is open in another window of the app");
    EXPECT_EQ(result.refusal().detail, path.string());
}

// A check on a worker thread meets a file that this process is opening: the
// opening holds its lock and is inside a transaction, not yet registered. The
// check must refuse it without ever closing a descriptor on it, which would
// drop the opening's SQLite locks.
TEST_F(LibraryCheck, ACheckOfAFileBeingOpenedHereLeavesItsLocksAlone)
{
    const auto path = library(dir / "library.db");
    librarytest::WriteProbe writer(path);

    // This check and the transaction below stand in for an opening that is half done: lock held,
    // write lock taken, nothing registered.
    auto opening = transfer::check(path);
    ASSERT_TRUE(opening.ok());
    korvex::sql::Db db = librarytest::rawConnection(path);
    db.exec("BEGIN IMMEDIATE");
    ASSERT_EQ(writer.tryWrite(), 'b');

    std::optional<Result<transfer::Checked>> second;
    // SQLite's locks on Unix are fcntl locks, which belong to the process: closing any descriptor
    // of the file, on any thread, drops them all. Joining at once makes the result readable
    // without further locking.
    std::thread([&] { second = transfer::check(path); }).join();
    ASSERT_TRUE(second && !second->ok());
    EXPECT_EQ(second->refusal().code, 9);
    // The answer was 'b' before the second check as well, so a different one here would mean that
    // the check had dropped the write lock.
    EXPECT_EQ(writer.tryWrite(), 'b') << "the opening's write lock is still held";
    db.exec("ROLLBACK");
}

TEST_F(LibraryCheck, AHotJournalIsFoundAndASwitchRefusesIt)
{
    const auto path = library(dir / "library.db");
    librarytest::leaveHotJournal(path);
    const auto bytes = librarytest::bytesOf(path);

    auto result = transfer::check(path);
    ASSERT_TRUE(result.ok()) << result.refusal().message;
    // For a plain check a journal is no reason to refuse; it is only reported to the caller.
    EXPECT_TRUE(result.value().journal);
    // Overwriting the result lets go of the lock it held. Otherwise the next check would be
    // refused because of that lock and never get as far as the journal.
    result = Result<transfer::Checked>(Refusal{});

    const auto toSwitch = transfer::checkForSwitch(path);
    ASSERT_FALSE(toSwitch.ok());
    EXPECT_EQ(toSwitch.refusal().code, 0);
    EXPECT_EQ(toSwitch.refusal().place, 1);
    EXPECT_EQ(toSwitch.refusal().message,
              "The library was not opened: a journal lies beside it: a write there is under way, or was cut short");
    EXPECT_EQ(librarytest::bytesOf(path), bytes) << "the check never rolls back";
    EXPECT_TRUE(std::filesystem::exists(path.native() + "-journal"));
}

TEST_F(LibraryCheck, ASwitchGivesTheCanonicalPathAndLetsTheLockGo)
{
    const auto path = library(dir / "library.db");
    std::filesystem::create_symlink(path, dir / "link.db");
    std::optional<Result<std::filesystem::path>> result;
    std::thread([&] { result = transfer::checkForSwitch(dir / "link.db"); }).join();
    ASSERT_TRUE(result && result->ok()) << result->refusal().message;
    EXPECT_EQ(result->value(), std::filesystem::canonical(path));
    // The lock can be taken at once, so the switch result carries a path and no hold on the file.
    EXPECT_EQ(detail::LibraryLock(*detail::identityAt(path), path).state, detail::LibraryLock::held);
}

TEST_F(LibraryCheck, PermissionsDecideAsTheUnprivilegedUser)
{
    const auto path = library(dir / "library.db");
    std::filesystem::create_directory(dir / "closed");
    const auto hidden = library(dir / "closed" / "library.db");
    // The two cases differ in where access ends: here at the folder, which cannot be entered, and
    // for the other library at the file itself, which cannot be read. Both must give code 10 and
    // not "the file is not there".
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0700), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

    // The check has to run without privileges, since root passes over permission bits. The
    // outcomes come back as one string, a line for each path.
    const std::string seen = storetest::runAsNobody([&] {
        ::setenv("XDG_RUNTIME_DIR", (dir / "nobody-run").c_str(), 1);
        std::string out;
        for (const auto& p : {path, hidden}) {
            const auto r = transfer::check(p);
            out += r.ok() ? std::string("ok") : std::to_string(r.refusal().code) + " " + r.refusal().message;
            out += "\n";
        }
        return out;
    });
    EXPECT_EQ(seen, "10 The library was not opened: the app may not read it there\n"
                    "10 The library was not opened: the app may not read it there\n");
}
