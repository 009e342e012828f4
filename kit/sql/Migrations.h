#pragma once

#include "kit/core/Sha256.h"
#include "kit/sql/Db.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Store.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::sql {

// One script as compiled into the program: its file name ("0001_library.sql")
// and its whole text.
struct MigrationFile {
    std::string name;
    std::string text;
};

// One parsed migration: version 1 and up, the name between the first "_" and
// ".sql", and the script.
struct Migration {
    std::int32_t version = 0;
    std::string name;
    std::string sql;
};

// One row of schema_migrations as read.
struct AppliedMigration {
    std::int32_t version = 0;
    std::string name;
    core::Digest sha256 {};
};

struct AppliedState {
    bool hasRecordTable = false;
    std::vector<AppliedMigration> records; // in the order the store gave them
};

struct MigrationPlan {
    std::int32_t applied = 0;           // recorded migrations, also the highest recorded version
    std::int32_t newest = 0;            // the program's chain length, its highest version
    std::vector<std::int32_t> pending;  // applied + 1 to newest
};

// What is wrong with the chain or with a store's record of it.
class MigrationError : public std::exception {
public:
    enum Kind : std::int32_t {
        BadFileName = 0,
        DuplicateVersion = 1,
        OutOfSequence = 2,
        DatabaseNewer = 3,
        Edited = 4,
        NameChanged = 5,
        ForeignStore = 6,
        DanglingForeignKeys = 7,
        CannotMigrate = 8,
    };

    MigrationError(Kind kind, std::int32_t version, std::string message, std::string detail);
    MigrationError(Kind kind, std::int32_t version, std::string message, const core::Digest& recorded,
                   const core::Digest& program);
    const char* what() const noexcept override;

    Kind kind;
    std::int32_t version;
    std::optional<core::Digest> recorded; // Edited only
    std::optional<core::Digest> program;  // Edited only
    std::string detail;                   // DanglingForeignKeys: the table holding the broken reference

private:
    std::string message_;
};

// Parses the compiled-in files into a chain sorted by version.
std::vector<Migration> loadMigrations(std::vector<MigrationFile> files);
[[noreturn]] void badMigrationName(std::string_view name);
// Versions, sorted, must run 1, 2, 3... without a gap or a repeat.
void requireSequence(const std::vector<std::int32_t>& sorted, std::string_view subject);

// What the store has recorded; a store with objects but no record table is
// not one of ours.
AppliedState readApplied(const Db& db, std::string_view file);
// Compares the chain with the record; refuses a newer, edited or renamed one.
MigrationPlan planMigrations(std::span<const Migration> chain, std::span<const AppliedMigration> records);

// Brings a store opened read-write up to date in one exclusive transaction;
// on return it is current and foreign keys are on.
MigrationPlan migrate(const Db& db, const Profile& profile, std::span<const Migration> chain);
// Runs one script under the migration authorizer and records it.
void apply(const Db& db, const Migration& migration);
// Keeps scripts away from the record table, transactions, attached databases
// and all pragmas but ten read-only ones.
int migrationAuthorizer(void* data, int action, const char* first, const char* second, const char* database,
                        const char* trigger);
void requireIntactForeignKeys(const Db& db, const MigrationPlan& plan);
void requireApplicationId(const Db& db, const Profile& profile, std::string_view file);
// For a store opened read-only: the plan when nothing is pending.
MigrationPlan requireCurrent(const Db& db, std::span<const Migration> chain);

// The schema objects that migrations 1 to `applied` of the chain make in a
// store, the record table with them, as schemaDifference compares them: made
// the way migrate makes them, in a private database in memory.
std::vector<SchemaObject> migratedSchema(std::span<const Migration> chain, std::int32_t applied);

// Switches foreign keys back on when it ends, whatever happened.
class ForeignKeysOnGuard {
public:
    explicit ForeignKeysOnGuard(const Db& db) noexcept
        : db_(&db)
    {
    }
    ForeignKeysOnGuard(const ForeignKeysOnGuard&) = delete;
    ForeignKeysOnGuard& operator=(const ForeignKeysOnGuard&) = delete;
    ~ForeignKeysOnGuard();

private:
    const Db* db_;
};

// Removes any authorizer when it ends.
class AuthorizerGuard {
public:
    explicit AuthorizerGuard(const Db& db) noexcept
        : db_(&db)
    {
    }
    AuthorizerGuard(const AuthorizerGuard&) = delete;
    AuthorizerGuard& operator=(const AuthorizerGuard&) = delete;
    ~AuthorizerGuard();

private:
    const Db* db_;
};

} // namespace korvex::sql
