/*
 * Checks the statement wrapper, script execution and the two transaction guards against a small
 * in-memory database that each test builds afresh. A table of cases drives one parameterized test,
 * which prepares a statement, misuses it and compares the kind, code and full message of the
 * error. The plain tests cover what must succeed: binding, stepping, reading typed columns, and
 * resetting for another round. The order bind, step, read, reset matters throughout, and several
 * cases break it on purpose. The transaction tests open and close scopes and then look at row
 * counts and SQLite's autocommit flag.
 */
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using korvex::sql::Db;
using korvex::sql::OpenMode;
using korvex::sql::Param;
using korvex::sql::ReadTransaction;
using korvex::sql::RollbackGuard;
using korvex::sql::Statement;
using korvex::sql::sqlite::StoreError;

namespace {

// The tests count on this content: t has one row, and u holds the single id 1, which makes a
// second insert of 1 collide and gives the transaction tests their starting count of 1.
Db fixture()
{
    Db db = korvex::sql::openConnection(":memory:", OpenMode::Create);
    db.exec("CREATE TABLE t (a INTEGER, b TEXT, c BLOB, d REAL);"
            "INSERT INTO t VALUES (1, 'x', x'01', 0.5);"
            "CREATE TABLE u (id INTEGER PRIMARY KEY);"
            "INSERT INTO u VALUES (1);");
    return db;
}

// The table name is pasted into the SQL because a parameter cannot stand for an identifier, so
// pass fixed names only. An aggregate without GROUP BY gives exactly one row, even for an empty
// table, so one step is enough.
std::int64_t count(const Db& db, const char* table)
{
    Statement st(db, std::string("SELECT count(*) AS n FROM ") + table);
    EXPECT_TRUE(st.step());
    return st.integer("n");
}

// One misuse and the exact error it must give. The strings are held as bare pointers, so they must
// be literals or otherwise outlive the test run.
struct RuleCase {
    const char* name;
    const char* sql;
    std::function<void(Statement&)> act; // none: preparing is what fails
    StoreError::Kind kind;
    int code;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the object's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class StatementRules : public ::testing::TestWithParam<RuleCase> {};

// Drops the result of step, so that the function fits the act signature for cases where stepping
// itself must throw.
void stepOnce(Statement& st) { st.step(); }

} // namespace

TEST_P(StatementRules, RefuseWithKindCodeAndMessage)
{
    const RuleCase& c = GetParam();
    const Db db = fixture();
    try {
        // Built inside the try block, because for cases without an act the constructor is what
        // must throw. The database is declared outside and so outlives the statement.
        Statement st(db, c.sql);
        // Returns from the test when the case has no act; calling an empty std::function would
        // throw std::bad_function_call, which the handler below does not catch.
        ASSERT_TRUE(c.act) << "prepared although it should not";
        c.act(st);
        FAIL() << "nothing was thrown";
    } catch (const StoreError& e) {
        // The message is compared whole, so a change of wording in the wrapper, or in the SQLite
        // text it quotes, shows up here as well as a change of kind or code.
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.sqliteCode, c.code);
        EXPECT_STREQ(e.what(), c.message);
    }
}

