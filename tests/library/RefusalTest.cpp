/*
 * Turns failures of many kinds into Refusal values and checks the code, the user's sentence and
 * the log text that come out. The table-driven part throws one exception per row, lets
 * detail::asRefusal translate it inside the handler and compares the fields of the result. The
 * later tests take the helpers one at a time: the text functions are called directly, while the
 * column, bind and exec helpers run against a database in memory. Two small catchers serve these
 * parts: one goes through asRefusal, the other takes a Refusal as it was thrown.
 */
#include "library/Refusal.h"

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

using namespace tarn::library;
using detail::Refusal;
using korvex::sql::sqlite::ProfileMismatch;
using korvex::sql::sqlite::StoreError;

namespace {

// The phrase that asRefusal puts in front of a reason, joined by ": ", so "the disk is full"
// becomes "The mix was not saved: the disk is full".
constexpr const char* kWhat = "The mix was not saved";

// asRefusal gets no exception as an argument and looks at the one being handled, so it has to be
// called inside the catch block. If the thrower returns normally, the test is marked as failed and
// an empty Refusal lets the caller's comparisons go on.
Refusal refusalOf(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return detail::asRefusal(kWhat);
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// One row of the conversion table. The integers after the reason default to 0, so a row stops at
// the last one that matters to it, and the test still compares the ones left out against 0.
struct Conversion
{
    const char* name;
    std::function<void()> thrower;
    std::int32_t code;
    std::string reason;
    std::int32_t sqliteCode = 0;
    std::int32_t fileReason = 0;
    std::int32_t migration = 0;
    std::int32_t place = 0;
    // Empty means that the row makes no statement about the detail; the test then skips that
    // comparison.
    std::string detail = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Conversion. Without it a failing row would be printed as raw bytes, because the struct holds a
// std::function.
void PrintTo(const Conversion& c, std::ostream* os)
{
    *os << c.name;
}

// The texts are the same for each kind, so a differing reason must come from the kind and the
// version. The row for DatabaseNewer expects "migration text" as its detail, which shows that the
// exception's own text ends up there.
void throwMigration(korvex::sql::MigrationError::Kind kind, std::int32_t version)
{
    throw korvex::sql::MigrationError(kind, version, "migration text", "detail");
}

const char* const kSchemaDiffers = "its schema does not match this version of the app";

// The default message has no usable sentence after its statement, so rows that rely on it show
// that the reason is chosen from the kind and the SQLite code.
StoreError storeError(StoreError::Kind kind, std::int32_t code, std::string message = "statement failed (X): y")
{
    return StoreError(kind, std::move(message), code);
}

class AsRefusal : public ::testing::TestWithParam<Conversion> {};

TEST_P(AsRefusal, GivesCodeReasonAndTheFourIntegers)
{
    const Conversion& c = GetParam();
    const Refusal r = refusalOf(c.thrower);
    EXPECT_EQ(r.code, c.code);
    // The reason is checked together with its prefix, so a phrase that was lost or added twice
    // fails here.
    EXPECT_EQ(r.message, std::string(kWhat) + ": " + c.reason);
    EXPECT_EQ(r.sqliteCode, c.sqliteCode);
    EXPECT_EQ(r.fileReason, c.fileReason);
    EXPECT_EQ(r.migration, c.migration);
    EXPECT_EQ(r.place, c.place);
    if (!c.detail.empty()) {
        EXPECT_EQ(r.detail, c.detail);
    }
}

// Two prefixes have to go before the user sees this. Cutting behind the last "): " leaves
// "take_channel: a take holds eight channels at most", and dropping the table name leaves the
// sentence. The full text is still expected in the detail.
const std::string kTriggerText =
    "statement failed (INSERT INTO take_channel (take_id) VALUES (:take)): "
    "take_channel: a take holds eight channels at most";
const char* const kRw = "the library file could not be read or written";

// SQLite keeps the primary code in the low byte of an extended one: 517 is 2 * 256 + 5 and gets
// the same answer as 5, and 776 is 3 * 256 + 8. The kind matters too: code 1 gives a different
// refusal for OpenFailed than for StepFailed, and NoDatabase wins over its code 14, which under
// OpenFailed means a file that could not be opened.
INSTANTIATE_TEST_SUITE_P(
    Thrown, AsRefusal,
    ::testing::Values(
        Conversion{"RefusalKeepsAllButGainsThePhrase",
                   [] {
                       // The numbers all differ from each other, so a field that was dropped or
                       // swapped on the way shows up. A Refusal passes through with its fields
                       // kept; just the message gains the phrase.
                       Refusal r;
                       r.code = 8;
                       r.message = "the name is taken";
                       r.detail = "kept";
                       r.sqliteCode = 2067;
                       r.fileReason = 3;
                       r.migration = 2;
                       r.place = 1;
                       throw r;
                   },
                   8, "the name is taken", 2067, 3, 2, 1, "kept"},
        Conversion{"MigrationDatabaseNewer", [] { throwMigration(korvex::sql::MigrationError::DatabaseNewer, 2); }, 8,
                   "it was made by a newer version of the app", 0, 2, 2, 0, "migration text"},
        Conversion{"MigrationForeignStore", [] { throwMigration(korvex::sql::MigrationError::ForeignStore, 0); }, 8,
                   "the file is not a Ferrow library", 0, 1},
        Conversion{"MigrationEdited", [] { throwMigration(korvex::sql::MigrationError::Edited, 3); }, 8,
                   "it was made with an earlier draft of the app's database layout (migration 3 changed)", 0, 3, 3},
        Conversion{"MigrationNameChanged", [] { throwMigration(korvex::sql::MigrationError::NameChanged, 1); }, 8,
                   "it was made with an earlier draft of the app's database layout (migration 1 changed)", 0, 3, 1},
        Conversion{"MigrationCannotMigrate", [] { throwMigration(korvex::sql::MigrationError::CannotMigrate, 1); },
                   8, "it was made by an older version of the app, and a read-only open cannot bring it up to date",
                   0, 5, 1},
        Conversion{"MigrationBadFileName", [] { throwMigration(korvex::sql::MigrationError::BadFileName, 0); }, 8,
                   kSchemaDiffers, 0, 5},
        Conversion{"MigrationDuplicateVersion",
                   [] { throwMigration(korvex::sql::MigrationError::DuplicateVersion, 1); }, 8, kSchemaDiffers, 0, 5,
                   1},
        Conversion{"MigrationOutOfSequence", [] { throwMigration(korvex::sql::MigrationError::OutOfSequence, 2); },
                   8, kSchemaDiffers, 0, 5, 2},
        Conversion{"MigrationDanglingForeignKeys",
                   [] { throwMigration(korvex::sql::MigrationError::DanglingForeignKeys, 1); }, 8, kSchemaDiffers, 0,
                   5, 1},
        Conversion{"TriggerSentenceBecomesTheReason",
                   [] { throw StoreError(StoreError::StepFailed, kTriggerText, 1811); }, 3,
                   "a take holds eight channels at most", 1811, 0, 0, 0, kTriggerText},
        Conversion{"Busy", [] { throw storeError(StoreError::StepFailed, 5); }, 0,
                   "the library is busy in another window or program; try again", 5},
        Conversion{"BusySnapshot", [] { throw storeError(StoreError::StepFailed, 517); }, 0,
                   "the library is busy in another window or program; try again", 517},
        Conversion{"Locked", [] { throw storeError(StoreError::ScriptFailed, 262); }, 0,
                   "the library is busy in another window or program; try again", 262},
        Conversion{"Perm", [] { throw storeError(StoreError::StepFailed, 3); }, 7, kRw, 3},
        Conversion{"NoMem", [] { throw storeError(StoreError::StepFailed, 7); }, 7, kRw, 7},
        Conversion{"ReadOnlyRollback", [] { throw storeError(StoreError::OpenFailed, 776); }, 7, kRw, 776},
        Conversion{"IoErrRead", [] { throw storeError(StoreError::StepFailed, 266); }, 7, kRw, 266},
        Conversion{"CantOpen", [] { throw storeError(StoreError::OpenFailed, 14); }, 7, kRw, 14},
        Conversion{"Full", [] { throw storeError(StoreError::StepFailed, 13); }, 7, "the disk is full", 13},
        Conversion{"Corrupt", [] { throw storeError(StoreError::StepFailed, 11); }, 6, "the library file is damaged",
                   11},
        Conversion{"NotADatabase", [] { throw storeError(StoreError::OpenFailed, 26); }, 6,
                   "the library file is damaged", 26},
        Conversion{"TooBig", [] { throw storeError(StoreError::BindFailed, 18); }, 3,
                   "it is larger than the library can hold in one piece", 18},
        Conversion{"Check", [] { throw storeError(StoreError::StepFailed, 275); }, 3,
                   "a value is outside what the library accepts", 275},
        Conversion{"ForeignKey", [] { throw storeError(StoreError::StepFailed, 787); }, 3,
                   "it names something that is not in the library, or that is still in use", 787},
        Conversion{"ProfileMismatch",
                   [] { throw ProfileMismatch(ProfileMismatch::PageSize, "16384", "4096", "/x/library.db"); }, 8,
                   "the file was made with other storage settings", 0, 4, 0, 0,
                   "/x/library.db: the store needs page_size = 16384, the database has 4096"},
        Conversion{"OpenFailedWithErrorCode", [] { throw storeError(StoreError::OpenFailed, 1); }, 7,
                   "the library file could not be opened", 1},
        Conversion{"StepFailedWithErrorCode", [] { throw storeError(StoreError::StepFailed, 1); }, 12,
                   "an internal error", 1},
        Conversion{"FoundByTheStoreLayer", [] { throw storeError(StoreError::BadColumnType, 0); }, 12,
                   "an internal error", 0},
        Conversion{"NoDatabaseBeforeItsCode", [] { throw storeError(StoreError::NoDatabase, 14); }, 1,
                   "the file is not there", 14},
        Conversion{"BadAlloc", [] { throw std::bad_alloc(); }, 7, "not enough memory", 0, 0, 0, 0,
                   "std::bad_alloc"},
        Conversion{"StdException", [] { throw std::runtime_error("boom"); }, 12, "an internal error", 0, 0, 0, 0,
                   "boom"},
        Conversion{"AnythingElse", [] { throw 42; }, 12, "an internal error", 0, 0, 0, 0,
                   "an unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(AsRefusal, RefusalWithoutDetailLogsTheMessageAlone)
{
    // detail::refuse throws, and the enumerator nameTaken arrives as code 4 with no detail set.
    const Refusal r = refusalOf([] { detail::refuse(Refusal::nameTaken, "the name is taken"); });
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.message, "The mix was not saved: the name is taken");
    EXPECT_EQ(r.detail, "");
    // The message already begins with the phrase, so failureText does not repeat it and adds the
    // full stop.
    EXPECT_EQ(failureText(kWhat, r), "The mix was not saved: the name is taken.");

    ::testing::internal::CaptureStderr();
    // With an empty sink the record goes to stderr, framed by "library: " and a line end. An empty
    // detail leaves no brackets behind.
    detail::logRefusal({}, r);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "library: The mix was not saved: the name is taken\n");
}

// With no exception in flight a bare rethrow would end the process through std::terminate, so
// asRefusal has to handle this state and answer with the internal code 12.
TEST(AsRefusal, OutsideAHandlerIsAnInternalRefusal)
{
    EXPECT_EQ(detail::asRefusal(kWhat).code, 12);
}

TEST(LogRefusal, DetailInBracketsAndASetSinkTakesTheRecord)
{
    Refusal r;
    r.message = "The rig could not be read: the library file is damaged";
    r.detail = "statement failed (SELECT 1): file is not a database";
    std::vector<std::string> records;
    ::testing::internal::CaptureStderr();
    // A sink that is set replaces stderr altogether. It receives the bare record, without the
    // "library: " prefix and the line end.
    detail::logRefusal([&](const std::string& text) { records.push_back(text); }, r);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], r.message + " [" + r.detail + "]");
}

// For 1811 the sentence is taken from the trigger's text if what stands before the first ": "
// looks like a table name in lower-case letters and underscores. A capital, a blank, a digit or an
// empty name falls back to the foreign-key reason. Later colons belong to the sentence, so "the
// pack's word never changes: really" stays whole. The other codes ignore the text.
TEST(ConstraintText, TriggerSentencesOnlyBehindATableName)
{
    struct Row
    {
        int code;
        const char* text;
        const char* reason;
    };
    const char* const fk = "it names something that is not in the library, or that is still in use";
    const Row rows[] = {
        {1811, "take_channel: a take holds eight channels at most", "a take holds eight channels at most"},
        {1811, "pack_mic_spelling: the pack's word never changes: really", "the pack's word never changes: really"},
        {1811, "Take: a capture names its interface", fk},
        {1811, "take channel: x", fk},
        {1811, "take1: x", fk},
        {1811, ": x", fk},
        {1811, "no sentence at all", fk},
        {275, "anything", "a value is outside what the library accepts"},
        {1299, "", "a value the library needs is missing"},
        {1555, "", "the library already holds it"},
        {2067, "", "the library already holds it"},
        {787, "", fk},
        {19, "", "one of the library's rules does not allow it"},
        {2323, "", "one of the library's rules does not allow it"},
    };
    // The code and the text are added to the failure output because several rows share a code.
    for (const Row& row : rows)
        EXPECT_EQ(detail::constraintText(row.code, row.text), row.reason) << row.code << " " << row.text;
}

// The cut is made after the last "): ", since SQL can contain that mark itself: cutting "statement
// failed (SELECT f(a): b): sqlite says" at the first one would leave "b): sqlite says". The blank
// is part of the mark, so "):" is left alone, while "x): " leaves an empty text.
TEST(StripContext, KeepsWhatFollowsTheLastStatement)
{
    EXPECT_EQ(detail::stripContext("statement failed (SELECT f(a): b): sqlite says"), "sqlite says");
    EXPECT_EQ(detail::stripContext("SQL failed (x): rig: frozen"), "rig: frozen");
    EXPECT_EQ(detail::stripContext("no statement here"), "no statement here");
    EXPECT_EQ(detail::stripContext("):"), "):");
    EXPECT_EQ(detail::stripContext("x): "), "");
}

TEST(CodeText, EveryUnknownCodeIsAnErrorInTheProgram)
{
    for (const int code : {11, 12, -1, 13})
        EXPECT_EQ(codeText(code), "an error in the program") << code;
    EXPECT_EQ(codeText(9), "it is open in another Ferrow window, or in another program");
    // A Refusal with no message makes failureText build the sentence from the phrase and the text
    // for its code.
    Refusal busy;
    busy.code = 0;
    EXPECT_EQ(failureText("The take was not stored", busy),
              "The take was not stored: another window or program is writing the library - try again.");
}

// A line end is not trimmed and also stops the trimming, so "\n" counts as a text that is not
// empty. Blanks inside stay. If nothing is left, a Refusal is thrown that names the field by the
// second argument.
TEST(CleanText, TrimsBlanksAndTabsOnly)
{
    EXPECT_EQ(detail::cleanText("\tMain mix ", "the name"), "Main mix");
    EXPECT_EQ(detail::cleanText("\n", "the name"), "\n");
    EXPECT_EQ(detail::cleanText(" a \n b\t", "the name"), "a \n b");
    try {
        detail::cleanText(" \t ", "the name");
        ADD_FAILURE() << "an empty text passed";
    } catch (const Refusal& r) {
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.message, "the name is empty");
    }
}

namespace {

// SQLite gives each ":memory:" connection a database of its own, so these tests share no tables
// and leave no file.
korvex::sql::Db memoryDb()
{
    return korvex::sql::openConnection(":memory:", korvex::sql::OpenMode::Create);
}

// Unlike refusalOf this does not translate, so the message has no phrase in front. An exception of
// another type passes through and fails the test.
Refusal caughtRefusal(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Refusal& r) {
        return r;
    }
    ADD_FAILURE() << "no refusal";
    return {};
}

} // namespace

