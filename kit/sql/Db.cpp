/*
 * Holds one SQLite connection as a move-only owner and opens it from a file path. openConnection
 * turns the path into UTF-8, asks SQLite for a handle and returns it inside a Db, so whoever holds
 * the Db holds the connection. Refused names and failed scripts throw StoreError, and a failed
 * open is sorted into a missing file or another failure.
 */
#include "kit/sql/Db.h"

#include "kit/core/Paths.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <string>
#include <system_error>
#include <utility>

namespace korvex::sql {

using sqlite::StoreError;

Db::Db(sqlite3* handle) noexcept
    : handle_(handle)
{
}

Db::Db(Db&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
{
}

Db& Db::operator=(Db&& other) noexcept
{
    if (this != &other) {
        if (handle_ != nullptr)
            sqlite3_close_v2(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

Db::~Db()
{
    if (handle_ != nullptr)
        sqlite3_close_v2(handle_);
}

void Db::exec(std::string_view sql) const
{
    const std::string script(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(handle_, script.c_str(), nullptr, nullptr, &error);
    if (rc == SQLITE_OK)
        return;
    std::string detail = error != nullptr ? std::string(error) : std::string(sqlite3_errstr(rc));
    sqlite3_free(error);
    throw StoreError(StoreError::ScriptFailed, "SQL failed (" + script + "): " + detail, rc);
}

namespace {

int openFlags(OpenMode mode)
{
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    switch (mode) {
    case OpenMode::Create: return flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case OpenMode::Existing: return flags | SQLITE_OPEN_READWRITE;
    case OpenMode::ReadOnly: return flags | SQLITE_OPEN_READONLY;
    }
    return flags | SQLITE_OPEN_READONLY;
}

} // namespace

Db openConnection(const std::filesystem::path& path, OpenMode mode)
{
    const std::string name = korvex::core::utf8Path(path);
    if (mode != OpenMode::Create && (name.empty() || name == ":memory:"))
        throw StoreError(StoreError::NoDatabase,
                         "no database at \"" + name + "\": SQLite makes a new one for this name, it never opens one", 0);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, openFlags(mode), nullptr);
    // SQLite usually hands back a handle even when the open fails, and that handle has to be
    // closed, so raw gets its owner before rc is looked at.
    Db db(raw);
    if (rc == SQLITE_OK)
        return db;

    std::error_code ec;
    // Extended codes keep the primary code in the low byte: SQLITE_CANTOPEN_ISDIR is 526, and 526
    // & 0xff gives 14, SQLITE_CANTOPEN. If exists itself fails, ec is set and absence is unproven,
    // so the error stays OpenFailed.
    if (mode != OpenMode::Create && (rc & 0xff) == SQLITE_CANTOPEN && !std::filesystem::exists(path, ec) && !ec)
        fail(StoreError::NoDatabase, db.handle(), rc, "no database at " + name);
    fail(StoreError::OpenFailed, db.handle(), rc, "cannot open " + name);
}

} // namespace korvex::sql