// Where a case expects code 0, the message is the wrapper's own. Where it expects an SQLite code,
// the message ends in SQLite's text, as in "near "SELEC": syntax error". The case names become
// part of the test names, so they must be distinct and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Statements, StatementRules,
    ::testing::Values(
        RuleCase { "secondStatement", "SELECT 1; SELECT 2", nullptr, StoreError::PrepareFailed, 0,
                   "more than one statement in \"SELECT 1; SELECT 2\" (a script goes through Db::exec)" },
        RuleCase { "trailingComment", "SELECT 1; -- note", nullptr, StoreError::PrepareFailed, 0,
                   "more than one statement in \"SELECT 1; -- note\" (a script goes through Db::exec)" },
        RuleCase { "emptyText", "", nullptr, StoreError::PrepareFailed, 0, "no statement in \"\"" },
        RuleCase { "onlyAComment", "-- only a comment", nullptr, StoreError::PrepareFailed, 0,
                   "no statement in \"-- only a comment\"" },
        RuleCase { "onlySemicolons", " ;; ", nullptr, StoreError::PrepareFailed, 0, "no statement in \" ;; \"" },
        RuleCase { "syntaxError", "SELEC 1", nullptr, StoreError::PrepareFailed, SQLITE_ERROR,
                   "cannot prepare \"SELEC 1\": near \"SELEC\": syntax error" },
        RuleCase { "duplicateColumnsInOtherCase", "SELECT a AS x, b AS X FROM t", nullptr, StoreError::BadColumnName, 0,
                   "the result names two columns \"x\" (give each its own AS name): SELECT a AS x, b AS X FROM t" },
        RuleCase { "duplicateColumnsSameCase", "SELECT a, a FROM t", nullptr, StoreError::BadColumnName, 0,
                   "the result names two columns \"a\" (give each its own AS name): SELECT a, a FROM t" },
        RuleCase { "mixedParameters", "SELECT :a AS one, ? AS two", nullptr, StoreError::BadParameter, 0,
                   "parameters by name and by position in one statement: SELECT :a AS one, ? AS two" },
        RuleCase { "numberedParameter", "SELECT ?1 AS one", nullptr, StoreError::BadParameter, 0,
                   "parameter ?1 in SELECT ?1 AS one: a parameter is :name, or a bare ? used once" },
        RuleCase { "dollarParameter", "SELECT $a AS one", nullptr, StoreError::BadParameter, 0,
                   "parameter $a in SELECT $a AS one: a parameter is :name, or a bare ? used once" },
        RuleCase { "atParameter", "SELECT @a AS one", nullptr, StoreError::BadParameter, 0,
                   "parameter @a in SELECT @a AS one: a parameter is :name, or a bare ? used once" },
        RuleCase { "unknownName", "SELECT :a AS one", [](Statement& st) { st.bind(":nope", 1); },
                   StoreError::BadParameter, 0, "no parameter :nope in SELECT :a AS one" },
        RuleCase { "nameWithoutColon", "SELECT :a AS one", [](Statement& st) { st.bind("a", 1); },
                   StoreError::BadParameter, 0, "no parameter a in SELECT :a AS one" },
        RuleCase { "positionOnNamed", "SELECT :a AS one", [](Statement& st) { st.bind(Param::at(1), 1); },
                   StoreError::BadParameter, 0, "parameter ?#1: this statement binds by name (SELECT :a AS one)" },
        RuleCase { "nameOnPositional", "SELECT ? AS one", [](Statement& st) { st.bind(":a", 1); },
                   StoreError::BadParameter, 0, "parameter :a: this statement binds by position (SELECT ? AS one)" },
        RuleCase { "positionOutOfRange", "SELECT ? AS one", [](Statement& st) { st.bind(Param::at(2), 1); },
                   StoreError::BadParameter, 0, "no parameter ?#2 in SELECT ? AS one" },
        RuleCase { "anyParameterOnNone", "SELECT 1 AS one", [](Statement& st) { st.bindNull(":a"); },
                   StoreError::BadParameter, 0, "no parameter :a in SELECT 1 AS one" },
        RuleCase { "unboundName", "SELECT :a AS one, :b AS two",
                   [](Statement& st) {
                       // Only :a gets a value. SQLite by itself would read the unbound :b as NULL
                       // and return a row; here step refuses first.
                       st.bind(":a", 1);
                       st.step();
                   },
                   StoreError::BadParameter, 0, "parameter :b is not bound in SELECT :a AS one, :b AS two" },
        RuleCase { "unboundPosition", "SELECT ? AS one", stepOnce, StoreError::BadParameter, 0,
                   "parameter ?#1 is not bound in SELECT ? AS one" },
        RuleCase { "unboundAfterReset", "SELECT :a AS one, :b AS two",
                   [](Statement& st) {
                       // A reset asks for every parameter again. SQLite's own sqlite3_reset keeps
                       // old bindings, so without this rule the second round would silently reuse
                       // 2 for :b.
                       st.bind(":a", 1).bind(":b", 2);
                       st.step();
                       st.reset();
                       st.bind(":a", 1);
                       st.step();
                   },
                   StoreError::BadParameter, 0, "parameter :b is not bound in SELECT :a AS one, :b AS two" },
        RuleCase { "bindAfterStep", "SELECT :a AS one",
                   [](Statement& st) {
                       // After a step the statement counts as running until it is reset, and
                       // SQLite answers a bind in that state with SQLITE_MISUSE.
                       st.bind(":a", 1);
                       st.step();
                       st.bind(":a", 2);
                   },
                   StoreError::BindFailed, SQLITE_MISUSE,
                   "cannot bind parameter :a of SELECT :a AS one: bad parameter or other API misuse" },
        RuleCase { "rowWhereNoneExpected", "SELECT 1", [](Statement& st) { st.run(); }, StoreError::UnexpectedRow, 0,
                   "a row where none was expected (SELECT 1)" },
        RuleCase { "stepFails", "INSERT INTO u (id) VALUES (1)", stepOnce, StoreError::StepFailed,
                   SQLITE_CONSTRAINT_PRIMARYKEY,
                   "statement failed (INSERT INTO u (id) VALUES (1)): UNIQUE constraint failed: u.id" },
        RuleCase { "readBeforeStep", "SELECT 1 AS one", [](Statement& st) { st.integer("one"); },
                   StoreError::NoRowReady, 0, "column \"one\" read with no row ready (SELECT 1 AS one)" },
        RuleCase { "readWhenDone", "SELECT 1 AS one WHERE 0",
                   [](Statement& st) {
                       // WHERE 0 yields no rows, so the first step already reports the end. A read
                       // after that is refused just like one before the first step.
                       EXPECT_FALSE(st.step());
                       st.isNull("one");
                   },
                   StoreError::NoRowReady, 0, "column \"one\" read with no row ready (SELECT 1 AS one WHERE 0)" },
        RuleCase { "noSuchColumn", "SELECT 1 AS one",
                   [](Statement& st) {
                       st.step();
                       st.integer("two");
                   },
                   StoreError::BadColumnName, 0, "no column \"two\" in the result of SELECT 1 AS one" },
        RuleCase { "columnNamesAreCaseSensitive", "SELECT 1 AS One",
                   [](Statement& st) {
                       // Lookup is exact, so "one" does not find One. The check for duplicate
                       // names is stricter and ignores case: x and X cannot both be in a result.
                       st.step();
                       st.optionalInteger("one");
                   },
                   StoreError::BadColumnName, 0, "no column \"one\" in the result of SELECT 1 AS One" },
        RuleCase { "nullAsInteger", "SELECT NULL AS n",
                   [](Statement& st) {
                       // The plain reader has no value to give for NULL, so it throws; the
                       // optional readers return nullopt instead.
                       st.step();
                       st.integer("n");
                   },
                   StoreError::BadColumnType, 0,
                   "column \"n\" is NULL, read as an integer (ask isNull() first): SELECT NULL AS n" },
        RuleCase { "nullAsBlob", "SELECT NULL AS n",
                   [](Statement& st) {
                       st.step();
                       st.blob("n");
                   },
                   StoreError::BadColumnType, 0,
                   "column \"n\" is NULL, read as a blob (ask isNull() first): SELECT NULL AS n" },
        RuleCase { "integerAsText", "SELECT 1 AS n",
                   [](Statement& st) {
                       // No conversion takes place. SQLite's sqlite3_column_text would turn the
                       // integer into the text 1.
                       st.step();
                       st.text("n");
                   },
                   StoreError::BadColumnType, 0, "column \"n\" holds an integer, read as text: SELECT 1 AS n" },
        RuleCase { "realAsInteger", "SELECT 1.5 AS n",
                   [](Statement& st) {
                       // The optional readers make room for NULL and nothing else: a real is still
                       // refused, where SQLite's own integer access would cut 1.5 to 1.
                       st.step();
                       st.optionalInteger("n");
                   },
                   StoreError::BadColumnType, 0, "column \"n\" holds a real, read as an integer: SELECT 1.5 AS n" },
        RuleCase { "textAsReal", "SELECT 'x' AS n",
                   [](Statement& st) {
                       // SQLite's own conversion would give 0.0 for 'x', which could not be told
                       // from a stored zero.
                       st.step();
                       st.real("n");
                   },
                   StoreError::BadColumnType, 0, "column \"n\" holds text, read as a real: SELECT 'x' AS n" },
        RuleCase { "blobAsText", "SELECT x'00' AS n",
                   [](Statement& st) {
                       st.step();
                       st.optionalText("n");
                   },
                   StoreError::BadColumnType, 0, "column \"n\" holds a blob, read as text: SELECT x'00' AS n" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Statements, TrailingBlanksAndSemicolonsPrepare)
{
    const Db db = fixture();
    // In the last text the comment comes before any semicolon and belongs to the statement. The
    // refused case "SELECT 1; -- note" differs in that the comment follows the semicolon and
    // counts as further text.
    for (const char* sql : { "SELECT 1;", "SELECT 1 ;\n", "SELECT 1;;\r\n\t; ", "SELECT 1 -- a note" }) {
        Statement st(db, sql);
        EXPECT_TRUE(st.step()) << sql;
    }
}

TEST(Statements, ValuesRoundTripWithTheirStorageClasses)
{
    const Db db = fixture();
    db.exec("CREATE TABLE v (i INTEGER, r REAL, s TEXT, b BLOB, n INTEGER, oi INTEGER, od REAL, os TEXT)");
    const std::array<float, 2> samples { 1.0f, -2.5f };
    // A zero byte in front would cut the value short if it were treated as a C string, and 0xFF
    // would show a sign error.
    const std::array<unsigned char, 3> bytes { 0x00, 0xFF, 0x7F };
    Statement insert(db, "INSERT INTO v VALUES (:i, :r, :s, :b, :n, :oi, :od, :os)");
    // The integer is -(2^53 + 1), which a double cannot hold, so a detour through floating point
    // would change its last digit. The text has its length given as 7 (3 letters, 2 bytes for the
    // accented one, a zero byte and z), since a plain literal would end at the zero byte.
    insert.bind(":i", std::int64_t { -9007199254740993 })
        .bind(":r", 0.25)
        .bind(":s", std::string_view("caf\xC3\xA9\0z", 7))
        .bind(":b", std::span<const float>(samples))
        .bindNull(":n")
        .bind(":oi", std::optional<std::int64_t> {})
        .bind(":od", std::optional<double> { 2.0 })
        .bind(":os", std::optional<std::string> { "t" });
    insert.run();
    // Without the reset, the binds that follow would fail with SQLITE_MISUSE. The second row swaps
    // the roles of several columns: n now has a value, while od and os are NULL.
    insert.reset();
    insert.bind(":i", 7)
        .bind(":r", 3)
        .bind(":s", std::string_view {})
        .bind(":b", std::span<const unsigned char>(bytes))
        .bind(":n", 1)
        .bind(":oi", std::optional<std::int64_t> { 5 })
        .bind(":od", std::optional<double> {})
        .bind(":os", std::optional<std::string> {});
    insert.bind(":i", 8); // binding again replaces the value
    insert.run();

    // typeof(s) is selected next to s to show the storage class itself. Ordering by rowid returns
    // the rows in the order they were inserted.
    Statement read(db, "SELECT i, r, s, b, n, oi, od, os, typeof(s) AS ts FROM v ORDER BY rowid");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.integer("i"), -9007199254740993);
    EXPECT_EQ(read.real("r"), 0.25);
    EXPECT_EQ(read.text("s"), std::string("caf\xC3\xA9\0z", 7));
    const auto blob = read.blob("b");
    // Two floats of 4 bytes each. They are copied out with memcpy because the blob's address need
    // not be aligned for float.
    ASSERT_EQ(blob.size(), 8u);
    std::array<float, 2> back {};
    std::memcpy(back.data(), blob.data(), blob.size());
    EXPECT_EQ(back, samples);
    EXPECT_TRUE(read.isNull("n"));
    EXPECT_EQ(read.optionalInteger("oi"), std::nullopt);
    EXPECT_EQ(read.real("od"), 2.0);
    EXPECT_EQ(read.optionalReal("od"), std::optional<double>(2.0));
    EXPECT_EQ(read.optionalText("os"), std::optional<std::string>("t"));

    ASSERT_TRUE(read.step());
    // 8 and not 7, because the later bind before run replaced the first one.
    EXPECT_EQ(read.integer("i"), 8);
    EXPECT_EQ(read.real("r"), 3.0) << "an INTEGER reads as a real";
    EXPECT_EQ(read.text("ts"), "text") << "a view without data binds the empty text, not NULL";
    EXPECT_EQ(read.text("s"), "");
    ASSERT_EQ(read.blob("b").size(), 3u);
    // The blob is a view of std::byte, which has no implicit conversion to a number.
    EXPECT_EQ(std::to_integer<int>(read.blob("b")[1]), 0xFF);
    EXPECT_EQ(read.optionalInteger("oi"), std::optional<std::int64_t>(5));
    EXPECT_TRUE(read.isNull("od"));
    EXPECT_EQ(read.optionalReal("od"), std::nullopt);
    EXPECT_EQ(read.optionalText("os"), std::nullopt);
    EXPECT_FALSE(read.step());
}