TEST(Int32Column, AcceptsTheSignedRangeOnly)
{
    auto db = memoryDb();
    // The third value is one above INT32_MAX. It fits SQLite's 64-bit integer, so the narrowing in
    // int32Column has to notice it; the refusal names the column.
    korvex::sql::Statement st(db, "SELECT -2147483648 AS lo, 2147483647 AS hi, 2147483648 AS over");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(detail::int32Column(st, "lo"), INT32_MIN);
    EXPECT_EQ(detail::int32Column(st, "hi"), INT32_MAX);
    const Refusal r = caughtRefusal([&] { detail::int32Column(st, "over"); });
    EXPECT_EQ(r.code, 6);
    EXPECT_EQ(r.message, "a stored value is out of range (over)");
}

// SQLite turns a bound NaN into NULL, so without the check a bad number would be stored as a
// missing one.
TEST(BindFinite, RefusesBeforeBindingAndBindsNullForNone)
{
    auto db = memoryDb();
    korvex::sql::Statement st(db, "SELECT :v AS v");
    const Refusal r = caughtRefusal(
        [&] { detail::bindFinite(st, ":v", std::numeric_limits<double>::quiet_NaN(), "the gain"); });
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.message, "the gain is not a finite number");
    // The step fails because :v has no value yet, which proves that the refusal came before the
    // bind. Below, an empty optional binds an explicit NULL, and the same step succeeds.
    EXPECT_THROW(st.step(), StoreError) << "nothing was bound";

    EXPECT_THROW(detail::requireFinite(-INFINITY, "x"), Refusal);
    detail::bindFinite(st, ":v", std::nullopt, "the gain");
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.isNull("v"));

    // SQLite rejects a bind on a statement that has been stepped and not reset.
    st.reset();
    detail::bindFinite(st, ":v", 1.5, "the gain");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.real("v"), 1.5);
}

