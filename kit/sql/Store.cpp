#include "kit/sql/Store.h"

#include "kit/core/Paths.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"

namespace korvex::sql {

using sqlite::ProfileMismatch;
using sqlite::StoreError;

const char* journalModeName(JournalMode mode) noexcept
{
    switch (mode) {
    case JournalMode::Delete: return "delete";
    case JournalMode::Truncate: return "truncate";
    case JournalMode::Persist: return "persist";
    case JournalMode::Wal: return "wal";
    }
    return "?";
}

namespace {

void checkProfile(const Profile& profile)
{
    // SQLite reports 0 for a file whose application id was never set, so 0 could not tell a store
    // from other databases.
    if (profile.applicationId == 0)
        failWith("a store profile needs a non-zero applicationId");
    const std::int32_t size = profile.pageSize;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992.
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0)
        failWith("pageSize " + std::to_string(size) + " is not a power of two from 512 to 65536");
    if (profile.busyTimeoutMs < 0)
        failWith("busyTimeoutMs " + std::to_string(profile.busyTimeoutMs) + " is negative");
}

// SQLite reports the application id as a signed 32-bit number. Taken as unsigned on both sides,
// equal bits give equal text: -1 becomes 4294967295.
std::string unsigned32(std::int64_t value)
{
    return std::to_string(static_cast<std::uint32_t>(value));
}

} // namespace

std::int64_t pragmaInteger(const Db& db, std::string_view pragma, std::string_view column)
{
    Statement st(db, "PRAGMA " + std::string(pragma));
    if (!st.step())
        throw StoreError(StoreError::StepFailed, "PRAGMA " + std::string(pragma) + " returned no row", 0);
    return st.integer(column);
}

std::string pragmaText(const Db& db, std::string_view pragma, std::string_view column)
{
    Statement st(db, "PRAGMA " + std::string(pragma));
    if (!st.step())
        throw StoreError(StoreError::StepFailed, "PRAGMA " + std::string(pragma) + " returned no row", 0);
    return st.text(column);
}

// Values are compared as text, so both sides must be formatted alike; the same two strings then go
// into the exception.
void requireSetting(ProfileMismatch::Setting setting, std::string_view needed, std::string_view has,
                    std::string_view storeName)
{
    if (needed != has)
        throw ProfileMismatch(setting, std::string(needed), std::string(has), storeName);
}

// The first difference throws. The application id comes first, so a database of another kind is
// reported as such and not by its page size.
void requireFileSettings(const Db& db, const Profile& profile, std::string_view storeName)
{
    requireSetting(ProfileMismatch::ApplicationId, unsigned32(profile.applicationId),
                   unsigned32(pragmaInteger(db, "application_id", "application_id")), storeName);
    requireSetting(ProfileMismatch::PageSize, std::to_string(profile.pageSize),
                   std::to_string(pragmaInteger(db, "page_size", "page_size")), storeName);
    requireSetting(ProfileMismatch::AutoVacuum, std::to_string(profile.autoVacuum),
                   std::to_string(pragmaInteger(db, "auto_vacuum", "auto_vacuum")), storeName);
}

void requireForeignKeys(const Db& db, bool wanted, std::string_view storeName)
{
    requireSetting(ProfileMismatch::ForeignKeys, wanted ? "1" : "0",
                   std::to_string(pragmaInteger(db, "foreign_keys", "foreign_keys")), storeName);
}

void applyFileSettings(const Db& db, const Profile& profile)
{
    // The auto-vacuum pragma writes the first page, and the application id
    // writes it again: in one transaction, a kill between them cannot leave
    // a page without the id. A deferred BEGIN takes no lock and writes
    // nothing, so the page size still applies to the first page.
    db.exec("BEGIN");
    RollbackGuard transaction(db);
    db.exec("PRAGMA page_size = " + std::to_string(profile.pageSize));
    db.exec("PRAGMA auto_vacuum = " + std::to_string(profile.autoVacuum));
    db.exec("PRAGMA application_id = " + std::to_string(profile.applicationId));
    transaction.commit();
}

void verifyProfile(const Db& db, const Profile& profile, bool foreignKeys, std::string_view storeName, bool readOnly)
{
    requireFileSettings(db, profile, storeName);

    const std::string journal = pragmaText(db, "journal_mode", "journal_mode");
    const std::string wanted = journalModeName(profile.journalMode);
    // Of the journal modes only WAL is recorded in the file, and a read-only open does not set
    // one. There it is enough that both sides are WAL or neither is: a "truncate" profile accepts
    // a reported "delete", which a writable open refuses.
    const bool agrees = readOnly ? (profile.journalMode == JournalMode::Wal) == (journal == "wal") : journal == wanted;
    if (!agrees)
        throw ProfileMismatch(ProfileMismatch::JournalMode, wanted, journal, storeName);

    requireSetting(ProfileMismatch::Synchronous, std::to_string(profile.synchronous),
                   std::to_string(pragmaInteger(db, "synchronous", "synchronous")), storeName);
    requireForeignKeys(db, foreignKeys, storeName);
    requireSetting(ProfileMismatch::BusyTimeout, std::to_string(profile.busyTimeoutMs),
                   std::to_string(pragmaInteger(db, "busy_timeout", "timeout")), storeName);
    requireSetting(ProfileMismatch::TrustedSchema, "0",
                   std::to_string(pragmaInteger(db, "trusted_schema", "trusted_schema")), storeName);

    // An argument of -1 asks for the flag without changing it. If the call fails, defensive keeps
    // its -1 and the comparison with "1" throws.
    int defensive = -1;
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    requireSetting(ProfileMismatch::Defensive, "1", std::to_string(defensive), storeName);
}

