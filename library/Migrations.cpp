#include "library/Migrations.h"

#include <cstddef>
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
    files.push_back({"0001_library.sql",
                     std::string(reinterpret_cast<const char*>(embedded::kLibrarySchema), embedded::kLibrarySchemaSize)});
    return files;
}

} // namespace

const korvex::sql::Profile& libraryProfile() noexcept
{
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
        if (mismatch.setting != korvex::sql::sqlite::ProfileMismatch::ApplicationId)
            throw;
        throw korvex::sql::MigrationError(korvex::sql::MigrationError::ForeignStore, 0,
                                          std::string(mismatch.what()) + ": the file belongs to another program",
                                          std::string());
    }
}

} // namespace tarn::library
