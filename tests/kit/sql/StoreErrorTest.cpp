/*
 * Checks how store errors are built, worded and copied. The helper runs a function that must throw
 * and hands back the error, whose kind, SQLite code and message are then compared. Profile
 * mismatches are mostly constructed directly, since their message is put together from the
 * setting, the two values and the store's name.
 */
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <string>

using korvex::sql::fail;
using korvex::sql::failWith;
using korvex::sql::sqlite::ProfileMismatch;
using korvex::sql::sqlite::StoreError;

namespace {

// Returns a copy of type StoreError, so a derived error loses its extra fields here; the tests
// that need them build the ProfileMismatch themselves.
template <class F>
StoreError caught(F&& f)
{
    try {
        f();
    } catch (const StoreError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    // Only there to return something after the failure is recorded; the test goes on with this
    // value.
    return StoreError(StoreError::OpenFailed, "", -1);
}

} // namespace

TEST(StoreErrors, FailQuotesTheConnectionsMessageOrTheCodesText)
{
    // Without a connection there is no message to quote, so the text comes from the code:
    // SQLITE_BUSY reads "database is locked".
    const auto generic = caught([] { fail(StoreError::StepFailed, nullptr, SQLITE_BUSY, "statement failed (X)"); });
    EXPECT_EQ(generic.kind, StoreError::StepFailed);
    EXPECT_EQ(generic.sqliteCode, SQLITE_BUSY);
    EXPECT_STREQ(generic.what(), "statement failed (X): database is locked");

    auto db = korvex::sql::openConnection(":memory:", korvex::sql::OpenMode::Create);
    // Fails on purpose to leave its message on the connection, which the next call must quote in
    // place of the general text for SQLITE_ERROR. No other call on this connection may come in
    // between.
    sqlite3_exec(db.handle(), "SELECT nothing_here", nullptr, nullptr, nullptr);
    const auto withDb = caught([&] { fail(StoreError::PrepareFailed, db.handle(), SQLITE_ERROR, "cannot prepare"); });
    EXPECT_STREQ(withDb.what(), "cannot prepare: no such column: nothing_here");
    EXPECT_EQ(withDb.sqliteCode, SQLITE_ERROR);
}

TEST(StoreErrors, FailWithIsABadProfileOfCodeZero)
{
    const auto e = caught([] { failWith("pageSize 1000 is not a power of two from 512 to 65536"); });
    EXPECT_EQ(e.kind, StoreError::BadProfile);
    EXPECT_EQ(e.sqliteCode, 0);
    EXPECT_STREQ(e.what(), "pageSize 1000 is not a power of two from 512 to 65536");
}

TEST(StoreErrors, ProfileMismatchNamesOneSetting)
{
    const ProfileMismatch pageSize(ProfileMismatch::PageSize, "16384", "4096", "/data/library.db");
    EXPECT_STREQ(pageSize.what(), "/data/library.db: the store needs page_size = 16384, the database has 4096");
    EXPECT_EQ(pageSize.kind, StoreError::ProfileDiffers);
    EXPECT_EQ(pageSize.sqliteCode, 0);
    EXPECT_EQ(pageSize.setting, ProfileMismatch::PageSize);

    const ProfileMismatch defensive(ProfileMismatch::Defensive, "1", "0", "s");
    EXPECT_STREQ(defensive.what(), "s: the store needs SQLITE_DBCONFIG_DEFENSIVE = 1, the database has 0");
    // Values outside the known settings, above as well as below, must print "?" and not index past
    // a table of names.
    const ProfileMismatch unknown(static_cast<ProfileMismatch::Setting>(10), "a", "b", "s");
    EXPECT_STREQ(unknown.what(), "s: the store needs ? = a, the database has b");
    const ProfileMismatch negative(static_cast<ProfileMismatch::Setting>(-1), "a", "b", "s");
    EXPECT_STREQ(negative.what(), "s: the store needs ? = a, the database has b");
}

TEST(StoreErrors, CopiesKeepEverything)
{
    const ProfileMismatch original(ProfileMismatch::ApplicationId, "1179801420", "1", "lib");
    const ProfileMismatch copy = original;
    EXPECT_STREQ(copy.what(), original.what());
    // Different addresses show that the copy owns its text and does not depend on the original
    // staying alive.
    EXPECT_NE(static_cast<const void*>(copy.what()), static_cast<const void*>(original.what()));
    EXPECT_EQ(copy.setting, ProfileMismatch::ApplicationId);
    EXPECT_EQ(copy.needed, "1179801420");
    EXPECT_EQ(copy.has, "1");

    const StoreError base(StoreError::StepFailed, "m", 2067);
    const StoreError baseCopy = base;
    EXPECT_EQ(baseCopy.kind, StoreError::StepFailed);
    EXPECT_EQ(baseCopy.sqliteCode, 2067);
    EXPECT_STREQ(baseCopy.what(), "m");

    // Caught as its base, a mismatch still carries the base's fields.
    try {
        // Catching by reference keeps the dynamic type, so the cast back to ProfileMismatch works;
        // catching by value would slice it.
        throw original;
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ProfileDiffers);
        EXPECT_NE(dynamic_cast<const ProfileMismatch*>(&e), nullptr);
    }
}
