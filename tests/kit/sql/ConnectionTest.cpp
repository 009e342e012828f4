/*
 * Opens databases through openConnection and openStore from different starting states and in
 * different modes, and checks what comes back. For each OpenCase, prepare makes the state in a new
 * scratch folder, and expectOutcome runs the open and compares the connection or the exception
 * with the expected Outcome. The tests then look at the file to see that a refused open left it
 * alone. Two further tests cover the error codes, moving and read-only state of a connection, and
 * the error given when another connection holds the lock.
 */
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Store.h"
#include "kit/sql/StoreError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

using korvex::sql::Db;
using korvex::sql::OpenMode;
using korvex::sql::sqlite::StoreError;

namespace {

// What the path refers to before the open. An empty name and ":memory:" have a meaning of their
// own in SQLite, a new temporary database on disk or in memory, so they can never lead to an
// existing one.
enum class FileState { Missing, ZeroBytes, EmptyName, Memory, MissingFolder, Folder, InvalidUtf8 };

// The path a state stands for, made in `dir`.
std::filesystem::path prepare(FileState state, const std::filesystem::path& dir)
{
    switch (state) {
    // Only the name is returned here; no file is made.
    case FileState::Missing: return dir / "missing.db";
    case FileState::ZeroBytes: {
        const auto path = dir / "empty.db";
        // Opening the stream creates the file, and as nothing is written it stays at zero bytes.
        std::ofstream(path).flush();
        return path;
    }
    case FileState::EmptyName: return {};
    case FileState::Memory: return ":memory:";
    case FileState::MissingFolder: return dir / "no-such-folder" / "x.db";
    case FileState::Folder: {
        const auto path = dir / "folder.db";
        std::filesystem::create_directory(path);
        return path;
    }
    // The byte FF occurs in no valid UTF-8 text. The file is not created, as the path should be
    // refused before it is looked up.
    case FileState::InvalidUtf8: return dir / "bad\xFF.db";
    }
    // The listed states have all returned by now; this covers a value outside the enumeration.
    return {};
}

// What an open gives: success, a StoreError, or the refusal of the path's
// bytes (std::system_error with EILSEQ).
struct Outcome {
    enum { Opens, Fails, NotUtf8 } what;
    // The kind, code and message are compared only when the outcome is Fails, so the other two
    // outcomes leave them at their defaults.
    StoreError::Kind kind = StoreError::OpenFailed;
    int code = 0;
    const char* message = ""; // "{path}" stands for the path's text
};

constexpr Outcome kOpens { Outcome::Opens };
constexpr Outcome kNotUtf8 { Outcome::NotUtf8 };

struct OpenCase {
    const char* name;
    FileState state;
    OpenMode mode;
    // The two opens have separate outcomes because openStore asks for more: an existing file of
    // zero bytes opens as a connection but is refused as a store.
    Outcome connection;
    Outcome store; // openStore under kProfile, foreign keys on
};

// The journal mode Delete is what makes a new ":memory:" store fail, because a database in memory
// reports the mode "memory".
const korvex::sql::Profile kProfile { 0x46525754, 4096, 0, korvex::sql::JournalMode::Delete, 2, true, 100 };

std::string withPath(std::string message, const std::filesystem::path& path)
{
    // Replaces the first "{path}", which is 6 characters long. A message without it, such as the
    // one for the empty name, is returned unchanged.
    const auto at = message.find("{path}");
    if (at != std::string::npos)
        message.replace(at, 6, path.native());
    return message;
}

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenModes : public ::testing::TestWithParam<OpenCase> {};

} // namespace

// Runs one open and checks it against the expected outcome.
template <class Open>
void expectOutcome(const Outcome& expected, const std::filesystem::path& dir, const std::filesystem::path& path,
                   Open&& open)
{
    // Counts the entries of the folder before the open; a default directory_iterator marks the
    // end. The count is compared again when the path's bytes are refused.
    const auto before = std::distance(std::filesystem::directory_iterator(dir), {});
    try {
        Db db = open();
        // Reached when the open threw nothing, so a case that expects a refusal is reported here.
        EXPECT_EQ(expected.what, Outcome::Opens);
        EXPECT_NE(db.handle(), nullptr);
    } catch (const StoreError& e) {
        // A failed ASSERT leaves this helper only, so the checks that follow in the calling test
        // still run.
        ASSERT_EQ(expected.what, Outcome::Fails) << e.what();
        EXPECT_EQ(e.kind, expected.kind);
        EXPECT_EQ(e.sqliteCode, expected.code);
        EXPECT_EQ(e.what(), withPath(expected.message, path));
    } catch (const std::system_error& e) {
        ASSERT_EQ(expected.what, Outcome::NotUtf8) << e.what();
        EXPECT_EQ(e.code().value(), EILSEQ);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), before) << "nothing is created";
    }
}

