#pragma once

#include "kit/sql/Db.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvex::sql {

// A reference to one statement parameter: by name (":take") or, for a
// statement of bare "?", by 1-based position.
struct Param {
    Param(const char* name_)
        : name(name_ != nullptr ? name_ : "")
    {
    }
    Param(std::string_view name_)
        : name(name_)
    {
    }
    Param(const std::string& name_)
        : name(name_)
    {
    }
    static Param at(std::int32_t position_)
    {
        Param p(std::string_view {});
        p.position = position_;
        return p;
    }

    // The name, or "?#" and the position.
    std::string text() const;

    std::string name;
    std::int32_t position = 0;
};

// The word for a storage class in messages: "an integer", "a real", "text",
// "a blob", "NULL" for anything else.
const char* storageClassName(int storageClass) noexcept;

// One prepared statement of exactly one SQL statement with ":name" (or bare
// "?") parameters. Refuses to step with a parameter unbound and reads columns
// by name, checking each value's storage class. Every failure is a StoreError
// that quotes the SQL.
class Statement {
public:
    Statement(const Db& db, std::string_view sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(const Param& param, std::int64_t value);
    Statement& bind(const Param& param, double value);
    Statement& bind(const Param& param, std::string_view value);
    Statement& bind(const Param& param, const std::string& value) { return bind(param, std::string_view(value)); }
    Statement& bind(const Param& param, const char* value)
    {
        return bind(param, value != nullptr ? std::string_view(value) : std::string_view {});
    }
    // Other integer types of at most 64 bits that fit a signed 64-bit value.
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t>
                 && (std::is_signed_v<T> || sizeof(T) < sizeof(std::int64_t)))
    Statement& bind(const Param& param, T value)
    {
        return bind(param, static_cast<std::int64_t>(value));
    }
    Statement& bindNull(const Param& param);

    // Blobs, bound without a copy: the bytes must stay valid and unchanged
    // until the statement has been stepped. An empty span binds a zero-length
    // blob, never NULL.
    Statement& bind(const Param& param, std::span<const std::byte> bytes);
    Statement& bind(const Param& param, std::span<const unsigned char> bytes);
    Statement& bind(const Param& param, std::span<const float> samples);

    // NULL when empty, else the value.
    Statement& bind(std::string_view name, const std::optional<std::int64_t>& value);
    Statement& bind(std::string_view name, const std::optional<double>& value);
    Statement& bind(std::string_view name, const std::optional<std::string>& value);

    // True when a row is ready, false when the statement is done.
    bool step();
    // Steps once; a row is a failure (UnexpectedRow).
    void run();
    // Resets the statement and clears every binding.
    void reset();
    std::string sql() const;

    std::int64_t integer(std::string_view name) const;
    double real(std::string_view name) const;
    std::string text(std::string_view name) const;
    // A view into SQLite's copy, valid until the next step, reset or the end
    // of the statement; a zero-length blob gives a null pointer and 0.
    std::span<const std::byte> blob(std::string_view name) const;
    std::optional<std::int64_t> optionalInteger(std::string_view name) const;
    std::optional<double> optionalReal(std::string_view name) const;
    std::optional<std::string> optionalText(std::string_view name) const;
    bool isNull(std::string_view name) const;

    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    int resolve(const Param& param) const;
    Statement& bindBlob(const Param& param, const void* data, std::size_t size);
    void checkBind(const Param& param, int index, int rc);
    int findColumn(std::string_view name) const;
    int typedColumn(std::string_view name, int accepted, int alsoAccepted, const char* word) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<bool> bound_;
    std::vector<std::string> columns_; // the result's column names, in order
    bool byName_ = false;
    bool rowReady_ = false;
    bool bindingsVerified_ = false;
};

// A bare prepared statement for row loops: its holder steps it and reads its
// columns by position through SQLite directly.
class Query {
public:
    Query(const Db& db, std::string_view sql);
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    ~Query();

    sqlite3* connection() const noexcept { return db_; }
    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// "BEGIN" now, "COMMIT" at the end of the scope (a failing commit is ignored).
class ReadTransaction {
public:
    explicit ReadTransaction(const Db& db);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    const Db* db_;
};

// Made right after a successful "BEGIN IMMEDIATE" or "BEGIN EXCLUSIVE"; rolls
// the transaction back at the end of the scope unless it was committed.
class RollbackGuard {
public:
    explicit RollbackGuard(const Db& db) noexcept
        : db_(&db)
    {
    }
    RollbackGuard(const RollbackGuard&) = delete;
    RollbackGuard& operator=(const RollbackGuard&) = delete;
    ~RollbackGuard();

    // Runs "COMMIT" and marks the guard committed once it succeeded.
    void commit();

    bool committed = false;

private:
    const Db* db_;
};

} // namespace korvex::sql
