/*
 * Runs chains of migrations against scratch stores and checks the plan or refusal, the records
 * kept in schema_migrations and the bytes of the file. loadMigrations turns file names and texts
 * into a chain sorted by version, and migrate compares that chain with the records and applies
 * what is pending. The helpers make variants of one small chain, so a store can be prepared with
 * one variant and then migrated with another. Later tests cover the statements a script may not
 * use, rollback, foreign keys, read-only stores, two processes on one file, and the comparison of
 * schemas.
 */
#include "kit/core/Sha256.h"
#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "kit/sql/StoreError.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using korvex::core::sha256;
using korvex::core::toHex;
using korvex::sql::AppliedMigration;
using korvex::sql::Db;
using korvex::sql::JournalMode;
using korvex::sql::Migration;
using korvex::sql::MigrationError;
using korvex::sql::MigrationFile;
using korvex::sql::MigrationPlan;
using korvex::sql::OpenMode;
using korvex::sql::openStore;
using korvex::sql::Profile;
using korvex::sql::Statement;
using korvex::sql::sqlite::StoreError;

namespace {

// The first value is the application_id that the otherApplicationId case expects in its message,
// so the two must change together.
const Profile kProfile { 0x46525754, 4096, 0, JournalMode::Delete, 2, true, 5000 };

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps each byte as it is, since the tests compare whole files before and after a
    // run.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tests' own chain: two tables with a foreign key and a seed row, then an
// index, a view and a read-only pragma.
std::vector<MigrationFile> fixtureFiles()
{
    // Version 2 stands first, so loading has to sort, and its lines end in CRLF, so a loader that
    // changed line ends would be noticed. Tests use the positions: files[1] is version 1. The seed
    // row lets them count how often migration 1 ran.
    return {
        { "0002_more_things.sql", "CREATE INDEX child_parent ON child (parent_id);\r\n"
                                  "CREATE VIEW parent_names AS SELECT name FROM parent;\r\n"
                                  "PRAGMA foreign_key_check;\r\n" },
        { "0001_fixture.sql",
          "-- two tables and a seed row\n"
          "CREATE TABLE parent (id INTEGER PRIMARY KEY, name TEXT NOT NULL) STRICT;\n"
          "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER NOT NULL REFERENCES parent (id)"
          " ON DELETE CASCADE) STRICT;\n"
          "INSERT INTO parent (name) VALUES ('caf\xC3\xA9');\n" },
    };
}

std::vector<Migration> fixtureChain()
{
    return korvex::sql::loadMigrations(fixtureFiles());
}

// The fixture chain's first migration, then the given ones.
std::vector<Migration> firstThen(std::vector<Migration> more)
{
    // With an empty list this is the chain of a program that knows migration 1 alone, which is how
    // a store that is one step behind is made.
    std::vector<Migration> chain { fixtureChain()[0] };
    for (Migration& m : more)
        chain.push_back(std::move(m));
    return chain;
}

// Keeps the path beside the connection so that a test can read the raw file while the store is
// open.
struct Store {
    std::filesystem::path path;
    Db db;
};

Store freshStore()
{
    auto path = storetest::scratchDir() / "store.db";
    // The store is opened with foreign keys off, so a later foreign_keys value of 1 shows that
    // migrate turned them on.
    Db db = openStore(path, kProfile, false, OpenMode::Create);
    return { path, std::move(db) };
}

std::vector<AppliedMigration> records(const Db& db)
{
    return korvex::sql::readApplied(db, "x").records;
}

std::int64_t scalar(const Db& db, const std::string& sql)
{
    // The query has to name its value n, as it is read by column name, and give at least one row.
    Statement st(db, sql);
    EXPECT_TRUE(st.step());
    return st.integer("n");
}

std::string replaced(std::string text, const std::string& key, const std::string& value)
{
    // The search goes on after the inserted value, so a value that holds the key cannot make the
    // loop endless.
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// What a run gives: a plan, a MigrationError or a StoreError.
struct Expected {
    enum { Plan, Migration, Store } what;
    // A plain int, because it holds a MigrationError kind or a StoreError kind depending on what
    // is expected. The version is compared for a MigrationError only.
    int kind = 0;
    std::int32_t version = 0;
    std::string message;                  // {file} is the store's path
    // Written in the cases as applied, newest, pending: { 1, 2, { 2 } } is a store at migration 1
    // of 2 with migration 2 still to run.
    MigrationPlan plan {};
};

struct StateCase {
    const char* name;
    // Brings the fresh store into the state under test; it may be empty, as in the "fresh" case.
    std::function<void(const Db&)> setup;
    Expected expected;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class MigrationStates : public ::testing::TestWithParam<StateCase> {};

std::vector<Migration> editedChain()
{
    auto chain = fixtureChain();
    // One added newline is enough, since the digest covers the exact bytes of the text. Name and
    // version stay the same, so the digest is the only difference.
    chain[0].sql += "\n";
    return chain;
}

std::vector<Migration> renamedChain()
{
    auto chain = fixtureChain();
    // The text is left alone, so the digest still matches and the name check is the one that has
    // to refuse.
    chain[0].name = "renamed";
    return chain;
}

std::vector<Migration> longerChain()
{
    auto chain = fixtureChain();
    // Version 3 lies beyond the fixture chain's newest, so a store migrated with this chain is
    // newer than a program with the fixture chain.
    chain.push_back(Migration { 3, "third", "CREATE TABLE third (x INTEGER) STRICT" });
    return chain;
}

void migrateWith(const Db& db, const std::vector<Migration>& chain)
{
    korvex::sql::migrate(db, kProfile, chain);
}

std::string originalHex()
{
    // Twelve digits are the first six bytes of the digest, the length that the refusal's message
    // shows.
    return toHex(sha256(fixtureChain()[0].sql), 12);
}

std::string editedHex()
{
    return toHex(sha256(editedChain()[0].sql), 12);
}

} // namespace

TEST(MigrationFiles, AChainIsParsedAndSortedByVersion)
{
    const auto files = fixtureFiles();
    const auto chain = fixtureChain();
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0].version, 1);
    EXPECT_EQ(chain[0].name, "fixture");
    EXPECT_EQ(chain[0].sql, files[1].text) << "the text is kept byte for byte";
    EXPECT_EQ(chain[1].version, 2);
    EXPECT_EQ(chain[1].name, "more_things");
    EXPECT_EQ(chain[1].sql, files[0].text);
}

