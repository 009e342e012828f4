#pragma once

#include "kit/core/Sha256.h"
#include "kit/sql/Db.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::sql {

// One row of main.sqlite_schema.
struct SchemaObject {
    std::string type; // "table", "index", "trigger" or "view"
    std::string name;
    std::string tblName;
    std::optional<std::string> sql; // empty where SQLite keeps NULL (automatic indexes)

    bool operator==(const SchemaObject&) const = default;
};

// The name between double quotes, inner double quotes doubled: the one way a
// table or column name enters SQL text.
std::string quoteIdentifier(std::string_view name);

// The ordinary tables of main without SQLite's own, sorted.
std::vector<std::string> tables(const Db& db);
// Schema objects sorted by type, then name, at most `limit`; only the one
// named `name` unless it is empty.
std::vector<SchemaObject> schemaObjects(const Db& db, std::int64_t limit, std::string_view name);
// The objects of main that schemaDifference compares, at most `limit`, in
// the order of schemaObjects: all but SQLite's statistics tables (sqlite_stat1
// to 4, which ANALYZE makes and only the query planner reads).
std::vector<SchemaObject> comparedSchema(const Db& db, std::int64_t limit);
// The first difference between the store's schema and the expected objects
// (as comparedSchema gives them, sorted): "<type> <name>", " on <table>" for
// an object on a table, ": " and "not made by the migrations" (in the store
// only), "its SQL is not the migrations'" or "missing" (expected only); none
// when they agree. The store's objects are taken in the order SQLite keeps
// them, those it has but should not have first; at most one object more
// than expected is read, so that an oversized schema is never read whole.
std::optional<std::string> schemaDifference(const Db& db, std::span<const SchemaObject> expected);
std::int64_t rowCount(const Db& db, std::string_view table);
bool hasRows(const Db& db, std::string_view table);

// Feeds the table's whole content into `hasher` (never finished here) in a
// byte stream that does not depend on how SQLite stores the rows: the name
// and a 0x00, then every value of every row in key order, each a storage
// class tag and its big-endian bytes. Without `includeStamps` the columns
// "created_at" and "updated_at" are left out.
void hashTable(const Db& db, std::string_view table, core::Sha256& hasher, bool includeStamps);
// Feeds every value of every row the query gives, in column order, in the
// tagged form of hashTable (no name, no separator). A failing step throws
// StepFailed "statement failed: " and SQLite's message.
void hashQuery(const Db& db, std::string_view sql, core::Sha256& hasher);

} // namespace korvex::sql
