/*
 * Turns numbered SQL scripts into a checked chain and brings a store up to it. loadMigrations
 * parses and sorts the files, readApplied fetches what the store recorded, and planMigrations
 * compares the two and yields the versions still to run. migrate carries out that plan inside one
 * exclusive transaction, while requireCurrent only checks it. A script's SHA-256 is recorded when
 * it is applied and compared by later plans. Versions run from 1 without gaps, which lets version
 * - 1 serve as the index into the chain.
 */
#include "kit/sql/Migrations.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace korvex::sql {

using sqlite::StoreError;

namespace {

// SQLite keeps the text of a CREATE TABLE and schemaDifference compares it, so rewording a column
// or a CHECK here makes existing stores differ from what migratedSchema builds. The length of 32
// is that of a SHA-256 digest; applied_at is in milliseconds since 1970.
constexpr const char* kRecordTable =
    "CREATE TABLE main.schema_migrations (version INTEGER PRIMARY KEY CHECK (version >= 1), name TEXT NOT NULL CHECK "
    "(name <> ''), sha256 BLOB NOT NULL CHECK (length(sha256) = 32), applied_at INTEGER NOT NULL DEFAULT "
    "(CAST(unixepoch('subsec') * 1000 AS INTEGER))) STRICT";

constexpr const char* kProgramSubject = "the program's migrations";
constexpr const char* kDatabaseSubject = "the database's applied migrations";

std::string fileLabel(const Db& db)
{
    const char* name = sqlite3_db_filename(db.handle(), "main");
    return name != nullptr ? std::string(name) : std::string();
}

std::string hex32(std::int64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
    return text;
}

bool isNameByte(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string recordedDigestHex(const core::Digest& digest)
{
    return core::toHex(digest, 12);
}

} // namespace

MigrationError::MigrationError(Kind kind_, std::int32_t version_, std::string message, std::string detail_)
    : kind(kind_)
    , version(version_)
    , detail(std::move(detail_))
    , message_(std::move(message))
{
}

MigrationError::MigrationError(Kind kind_, std::int32_t version_, std::string message, const core::Digest& recorded_,
                               const core::Digest& program_)
    : kind(kind_)
    , version(version_)
    , recorded(recorded_)
    , program(program_)
    , message_(std::move(message))
{
}

const char* MigrationError::what() const noexcept
{
    return message_.c_str();
}

void badMigrationName(std::string_view name)
{
    throw MigrationError(MigrationError::BadFileName, 0,
                         "migration file \"" + std::string(name)
                             + "\" is not named NNNN_name.sql (four or more digits, '_', a name of a-z 0-9 _, .sql)",
                         std::string());
}

// Holds each version against its position plus one; an empty list passes. The error carries the
// missing version, not the one found: for 1, 2, 4 the loop stops at i = 2, where expected is 3 and
// v is 4, and reports 3.
void requireSequence(const std::vector<std::int32_t>& sorted, std::string_view subject)
{
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::int32_t v = sorted[i];
        // Tested before the gap, since 1, 2, 2 would otherwise be reported as version 3 missing.
        // Only neighbours are compared, hence the sorted input.
        if (i > 0 && v == sorted[i - 1])
            throw MigrationError(MigrationError::DuplicateVersion, v,
                                 std::string(subject) + ": version " + std::to_string(v) + " appears twice",
                                 std::string());
        const auto expected = static_cast<std::int64_t>(i) + 1;
        if (v != expected)
            throw MigrationError(MigrationError::OutOfSequence, static_cast<std::int32_t>(expected),
                                 std::string(subject) + ": versions must run 1, 2, 3... and version "
                                     + std::to_string(expected) + " is missing (the next is " + std::to_string(v)
                                     + ")",
                                 std::string());
    }
}

// Takes the files by value so that each script's text can be moved into the chain. For
// "0001_library.sql" stem is 12, the digit loop stops at i = 4 with number 1, and part is the 7
// bytes from index 5. One bad name rejects the whole set.
std::vector<Migration> loadMigrations(std::vector<MigrationFile> files)
{
    std::vector<Migration> chain;
    chain.reserve(files.size());
    for (MigrationFile& file : files) {
        const std::string& name = file.name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".sql") != 0)
            badMigrationName(name);
        const std::size_t stem = name.size() - 4;
        std::size_t i = 0;
        std::int64_t number = 0;
        while (i < stem && name[i] >= '0' && name[i] <= '9') {
            number = number * 10 + (name[i] - '0');
            // Checked after each digit, so number stays below ten times the int32 maximum plus 10
            // and cannot overflow its 64 bits, however many digits follow.
            if (number > std::numeric_limits<std::int32_t>::max())
                badMigrationName(name);
            ++i;
        }
        // Four digits is a minimum, not a fixed width: 0001_a.sql and 00001_b.sql both parse as
        // version 1, and requireSequence then reports the duplicate.
        if (i < 4 || number < 1 || i >= stem || name[i] != '_')
            badMigrationName(name);
        const std::string part = name.substr(i + 1, stem - i - 1);
        if (part.empty() || !std::all_of(part.begin(), part.end(), isNameByte))
            badMigrationName(name);
        chain.push_back(Migration { static_cast<std::int32_t>(number), part, std::move(file.text) });
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const Migration& a, const Migration& b) { return a.version < b.version; });
    std::vector<std::int32_t> versions;
    versions.reserve(chain.size());
    for (const Migration& m : chain)
        versions.push_back(m.version);
    requireSequence(versions, kProgramSubject);
    return chain;
}