TEST_P(MigrationStates, MigrateGivesPlanOrRefusal)
{
    const StateCase& c = GetParam();
    Store s = freshStore();
    if (c.setup)
        c.setup(s.db);
    // Taken after the setup, so the comparison covers the tested run alone.
    const std::string before = readFile(s.path);
    const std::string file = s.path.native();
    const Expected& x = c.expected;
    try {
        const MigrationPlan plan = korvex::sql::migrate(s.db, kProfile, fixtureChain());
        // For a case that expects a refusal, this fails when migrate returns a plan instead.
        ASSERT_EQ(x.what, Expected::Plan);
        EXPECT_EQ(plan.applied, x.plan.applied);
        EXPECT_EQ(plan.newest, x.plan.newest);
        EXPECT_EQ(plan.pending, x.plan.pending);
        const auto chain = fixtureChain();
        const auto rows = records(s.db);
        ASSERT_EQ(rows.size(), chain.size());
        for (const auto& row : rows) {
            // Versions start at 1 and have no gaps, so version - 1 is the position in the chain.
            EXPECT_EQ(row.name, chain[static_cast<std::size_t>(row.version - 1)].name);
            EXPECT_EQ(row.sha256, sha256(chain[static_cast<std::size_t>(row.version - 1)].sql));
        }
        EXPECT_EQ(korvex::sql::pragmaInteger(s.db, "foreign_keys", "foreign_keys"), 1);
        if (plan.pending.empty()) {
            // Equal bytes show more than equal tables: even a change to the file header would
            // count as a write.
            EXPECT_EQ(readFile(s.path), before) << "a current store is not written";
        }
    } catch (const MigrationError& e) {
        ASSERT_EQ(x.what, Expected::Migration) << e.what();
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.version, x.version);
        // Placeholders that do not occur in a message change nothing, so the same three
        // replacements serve all the cases.
        EXPECT_EQ(e.what(),
                  replaced(replaced(replaced(x.message, "{file}", file), "{edited}", editedHex()), "{original}",
                           originalHex()));
        EXPECT_EQ(readFile(s.path), before) << "a refused store is untouched";
    } catch (const StoreError& e) {
        ASSERT_EQ(x.what, Expected::Store) << e.what();
        EXPECT_EQ(e.kind, x.kind);
        // The damage is found while the records are read and not by an SQLite call, so there is no
        // SQLite code.
        EXPECT_EQ(e.sqliteCode, 0);
        EXPECT_EQ(e.what(), replaced(x.message, "{file}", file));
        EXPECT_EQ(readFile(s.path), before) << "a refused store is untouched";
    }
    EXPECT_EQ(korvex::sql::pragmaInteger(s.db, "foreign_keys", "foreign_keys"), 1) << "on however it ended";
}