void harden(const Db& db, std::string_view storeName)
{
    // sqlite3_db_config takes variable arguments, so the null needs the int* type that the
    // function reads. The flag keeps ordinary SQL from corrupting the file on purpose, for
    // instance through writable_schema.
    const int rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int*>(nullptr));
    if (rc != SQLITE_OK)
        fail(StoreError::OpenFailed, db.handle(), rc, "cannot make " + std::string(storeName) + " defensive");
    db.exec("PRAGMA trusted_schema = OFF");
}

Db openStore(const std::filesystem::path& path, const Profile& profile, bool foreignKeys, OpenMode mode)
{
    checkProfile(profile);
    Db db = openConnection(path, mode);
    const std::string name = korvex::core::utf8Path(path);

    // SQLite may fall back to a read-only connection when the file cannot be written. Without this
    // check that would surface only at the first write.
    if (mode != OpenMode::ReadOnly && sqlite3_db_readonly(db.handle(), "main") == 1)
        throw StoreError(StoreError::OpenFailed, name + " can only be opened read-only: a store must be writable", 0);

    // Asks the file itself for its size, before any page is read through SQL. Where SQLite gives
    // no open file, the page count below still catches an empty one.
    if (mode != OpenMode::Create) {
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
            && file != nullptr && file->pMethods != nullptr) {
            sqlite3_int64 size = 0;
            const int rc = file->pMethods->xFileSize(file, &size);
            if (rc != SQLITE_OK)
                throw StoreError(StoreError::OpenFailed,
                                 "cannot read the size of " + name + ": " + sqlite3_errstr(rc), rc);
            if (size == 0)
                throw StoreError(StoreError::NoDatabase, name + " is empty: there is no store in it", 0);
        }
    }

    // Set before the first read of the database, so that a lock held by another connection is
    // waited for and not reported at once.
    sqlite3_busy_timeout(db.handle(), profile.busyTimeoutMs);
    harden(db, name);

    std::int64_t pages = 0;
    try {
        pages = pragmaInteger(db, "page_count", "page_count");
    } catch (const StoreError& e) {
        // A read-only connection cannot roll back the journal that an interrupted writer left
        // behind. Only this code gets the clearer message; other errors pass on unchanged.
        if (e.sqliteCode != SQLITE_READONLY_ROLLBACK)
            throw;
        throw StoreError(StoreError::OpenFailed,
                         name + " was left in the middle of a transaction and needs recovery by a read-write open ("
                             + e.what() + ")",
                         e.sqliteCode);
    }

    // Create on a file that already has pages checks it like any other open and never rewrites its
    // file settings.
    if (pages > 0) {
        requireFileSettings(db, profile, name);
    } else {
        if (mode != OpenMode::Create)
            throw StoreError(StoreError::NoDatabase, name + " is empty: there is no store in it", 0);
        applyFileSettings(db, profile);
    }

    // Follows the file settings because the page size cannot be changed once the file is in WAL
    // mode, and stands outside their transaction because SQLite cannot switch to or from WAL
    // inside one.
    if (mode != OpenMode::ReadOnly)
        db.exec(std::string("PRAGMA journal_mode = ") + journalModeName(profile.journalMode));
    db.exec("PRAGMA synchronous = " + std::to_string(profile.synchronous));
    db.exec(foreignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");

    verifyProfile(db, profile, foreignKeys, name, mode == OpenMode::ReadOnly);
    return db;
}

// Has the form of a SQLite progress handler, where a non-zero result interrupts the running
// statement. stepsLeft counts calls of this function, not SQLite's instructions: with 2 left, two
// calls return 0 and the third returns 1.
int progressBudget(void* budget)
{
    auto* b = static_cast<StepBudget*>(budget);
    if (b->stepsLeft <= 0)
        return 1;
    if (std::chrono::steady_clock::now() > b->deadline)
        return 1;
    // Relaxed order is enough because only the flag itself is read here; a null cancel means there
    // is none.
    if (b->cancel != nullptr && b->cancel->load(std::memory_order_relaxed))
        return 1;
    --b->stepsLeft;
    return 0;
}

} // namespace korvex::sql