TEST_P(OpenModes, OpenConnection)
{
    const OpenCase& c = GetParam();
    const auto dir = storetest::scratchDir();
    const auto path = prepare(c.state, dir);
    expectOutcome(c.connection, dir, path, [&] { return korvex::sql::openConnection(path, c.mode); });
    // Create is left out because it is the one mode here that makes the missing file.
    if (c.state == FileState::Missing && c.mode != OpenMode::Create) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "a failed open creates nothing";
    }
}

TEST_P(OpenModes, OpenStore)
{
    const OpenCase& c = GetParam();
    const auto dir = storetest::scratchDir();
    const auto path = prepare(c.state, dir);
    expectOutcome(c.store, dir, path, [&] { return korvex::sql::openStore(path, kProfile, true, c.mode); });
    if (c.store.what == Outcome::Fails && c.state == FileState::Missing) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "a refused open creates nothing";
    }
    // SQLite takes a file of zero bytes as an empty database and would accept writes to it, so a
    // store set up before the refusal would show as a larger file.
    if (c.store.what == Outcome::Fails && c.state == FileState::ZeroBytes) {
        EXPECT_EQ(std::filesystem::file_size(path), 0u) << "a refused open writes nothing";
    }
}

// This and kCannotOpen carry the same SQLite code and differ in kind. NoDatabase means that
// nothing exists at the path and the mode may not create it. OpenFailed is used when Create cannot
// make the file, or when a folder is in its place.
const Outcome kNotThere { Outcome::Fails, StoreError::NoDatabase, SQLITE_CANTOPEN,
                         "no database at {path}: unable to open database file" };
const Outcome kCannotOpen { Outcome::Fails, StoreError::OpenFailed, SQLITE_CANTOPEN,
                            "cannot open {path}: unable to open database file" };
// The code is 0 because SQLite reported no error; the refusal comes from the check on the file's
// size.
const Outcome kEmptyFile { Outcome::Fails, StoreError::NoDatabase, 0, "{path} is empty: there is no store in it" };
const Outcome kNoEmptyName { Outcome::Fails, StoreError::NoDatabase, 0,
                             "no database at \"\": SQLite makes a new one for this name, it never opens one" };
const Outcome kNoMemory { Outcome::Fails, StoreError::NoDatabase, 0,
                          "no database at \":memory:\": SQLite makes a new one for this name, it never opens one" };
const Outcome kMemoryJournal { Outcome::Fails, StoreError::ProfileDiffers, 0,
                               ":memory:: the store needs journal_mode = delete, the database has memory" };
// The system lets a folder be opened for reading, so the open itself succeeds and the first read
// fails, with a read error instead of SQLITE_CANTOPEN.
const Outcome kFolderRead { Outcome::Fails, StoreError::OpenFailed, SQLITE_IOERR_READ,
                            "cannot open {path}: disk I/O error" };

