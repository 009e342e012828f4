#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Store.h"

#include <filesystem>
#include <span>
#include <string_view>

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

} // namespace tarn::library