// The setups for newer, edited and renamed migrate with a changed chain, and the tested run then
// uses the fixture chain. For "edited" the recorded digest therefore comes from the changed text
// and the program's digest from the fixture. The two foreign stores are recognised in different
// ways, one by a table without schema_migrations and the other by its application_id.
INSTANTIATE_TEST_SUITE_P(
    Stores, MigrationStates,
    ::testing::Values(
        StateCase { "fresh", nullptr, { Expected::Plan, 0, 0, "", { 0, 2, { 1, 2 } } } },
        StateCase { "current", [](const Db& db) { migrateWith(db, fixtureChain()); },
                    { Expected::Plan, 0, 0, "", { 2, 2, {} } } },
        StateCase { "behind", [](const Db& db) { migrateWith(db, firstThen({})); },
                    { Expected::Plan, 0, 0, "", { 1, 2, { 2 } } } },
        StateCase { "newer", [](const Db& db) { migrateWith(db, longerChain()); },
                    { Expected::Migration, MigrationError::DatabaseNewer, 3,
                      "the database records migration 3, which this program does not know (it knows 1 to 2): the "
                      "database is newer than the program" } },
        StateCase { "edited", [](const Db& db) { migrateWith(db, editedChain()); },
                    { Expected::Migration, MigrationError::Edited, 1,
                      "migration 1 (fixture) was edited after it was applied: the database recorded {edited}, the "
                      "program's file is {original} (a fix is a new migration)" } },
        StateCase { "renamed", [](const Db& db) { migrateWith(db, renamedChain()); },
                    { Expected::Migration, MigrationError::NameChanged, 1,
                      "migration 1 was applied as \"renamed\" and the program now calls it \"fixture\"" } },
        StateCase { "foreignTable", [](const Db& db) { db.exec("CREATE TABLE other (x)"); },
                    { Expected::Migration, MigrationError::ForeignStore, 0,
                      "{file} holds tables but no schema_migrations: it is not a store this program made" } },
        StateCase { "otherApplicationId", [](const Db& db) { db.exec("PRAGMA application_id = 1"); },
                    { Expected::Migration, MigrationError::ForeignStore, 0,
                      "{file} belongs to another program: its application_id is 0x00000001, this store's is "
                      "0x46525754" } },
        StateCase { "gapInTheRecord",
                    [](const Db& db) {
                        migrateWith(db, fixtureChain());
                        // Leaves version 2 as the only record, so the sequence breaks at 1 and the
                        // message names 2 as the next one found.
                        db.exec("DELETE FROM schema_migrations WHERE version = 1");
                    },
                    { Expected::Migration, MigrationError::OutOfSequence, 1,
                      "the database's applied migrations: versions must run 1, 2, 3... and version 1 is missing "
                      "(the next is 2)" } },
        StateCase { "shortDigest",
                    [](const Db& db) {
                        migrateWith(db, fixtureChain());
                        // The CHECK constraints are switched off for this one statement so that
                        // the damaged value can be stored, then switched on again. The digest
                        // x'0102' has 2 bytes where SHA-256 has 32.
                        db.exec("PRAGMA ignore_check_constraints = ON;"
                                "UPDATE schema_migrations SET sha256 = x'0102' WHERE version = 2;"
                                "PRAGMA ignore_check_constraints = OFF;");
                    },
                    { Expected::Store, StoreError::BadColumnType, 0,
                      "{file}: schema_migrations holds a damaged record (version 2, a digest of 2 bytes)" } },
        StateCase { "versionZero",
                    [](const Db& db) {
                        // Only one migration is applied, so the UPDATE without a WHERE touches a
                        // single record. Its digest keeps the full 32 bytes and the version alone
                        // is wrong.
                        migrateWith(db, firstThen({}));
                        db.exec("PRAGMA ignore_check_constraints = ON;"
                                "UPDATE schema_migrations SET version = 0;"
                                "PRAGMA ignore_check_constraints = OFF;");
                    },
                    { Expected::Store, StoreError::BadColumnType, 0,
                      "{file}: schema_migrations holds a damaged record (version 0, a digest of 32 bytes)" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MigrationStates, EditedCarriesBothDigests)
{
    Store s = freshStore();
    migrateWith(s.db, editedChain());
    try {
        migrateWith(s.db, fixtureChain());
        FAIL();
    } catch (const MigrationError& e) {
        // Both digests are optional members and are dereferenced below, so the test must stop here
        // if one is missing.
        ASSERT_TRUE(e.recorded && e.program);
        EXPECT_EQ(*e.recorded, sha256(editedChain()[0].sql));
        EXPECT_EQ(*e.program, sha256(fixtureChain()[0].sql));
        EXPECT_NE(std::string(e.what()).find(editedHex() + ", the program's file is " + originalHex()),
                  std::string::npos)
            << e.what();
        EXPECT_TRUE(e.detail.empty());
    }
    // Text and name both changed: the digest is compared first.
    auto both = editedChain();
    // The store now differs in text and in name, and the kind of the refusal shows which
    // comparison comes first.
    both[0].name = "renamed";
    Store t = freshStore();
    migrateWith(t.db, both);
    try {
        migrateWith(t.db, fixtureChain());
        FAIL();
    } catch (const MigrationError& e) {
        EXPECT_EQ(e.kind, MigrationError::Edited);
    }
}

TEST(MigrationFiles, NamesAreNNNNUnderscoreNameDotSql)
{
    // The name starts after the first underscore; later underscores and digits belong to it, so
    // this one is "a_b9".
    const auto one = korvex::sql::loadMigrations({ { "0001_a_b9.sql", "SELECT 1" } });
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].version, 1);
    EXPECT_EQ(one[0].name, "a_b9");
    EXPECT_EQ(one[0].sql, "SELECT 1");
    EXPECT_EQ(korvex::sql::loadMigrations({ { "00001_x.sql", "" } })[0].version, 1) << "more than four digits";

    // The rows cover too few digits, version 0, capital letters, a missing name, characters
    // outside a-z 0-9 _, a missing or misplaced underscore, and a wrong ending. 2147483648 is one
    // more than the largest 32-bit signed version.
    for (const char* bad : { "001_x.sql", "0000_x.sql", "0001_X.sql", "0001_.sql", "0001.sql", "0001_x.SQL",
                             "99999999999_x.sql", "2147483648_x.sql", "0001_a-b.sql", "0001_a.b.sql", ".sql",
                             "0001x.sql", "_0001_x.sql", "0001_x.sql.txt" }) {
        try {
            // The valid file beside it makes sure that the refusal is about the bad name and not
            // about an empty chain.
            korvex::sql::loadMigrations({ { "0001_ok.sql", "" }, { bad, "" } });
            ADD_FAILURE() << bad << " was accepted";
        } catch (const MigrationError& e) {
            EXPECT_EQ(e.kind, MigrationError::BadFileName) << bad;
            EXPECT_EQ(e.version, 0);
            EXPECT_EQ(e.what(), "migration file \"" + std::string(bad)
                                    + "\" is not named NNNN_name.sql (four or more digits, '_', a name of a-z 0-9 _, "
                                      ".sql)");
        }
    }
}

TEST(MigrationFiles, VersionsRunWithoutGapOrRepeat)
{
    // Gives the refusal as "kind version message". The first number is the value of the
    // MigrationError kind, so reordering that enumeration changes the expected texts: here 1 is a
    // repeated version and 2 a missing one.
    const auto refusal = [](std::vector<MigrationFile> files) {
        try {
            korvex::sql::loadMigrations(std::move(files));
        } catch (const MigrationError& e) {
            return std::to_string(e.kind) + " " + std::to_string(e.version) + " " + e.what();
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal({ { "0001_a.sql", "" }, { "0001_b.sql", "" } }),
              "1 1 the program's migrations: version 1 appears twice");
    // The version reported is the missing one, 2, and the one found in its place, 3, appears in
    // the text.
    EXPECT_EQ(refusal({ { "0001_a.sql", "" }, { "0003_c.sql", "" } }),
              "2 2 the program's migrations: versions must run 1, 2, 3... and version 2 is missing (the next is 3)");
    EXPECT_EQ(refusal({ { "0002_b.sql", "" } }),
              "2 1 the program's migrations: versions must run 1, 2, 3... and version 1 is missing (the next is 2)");
    const auto sorted = korvex::sql::loadMigrations({ { "0002_b.sql", "" }, { "0001_a.sql", "" } });
    EXPECT_EQ(sorted[0].name, "a") << "given out of order, sorted by version";

    // A chain handed over out of order is refused by the planner.
    const std::vector<Migration> unordered { { 2, "b", "" }, { 1, "a", "" } };
    try {
        korvex::sql::planMigrations(unordered, {});
        FAIL();
    } catch (const MigrationError& e) {
        EXPECT_EQ(e.kind, MigrationError::OutOfSequence);
        // The first version out of place is reported: 1, because it follows 2. Unlike
        // loadMigrations, planMigrations does not sort.
        EXPECT_EQ(e.version, 1);
        EXPECT_STREQ(e.what(), "the program's migrations are not in version order");
    }
    const std::vector<Migration> gap { { 1, "a", "" }, { 3, "c", "" } };
    EXPECT_THROW(korvex::sql::planMigrations(gap, {}), MigrationError);
}

namespace {

struct ScriptCase {
    const char* name;
    const char* script;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class AuthorizerRefuses : public ::testing::TestWithParam<ScriptCase> {};

} // namespace

TEST_P(AuthorizerRefuses, AndTheRunIsRolledBack)
{
    Store s = freshStore();
    migrateWith(s.db, firstThen({}));
    // The script follows a harmless CREATE TABLE in the same migration, so there is work to roll
    // back when the script is refused.
    const auto chain = firstThen({ Migration { 2, "x", std::string("CREATE TABLE leak (x);\n") + GetParam().script } });
    try {
        migrateWith(s.db, chain);
        FAIL() << "the script ran";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ScriptFailed);
        // SQLITE_AUTH means the authorizer refused the statement. An error of another sort, such
        // as a missing table or database, would give another code.
        EXPECT_EQ(e.sqliteCode, SQLITE_AUTH);
        EXPECT_STREQ(e.what(), "migration 2 (x) failed: not authorized");
    }
    // Only the record of migration 1, committed by the earlier run, is left.
    EXPECT_EQ(records(s.db).size(), 1u);
    EXPECT_EQ(scalar(s.db, "SELECT count(*) AS n FROM sqlite_schema WHERE name = 'leak'"), 0);
    EXPECT_EQ(korvex::sql::pragmaText(s.db, "journal_mode", "journal_mode"), "delete");
    // The record table still has its four columns, so neither a rename nor an added column got
    // through.
    EXPECT_EQ(scalar(s.db, "SELECT count(*) AS n FROM pragma_table_info('schema_migrations')"), 4);
    // Autocommit is on again when no transaction is open, so the rollback has ended the one that
    // migrate began.
    EXPECT_EQ(sqlite3_get_autocommit(s.db.handle()), 1);
    // The authorizer is gone: the same statements run outside a migration.
    EXPECT_NO_THROW(s.db.exec("PRAGMA user_version = 7"));
}

// BEGIN and COMMIT are refused because the script runs inside the transaction that migrate holds;
// a COMMIT would make half a run permanent. The other rows try settings, other databases and
// changes to the record table, also with capitals, a schema prefix, and triggers that would fire
// when a record is written or deleted.
INSTANTIATE_TEST_SUITE_P(
    Scripts, AuthorizerRefuses,
    ::testing::Values(
        ScriptCase { "journalMode", "PRAGMA journal_mode = WAL;" },
        ScriptCase { "userVersion", "PRAGMA user_version = 3;" },
        ScriptCase { "foreignKeysOn", "PRAGMA foreign_keys = ON;" },
        ScriptCase { "pragmaInSchema", "PRAGMA main.synchronous = 0;" },
        ScriptCase { "begin", "BEGIN;" },
        ScriptCase { "commit", "COMMIT;" },
        ScriptCase { "attach", "ATTACH ':memory:' AS other;" },
        ScriptCase { "detach", "DETACH other;" },
        ScriptCase { "insertRecord", "INSERT INTO schema_migrations (version, name, sha256) VALUES (9, 'x', zeroblob(32));" },
        ScriptCase { "insertRecordOtherCase", "insert into main.SCHEMA_MIGRATIONS (version, name, sha256) values (9, 'x', zeroblob(32));" },
        ScriptCase { "updateRecord", "UPDATE schema_migrations SET name = 'y';" },
        ScriptCase { "deleteRecord", "DELETE FROM schema_migrations;" },
        ScriptCase { "dropRecord", "DROP TABLE schema_migrations;" },
        ScriptCase { "renameRecord", "ALTER TABLE schema_migrations RENAME TO old_records;" },
        ScriptCase { "alterRecord", "ALTER TABLE schema_migrations ADD COLUMN z INTEGER;" },
        ScriptCase { "triggerOnRecord", "CREATE TRIGGER spy AFTER INSERT ON schema_migrations BEGIN SELECT 1; END;" },
        ScriptCase { "tempTriggerOnRecord",
                     "CREATE TEMP TRIGGER spy AFTER DELETE ON main.schema_migrations BEGIN SELECT 1; END;" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Authorizer, LetsSchemaWorkAndReadOnlyPragmasThrough)
{
    Store s = freshStore();
    const auto chain = firstThen({ Migration {
        2, "extra",
        "CREATE TABLE extra (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parent (id)) STRICT;"
        "CREATE INDEX extra_parent ON extra (parent_id);"
        "CREATE VIEW extra_view AS SELECT id FROM extra;"
        "CREATE TRIGGER extra_check BEFORE INSERT ON extra BEGIN SELECT 1; END;"
        "INSERT INTO extra (parent_id) SELECT id FROM parent;"
        "SAVEPOINT inner_step; RELEASE inner_step;"
        "DROP VIEW extra_view; DROP INDEX extra_parent;"
        "PRAGMA foreign_key_check; PRAGMA main.table_info(extra); PRAGMA integrity_check; PRAGMA index_list(extra);"
        "PRAGMA quick_check; PRAGMA foreign_key_list(extra); PRAGMA table_xinfo(extra); PRAGMA table_list;" } });
    const auto plan = korvex::sql::migrate(s.db, kProfile, chain);
    EXPECT_EQ(plan.pending, (std::vector<std::int32_t> { 1, 2 }));
    // The row was copied from parent, which holds just the seed row of migration 1.
    EXPECT_EQ(scalar(s.db, "SELECT count(*) AS n FROM extra"), 1);
    EXPECT_EQ(records(s.db).size(), 2u);
}

TEST(Authorizer, AnswersByActionAndName)
{
    using korvex::sql::migrationAuthorizer;
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_INSERT, nullptr, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_PRAGMA, nullptr, nullptr, nullptr, nullptr), SQLITE_DENY);
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_PRAGMA, "TABLE_INFO", "t", "main", nullptr), SQLITE_OK);
    // Dropping a trigger on the record table is allowed although creating one is refused.
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_DROP_TRIGGER, "spy", "schema_migrations", "main", nullptr), SQLITE_OK);
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_CREATE_TRIGGER, "schema_migrations", "other", "main", nullptr),
              SQLITE_OK)
        << "a trigger named like the table, on another table";
    // A script may read the records; the refusals concern changes to them.
    EXPECT_EQ(migrationAuthorizer(nullptr, SQLITE_READ, "schema_migrations", "name", "main", nullptr), SQLITE_OK);
}