TEST(ExecUnique, OnlyAUniqueViolationBecomesTheGivenRefusal)
{
    auto db = memoryDb();
    // Each column has one rule of its own, so an insert can break UNIQUE or CHECK without touching
    // the other.
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, n INTEGER CHECK (n > 0)) STRICT;"
            "INSERT INTO t (name, n) VALUES ('a', 1);");
    korvex::sql::Statement dup(db, "INSERT INTO t (name, n) VALUES (:name, 1)");
    dup.bind(":name", "a");
    const Refusal r = caughtRefusal([&] { detail::execUnique(Refusal::nameTaken, "the name is taken", dup); });
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.message, "the name is taken");
    EXPECT_EQ(r.sqliteCode, 2067);
    EXPECT_NE(r.detail.find("UNIQUE constraint failed"), std::string::npos) << r.detail;

    // The name 'b' is new, so CHECK is the one rule broken. The error must come out as the
    // original StoreError with code 275, not as "the name is taken".
    korvex::sql::Statement bad(db, "INSERT INTO t (name, n) VALUES ('b', 0)");
    try {
        detail::execUnique(Refusal::nameTaken, "the name is taken", bad);
        ADD_FAILURE() << "a CHECK violation passed";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.sqliteCode, 275);
    }

    // No assertion is needed: an exception from a valid insert would fail the test.
    korvex::sql::Statement fine(db, "INSERT INTO t (name, n) VALUES ('c', 2)");
    detail::execUnique(Refusal::nameTaken, "the name is taken", fine);
}
