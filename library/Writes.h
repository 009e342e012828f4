#pragma once

// Small pieces that the library's writers share, beside those of Rows.h.

#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"

#include <string>

namespace tarn::library::detail {

// Runs a write that names its row by id; refuses (code 1, with `gone` as the
// message) when it changed no row. A row that an UPDATE matched counts even
// when its values stay the same; a trigger's writes do not count.
void runOnRow(const korvex::sql::Db& db, korvex::sql::Statement& statement, std::string gone);

// A write transaction: "BEGIN IMMEDIATE" when it is made (the write lock, or
// a busy failure after the time-out), rolled back at the end of the scope
// unless it was committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(const korvex::sql::Db& db);
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit() { guard.commit(); }

private:
    korvex::sql::RollbackGuard guard;
};

// While it lives, the connection waits at most `ms` for another connection's
// lock (never longer than it waited before); then it waits as before again.
class BusyWaitAtMost
{
public:
    BusyWaitAtMost(const korvex::sql::Db& db, int ms);
    ~BusyWaitAtMost();
    BusyWaitAtMost(const BusyWaitAtMost&) = delete;
    BusyWaitAtMost& operator=(const BusyWaitAtMost&) = delete;

private:
    const korvex::sql::Db& db;
    int before;
};

} // namespace tarn::library::detail