TEST(Migrate, AFailingScriptLeavesAFreshStoreFresh)
{
    Store s = freshStore();
    const auto before = readFile(s.path);
    // Migration 1 is valid and migration 2 stops in the middle of a statement. Both belong to one
    // run, so the failure of the second has to undo the first.
    const auto broken = firstThen({ Migration { 2, "broken", "CREATE TABLE" } });
    try {
        migrateWith(s.db, broken);
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ScriptFailed);
        EXPECT_EQ(e.sqliteCode, SQLITE_ERROR);
        EXPECT_STREQ(e.what(), "migration 2 (broken) failed: incomplete input");
    }
    EXPECT_EQ(scalar(s.db, "SELECT count(*) AS n FROM sqlite_schema"), 0) << "migration 1 was rolled back too";
    // A rolled back run leaves the same bytes and not just the same tables.
    EXPECT_EQ(readFile(s.path), before);
    EXPECT_EQ(korvex::sql::pragmaInteger(s.db, "foreign_keys", "foreign_keys"), 1);

    // The length 28 counts 9 characters, the NUL and 18 more. Without it the string would end at
    // the NUL and the test would hold nothing but "SELECT 1;".
    const auto withNul = firstThen({ Migration { 2, "nul", std::string("SELECT 1;\0DROP TABLE parent;", 28) } });
    try {
        migrateWith(s.db, withNul);
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind, StoreError::ScriptFailed);
        // The script is refused before SQLite sees it, hence no SQLite code.
        EXPECT_EQ(e.sqliteCode, 0);
        EXPECT_STREQ(e.what(), "migration 2 (nul) holds a NUL byte, and SQLite would run only the part before it");
    }
    EXPECT_EQ(scalar(s.db, "SELECT count(*) AS n FROM sqlite_schema"), 0);
}

