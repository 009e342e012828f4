/*
 * Opens real database files in scratch directories and checks that a store gets its profile on
 * creation, is checked against it on later opens, and is refused with a precise error when it
 * differs. Most tests start from one helper that makes a filled store, then change the file or the
 * connection behind the store layer's back and open or verify again. Connections are closed by
 * ending their scopes before the next step looks at the file. The remaining tests cover recovery
 * after a writer dies, file permissions, the step budget that interrupts long queries, and the
 * deferred open call.
 */
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "kit/sql/StoreError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using korvex::sql::Db;
using korvex::sql::JournalMode;
using korvex::sql::OpenMode;
using korvex::sql::openStore;
using korvex::sql::pragmaInteger;
using korvex::sql::pragmaText;
using korvex::sql::Profile;
using korvex::sql::sqlite::ProfileMismatch;
using korvex::sql::sqlite::StoreError;

namespace {

// The two profiles differ in the application id and in auto_vacuum (2 is incremental, 0 is none),
// so a store made under one must be refused under the other.
const Profile kLibrary { 0x4652574C, 16384, 2, JournalMode::Delete, 2, true, 5000 };
const Profile kPack { 0x46525750, 16384, 0, JournalMode::Delete, 2, true, 5000 };

// A plain SQLite connection that the store layer does not manage.
Db rawOpen(const std::filesystem::path& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    return Db(raw);
}

// Name E to keep the fields of a derived error: caught<ProfileMismatch> returns setting, needed
// and has, while the default returns only the StoreError part. An exception of another type passes
// through and fails the test.
template <class E = StoreError, class F>
E caught(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    // There is no general way to make up an E, so the helper throws and the test ends here.
    throw std::runtime_error("nothing was thrown");
}

// A store under the library profile with one table of 400 rows of 1000 bytes.
std::filesystem::path makeStore(const std::filesystem::path& dir)
{
    const auto path = dir / "library.db";
    // About 400,000 bytes of random data, some 25 pages of 16384, which is far more than the
    // two-page cache in the journal test can hold. The connection closes on return, so callers get
    // a file that is not in use.
    Db db = openStore(path, kLibrary, true, OpenMode::Create);
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)"
            " INSERT INTO t (v) SELECT randomblob(1000) FROM n;");
    return path;
}

// Every row's bytes, in key order.
std::string contentOf(const Db& db)
{
    korvex::sql::Statement st(db, "SELECT v FROM t ORDER BY id");
    std::string out;
    while (st.step()) {
        const auto v = st.blob("v");
        // Appended with an explicit length, since random bytes may include zeros.
        out.append(reinterpret_cast<const char*>(v.data()), v.size());
    }
    return out;
}

// Counts the rows that carry the value written by the killed writer in the journal test; random
// content will not match it.
std::int64_t zeroed(const Db& db)
{
    korvex::sql::Statement st(db, "SELECT count(*) AS n FROM t WHERE v = zeroblob(1000)");
    st.step();
    return st.integer("n");
}

// Reads the file past SQLite, so pages that were written but never committed are visible here.
std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ProfileCase {
    const char* name;
    Profile profile;
    const char* message; // nullptr: accepted
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileChecks : public ::testing::TestWithParam<ProfileCase> {};

// Changes the page size of an otherwise valid profile, so a refusal can have no other cause.
Profile withPageSize(std::int32_t size)
{
    Profile p = kPack;
    p.pageSize = size;
    return p;
}

} // namespace

