#include "library/Writes.h"

#include "kit/sql/Statement.h"
#include "library/Refusal.h"
#include "library/Rows.h"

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

WriteTransaction::WriteTransaction(const korvex::sql::Db& db)
    : guard(begun(db))
{
}

} // namespace tarn::library::detail