TEST(Migrate, DanglingForeignKeysRefuseTheWholeRun)
{
    struct Case {
        const char* script;
        const char* message;
        const char* detail;
    };
    // In the first script the parent table itself is missing, which is reported although no row
    // exists. The second points to parents 41 and 42 while the seed row has id 1, so there are two
    // dangling keys, the first in rowid 1. A WITHOUT ROWID table has no row number to name, so the
    // third message gives the table alone.
    const Case cases[] = {
        { "CREATE TABLE orphan (id INTEGER PRIMARY KEY, ghost_id INTEGER REFERENCES Ghost (id));",
          "migrations 1 to 2 leave a foreign key from orphan to Ghost, a table that does not exist; none of them was "
          "applied",
          "orphan" },
        { "INSERT INTO child (parent_id) VALUES (41), (42);",
          "migrations 1 to 2 leave 2 dangling foreign key(s), the first in child rowid 1 -> parent; none of them was "
          "applied",
          "child" },
        { "CREATE TABLE keyed (k INTEGER PRIMARY KEY, p INTEGER REFERENCES parent (id)) WITHOUT ROWID;"
          "INSERT INTO keyed VALUES (1, 99);",
          "migrations 1 to 2 leave 1 dangling foreign key(s), the first in keyed -> parent; none of them was applied",
          "keyed" },
    };
    for (const Case& c : cases) {
        Store s = freshStore();
        const auto before = readFile(s.path);
        try {
            migrateWith(s.db, firstThen({ Migration { 2, "dangling", c.script } }));
            ADD_FAILURE() << c.script;
        } catch (const MigrationError& e) {
            // The kind is not ScriptFailed: the INSERT itself goes through, and the keys are
            // checked after the scripts have run.
            EXPECT_EQ(e.kind, MigrationError::DanglingForeignKeys);
            EXPECT_EQ(e.version, 2);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.detail, c.detail);
        }
        EXPECT_EQ(readFile(s.path), before) << "nothing recorded, nothing made";
    }
    // A parent named in another case is the same table.
    Store s = freshStore();
    EXPECT_NO_THROW(migrateWith(
        s.db, firstThen({ Migration { 2, "cased", "CREATE TABLE cased (p INTEGER REFERENCES PARENT (id));" } })));
}