// Tells three states apart with one count over the schema. No objects means a new store, returned
// with hasRecordTable false; objects without the record table mean a foreign one; otherwise the
// rows are read. Three tables and no schema_migrations give objects 3 and records 0, which throws.
AppliedState readApplied(const Db& db, std::string_view file)
{
    AppliedState state;
    {
        Statement count(db, "SELECT count(*) AS objects, count(CASE WHEN type = 'table' AND name = "
                            "'schema_migrations' THEN 1 END) AS records FROM main.sqlite_schema");
        count.step();
        const std::int64_t objects = count.integer("objects");
        const std::int64_t records = count.integer("records");
        if (records == 0) {
            if (objects > 0)
                throw MigrationError(MigrationError::ForeignStore, 0,
                                     std::string(file)
                                         + " holds tables but no schema_migrations: it is not a store this program made",
                                     std::string());
            return state;
        }
    }
    state.hasRecordTable = true;
    Statement rows(db, "SELECT version, name, sha256 FROM main.schema_migrations");
    while (rows.step()) {
        const std::int64_t version = rows.integer("version");
        const auto digest = rows.blob("sha256");
        // Has to come before the conversion below: the cast to int32 would alter a larger version,
        // and copy_n reads 32 bytes whatever the blob's length.
        if (version < 1 || version > std::numeric_limits<std::int32_t>::max() || digest.size() != 32)
            throw StoreError(StoreError::BadColumnType,
                             std::string(file) + ": schema_migrations holds a damaged record (version "
                                 + std::to_string(version) + ", a digest of " + std::to_string(digest.size())
                                 + " bytes)",
                             0);
        AppliedMigration record;
        record.version = static_cast<std::int32_t>(version);
        std::copy_n(reinterpret_cast<const std::uint8_t*>(digest.data()), 32, record.sha256.begin());
        record.name = rows.text("name");
        state.records.push_back(std::move(record));
    }
    return state;
}

// Works on its arguments alone, without touching a store, so migrate can call it both before and
// inside the transaction. The records may come in any order because a sorted copy is used.
MigrationPlan planMigrations(std::span<const Migration> chain, std::span<const AppliedMigration> records)
{
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (chain[i].version == static_cast<std::int64_t>(i) + 1)
            continue;
        // Sorts the versions to find out what is wrong. With 1, 3 requireSequence throws for the
        // missing 2; with 2, 1 the sorted list is complete, so it returns and the order itself is
        // reported.
        std::vector<std::int32_t> versions;
        for (const Migration& m : chain)
            versions.push_back(m.version);
        std::sort(versions.begin(), versions.end());
        requireSequence(versions, kProgramSubject);
        throw MigrationError(MigrationError::OutOfSequence, static_cast<std::int32_t>(i + 1),
                             "the program's migrations are not in version order", std::string());
    }
    const auto n = static_cast<std::int32_t>(chain.size());

    std::vector<AppliedMigration> sorted(records.begin(), records.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AppliedMigration& a, const AppliedMigration& b) { return a.version < b.version; });
    // Comes before the sequence check so that a newer store is named as such: records 1, 2, 5
    // against a chain of 3 give DatabaseNewer, not a gap at 3. It also keeps the chain index below
    // in range.
    if (!sorted.empty() && sorted.back().version > n) {
        const std::int32_t highest = sorted.back().version;
        throw MigrationError(MigrationError::DatabaseNewer, highest,
                             "the database records migration " + std::to_string(highest)
                                 + ", which this program does not know (it knows 1 to " + std::to_string(n)
                                 + "): the database is newer than the program",
                             std::string());
    }
    std::vector<std::int32_t> versions;
    for (const AppliedMigration& r : sorted)
        versions.push_back(r.version);
    requireSequence(versions, kDatabaseSubject);

    for (const AppliedMigration& r : sorted) {
        const Migration& m = chain[static_cast<std::size_t>(r.version - 1)];
        const core::Digest digest = core::sha256(m.sql);
        // The digest covers the script's whole text, comments and whitespace included, so changing
        // either counts as an edit. It is compared before the name, so a script with both changed
        // is reported as Edited.
        if (digest != r.sha256)
            throw MigrationError(MigrationError::Edited, r.version,
                                 "migration " + std::to_string(r.version) + " (" + m.name
                                     + ") was edited after it was applied: the database recorded "
                                     + recordedDigestHex(r.sha256) + ", the program's file is "
                                     + recordedDigestHex(digest) + " (a fix is a new migration)",
                                 r.sha256, digest);
        if (r.name != m.name)
            throw MigrationError(MigrationError::NameChanged, r.version,
                                 "migration " + std::to_string(r.version) + " was applied as \"" + r.name
                                     + "\" and the program now calls it \"" + m.name + "\"",
                                 std::string());
    }

    MigrationPlan plan;
    // With the sequence proven, the number of records equals the highest recorded version. Three
    // records and a chain of five give applied 3, newest 5 and pending 4, 5.
    plan.applied = static_cast<std::int32_t>(sorted.size());
    plan.newest = n;
    for (std::int32_t v = plan.applied + 1; v <= n; ++v)
        plan.pending.push_back(v);
    return plan;
}

