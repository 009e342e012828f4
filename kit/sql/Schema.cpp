/*
 * Reads a store's schema and contents in forms that can be compared. comparedSchema produces a
 * sorted list of schema objects, and schemaDifference checks a store against such a list and
 * describes the first mismatch. hashTable and hashQuery feed rows into a caller's SHA-256 through
 * feedRows, so several tables can share one hasher. Table names cannot be bound as parameters, so
 * they enter the SQL through quoteIdentifier where they name the table being read.
 */
#include "kit/sql/Schema.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <algorithm>
#include <cstring>

namespace korvex::sql {

using sqlite::StoreError;

namespace {

// Every row of a query over sqlite_schema's four columns.
std::vector<SchemaObject> objectsOf(Statement& st)
{
    std::vector<SchemaObject> objects;
    while (st.step()) {
        SchemaObject object;
        object.type = st.text("type");
        object.name = st.text("name");
        object.tblName = st.text("tbl_name");
        // SQLite stores NULL here for the indexes it makes itself for UNIQUE and PRIMARY KEY. The
        // field then stays unset, which schemaDifference tells apart from a text.
        if (!st.isNull("sql"))
            object.sql = st.text("sql");
        objects.push_back(std::move(object));
    }
    return objects;
}

// The order of ORDER BY type, name: both compared bytewise.
bool sortsBefore(const SchemaObject& a, const SchemaObject& b)
{
    // Must agree with the ordering in schemaDifference's lower_bound, or its binary search would
    // miss objects that are there.
    return a.type != b.type ? a.type < b.type : a.name < b.name;
}

} // namespace

// Doubles each quote inside the name, so a"b becomes "a""b" and the name cannot end the identifier
// early.
std::string quoteIdentifier(std::string_view name)
{
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (const char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::vector<std::string> tables(const Db& db)
{
    // The first seven characters are compared with substr because in a LIKE pattern the underscore
    // would match any character. This leaves out SQLite's own tables, such as sqlite_sequence.
    Statement st(db, "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                     "ORDER BY name COLLATE BINARY");
    std::vector<std::string> names;
    while (st.step())
        names.push_back(st.text("name"));
    return names;
}

std::vector<SchemaObject> schemaObjects(const Db& db, std::int64_t limit, std::string_view name)
{
    std::string sql = "SELECT type, name, tbl_name, sql FROM main.sqlite_schema";
    if (!name.empty())
        sql += " WHERE name = :name";
    sql += " ORDER BY type, name LIMIT :n";
    Statement st(db, sql);
    // The parameter exists only when the WHERE clause was added, so the test has to mirror the one
    // above.
    if (!name.empty())
        st.bind(":name", name);
    st.bind(":n", limit);
    return objectsOf(st);
}

// Leaves out the sqlite_stat tables, which ANALYZE creates without any migration. LIMIT takes
// effect before the sort, so a limit below the object count gives an arbitrary subset, not the
// first ones by type and name.
std::vector<SchemaObject> comparedSchema(const Db& db, std::int64_t limit)
{
    // Sorted here rather than by SQLite, whose sort of the schema's texts
    // would cost more than reading them.
    Statement st(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema"
                     " WHERE substr(name, 1, 11) <> 'sqlite_stat' LIMIT :n");
    st.bind(":n", limit);
    auto objects = objectsOf(st);
    std::sort(objects.begin(), objects.end(), sortsBefore);
    return objects;
}

// Needs expected sorted by type, then name, as comparedSchema returns it. No value means the two
// agree; otherwise the text describes the first difference met, with extra or changed objects
// found before missing ones.
std::optional<std::string> schemaDifference(const Db& db, std::span<const SchemaObject> expected)
{
    // One pass over the store's objects, each looked up among the expected
    // ones by type and name and compared where SQLite holds it: this runs at
    // every opening of a library.
    const auto named = [](std::string_view type, std::string_view name, std::string_view table, const char* what) {
        std::string text = std::string(type) + " " + std::string(name);
        if (table != name)
            text += " on " + std::string(table);
        return text + ": " + what;
    };
    // The view points into SQLite's own memory and ends with the next step, so it must be used
    // within the current row.
    const auto textOf = [](sqlite3_stmt* st, int column) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        return std::string_view(data != nullptr ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
    };
    // One row more than expected is enough: type and name identify an object, so with 3 expected,
    // a fourth row means at least one of the four is unknown and the loop returns there. A store
    // with far more objects is not read to its end.
    const Query rows(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_schema"
                         " WHERE substr(name, 1, 11) <> 'sqlite_stat' LIMIT "
                         + std::to_string(expected.size() + 1));
    sqlite3_stmt* st = rows.handle();
    std::vector<bool> seen(expected.size(), false);
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw StoreError(StoreError::StepFailed,
                             std::string("statement failed: ") + sqlite3_errmsg(rows.connection()), rc);
        const std::string_view type = textOf(st, 0);
        const std::string_view name = textOf(st, 1);
        const std::string_view table = textOf(st, 2);
        const auto at = std::lower_bound(expected.begin(), expected.end(), std::pair(type, name),
                                         [](const SchemaObject& object, const auto& key) {
                                             return object.type != key.first ? object.type < key.first
                                                                             : object.name < key.second;
                                         });
        if (at == expected.end() || at->type != type || at->name != name)
            return named(type, name, table, "not made by the migrations");
        // textOf gives an empty view for NULL and for empty text alike, so NULL has to be asked
        // for separately.
        const bool hasSql = sqlite3_column_type(st, 3) != SQLITE_NULL;
        if (at->tblName != table || at->sql.has_value() != hasSql || (hasSql && *at->sql != textOf(st, 3)))
            return named(type, name, table, "its SQL is not the migrations'");
        seen[static_cast<std::size_t>(at - expected.begin())] = true;
    }
    // The pass above meets only objects the store has, so absent ones show up here as entries
    // never marked.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!seen[i])
            return named(expected[i].type, expected[i].name, expected[i].tblName, "missing");
    return std::nullopt;
}

std::int64_t rowCount(const Db& db, std::string_view table)
{
    Statement st(db, "SELECT count(*) AS n FROM main." + quoteIdentifier(table));
    return st.step() ? st.integer("n") : -1;
}

bool hasRows(const Db& db, std::string_view table)
{
    // EXISTS stops at the first row, where rowCount has to count them all.
    Statement st(db, "SELECT EXISTS (SELECT 1 AS one FROM main." + quoteIdentifier(table) + ") AS rows_there");
    return st.step() && st.integer("rows_there") != 0;
}

namespace {

// Every row the query gives, each of the `columns` as a tagged value: 0 NULL;
// 1 integer and 2 real with 8 big-endian bytes; 3 text and 4 blob with an
// 8-byte big-endian length and the bytes.
void feedRows(const Query& rows, const std::vector<int>& columns, core::Sha256& hasher)
{
    // Tags and lengths keep neighbouring values apart: the texts "ab", "c" and "a", "bc" hash
    // differently, as do integer 1 and real 1.0. Text "ab" is fed as 0x03, eight bytes holding 2,
    // then its two bytes. Rows need no separator because each feeds the same number of columns.
    sqlite3_stmt* st = rows.handle();
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            throw StoreError(StoreError::StepFailed,
                             std::string("statement failed: ") + sqlite3_errmsg(rows.connection()), rc);
        for (const int i : columns) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                hasher.put(0x01);
                hasher.putBigEndian(static_cast<std::uint64_t>(sqlite3_column_int64(st, i)));
                break;
            case SQLITE_FLOAT: {
                const double value = sqlite3_column_double(st, i);
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                hasher.put(0x02);
                hasher.putBigEndian(bits);
                break;
            }
            case SQLITE_TEXT: {
                // The text is fetched before its size, because fetching may convert it to UTF-8
                // and the size must be that of the converted bytes.
                const auto* text = sqlite3_column_text(st, i);
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
                if (text == nullptr && size > 0)
                    throw StoreError(StoreError::StepFailed, "statement failed: out of memory", SQLITE_NOMEM);
                hasher.put(0x03);
                hasher.putBigEndian(size);
                hasher.update(text, text != nullptr ? size : 0);
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(st, i);
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, i));
                // SQLite also gives a null pointer for an empty blob, so null means failure only
                // together with a size above zero.
                if (blob == nullptr && size > 0)
                    throw StoreError(StoreError::StepFailed, "statement failed: out of memory", SQLITE_NOMEM);
                hasher.put(0x04);
                hasher.putBigEndian(size);
                hasher.update(blob, blob != nullptr ? size : 0);
                break;
            }
            default:
                hasher.put(0x00);
                break;
            }
        }
    }
}

} // namespace

