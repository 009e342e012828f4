/*
 * Builds the text and the exception objects for failures of the store layer. The two helpers at
 * the end throw plain StoreErrors, while a ProfileMismatch composes its message from a setting's
 * name and the two differing values and passes it down to StoreError, which owns the string that
 * what() hands out.
 */
#include "kit/sql/StoreError.h"

#include "kit/sql/SqliteApi.h"

#include <utility>

namespace korvex::sql::sqlite {

StoreError::StoreError(Kind kind_, std::string message, std::int32_t code)
    : kind(kind_)
    , sqliteCode(code)
    , message_(std::move(message))
{
}

StoreError::~StoreError() = default;

// The pointer goes into message_, so it is good for as long as the exception object lives.
const char* StoreError::what() const noexcept
{
    return message_.c_str();
}

const char* settingName(ProfileMismatch::Setting setting) noexcept
{
    switch (setting) {
    case ProfileMismatch::PageSize: return "page_size";
    case ProfileMismatch::AutoVacuum: return "auto_vacuum";
    case ProfileMismatch::ApplicationId: return "application_id";
    case ProfileMismatch::JournalMode: return "journal_mode";
    case ProfileMismatch::Synchronous: return "synchronous";
    case ProfileMismatch::Fullfsync: return "fullfsync";
    case ProfileMismatch::ForeignKeys: return "foreign_keys";
    case ProfileMismatch::BusyTimeout: return "busy_timeout";
    case ProfileMismatch::TrustedSchema: return "trusted_schema";
    case ProfileMismatch::Defensive: return "SQLITE_DBCONFIG_DEFENSIVE";
    }
    return "?";
}

namespace {

std::string mismatchMessage(ProfileMismatch::Setting setting, std::string_view needed, std::string_view has,
                            std::string_view storeName)
{
    std::string message(storeName);
    message += ": the store needs ";
    message += settingName(setting);
    message += " = ";
    message += needed;
    message += ", the database has ";
    message += has;
    return message;
}

} // namespace

// The base is built before the members, so mismatchMessage reads needed_ and has_ while they are
// still whole; the moves come after it.
ProfileMismatch::ProfileMismatch(Setting setting_, std::string needed_, std::string has_, std::string_view storeName)
    : StoreError(ProfileDiffers, mismatchMessage(setting_, needed_, has_, storeName), 0)
    , setting(setting_)
    , needed(std::move(needed_))
    , has(std::move(has_))
{
}

} // namespace korvex::sql::sqlite

namespace korvex::sql {

void fail(sqlite::StoreError::Kind kind, sqlite3* db, int code, std::string_view what)
{
    std::string message(what);
    message += ": ";
    // SQLite keeps this text per connection and later calls on it may replace it, so call fail
    // before using db again. The text is copied into message before the throw.
    const char* detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    message += detail != nullptr ? detail : "";
    throw sqlite::StoreError(kind, std::move(message), code);
}

void failWith(std::string message)
{
    throw sqlite::StoreError(sqlite::StoreError::BadProfile, std::move(message), 0);
}

} // namespace korvex::sql
