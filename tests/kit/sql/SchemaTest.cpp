/*
 * Runs the schema queries and the table digest against small in-memory SQLite databases and
 * compares the results with hand-written expectations. Each test builds its database from an SQL
 * script. The digest tests spell out the expected byte stream in hexadecimal, hash it in one go
 * and compare that with what hashTable feeds into a Sha256 row by row. A change to tags, integer
 * width, row order or the name prefix therefore shows up as a different digest.
 */
#include "kit/core/Sha256.h"
#include "kit/sql/Db.h"
#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using korvex::core::Sha256;
using korvex::sql::Db;
using korvex::sql::OpenMode;
using korvex::sql::SchemaObject;
using korvex::sql::sqlite::StoreError;

namespace {

// Every call opens its own private database, because SQLite gives each ":memory:" connection a
// separate one. Tests can thus hold two side by side with the same table names, and the data
// vanishes with the Db.
Db memory(const char* script = "")
{
    Db db = korvex::sql::openConnection(":memory:", OpenMode::Create);
    db.exec(script);
    return db;
}

// Bytes written as hexadecimal pairs, blanks ignored.
std::string bytes(std::string_view hex)
{
    std::string out;
    // -1 means no first digit is waiting. "42" sets high to 4, then appends 4 * 16 + 2 = 66, the
    // letter B. A last digit without a partner is dropped, so literals need an even number of
    // digits.
    int high = -1;
    for (const char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        // Anything that isn't a hex digit is skipped without resetting high, so a blank may even
        // split a pair.
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    return out;
}

// Starts a fresh hasher on each call, so two results differ only through the table's name and
// content or the includeStamps choice.
korvex::core::Digest digestOf(const Db& db, std::string_view table, bool includeStamps = true)
{
    Sha256 h;
    korvex::sql::hashTable(db, table, h, includeStamps);
    return h.finish();
}

} // namespace

TEST(Schema, QuoteIdentifierDoublesInnerQuotes)
{
    EXPECT_EQ(korvex::sql::quoteIdentifier(""), "\"\"");
    EXPECT_EQ(korvex::sql::quoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(korvex::sql::quoteIdentifier("takes"), "\"takes\"");
    // Two quotes become four when doubled, and the enclosing pair makes six.
    EXPECT_EQ(korvex::sql::quoteIdentifier("\"\""), "\"\"\"\"\"\"");
}

TEST(Schema, TablesLeaveOutSqlitesOwnAndSortByBytes)
{
    EXPECT_TRUE(korvex::sql::tables(memory()).empty());
    const Db db = memory("CREATE TABLE beta (id INTEGER PRIMARY KEY AUTOINCREMENT);"
                         "CREATE TABLE Zed (x); CREATE TABLE alpha (x); CREATE VIEW v AS SELECT 1;"
                         "CREATE INDEX alpha_x ON alpha (x); INSERT INTO beta DEFAULT VALUES;");
    // Byte order puts "Zed" first, since Z (0x5A) sorts below a (0x61). The view, the index and
    // the sqlite_sequence table that AUTOINCREMENT creates are all absent.
    EXPECT_EQ(korvex::sql::tables(db), (std::vector<std::string> { "Zed", "alpha", "beta" }));
    EXPECT_TRUE(korvex::sql::tables(memory("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT); DROP TABLE t;"))
                    .empty())
        << "only sqlite_sequence is left";
}

TEST(Schema, SchemaObjectsSortedLimitedAndByName)
{
    const Db db = memory("CREATE TABLE t (x UNIQUE); CREATE INDEX t_x ON t (x); CREATE VIEW v AS SELECT x FROM t;");
    const auto all = korvex::sql::schemaObjects(db, std::numeric_limits<std::int64_t>::max(), "");
    ASSERT_EQ(all.size(), 4u);
    // Order is by type, then by name. SQLite makes this index itself for the UNIQUE column and
    // stores no SQL text for it, hence nullopt.
    EXPECT_EQ(all[0], (SchemaObject { "index", "sqlite_autoindex_t_1", "t", std::nullopt }));
    EXPECT_EQ(all[1], (SchemaObject { "index", "t_x", "t", "CREATE INDEX t_x ON t (x)" }));
    EXPECT_EQ(all[2].name, "t");
    EXPECT_EQ(all[3], (SchemaObject { "view", "v", "v", "CREATE VIEW v AS SELECT x FROM t" }));
    EXPECT_TRUE(korvex::sql::schemaObjects(db, 0, "").empty());
    EXPECT_EQ(korvex::sql::schemaObjects(db, 2, "").size(), 2u);
    const auto one = korvex::sql::schemaObjects(db, 2, "v");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].type, "view");
    EXPECT_TRUE(korvex::sql::schemaObjects(db, 2, "nothing").empty());
}

