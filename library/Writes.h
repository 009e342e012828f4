#pragma once

// Small pieces that the library's writers share, beside those of Rows.h.

#include "kit/sql/Db.h"

#include <string>

namespace korvex::sql {
class Statement;
}

namespace tarn::library::detail {

// Runs a write that names its row by id; refuses (code 1, with `gone` as the
// message) when it changed no row. A row that an UPDATE matched counts even
// when its values stay the same; a trigger's writes do not count.
void runOnRow(const korvex::sql::Db& db, korvex::sql::Statement& statement, std::string gone);

// "BEGIN IMMEDIATE": the write lock, or a busy failure after the time-out.
void beginImmediate(const korvex::sql::Db& db);

} // namespace tarn::library::detail
