#include "library/LibraryCheck.h"

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"
#include "library/JournalCheck.h"
#include "library/Migrations.h"
#include "platform/Utf8.h"

#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarn::library::transfer {

using detail::Refusal;

Checked& Checked::operator=(Checked&& other) noexcept
{
    if (this != &other) {
        file.release(); // closed while the lock is still held, as in destruction
        lock.reset();
        path = std::move(other.path);
        identity = other.identity;
        file = std::move(other.file);
        lock = std::move(other.lock);
        journal = other.journal;
    }
    return *this;
}

Checked::~Checked()
{
    file.release();
    lock.reset();
}

namespace {

constexpr std::string_view kNotOpened = "The library was not opened";
constexpr std::size_t kHeaderBytes = 100;

// A failed query of the check: SQLite's extended code and its message.
struct Failed
{
    int code = 0;
    std::string message;
};

Refusal mismatch(std::int32_t reason, std::string detail)
{
    Refusal r = detail::refusalOf(Refusal::version, kNotOpened,
                                  reason == 1 ? "the file is not a Ferrow library"
                                              : "the file was made with other storage settings",
                                  std::move(detail));
    r.fileReason = reason;
    return r;
}

Refusal unreadable(int extendedCode, const std::string& text, const std::filesystem::path& path)
{
    const int primary = extendedCode & 0xff;
    const std::int32_t code = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Refusal::busy
        : primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB                  ? Refusal::damaged
                                                                                 : Refusal::io;
    Refusal r = detail::refusalOf(code, kNotOpened, "the file could not be read as a library",
                                  detail::pathDetail(path) + ": " + text);
    r.sqliteCode = extendedCode;
    return r;
}

Refusal movedWhileChecked(const std::filesystem::path& path)
{
    return detail::refusalOf(Refusal::gone, kNotOpened, "it was moved or replaced while it was checked",
                             detail::pathDetail(path));
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void runQuery(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& row)
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (prepared != SQLITE_OK)
        throw Failed{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        row(statement.get());
    if (rc != SQLITE_DONE)
        throw Failed{sqlite3_extended_errcode(db), sqlite3_errmsg(db)};
}

std::int64_t countOf(sqlite3* db, const char* sql)
{
    std::int64_t count = 0;
    runQuery(db, sql, [&](sqlite3_stmt* statement) { count = sqlite3_column_int64(statement, 0); });
    return count;
}

korvex::sql::AppliedMigration readRecord(sqlite3_stmt* statement)
{
    korvex::sql::AppliedMigration record;
    const std::int64_t version = sqlite3_column_int64(statement, 0);
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    const void* digest = sqlite3_column_blob(statement, 2);
    const int digestBytes = sqlite3_column_bytes(statement, 2);
    if (version < INT32_MIN || version > INT32_MAX || name == nullptr || digest == nullptr
        || digestBytes != static_cast<int>(record.sha256.size()))
        throw Failed{SQLITE_CORRUPT, "a damaged migration record"};
    record.version = static_cast<std::int32_t>(version);
    record.name = name;
    std::memcpy(record.sha256.data(), digest, record.sha256.size());
    return record;
}

// The record and schema part of the check on the read-only connection; sets
// journal when SQLite needs a journal rolled back first.
std::optional<Refusal> checkRecord(const korvex::sql::Db& db, const std::filesystem::path& path, bool& journal)
{
    sqlite3_busy_timeout(db.handle(), 1000);
    try {
        const std::int64_t objects = countOf(db.handle(), "SELECT count(*) FROM main.sqlite_schema");
        const bool hasRecord = countOf(db.handle(),
                                       "SELECT count(*) FROM main.sqlite_schema"
                                       " WHERE type = 'table' AND name = 'schema_migrations'")
            > 0;
        if (objects > 0 && !hasRecord)
            return mismatch(1, "tables but no schema_migrations");
        if (hasRecord) {
            std::vector<korvex::sql::AppliedMigration> records;
            runQuery(db.handle(), "SELECT version, name, sha256 FROM main.schema_migrations",
                     [&](sqlite3_stmt* statement) { records.push_back(readRecord(statement)); });
            korvex::sql::planMigrations(migrations(), records);
        }
    } catch (const Failed& failed) {
        if (failed.code == SQLITE_READONLY_ROLLBACK) {
            journal = true;
            return std::nullopt;
        }
        return unreadable(failed.code, failed.message, path);
    } catch (...) {
        return detail::asRefusal(kNotOpened);
    }
    return std::nullopt;
}

} // namespace

Result<Checked> check(const std::filesystem::path& asGiven)
{
    try {
        std::error_code error;
        // The file the path names, and what it is.
        const auto path = std::filesystem::canonical(asGiven, error);
        if (error)
            return detail::fileFault(kNotOpened, error, asGiven);
        const auto status = std::filesystem::status(path, error);
        if (error)
            return detail::fileFault(kNotOpened, error, path);
        // Only a regular file is opened at all: a device may act on being
        // opened, and a FIFO is refused again below should one take its place.
        if (status.type() != std::filesystem::file_type::regular)
            return mismatch(1, "not a regular file");
        if (!korvex::platform::utf8CodePoints(path.native()))
            return detail::fileFault(kNotOpened, std::make_error_code(std::errc::illegal_byte_sequence), path);

        // Its identity, and whether this process has it open. Read by
        // stat: this process may hold the file through SQLite.
        const auto identity = detail::identityAt(path);
        if (!identity)
            return detail::refusalOf(Refusal::io, kNotOpened, "the file could not be read", detail::pathDetail(path));
        if (detail::isRegistered(*identity))
            return detail::libraryInUse(kNotOpened, path);

        // The lock comes before the file is held: a descriptor of ours on a
        // library file is opened and closed only under its lock, so that its
        // closing never drops the locks of an SQLite connection that another
        // thread of this process opened under that lock.
        if (!identity->indexKnown)
            return detail::cannotTellApart(kNotOpened, path);
        Checked checked;
        checked.path = path;
        checked.identity = *identity;
        checked.lock = std::make_unique<detail::LibraryLock>(*identity, path);
        if (checked.lock->state == detail::LibraryLock::replaced)
            return movedWhileChecked(path);
        if (checked.lock->state != detail::LibraryLock::held)
            return detail::lockRefusal(kNotOpened, *checked.lock, path);

        // Held from here on.
        int openError = 0;
        checked.file = detail::HeldFile::open(path, openError, O_RDONLY, 0);
        if (checked.file.fd < 0) {
            if (openError != 0)
                return detail::fileFault(kNotOpened, std::error_code(openError, std::generic_category()), path);
            return mismatch(1, "not a regular file");
        }

        // The header.
        const std::string header = checked.file.read(kHeaderBytes);
        if (header.size() < kHeaderBytes || std::memcmp(header.data(), "SQLite format 3", 16) != 0)
            return mismatch(1, "empty, or not an SQLite database");
        const korvex::sql::Profile& profile = libraryProfile();
        if (bigEndian(header, 68, 4) != static_cast<std::uint32_t>(profile.applicationId))
            return mismatch(1, "another application_id");
        std::uint32_t pageSize = bigEndian(header, 16, 2);
        if (pageSize == 1)
            pageSize = 65536;
        // Auto-vacuum: off while the largest root page is 0, incremental when
        // the incremental flag is set, else full.
        const std::int32_t autoVacuum = bigEndian(header, 52, 4) == 0 ? 0 : bigEndian(header, 64, 4) != 0 ? 2 : 1;
        if (pageSize != static_cast<std::uint32_t>(profile.pageSize) || autoVacuum != profile.autoVacuum)
            return mismatch(4, "page size or auto-vacuum");
        if (header[18] != 1 || header[19] != 1)
            return mismatch(4, "a WAL database (header bytes 18-19)");

        // Still the file at the path, and so the file the lock is named after.
        const auto held = checked.file.currentIdentity();
        if (!held || !held->indexKnown)
            return detail::cannotTellApart(kNotOpened, path);
        if (!(*held == *identity) || !checked.file.isSameAs(path))
            return movedWhileChecked(path);

        // A WAL beside a library is never its own (a library is never in WAL
        // mode), and SQLite would read it as part of the file.
        if (const auto side = detail::walBeside(path))
            return detail::foreignSideFile(kNotOpened, *side);

        // The schema and the migration record, read only.
        korvex::sql::Db db;
        try {
            db = korvex::sql::openConnection(path, korvex::sql::OpenMode::ReadOnly);
        } catch (const korvex::sql::sqlite::StoreError& e) {
            if (e.kind == korvex::sql::sqlite::StoreError::NoDatabase)
                return movedWhileChecked(path);
            return unreadable(e.sqliteCode, e.what(), path);
        }
        const int verdict = detail::sameFile(db, checked.file.fd);
        if (verdict == 1)
            return movedWhileChecked(path);
        if (verdict == 2)
            return detail::cannotTellApart(kNotOpened, path);
        if (auto refused = checkRecord(db, path, checked.journal))
            return std::move(*refused);
        return checked; // the read-only connection closes here
    } catch (...) {
        return detail::asRefusal(kNotOpened);
    }
}

Result<std::filesystem::path> checkForSwitch(const std::filesystem::path& path)
{
    auto checked = check(path);
    if (!checked.ok())
        return std::move(checked).refusal();
    if (checked.value().journal) {
        const auto journal = detail::siblingPath(checked.value().path, "-journal");
        if (!detail::journalBelongsTo(checked.value().file.fd, journal))
            return detail::foreignSideFile(kNotOpened, journal);
        return detail::journalBeside(kNotOpened, checked.value().path);
    }
    return std::filesystem::path(checked.value().path); // the lock and the file are let go with the result
}

} // namespace tarn::library::transfer