TEST(RequireCurrent, ReadsButNeverMigrates)
{
    std::filesystem::path path;
    {
        // The inner block ends the life of the writing connection before the file is opened
        // read-only.
        Store s = freshStore();
        path = s.path;
    }
    {
        Db readOnly = openStore(path, kProfile, true, OpenMode::ReadOnly);
        try {
            korvex::sql::requireCurrent(readOnly, fixtureChain());
            FAIL();
        } catch (const MigrationError& e) {
            EXPECT_EQ(e.kind, MigrationError::CannotMigrate);
            // The version is the store's own position, 0 for a store without records, and not that
            // of the migration it lacks.
            EXPECT_EQ(e.version, 0);
            EXPECT_EQ(e.what(), path.native()
                                    + " is at migration 0 and this program's newest is 2: opened read-only, it cannot "
                                      "be migrated");
        }
    }
    {
        // Migrating needs a writable connection, so it gets one of its own before the read-only
        // open below.
        Db db = openStore(path, kProfile, true, OpenMode::Existing);
        migrateWith(db, fixtureChain());
    }
    Db readOnly = openStore(path, kProfile, true, OpenMode::ReadOnly);
    const auto plan = korvex::sql::requireCurrent(readOnly, fixtureChain());
    EXPECT_EQ(plan.applied, 2);
    EXPECT_EQ(plan.newest, 2);
    EXPECT_TRUE(plan.pending.empty());
    // The store is current for the fixture chain, but the longer chain has a third migration
    // pending, which is enough for a refusal.
    EXPECT_THROW(korvex::sql::requireCurrent(readOnly, longerChain()), MigrationError);
}