TEST_P(ProfileChecks, AreMadeBeforeTheFileIsTouched)
{
    const ProfileCase& c = GetParam();
    const auto path = storetest::scratchDir() / "s.db";
    if (c.message == nullptr) {
        // A page size the profile check accepts must also be the one the new file really gets.
        Db db = openStore(path, c.profile, false, OpenMode::Create);
        EXPECT_EQ(pragmaInteger(db, "page_size", "page_size"), c.profile.pageSize);
        return;
    }
    const auto e = caught([&] { openStore(path, c.profile, false, OpenMode::Create); });
    EXPECT_EQ(e.kind, StoreError::BadProfile);
    EXPECT_EQ(e.sqliteCode, 0);
    EXPECT_STREQ(e.what(), c.message);
    // The file must not even exist, which shows that the profile was refused before SQLite could
    // create it.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// 512 and 65536 are the accepted ends of the range. 256 and 131072 are powers of two just outside
// it, and 1000 lies inside but is no power of two. An application id of 0 is what SQLite reports
// for any database that never set one, so it could not identify a store.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileChecks,
    ::testing::Values(ProfileCase { "pageSize512", withPageSize(512), nullptr },
                      ProfileCase { "pageSize65536", withPageSize(65536), nullptr },
                      ProfileCase { "pageSize1000", withPageSize(1000),
                                    "pageSize 1000 is not a power of two from 512 to 65536" },
                      ProfileCase { "pageSize256", withPageSize(256),
                                    "pageSize 256 is not a power of two from 512 to 65536" },
                      ProfileCase { "pageSize131072", withPageSize(131072),
                                    "pageSize 131072 is not a power of two from 512 to 65536" },
                      ProfileCase { "pageSizeNegative", withPageSize(-1024),
                                    "pageSize -1024 is not a power of two from 512 to 65536" },
                      ProfileCase { "applicationIdZero", Profile { 0, 4096, 0, JournalMode::Delete, 2, true, 0 },
                                    "a store profile needs a non-zero applicationId" },
                      ProfileCase { "busyTimeoutNegative", Profile { 1, 4096, 0, JournalMode::Delete, 2, true, -1 },
                                    "busyTimeoutMs -1 is negative" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenStore, CreateWritesTheProfileAndLaterOpensCheckIt)
{
    const auto dir = storetest::scratchDir();
    const auto path = makeStore(dir);
    {
        // The application id, page size and auto_vacuum mode are kept in the file. synchronous,
        // foreign_keys, busy_timeout and trusted_schema belong to the connection and are lost on
        // close, so this open has to set them again.
        Db db = openStore(path, kLibrary, true, OpenMode::Existing);
        EXPECT_EQ(pragmaInteger(db, "application_id", "application_id"), 0x4652574C);
        EXPECT_EQ(pragmaInteger(db, "page_size", "page_size"), 16384);
        EXPECT_EQ(pragmaInteger(db, "auto_vacuum", "auto_vacuum"), 2);
        EXPECT_EQ(pragmaText(db, "journal_mode", "journal_mode"), "delete");
        EXPECT_EQ(pragmaInteger(db, "synchronous", "synchronous"), 2);
        EXPECT_EQ(pragmaInteger(db, "foreign_keys", "foreign_keys"), 1);
        EXPECT_EQ(pragmaInteger(db, "busy_timeout", "timeout"), 5000);
        EXPECT_EQ(pragmaInteger(db, "trusted_schema", "trusted_schema"), 0);
        // Defensive: the schema cannot be written directly.
        EXPECT_THROW(db.exec("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '' WHERE name = 't'"),
                     StoreError);
    }
    // Create on an existing store opens it like Existing: checked, not rewritten.
    const auto e = caught<ProfileMismatch>([&] { openStore(path, kPack, true, OpenMode::Create); });
    // auto_vacuum differs between the two profiles as well; the application id is the one
    // reported.
    EXPECT_EQ(e.setting, ProfileMismatch::ApplicationId);
    // Values are reported in decimal: 0x46525750 is 1179801424 and 0x4652574C is 1179801420.
    EXPECT_EQ(e.needed, "1179801424");
    EXPECT_EQ(e.has, "1179801420");
    EXPECT_EQ(e.what(), path.native() + ": the store needs application_id = 1179801424, the database has 1179801420");
    Db again = openStore(path, kLibrary, false, OpenMode::ReadOnly);
    EXPECT_EQ(pragmaInteger(again, "application_id", "application_id"), 0x4652574C);
}

TEST(OpenStore, CreateMakesANewStoreInAZeroLengthFile)
{
    const auto path = storetest::scratchDir() / "empty.db";
    // Leaves a file of zero bytes, which SQLite by itself would accept as an empty database.
    // Existing must refuse it, and only Create may turn it into a store.
    std::ofstream(path).flush();
    EXPECT_EQ(caught([&] { openStore(path, kPack, true, OpenMode::Existing); }).kind, StoreError::NoDatabase);
    Db db = openStore(path, kPack, true, OpenMode::Create);
    EXPECT_EQ(pragmaInteger(db, "application_id", "application_id"), 0x46525750);
    EXPECT_GT(std::filesystem::file_size(path), 0u);
}

TEST(OpenStore, FileSettingsThatDifferAreRefusedFirstToLast)
{
    const auto dir = storetest::scratchDir();
    {
        Db small = rawOpen(dir / "small.db");
        small.exec("PRAGMA page_size = 4096; PRAGMA auto_vacuum = 2; PRAGMA application_id = 1179801420;"
                   "CREATE TABLE t (x)");
        Db full = rawOpen(dir / "full.db");
        full.exec("PRAGMA page_size = 16384; PRAGMA auto_vacuum = 1; PRAGMA application_id = 1179801420;"
                  "CREATE TABLE t (x)");
    }
    const auto pageSize = caught<ProfileMismatch>([&] { openStore(dir / "small.db", kLibrary, true, OpenMode::Existing); });
    EXPECT_EQ(pageSize.setting, ProfileMismatch::PageSize);
    EXPECT_EQ(pageSize.what(),
              (dir / "small.db").native() + ": the store needs page_size = 16384, the database has 4096");
    const auto vacuum = caught<ProfileMismatch>([&] { openStore(dir / "full.db", kLibrary, true, OpenMode::Existing); });
    // 1 is full auto-vacuum and 2 incremental; the values must be equal, so having some form of
    // auto-vacuum is not enough.
    EXPECT_EQ(vacuum.setting, ProfileMismatch::AutoVacuum);
    EXPECT_EQ(vacuum.needed, "2");
    EXPECT_EQ(vacuum.has, "1");
}

TEST(OpenStore, AWalFileIsSwitchedReadWriteAndRefusedReadOnly)
{
    const auto dir = storetest::scratchDir();
    const auto path = makeStore(dir);
    {
        Db raw = rawOpen(path);
        // WAL mode is recorded in the database file and outlasts this connection, unlike the other
        // journal modes.
        raw.exec("PRAGMA journal_mode = WAL");
    }
    // A read-only open cannot rewrite the mode in the file, so it has to report the difference.
    const auto e = caught<ProfileMismatch>([&] { openStore(path, kLibrary, true, OpenMode::ReadOnly); });
    EXPECT_EQ(e.setting, ProfileMismatch::JournalMode);
    EXPECT_EQ(e.needed, "delete");
    EXPECT_EQ(e.has, "wal");

    {
        Db db = openStore(path, kLibrary, true, OpenMode::Existing);
        EXPECT_EQ(pragmaText(db, "journal_mode", "journal_mode"), "delete");
    }
    // Passes now, because the read-write open above put the file itself back to delete mode.
    Db readOnly = openStore(path, kLibrary, true, OpenMode::ReadOnly);
    EXPECT_EQ(pragmaText(readOnly, "journal_mode", "journal_mode"), "delete");
}

TEST(OpenStore, AHotJournalIsRefusedReadOnlyAndRolledBackReadWrite)
{
    const auto dir = storetest::scratchDir();
    const auto path = makeStore(dir);
    std::string before;
    {
        // The scope closes this connection before the fork; an SQLite connection must not be
        // carried into a child process.
        Db db = openStore(path, kLibrary, true, OpenMode::Existing);
        before = contentOf(db);
    }
    const std::string bytesBefore = fileBytes(path);
    // A writer that dies in the middle of its transaction, after SQLite has
    // spilled changed pages into the database file.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // With a cache of two pages SQLite has to write changed pages to the file before any
        // commit, after saving the originals in the journal. No COMMIT follows, so the update
        // stays unfinished.
        sqlite3_exec(raw, "PRAGMA cache_size = 2; BEGIN; UPDATE t SET v = zeroblob(1000);", nullptr, nullptr, nullptr);
        // _exit runs no destructors and the connection is not closed, so nothing rolls the
        // transaction back and the journal stays behind. It also keeps the child from running the
        // rest of the tests.
        _exit(0);
    }
    int status = 0;
    // Waiting makes sure that the child's file locks are gone and the file no longer changes.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(std::filesystem::exists(path.native() + "-journal"));
    EXPECT_NE(fileBytes(path), bytesBefore) << "the file itself holds half-written pages";

    const auto e = caught([&] { openStore(path, kLibrary, true, OpenMode::ReadOnly); });
    EXPECT_EQ(e.kind, StoreError::OpenFailed);
    // Reading would first require playing back the journal, and a read-only connection cannot
    // write the old pages; SQLite reports that with this code.
    EXPECT_EQ(e.sqliteCode, SQLITE_READONLY_ROLLBACK);
    EXPECT_EQ(e.what(), path.native()
                            + " was left in the middle of a transaction and needs recovery by a read-write open"
                              " (cannot prepare \"PRAGMA page_count\": attempt to write a readonly database)");
    EXPECT_TRUE(std::filesystem::exists(path.native() + "-journal")) << "a read-only open leaves it";

    // The read-write open lets SQLite restore the saved pages.
    Db db = openStore(path, kLibrary, true, OpenMode::Existing);
    EXPECT_EQ(pragmaText(db, "integrity_check", "integrity_check"), "ok");
    // The rows are compared and not the file's bytes, since the promise is about content; zeroed
    // confirms that no row of the unfinished update survived.
    EXPECT_EQ(contentOf(db), before);
    EXPECT_EQ(zeroed(db), 0);
    EXPECT_FALSE(std::filesystem::exists(path.native() + "-journal"));
}

TEST(OpenStore, AFileThatCannotBeWrittenIsNoStore)
{
    const auto dir = storetest::scratchDir();
    const auto path = makeStore(dir);
    // Everyone may read the file and no one may write it. Permission bits do not stop root, so the
    // opens below go through runAsNobody.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string readWrite = storetest::runAsNobody([&]() -> std::string {
        try {
            openStore(path, kLibrary, true, OpenMode::Existing);
            return "opened";
        } catch (const StoreError& e) {
            // The outcome is packed into one string of kind, SQLite code and message, so that a
            // single comparison covers all three.
            return std::to_string(e.kind) + " " + std::to_string(e.sqliteCode) + " " + e.what();
        }
    });
    // Code 0 in second place: SQLite reports no error, because it falls back to read-only access
    // when a file is write-protected. The store layer has to notice that and refuse.
    EXPECT_EQ(readWrite, "0 0 " + path.native() + " can only be opened read-only: a store must be writable");
    const std::string readOnly = storetest::runAsNobody([&]() -> std::string {
        Db db = openStore(path, kLibrary, true, OpenMode::ReadOnly);
        return std::to_string(pragmaInteger(db, "application_id", "application_id"));
    });
    EXPECT_EQ(readOnly, "1179801420");

    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const std::string unreadable = storetest::runAsNobody([&]() -> std::string {
        try {
            openStore(path, kLibrary, true, OpenMode::ReadOnly);
            return "opened";
        } catch (const StoreError& e) {
            return std::to_string(e.kind) + " " + std::to_string(e.sqliteCode) + " " + e.what();
        }
    });
    // Without read permission SQLite itself fails, so its code appears: 14 is SQLITE_CANTOPEN.
    EXPECT_EQ(unreadable, "0 14 cannot open " + path.native() + ": unable to open database file");
}