// The two outcome columns differ in three rows: ZeroBytesExisting and ZeroBytesReadOnly, where the
// store refuses an empty file, and MemoryCreate, where the journal mode does not match the
// profile. The first string of each row becomes part of the test's name.
INSTANTIATE_TEST_SUITE_P(
    States, OpenModes,
    ::testing::Values(
        // name, state, mode, openConnection, openStore
        OpenCase { "MissingCreate", FileState::Missing, OpenMode::Create, kOpens, kOpens },
        OpenCase { "MissingExisting", FileState::Missing, OpenMode::Existing, kNotThere, kNotThere },
        OpenCase { "MissingReadOnly", FileState::Missing, OpenMode::ReadOnly, kNotThere, kNotThere },
        OpenCase { "ZeroBytesCreate", FileState::ZeroBytes, OpenMode::Create, kOpens, kOpens },
        OpenCase { "ZeroBytesExisting", FileState::ZeroBytes, OpenMode::Existing, kOpens, kEmptyFile },
        OpenCase { "ZeroBytesReadOnly", FileState::ZeroBytes, OpenMode::ReadOnly, kOpens, kEmptyFile },
        OpenCase { "EmptyNameCreate", FileState::EmptyName, OpenMode::Create, kOpens, kOpens },
        OpenCase { "EmptyNameExisting", FileState::EmptyName, OpenMode::Existing, kNoEmptyName, kNoEmptyName },
        OpenCase { "EmptyNameReadOnly", FileState::EmptyName, OpenMode::ReadOnly, kNoEmptyName, kNoEmptyName },
        OpenCase { "MemoryCreate", FileState::Memory, OpenMode::Create, kOpens, kMemoryJournal },
        OpenCase { "MemoryExisting", FileState::Memory, OpenMode::Existing, kNoMemory, kNoMemory },
        OpenCase { "MemoryReadOnly", FileState::Memory, OpenMode::ReadOnly, kNoMemory, kNoMemory },
        OpenCase { "MissingFolderCreate", FileState::MissingFolder, OpenMode::Create, kCannotOpen, kCannotOpen },
        OpenCase { "MissingFolderExisting", FileState::MissingFolder, OpenMode::Existing, kNotThere, kNotThere },
        OpenCase { "MissingFolderReadOnly", FileState::MissingFolder, OpenMode::ReadOnly, kNotThere, kNotThere },
        OpenCase { "FolderCreate", FileState::Folder, OpenMode::Create, kCannotOpen, kCannotOpen },
        OpenCase { "FolderExisting", FileState::Folder, OpenMode::Existing, kCannotOpen, kCannotOpen },
        OpenCase { "FolderReadOnly", FileState::Folder, OpenMode::ReadOnly, kFolderRead, kFolderRead },
        OpenCase { "InvalidUtf8Create", FileState::InvalidUtf8, OpenMode::Create, kNotUtf8, kNotUtf8 },
        OpenCase { "InvalidUtf8Existing", FileState::InvalidUtf8, OpenMode::Existing, kNotUtf8, kNotUtf8 },
        OpenCase { "InvalidUtf8ReadOnly", FileState::InvalidUtf8, OpenMode::ReadOnly, kNotUtf8, kNotUtf8 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Connections, AreSerializedWithExtendedCodes)
{
    const auto dir = storetest::scratchDir();
    Db db = korvex::sql::openConnection(dir / "x.db", OpenMode::Create);
    EXPECT_TRUE(std::filesystem::exists(dir / "x.db"));
    db.exec("CREATE TABLE u (id INTEGER PRIMARY KEY); INSERT INTO u VALUES (1)");
    try {
        // Repeats the key 1. Without extended codes the error would be the general
        // SQLITE_CONSTRAINT (19), which does not tell which constraint failed.
        db.exec("INSERT INTO u VALUES (1)");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.sqliteCode, SQLITE_CONSTRAINT_PRIMARYKEY) << "extended, not the primary 19";
    }
    // A moved connection leaves nothing behind to close twice.
    Db moved = std::move(db);
    // Reads the moved-from object on purpose: its null handle shows that the connection has one
    // owner.
    EXPECT_EQ(db.handle(), nullptr);
    EXPECT_NE(moved.handle(), nullptr);

    Db readOnly = korvex::sql::openConnection(dir / "x.db", OpenMode::ReadOnly);
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so the
    // exact value matters.
    EXPECT_EQ(sqlite3_db_readonly(readOnly.handle(), "main"), 1);
}

TEST(Connections, ABusyStoreSaysDatabaseIsLocked)
{
    const auto dir = storetest::scratchDir();
    Db first = korvex::sql::openConnection(dir / "x.db", OpenMode::Create);
    Db second = korvex::sql::openConnection(dir / "x.db", OpenMode::Existing);
    // The table is committed first. The exclusive transaction then stays open and holds the lock
    // until the COMMIT at the end.
    first.exec("CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1);");
    try {
        // IMMEDIATE asks for the write lock at once; a plain BEGIN would succeed here and the
        // conflict would show only at a later statement.
        second.exec("BEGIN IMMEDIATE");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ScriptFailed);
        EXPECT_EQ(e.sqliteCode, SQLITE_BUSY);
        EXPECT_STREQ(e.what(), "SQL failed (BEGIN IMMEDIATE): database is locked");
    }
    first.exec("COMMIT");
}