namespace {

int traceBegin(unsigned, void* fd, void*, void* sql)
{
    // SQLite calls this when a statement starts to run, before it waits for a lock, so the byte
    // means "about to begin" and not "has begun". The comparison is with the whole text, so it
    // depends on migrate using exactly this wording.
    if (std::string_view(static_cast<const char*>(sql)) == "BEGIN EXCLUSIVE")
        (void)!write(*static_cast<int*>(fd), "b", 1);
    // SQLite asks trace callbacks to return 0.
    return 0;
}

} // namespace

TEST(Migrate, TwoProcessesOnOneFreshFileRecordEachVersionOnce)
{
    // The Store is a temporary that ends with this statement, so its connection is gone before the
    // first fork.
    const auto path = freshStore().path;
    // The children start before this process opens anything: a connection
    // open across fork would share its lock state with them.
    int go[2];
    int ready[2];
    // Through go the parent sends one start byte to each child; through ready each child reports
    // that it has reached BEGIN EXCLUSIVE.
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Closes the ends this child does not use. A child that kept the writing end of go
            // open would never see the end of the pipe if the parent stopped early.
            close(go[1]);
            close(ready[0]);
            char start = 0;
            int status = 1;
            // Gives 0 if the parent closes the pipe without writing; the child then leaves with
            // status 1. Status 2 means a plan with the wrong newest version and 3 an exception.
            if (read(go[0], &start, 1) == 1) {
                try {
                    Db db = openStore(path, kProfile, true, OpenMode::Existing);
                    sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, traceBegin, &ready[1]);
                    const auto plan = korvex::sql::migrate(db, kProfile, fixtureChain());
                    status = plan.newest == 2 ? 0 : 2;
                } catch (...) {
                    status = 3;
                }
            }
            // Leaves without running the exit handlers or flushing the buffers copied from the
            // parent, which would repeat the parent's test output.
            _exit(status);
        }
    }
    close(go[0]);
    // With the parent's copy closed, the reads below end when both children are gone instead of
    // waiting without end.
    close(ready[1]);
    {
        // Holding the write lock while both children plan the fresh store, so
        // that both find everything pending before either can begin.
        Db holder = openStore(path, kProfile, true, OpenMode::Existing);
        // IMMEDIATE takes the write lock but still lets others read, so the children can make
        // their plans while neither can begin.
        holder.exec("BEGIN IMMEDIATE");
        ASSERT_EQ(write(go[1], "gg", 2), 2);
        char seen[2];
        // Reads one byte at a time because the two reports may arrive separately, and a single
        // read could return after the first.
        ASSERT_EQ(read(ready[0], seen, 1), 1);
        ASSERT_EQ(read(ready[0], seen + 1, 1), 1) << "both children reached BEGIN EXCLUSIVE";
        // Frees the lock. The child that gets it second finds the migrations already recorded and
        // must not run its earlier plan: creating the same tables again would fail and give status
        // 3.
        holder.exec("ROLLBACK");
    }
    close(go[1]);
    close(ready[0]);
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Status 0 from both children shows that the one that came second also ended with a valid
        // plan and no error.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    Db db = openStore(path, kProfile, true, OpenMode::Existing);
    const auto rows = records(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(scalar(db, "SELECT count(DISTINCT version) AS n FROM schema_migrations"), 2);
    EXPECT_EQ(scalar(db, "SELECT count(*) AS n FROM parent"), 1) << "the seed row went in once";
}

