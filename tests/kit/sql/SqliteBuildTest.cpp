// The SQLite that is linked: the pinned version, with the features the stores
// rely on and without those the build leaves out.
#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Lets unique_ptr close the handle. sqlite3_close refuses while a statement is still open, so
// scalar has to finalize its own before it returns.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

Connection openMemory()
{
    sqlite3* raw = nullptr;
    // EXPECT rather than ASSERT, because an ASSERT can only return from a void function. SQLite
    // usually hands back a handle even when opening fails, so raw is wrapped in either case.
    EXPECT_EQ(sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    return Connection(raw);
}

// The first column of the only row of a query as text, or the prepare error.
std::string scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return std::string("error: ") + sqlite3_errmsg(db);
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // into out first. A null pointer stands for SQL NULL.
        const auto* text = sqlite3_column_text(stmt, 0);
        out = text ? reinterpret_cast<const char*>(text) : "NULL";
    } else {
        out = std::string("error: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

TEST(SqliteBuild, LinkedVersionIsThePinnedOne)
{
    // The number is major * 1000000 + minor * 1000 + patch: 3000000 + 54000 + 1 = 3054001. A new
    // pin has to change this line and the string below together.
    EXPECT_EQ(sqlite3_libversion_number(), 3054001);
    EXPECT_STREQ(sqlite3_libversion(), "3.54.1");
    EXPECT_EQ(SQLITE_VERSION_NUMBER, sqlite3_libversion_number()) << "header and library differ";
    EXPECT_TRUE(korvex::sql::linkedSqliteIsSupported());
    EXPECT_EQ(sqlite3_threadsafe(), 1);
}

TEST(SqliteBuild, CompileOptionsAreThoseOfTheBuild)
{
    EXPECT_TRUE(sqlite3_compileoption_used("OMIT_LOAD_EXTENSION"));
    EXPECT_TRUE(sqlite3_compileoption_used("OMIT_JSON"));
    EXPECT_TRUE(sqlite3_compileoption_used("THREADSAFE=1"));
    EXPECT_TRUE(sqlite3_compileoption_used("DQS=0"));
}

TEST(SqliteBuild, StrictTablesRefuseWrongTypes)
{
    auto db = openMemory();
    ASSERT_EQ(sqlite3_exec(db.get(), "CREATE TABLE t (n INTEGER NOT NULL) STRICT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db.get(), "INSERT INTO t (n) VALUES (1)", nullptr, nullptr, nullptr), SQLITE_OK);
    // 'one' has no lossless integer form, so STRICT refuses it. The return value is the primary
    // code; the datatype detail is in the extended one.
    EXPECT_EQ(sqlite3_exec(db.get(), "INSERT INTO t (n) VALUES ('one')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    EXPECT_EQ(sqlite3_extended_errcode(db.get()), SQLITE_CONSTRAINT_DATATYPE);
}

TEST(SqliteBuild, FunctionsTheSchemasNeedExist)
{
    auto db = openMemory();
    // Each accented letter is two bytes in UTF-8, so 2 + 1 + 2 = 5, where length() would count 3
    // characters.
    EXPECT_EQ(scalar(db.get(), "SELECT octet_length('\xC3\xA9t\xC3\xA9')"), "5");
    const std::string stamp = scalar(db.get(), "SELECT unixepoch('subsec')");
    ASSERT_EQ(stamp.rfind("error", 0), std::string::npos) << stamp;
    EXPECT_NE(stamp.find('.'), std::string::npos) << "subsec gives a fraction: " << stamp;
    EXPECT_GT(std::stod(stamp), 1.7e9);
}

TEST(SqliteBuild, DoubleQuotedStringsAreIdentifiersOnly)
{
    auto db = openMemory();
    const std::string answer = scalar(db.get(), "SELECT \"absent\"");
    // rfind at position 0 tests the prefix only. If double-quoted strings were allowed, the answer
    // would be the text absent.
    EXPECT_EQ(answer.rfind("error: no such column: \"absent\"", 0), 0u) << answer;
}

TEST(SqliteBuild, JsonAndExtensionLoadingAreAbsent)
{
    auto db = openMemory();
    // An unknown function already fails in prepare, so the library named below is not even looked
    // for.
    EXPECT_EQ(scalar(db.get(), "SELECT json('{}')"), "error: no such function: json");
    EXPECT_EQ(scalar(db.get(), "SELECT json_valid('{}')"), "error: no such function: json_valid");
    EXPECT_EQ(scalar(db.get(), "SELECT load_extension('libm.so')"), "error: no such function: load_extension");
}
