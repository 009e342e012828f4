#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Store.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace tarn::library::embedded {
// One object of a schema as compiled in; sql is null where SQLite keeps none.
struct SchemaObjectText
{
    const char* type;
    const char* name;
    const char* table;
    const char* sql;
};
// The schema all the library's migrations make, as the build worked it out
// (see MigratedSchemaTool.cpp), in the order of korvex::sql::comparedSchema;
// and how many migrations made it.
extern const SchemaObjectText kMigratedSchema[];
extern const std::size_t kMigratedSchemaCount;
extern const std::size_t kMigratedSchemaMigrations;
} // namespace tarn::library::embedded

namespace tarn::library {

// The library file's storage profile: application id "FRWL", page size 16384,
// incremental auto-vacuum, rollback journal, synchronous full, busy time-out
// 5000 ms.
const korvex::sql::Profile& libraryProfile() noexcept;

// The library's chain of migrations: the one script 0001_library.sql.
std::span<const korvex::sql::Migration> migrations();

// An existing library file opened under the library profile with foreign keys
// on. A file of another application id is a MigrationError ForeignStore.
korvex::sql::Db openLibraryStore(const std::filesystem::path& path);

// The schema objects the first `applied` library migrations make: for all
// of them, what the build worked out; for fewer, built once per process when
// first asked for (SQLite parses every object as it makes it, which takes
// longer than opening a library).
const std::vector<korvex::sql::SchemaObject>& migratedSchema(std::int32_t applied);

// Refuses as damaged (code 6) a library file whose schema is not the one the
// migrations it records make, the first object that differs named in the
// detail: an object added (a trigger, a view, an index), one missing or one
// whose SQL text was changed. A record table with no rows beside other
// objects is refused so too. A file without objects passes. Migration errors
// of the record (newer, edited, renamed) pass on as the runner throws them.
// The detail starts with the path.
void requireMigratedSchema(const korvex::sql::Db& db, const std::filesystem::path& path);

} // namespace tarn::library