// One change to an open connection, and the setting and values that the mismatch must then report.
struct TamperCase {
    const char* name;
    std::function<void(const Db&)> tamper;
    ProfileMismatch::Setting setting;
    const char* needed;
    const char* has;
};

void PrintTo(const TamperCase& c, std::ostream* os) { *os << c.name; }

class VerifyProfile : public ::testing::TestWithParam<TamperCase> {};

TEST_P(VerifyProfile, NamesTheSettingThatDidNotTake)
{
    const TamperCase& c = GetParam();
    const auto path = makeStore(storetest::scratchDir());
    Db db = openStore(path, kLibrary, true, OpenMode::Existing);
    // Passing before the change shows that the later refusal comes from tamper alone. The second
    // check must report the setting and not quietly restore it.
    EXPECT_NO_THROW(korvex::sql::verifyProfile(db, kLibrary, true, "lib", false));
    c.tamper(db);
    const auto e = caught<ProfileMismatch>([&] { korvex::sql::verifyProfile(db, kLibrary, true, "lib", false); });
    EXPECT_EQ(e.setting, c.setting);
    EXPECT_EQ(e.needed, c.needed);
    EXPECT_EQ(e.has, c.has);
}

// Each change works on the open connection only and leaves the other settings as they were, so the
// order in which the settings are checked does not matter here.
INSTANTIATE_TEST_SUITE_P(
    Settings, VerifyProfile,
    ::testing::Values(
        TamperCase { "journalMode", [](const Db& db) { db.exec("PRAGMA journal_mode = truncate"); },
                     ProfileMismatch::JournalMode, "delete", "truncate" },
        TamperCase { "synchronous", [](const Db& db) { db.exec("PRAGMA synchronous = 1"); },
                     ProfileMismatch::Synchronous, "2", "1" },
        TamperCase { "foreignKeys", [](const Db& db) { db.exec("PRAGMA foreign_keys = OFF"); },
                     ProfileMismatch::ForeignKeys, "1", "0" },
        TamperCase { "busyTimeout", [](const Db& db) { sqlite3_busy_timeout(db.handle(), 10); },
                     ProfileMismatch::BusyTimeout, "5000", "10" },
        TamperCase { "trustedSchema", [](const Db& db) { db.exec("PRAGMA trusted_schema = ON"); },
                     ProfileMismatch::TrustedSchema, "0", "1" },
        TamperCase { "defensive",
                     [](const Db& db) {
                         // The function takes variable arguments, which are not converted to the
                         // expected type, so the null pointer is cast to int* explicitly.
                         sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 0, static_cast<int*>(nullptr));
                     },
                     ProfileMismatch::Defensive, "1", "0" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressBudget, InterruptsWhenSpentLateOrCancelled)
{
    using namespace std::chrono;
    std::atomic<bool> cancel { false };
    // Three steps allow three calls that return 0. The fourth returns 1, which tells SQLite to
    // interrupt, and the count stays at 0 instead of going negative.
    korvex::sql::StepBudget budget { 3, steady_clock::now() + hours(1), &cancel };
    EXPECT_EQ(korvex::sql::progressBudget(&budget), 0);
    EXPECT_EQ(korvex::sql::progressBudget(&budget), 0);
    EXPECT_EQ(korvex::sql::progressBudget(&budget), 0);
    EXPECT_EQ(korvex::sql::progressBudget(&budget), 1);
    EXPECT_EQ(budget.stepsLeft, 0);

    korvex::sql::StepBudget cancelled { 100, steady_clock::now() + hours(1), &cancel };
    cancel = true;
    EXPECT_EQ(korvex::sql::progressBudget(&cancelled), 1);
    // Still 100: a cancelled call is refused without using up a step.
    EXPECT_EQ(cancelled.stepsLeft, 100);

    // The deadline has passed although plenty of steps remain. The null pointer means that there
    // is no cancel flag to look at.
    korvex::sql::StepBudget late { 100, steady_clock::now() - milliseconds(1), nullptr };
    EXPECT_EQ(korvex::sql::progressBudget(&late), 1);

    // Installed on a connection, a spent budget stops a long query.
    Db db = korvex::sql::openConnection(":memory:", OpenMode::Create);
    korvex::sql::StepBudget small { 5, steady_clock::now() + hours(1), nullptr };
    // SQLite calls the handler about every 100 virtual machine instructions, so 5 steps end after
    // some hundreds of them, while counting a million rows takes far more. The handler keeps the
    // address of small, which must therefore outlive the stepping.
    sqlite3_progress_handler(db.handle(), 100, korvex::sql::progressBudget, &small);
    korvex::sql::Statement st(
        db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) SELECT count(*) AS c FROM n");
    const auto e = caught([&] { st.step(); });
    EXPECT_EQ(e.kind, StoreError::StepFailed);
    EXPECT_EQ(e.sqliteCode, SQLITE_INTERRUPT);
}

TEST(OpenStore, OpenStoreCallForwardsItsArguments)
{
    const auto path = makeStore(storetest::scratchDir());
    const std::filesystem::path& where = path;
    bool foreignKeys = false;
    OpenMode mode = OpenMode::Existing;
    // The flag is changed only after the call object is made, and the open must still see it. The
    // arguments therefore have to stay alive until the call has run. foreign_keys is not stored in
    // the file, so the 1 read below can only come from this open.
    auto call = korvex::sql::openStoreCall(where, kLibrary, foreignKeys, mode);
    foreignKeys = true; // held by reference
    Db db = call();
    EXPECT_EQ(pragmaInteger(db, "foreign_keys", "foreign_keys"), 1);
}