TEST(Statements, AnEmptySpanBindsAZeroLengthBlobNotNull)
{
    const Db db = fixture();
    Statement st(db, "SELECT :f AS f, typeof(:f) AS tf, :b AS b, typeof(:b) AS tb");
    // SQLite binds NULL when sqlite3_bind_blob is given a null pointer, whatever the length, so an
    // empty span needs separate treatment to stay a blob. Each name occurs twice in the query but
    // takes one bind.
    st.bind(":f", std::span<const float> {}).bind(":b", std::span<const std::byte> {});
    ASSERT_TRUE(st.step());
    for (const char* column : { "f", "b" }) {
        EXPECT_FALSE(st.isNull(column));
        const auto blob = st.blob(column);
        // A zero-length blob reads back as a null pointer, so a caller must tell it from NULL with
        // isNull, not by the pointer.
        EXPECT_EQ(blob.data(), nullptr);
        EXPECT_EQ(blob.size(), 0u);
    }
    EXPECT_EQ(st.text("tf"), "blob");
    EXPECT_EQ(st.text("tb"), "blob");
}

TEST(Statements, PositionalParametersAndResetRebind)
{
    const Db db = fixture();
    Statement st(db, "SELECT ? + ? AS s");
    // Positions start at 1, as in SQLite.
    st.bind(Param::at(1), 2).bind(Param::at(2), 3);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer("s"), 5);
    EXPECT_FALSE(st.step());
    st.reset();
    // Both values are given anew after the reset: 10 + 1 = 11, where a leftover from the first
    // round would show in the sum.
    st.bind(Param::at(1), 10).bind(Param::at(2), 1);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.integer("s"), 11);
    EXPECT_EQ(st.sql(), "SELECT ? + ? AS s");
}

