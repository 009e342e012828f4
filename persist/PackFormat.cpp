/*
 * Supplies the storage profile and the migration chain for pack files, each a function-local
 * static made on first use and handed out by reference or span.
 */
#include "persist/PackFormat.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarn::pack::embedded {
// The bytes of app/migrations-pack/0001_pack.sql, compiled in by the build.
extern const unsigned char kPackSchema[];
extern const std::size_t kPackSchemaSize;
} // namespace tarn::pack::embedded

namespace tarn::pack {

const korvex::sql::Profile& packProfile() noexcept
{
    // The four letters make the id 0x46525750, high byte first, the order in which an SQLite
    // header stores it.
    static const korvex::sql::Profile profile{
        ('F' << 24) | ('R' << 16) | ('W' << 8) | 'P', 16384, 0, korvex::sql::JournalMode::Delete, 2, true, 5000};
    return profile;
}

std::span<const korvex::sql::Migration> migrations()
{
    static const std::vector<korvex::sql::Migration> chain = [] {
        std::vector<korvex::sql::MigrationFile> files;
        // The length is given because the byte array need not end in a zero.
        files.push_back({"0001_pack.sql", std::string(reinterpret_cast<const char*>(embedded::kPackSchema),
                                                      embedded::kPackSchemaSize)});
        return korvex::sql::loadMigrations(std::move(files));
    }();
    return chain;
}

} // namespace tarn::pack