// Calls SQLite directly and drops the result, because Db::exec can throw and an exception leaving
// a destructor ends the program.
ForeignKeysOnGuard::~ForeignKeysOnGuard()
{
    sqlite3_exec(db_->handle(), "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
}

AuthorizerGuard::~AuthorizerGuard()
{
    sqlite3_set_authorizer(db_->handle(), nullptr, nullptr);
}

// SQLite calls this while it compiles a statement, and SQLITE_DENY makes the compile fail, which
// ends the script. What the arguments mean depends on the action: the table is in first for a
// write or DROP TABLE, in second for a trigger or ALTER TABLE.
int migrationAuthorizer(void*, int action, const char* first, const char* second, const char*, const char*)
{
    const auto isRecordTable = [](const char* table) {
        return table != nullptr && sqlite3_stricmp(table, "schema_migrations") == 0;
    };
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        return isRecordTable(first) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_ALTER_TABLE:
        return isRecordTable(second) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA: {
        static constexpr const char* kReadOnly[] = {
            "quick_check", "integrity_check", "foreign_key_check", "foreign_key_list", "table_info",
            "table_xinfo", "table_list",      "index_list",        "index_info",       "index_xinfo",
        };
        if (first == nullptr)
            return SQLITE_DENY;
        for (const char* allowed : kReadOnly)
            if (sqlite3_stricmp(first, allowed) == 0)
                return SQLITE_OK;
        return SQLITE_DENY;
    }
    // A COMMIT in a script would end migrate's transaction early and leave earlier scripts applied
    // even if a later one failed.
    case SQLITE_TRANSACTION:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

void apply(const Db& db, const Migration& migration)
{
    const std::string label = "migration " + std::to_string(migration.version) + " (" + migration.name + ")";
    if (migration.sql.find('\0') != std::string::npos)
        throw StoreError(StoreError::ScriptFailed,
                         label + " holds a NUL byte, and SQLite would run only the part before it", 0);
    {
        // The block removes the authorizer before the INSERT below, which migrationAuthorizer
        // would deny just as it denies a script's write to schema_migrations.
        AuthorizerGuard guard(db);
        sqlite3_set_authorizer(db.handle(), migrationAuthorizer, nullptr);
        char* error = nullptr;
        const int rc = sqlite3_exec(db.handle(), migration.sql.c_str(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            std::string detail = error != nullptr ? std::string(error) : std::string(sqlite3_errstr(rc));
            sqlite3_free(error);
            throw StoreError(StoreError::ScriptFailed, label + " failed: " + detail, rc);
        }
    }
    const core::Digest digest = core::sha256(migration.sql);
    Statement insert(db, "INSERT INTO main.schema_migrations (version, name, sha256) VALUES (:version, :name, :sha256)");
    insert.bind(":version", migration.version)
        .bind(":name", std::string_view(migration.name))
        .bind(":sha256", std::span<const unsigned char>(digest.data(), digest.size()));
    insert.run();
}

void requireIntactForeignKeys(const Db& db, const MigrationPlan& plan)
{
    const std::string label =
        "migrations " + std::to_string(plan.applied + 1) + " to " + std::to_string(plan.newest);
    {
        // foreign_key_check reports rows, so a key to a missing table goes unnoticed while the
        // child table is empty; this query looks at the declarations instead. Names are lowered
        // because SQLite matches table names without regard to ASCII case.
        Statement missing(db, "SELECT s.name AS child, f.\"table\" AS parent FROM main.sqlite_schema AS s"
                              " JOIN pragma_foreign_key_list(s.name, 'main') AS f"
                              " WHERE s.type = 'table' AND lower(f.\"table\") NOT IN"
                              " (SELECT lower(name) FROM main.sqlite_schema WHERE type = 'table')");
        if (missing.step()) {
            const std::string child = missing.text("child");
            throw MigrationError(MigrationError::DanglingForeignKeys, plan.newest,
                                 label + " leave a foreign key from " + child + " to " + missing.text("parent")
                                     + ", a table that does not exist; none of them was applied",
                                 child);
        }
    }
    Statement check(db, "PRAGMA main.foreign_key_check");
    if (!check.step())
        return;
    // Read before the loop below, because each step replaces the current row. rowid is NULL for a
    // WITHOUT ROWID table, and the message then leaves it out.
    const std::string table = check.text("table");
    const std::optional<std::int64_t> rowid = check.optionalInteger("rowid");
    const std::string parent = check.text("parent");
    std::int64_t rows = 1;
    while (check.step())
        ++rows;
    std::string message = label + " leave " + std::to_string(rows) + " dangling foreign key(s), the first in " + table;
    if (rowid)
        message += " rowid " + std::to_string(*rowid);
    message += " -> " + parent + "; none of them was applied";
    throw MigrationError(MigrationError::DanglingForeignKeys, plan.newest, std::move(message), table);
}

void requireApplicationId(const Db& db, const Profile& profile, std::string_view file)
{
    const std::int64_t id = pragmaInteger(db, "application_id", "application_id");
    if (static_cast<std::uint32_t>(id) != static_cast<std::uint32_t>(profile.applicationId))
        throw MigrationError(MigrationError::ForeignStore, 0,
                             std::string(file) + " belongs to another program: its application_id is " + hex32(id)
                                 + ", this store's is " + hex32(profile.applicationId),
                             std::string());
}

MigrationPlan migrate(const Db& db, const Profile& profile, std::span<const Migration> chain)
{
    const std::string file = fileLabel(db);
    ForeignKeysOnGuard foreignKeysOn(db);
    requireApplicationId(db, profile, file);
    verifyProfile(db, profile, pragmaInteger(db, "foreign_keys", "foreign_keys") != 0, file, false);

    MigrationPlan plan = planMigrations(chain, readApplied(db, file).records);
    if (!plan.pending.empty()) {
        // Has to precede BEGIN for the same reason. With foreign keys on, DROP TABLE first deletes
        // the table's rows, which could cascade into child tables when a script rebuilds a parent;
        // requireIntactForeignKeys makes up for the missing enforcement before the commit.
        db.exec("PRAGMA foreign_keys = OFF");
        requireForeignKeys(db, false, file);
        db.exec("BEGIN EXCLUSIVE");
        RollbackGuard transaction(db);
        // Read and planned again under the lock, because another process may have migrated the
        // store since the first plan. If 4 and 5 were pending and it applied both, the new plan is
        // empty and neither script runs twice.
        const AppliedState state = readApplied(db, file);
        plan = planMigrations(chain, state.records);
        if (!state.hasRecordTable)
            db.exec(kRecordTable);
        for (const std::int32_t v : plan.pending)
            apply(db, chain[static_cast<std::size_t>(v - 1)]);
        requireIntactForeignKeys(db, plan);
        verifyProfile(db, profile, false, file, false);
        transaction.commit();
    }
    db.exec("PRAGMA foreign_keys = ON");
    requireForeignKeys(db, true, file);
    verifyProfile(db, profile, true, file, false);
    return plan;
}

// Writes nothing. An empty store counts as applied 0, so it is refused as well unless the chain is
// empty too.
MigrationPlan requireCurrent(const Db& db, std::span<const Migration> chain)
{
    const std::string file = fileLabel(db);
    MigrationPlan plan = planMigrations(chain, readApplied(db, file).records);
    if (!plan.pending.empty())
        throw MigrationError(MigrationError::CannotMigrate, plan.applied,
                             file + " is at migration " + std::to_string(plan.applied)
                                 + " and this program's newest is " + std::to_string(plan.newest)
                                 + ": opened read-only, it cannot be migrated",
                             std::string());
    return plan;
}

// The loop ends at the smaller of applied and the chain's length, so a larger applied cannot index
// past the chain. The limit is the int64 maximum, so no object is cut off.
std::vector<SchemaObject> migratedSchema(std::span<const Migration> chain, std::int32_t applied)
{
    const Db db = openConnection(":memory:", OpenMode::Create);
    db.exec(kRecordTable);
    for (std::int32_t v = 1; v <= applied && v <= static_cast<std::int32_t>(chain.size()); ++v)
        apply(db, chain[static_cast<std::size_t>(v - 1)]);
    return comparedSchema(db, std::numeric_limits<std::int64_t>::max());
}

} // namespace korvex::sql
