#pragma once

// The pack file's storage profile and its chain of migrations, apart from the
// library's: the format moves only when a pack needs a new fact.

#include "kit/sql/Migrations.h"
#include "kit/sql/Store.h"

#include <span>

namespace tarn::pack {

// Application id "FRWP", page size 16384, no auto-vacuum, rollback journal in
// DELETE mode, synchronous full, fullfsync, busy time-out 5000 ms.
const korvex::sql::Profile& packProfile() noexcept;

// The pack's migrations, loaded once: 0001_pack.sql, version 1, name "pack".
// The writer and the reader use the same chain.
std::span<const korvex::sql::Migration> migrations();

} // namespace tarn::pack
