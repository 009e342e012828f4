/*
 * Helpers for writers: a write that must hit a row, a scoped write transaction and a scoped cap on
 * the lock wait.
 */
#include "library/Writes.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "library/Refusal.h"
#include "library/Rows.h"

#include <algorithm>
#include <utility>

namespace tarn::library::detail {

void runOnRow(const korvex::sql::Db& db, korvex::sql::Statement& statement, std::string gone)
{
    statement.run();
    if (changes(db) == 0)
        refuse(Refusal::gone, std::move(gone));
}

namespace {

const korvex::sql::Db& begun(const korvex::sql::Db& db)
{
    db.exec("BEGIN IMMEDIATE");
    return db;
}

} // namespace

// BEGIN runs while the guard's argument is evaluated, so if it throws, no guard exists to roll
// back.
WriteTransaction::WriteTransaction(const korvex::sql::Db& db)
    : guard(begun(db))
{
}

BusyWaitAtMost::BusyWaitAtMost(const korvex::sql::Db& db, int ms)
    : db(db)
    , before(static_cast<int>(korvex::sql::pragmaInteger(db, "busy_timeout", "timeout")))
{
    // With 5000 before, 200 gives 200; with 100 before, it stays 100.
    sqlite3_busy_timeout(db.handle(), std::min(before, ms));
}

BusyWaitAtMost::~BusyWaitAtMost() { sqlite3_busy_timeout(db.handle(), before); }

} // namespace tarn::library::detail
