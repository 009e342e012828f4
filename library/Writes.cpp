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

void beginImmediate(const korvex::sql::Db& db)
{
    db.exec("BEGIN IMMEDIATE");
}

} // namespace tarn::library::detail