TEST(Statements, ScriptsRunWholeAndFailWithSqlitesCode)
{
    const Db db = fixture();
    db.exec("CREATE TABLE s1 (x); CREATE TABLE s2 (x); INSERT INTO s2 VALUES (1);");
    // The row comes from the last statement of the script, so this count shows that exec went on
    // to the end.
    EXPECT_EQ(count(db, "s2"), 1);
    try {
        // s1 exists since the script above, so the same CREATE must fail.
        db.exec("CREATE TABLE s1 (x)");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ScriptFailed);
        EXPECT_EQ(e.sqliteCode, SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "SQL failed (CREATE TABLE s1 (x)): table s1 already exists");
    }
}

TEST(Statements, QueryIsABareStatement)
{
    const Db db = fixture();
    korvex::sql::Query q(db, "SELECT a, b FROM t");
    // The handle is stepped and read through the C interface directly, with columns addressed by
    // index from 0 and the result code checked by the caller.
    ASSERT_EQ(sqlite3_step(q.handle()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(q.handle(), 0), 1);
    try {
        korvex::sql::Query bad(db, "SELECT nope FROM t");
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::PrepareFailed);
        EXPECT_EQ(e.sqliteCode, SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "cannot prepare (SELECT nope FROM t): no such column: nope");
    }
}

