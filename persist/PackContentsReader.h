#pragma once

// The verified copy of a pack file read back into its contents.

#include "kit/blend/BlendParams.h"
#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"
#include "model/PackModel.h"

#include <cstdint>
#include <string_view>

namespace tarn::pack::detail {

// The card, the takes in number order with their rigs, channels and IRs, and
// each take's mixes with their masters and strips, in one read transaction.
// What a pack cannot be read as refuses with code 8; a failure of the store
// itself is its StoreError.
Contents readContents(const korvex::sql::Db& copy);

// The integer column `name` as a 32-bit value; anything outside refuses with
// code 8 "the pack holds a number out of range", the column's name as detail.
std::int32_t intColumn(const korvex::sql::Statement& st, std::string_view name);

// The filter in the columns prefix + "_on" (non-zero is on), "_hz" and
// "_slope_db" (32-bit).
korvex::blend::Filter readFilter(const korvex::sql::Statement& st, std::string_view prefix);

} // namespace tarn::pack::detail