TEST(Schema, RowCountsOfOddlyNamedTables)
{
    const Db db = memory("CREATE TABLE \"we\"\"ird\" (x); CREATE TABLE empty (x);"
                         "INSERT INTO \"we\"\"ird\" VALUES (1), (2), (3);");
    EXPECT_EQ(korvex::sql::rowCount(db, "we\"ird"), 3);
    EXPECT_TRUE(korvex::sql::hasRows(db, "we\"ird"));
    EXPECT_EQ(korvex::sql::rowCount(db, "empty"), 0);
    EXPECT_FALSE(korvex::sql::hasRows(db, "empty"));
    try {
        // With its inner quote doubled, the whole text is a single identifier naming no table, so
        // preparing fails. The count of two tables below confirms that the DROP never ran.
        korvex::sql::rowCount(db, "empty\"; DROP TABLE empty; --");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::PrepareFailed);
    }
    EXPECT_EQ(korvex::sql::tables(db).size(), 2u);
}

TEST(TableDigest, FeedsTheDocumentedByteStream)
{
    // Keys are inserted out of order, and x has no declared type so that SQLite keeps each value's
    // storage class; 1.0 stays a real instead of becoming an integer.
    const Db db = memory("CREATE TABLE v (k INTEGER PRIMARY KEY, x);"
                         "INSERT INTO v VALUES (5, -1), (1, 'abc'), (2, 1.0), (3, NULL), (4, x'0102'), (6, ''),"
                         " (7, x'');");
    // The stream is the table name, a zero byte, then each value as a tag byte and its payload.
    // Tags are 00 null, 01 integer, 02 real, 03 text, 04 blob. Numbers take eight big-endian
    // bytes; text and blobs put an eight-byte length first, so 'abc' is 03, length 3, 616263.
    // Empty text and an empty blob differ only by tag.
    const std::string stream = std::string("v").append(bytes("00"
                                           "01 0000000000000001  03 0000000000000003 616263"
                                           "01 0000000000000002  02 3FF0000000000000"
                                           "01 0000000000000003  00"
                                           "01 0000000000000004  04 0000000000000002 0102"
                                           "01 0000000000000005  01 FFFFFFFFFFFFFFFF"
                                           "01 0000000000000006  03 0000000000000000"
                                           "01 0000000000000007  04 0000000000000000"));
    EXPECT_EQ(digestOf(db, "v"), korvex::core::sha256(stream));

    // The hasher is fed, not finished: what came before stays in the digest.
    Sha256 running;
    running.update("prefix");
    korvex::sql::hashTable(db, "v", running, true);
    EXPECT_EQ(running.finish(), korvex::core::sha256("prefix" + stream));

    const Db empty = memory("CREATE TABLE nothing_here (k INTEGER PRIMARY KEY)");
    // An empty table still feeds its name and the zero byte. The explicit length 13 (12 letters
    // plus the zero) is needed because the string would otherwise end before the zero.
    EXPECT_EQ(digestOf(empty, "nothing_here"), korvex::core::sha256(std::string("nothing_here\0", 13)));
}