TEST(Transactions, RollbackGuardUndoesAnythingNotCommitted)
{
    const Db db = fixture();
    // foreign_keys has no effect inside a transaction, so it is switched on before any BEGIN. The
    // key is deferred: a child without a parent is accepted on insert and refused only at commit.
    db.exec("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
            "CREATE TABLE child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);"
            "PRAGMA foreign_keys = ON;");
    {
        // The caller begins the transaction; the guard is made right after it and takes care of
        // the end.
        db.exec("BEGIN IMMEDIATE");
        RollbackGuard guard(db);
        db.exec("INSERT INTO u (id) VALUES (2)");
    }
    EXPECT_EQ(count(db, "u"), 1) << "left without commit";

    {
        db.exec("BEGIN IMMEDIATE");
        RollbackGuard guard(db);
        // No parent 99 exists, so both inserts pass and the commit is what fails. SQLite leaves
        // the transaction open after such a failure, so the guard still has to roll back when the
        // scope ends.
        db.exec("INSERT INTO u (id) VALUES (3); INSERT INTO child (p) VALUES (99)");
        EXPECT_THROW(guard.commit(), StoreError) << "the deferred key fails the commit";
        EXPECT_FALSE(guard.committed);
    }
    EXPECT_EQ(count(db, "u"), 1) << "a failing commit is rolled back too";
    // A non-zero autocommit flag means that no transaction is open; a leftover one would make the
    // next BEGIN fail.
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));

    {
        db.exec("BEGIN IMMEDIATE");
        RollbackGuard guard(db);
        db.exec("INSERT INTO u (id) VALUES (4)");
        guard.commit();
        EXPECT_TRUE(guard.committed);
    }
    // The first row plus id 4; ids 2 and 3 were rolled back.
    EXPECT_EQ(count(db, "u"), 2);
}

TEST(Transactions, ReadTransactionSpansItsScope)
{
    const Db db = fixture();
    {
        ReadTransaction read(db);
        // Autocommit is off while the object lives, so the transaction starts in the constructor
        // and is over once the scope is left.
        EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));
        EXPECT_EQ(count(db, "t"), 1);
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
}