// What migrate makes, step by step, is what migratedSchema says those steps
// make; and schemaDifference names the first object that sets a store apart.
TEST(MigratedSchema, IsWhatMigrateMakesStepByStep)
{
    const auto chain = fixtureChain();
    Store s = freshStore();
    // Even at step 0 the expected schema contains the record table, which a fresh store does not
    // have yet.
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 0)),
              "table schema_migrations: missing");
    // Applies the first migration alone, so the store stands at step 1 and can be compared with
    // both steps.
    korvex::sql::migrate(s.db, kProfile, std::span(chain).first(1));
    // An empty optional means that the two schemas agree.
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 1)), std::nullopt);
    // The index is named before the view that migration 2 also makes, as only the first difference
    // is reported.
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 2)),
              "index child_parent on child: missing");
    korvex::sql::migrate(s.db, kProfile, chain);
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 2)), std::nullopt);

    // ANALYZE's statistics are not the layout; anything else is.
    s.db.exec("ANALYZE");
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 2)), std::nullopt);
    // An object the migrations did not make counts as a difference too, so the comparison works in
    // both directions.
    s.db.exec("CREATE TRIGGER parent_gone AFTER INSERT ON child BEGIN DELETE FROM parent; END");
    EXPECT_EQ(korvex::sql::schemaDifference(s.db, korvex::sql::migratedSchema(chain, 2)),
              "trigger parent_gone on child: not made by the migrations");
}