TEST(TableDigest, FollowsTheKeyByBytesAndTheRowidWithoutOne)
{
    // A two-column key, the first column NOCASE: the order is still by bytes.
    const Db keyed = memory("CREATE TABLE k (a TEXT COLLATE NOCASE, b INTEGER, PRIMARY KEY (a, b));"
                            "INSERT INTO k VALUES ('a', 2), ('B', 1), ('a', 1);");
    // 'B' (42) comes before 'a' (61) by bytes, whereas the column's NOCASE collation would put it
    // last. The second key column then orders the two 'a' rows.
    const std::string keyedStream = std::string("k").append(bytes("00"
                                                "03 0000000000000001 42  01 0000000000000001"
                                                "03 0000000000000001 61  01 0000000000000001"
                                                "03 0000000000000001 61  01 0000000000000002"));
    EXPECT_EQ(digestOf(keyed, "k"), korvex::core::sha256(keyedStream));

    const Db plain = memory("CREATE TABLE p (x); INSERT INTO p VALUES (3), (1), (2);");
    const std::string plainStream = std::string("p").append(bytes("00 01 0000000000000003 01 0000000000000001 01 0000000000000002"));
    EXPECT_EQ(digestOf(plain, "p"), korvex::core::sha256(plainStream)) << "rowid order, not value order";
}

TEST(TableDigest, RowOrderAndNamesAndStamps)
{
    const char* schema = "CREATE TABLE a (id INTEGER PRIMARY KEY, name TEXT, created_at INTEGER, updated_at INTEGER);"
                         "CREATE TABLE b (id INTEGER PRIMARY KEY, name TEXT, created_at INTEGER, updated_at INTEGER);"
                         "CREATE TABLE c (id INTEGER PRIMARY KEY, Created_at INTEGER);"
                         "INSERT INTO c VALUES (1, 5);";
    const Db one = memory(schema);
    // Copying a into b gives both tables identical rows and columns, leaving the name as the only
    // difference in their streams.
    one.exec("INSERT INTO a VALUES (1, 'x', 10, 20), (2, 'y', 11, 21);"
             "INSERT INTO b SELECT * FROM a;");
    const Db two = memory(schema);
    two.exec("INSERT INTO a VALUES (2, 'y', 11, 21); INSERT INTO a VALUES (1, 'x', 10, 20);");
    EXPECT_EQ(digestOf(one, "a"), digestOf(two, "a")) << "inserted in another order";
    EXPECT_NE(digestOf(one, "a"), digestOf(one, "b")) << "the name is fed";

    // Both digests must be taken before the UPDATE, as they are the baseline for the comparisons
    // after it.
    const auto withStamps = digestOf(two, "a", true);
    const auto withoutStamps = digestOf(two, "a", false);
    two.exec("UPDATE a SET created_at = 99, updated_at = 98");
    EXPECT_EQ(digestOf(two, "a", false), withoutStamps);
    EXPECT_NE(digestOf(two, "a", true), withStamps);
    // The capital C keeps this column in the digest even with stamps left out, so changing 5 to 6
    // must alter the result.
    const auto otherCase = digestOf(two, "c", false);
    two.exec("UPDATE c SET Created_at = 6");
    EXPECT_NE(digestOf(two, "c", false), otherCase) << "only the exact names are stamps";
}

TEST(TableDigest, AMissingTableFailsToPrepare)
{
    const Db db = memory();
    Sha256 h;
    try {
        korvex::sql::hashTable(db, "absent", h, true);
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::PrepareFailed);
        // Pins the full message: the generated statement, ordered by rowid as no key is found for
        // a missing table, followed by SQLite's own error text. Rewording the query in hashTable
        // breaks this line.
        EXPECT_STREQ(e.what(), "cannot prepare (SELECT * FROM main.\"absent\" ORDER BY rowid): no such table: "
                               "main.absent");
    }
}