void hashTable(const Db& db, std::string_view table, core::Sha256& hasher, bool includeStamps)
{
    hasher.update(table);
    hasher.put(0x00);

    // Rows are ordered by primary key so that the hash does not depend on insertion order. A key
    // declared as (b, a) gives "b" before "a", and COLLATE BINARY overrides a collation declared
    // on the column. Without a key the rowid decides; WITHOUT ROWID tables must have a key, so
    // they do not get there.
    std::string order;
    {
        Statement keys(db, "SELECT name FROM pragma_table_info(:t, 'main') WHERE pk > 0 ORDER BY pk");
        keys.bind(":t", table);
        while (keys.step()) {
            if (!order.empty())
                order += ", ";
            order += quoteIdentifier(keys.text("name")) + " COLLATE BINARY";
        }
    }
    if (order.empty())
        order = "rowid";

    const Query rows(db, "SELECT * FROM main." + quoteIdentifier(table) + " ORDER BY " + order);
    sqlite3_stmt* st = rows.handle();
    const int columns = sqlite3_column_count(st);
    std::vector<int> fed;
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(st, i);
        const bool stamp = name != nullptr
                           && (std::strcmp(name, "created_at") == 0 || std::strcmp(name, "updated_at") == 0);
        if (includeStamps || !stamp)
            fed.push_back(i);
    }
    feedRows(rows, fed, hasher);
}

// Feeds every column, stamps included, and no table name. Rows go in as the query returns them, so
// a repeatable hash needs an ORDER BY that leaves no ties between differing rows.
void hashQuery(const Db& db, std::string_view sql, core::Sha256& hasher)
{
    const Query rows(db, sql);
    std::vector<int> fed(static_cast<std::size_t>(sqlite3_column_count(rows.handle())));
    for (std::size_t i = 0; i < fed.size(); ++i)
        fed[i] = static_cast<int>(i);
    feedRows(rows, fed, hasher);
}

} // namespace korvex::sql
