/*
 * Supplies the library's storage profile and migration chain, opens an existing file under that
 * profile and checks that its schema is the one its recorded migrations make. The compiled-in
 * script feeds the chain; the chain, or the schema the build worked out, feeds the list of
 * expected objects that a file is compared with. Profile, chain and object lists are made on first
 * use and then kept.
 */
#include "library/Migrations.h"

#include "library/LibraryFile.h"
#include "library/Refusal.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

namespace tarn::library::embedded {
// The bytes of app/migrations/0001_library.sql, compiled in by the build.
extern const unsigned char kLibrarySchema[];
extern const std::size_t kLibrarySchemaSize;
} // namespace tarn::library::embedded

namespace tarn::library {

namespace {

std::vector<korvex::sql::MigrationFile> migrationFiles()
{
    std::vector<korvex::sql::MigrationFile> files;
    // The script is a plain byte array, so its length comes from the size beside it and not from a
    // closing zero.
    files.push_back({"0001_library.sql",
                     std::string(reinterpret_cast<const char*>(embedded::kLibrarySchema), embedded::kLibrarySchemaSize)});
    return files;
}

} // namespace

const korvex::sql::Profile& libraryProfile() noexcept
{
    // The application id packs four letters with the first in the highest byte: F, R, W, L give
    // 0x4652574C.
    static const korvex::sql::Profile profile{
        ('F' << 24) | ('R' << 16) | ('W' << 8) | 'L', 16384, 2, korvex::sql::JournalMode::Delete, 2, true, 5000};
    return profile;
}

std::span<const korvex::sql::Migration> migrations()
{
    static const std::vector<korvex::sql::Migration> chain = korvex::sql::loadMigrations(migrationFiles());
    return chain;
}

korvex::sql::Db openLibraryStore(const std::filesystem::path& path)
{
    try {
        return korvex::sql::openStore(path, libraryProfile(), true, korvex::sql::OpenMode::Existing);
    } catch (const korvex::sql::sqlite::ProfileMismatch& mismatch) {
        // Only a wrong application id becomes ForeignStore; a mismatch of another setting is
        // rethrown as it came.
        if (mismatch.setting != korvex::sql::sqlite::ProfileMismatch::ApplicationId)
            throw;
        throw korvex::sql::MigrationError(korvex::sql::MigrationError::ForeignStore, 0,
                                          std::string(mismatch.what()) + ": the file belongs to another program",
                                          std::string());
    }
}

const std::vector<korvex::sql::SchemaObject>& migratedSchema(std::int32_t applied)
{
    // Never destroyed, like every process-wide list of the library's.
    static auto* mutex = new std::mutex();
    static auto* built = new std::map<std::int32_t, std::vector<korvex::sql::SchemaObject>>();
    // Held while a list is built, so threads asking for the same count build it once. If building
    // throws, nothing is stored and the next call starts afresh.
    const std::lock_guard<std::mutex> guard(*mutex);
    auto found = built->find(applied);
    if (found != built->end())
        return found->second;
    std::vector<korvex::sql::SchemaObject> objects;
    if (static_cast<std::size_t>(applied) == embedded::kMigratedSchemaMigrations) {
        for (std::size_t i = 0; i < embedded::kMigratedSchemaCount; ++i) {
            const embedded::SchemaObjectText& text = embedded::kMigratedSchema[i];
            korvex::sql::SchemaObject object{text.type, text.name, text.table, std::nullopt};
            if (text.sql != nullptr)
                object.sql = text.sql;
            objects.push_back(std::move(object));
        }
    } else {
        objects = korvex::sql::migratedSchema(migrations(), applied);
    }
    // A std::map keeps its elements in place when others are added, and nothing is erased here, so
    // the returned reference stays valid after the mutex is released.
    return built->emplace(applied, std::move(objects)).first->second;
}

void requireMigratedSchema(const korvex::sql::Db& db, const std::filesystem::path& path)
{
    const std::string file = detail::pathDetail(path);
    const korvex::sql::AppliedState state = korvex::sql::readApplied(db, file);
    if (!state.hasRecordTable)
        return; // nothing in it yet
    // The common case first: a file of every migration, as they made it. The
    // record itself is checked when the file is migrated.
    const auto records = static_cast<std::int32_t>(state.records.size());
    if (static_cast<std::size_t>(records) == embedded::kMigratedSchemaMigrations
        && !korvex::sql::schemaDifference(db, migratedSchema(records)))
        return;
    // A record that does not fit this program is refused for what it is
    // before its schema is.
    const korvex::sql::MigrationPlan plan = korvex::sql::planMigrations(migrations(), state.records);
    // A file that failed the quick comparison above only for its schema is compared again here,
    // this time to name the first difference in the refusal.
    if (const auto difference = korvex::sql::schemaDifference(db, migratedSchema(plan.applied)))
        detail::refuse(detail::Refusal::damaged, "its schema is not the one its migrations make",
                       file + ": " + *difference);
}

} // namespace tarn::library
