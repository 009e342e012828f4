// Whatever the pack code catches becomes one refusal: the table of exceptions,
// their codes and reasons, and the printable detail.

#include "persist/PackErrors.h"

#include "kit/sql/Migrations.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using korvex::sql::MigrationError;
using korvex::sql::sqlite::ProfileMismatch;
using korvex::sql::sqlite::StoreError;
using tarn::pack::detail::Refused;

namespace tarn::pack::detail {
// GoogleTest finds this printer by argument-dependent lookup, so it has to live in the namespace
// of Refused itself. Without it a failed comparison would fall back to a dump of raw bytes. The
// fields come out in the order the table's braces use, so a failure can be held against its row
// directly.
void PrintTo(const Refused& r, std::ostream* os)
{
    *os << "{" << r.code << ", \"" << r.message << "\", \"" << r.detail << "\", " << r.formatStep << "}";
}
} // namespace tarn::pack::detail

namespace {

// One exception to throw and the refusal it has to become. The same raise may stand in two rows
// with a different `reading`, since that flag alone can change the result.
struct Row
{
    const char* name;
    // Has to throw. A callable that returns normally leaves nothing to translate.
    std::function<void()> raise;
    // Handed on to translateCurrent. SQLITE_TOOBIG shows why it matters: code 8 when a pack is
    // read, code 0 when one is written.
    bool reading;
    Refused want; // the message without its context
};

// Throws and translates in one step, so that each row is handled the way real pack code does it:
// from inside a catch-all handler.
Refused translated(const std::function<void()>& raise, bool reading)
{
    try {
        raise();
    } catch (...) {
        // translateCurrent is given no exception object, so it can only learn of it as the one
        // being handled. The call must therefore stay inside the handler; after the closing brace
        // there is no current exception.
        return tarn::pack::detail::translateCurrent("The pack was not written", reading);
    }
    // Reached only when `raise` did not throw. The row is then compared with a default Refused
    // instead of a translated one.
    return {};
}

// `code` is a SQLite result code, primary (SQLITE_FULL) or extended (SQLITE_IOERR_WRITE), or 0 for
// errors that carry none. The default message is what most rows expect back, unchanged, as the
// detail.
std::function<void()> storeError(StoreError::Kind kind, int code, std::string message = "statement failed (X)")
{
    // The capture is by value because the callable runs long after this function's parameters are
    // gone.
    return [=] { throw StoreError(kind, message, code); };
}

// The version goes in twice: as a number, which may come back as the refusal's step, and inside
// the text, which comes back as its detail. Version 4 gives "record 4".
std::function<void()> migrationError(MigrationError::Kind kind, int version)
{
    return [=] { throw MigrationError(kind, version, "record " + std::to_string(version), std::string()); };
}

// The statement text that stands before SQLite's own words in a message. It holds colons of its
// own (":take", ":aim") and the word "channel", so the trigger row also proves that the reason is
// taken from behind this text and not from the first colon.
const std::string kInsert = "statement failed (INSERT INTO channel (take_id, aim_deg) VALUES (:take, :aim)): ";

} // namespace

// The step of a migration failure equals the version for a newer store, records out of order, and
// edited or renamed migrations. It stays 0 for dangling references and for a migration that cannot
// run, although those rows pass version 1 too.
TEST(TranslateCurrent, EveryKindOfFailureBecomesItsRefusal)
{
    // One byte over the cut: the first 600 bytes stay and "..." is added, 603 in all. The row
    // after it uses exactly 600 and must come back whole, which pins the boundary from both sides.
    // This string has to outlive the rows, as the lambda that throws it captures by reference.
    const std::string longDetail(601, 'a');
    // Escaping works byte by byte with two upper-case hex digits: a line feed becomes \x0A, and
    // the two UTF-8 bytes of an accented letter become \xC3\xA9, while "~" and the space stay. For
    // triggers, "channel: " is dropped from the reason but kept in the detail; "Channel: no" does
    // not pass as a table name, so its words are not shown and the general reason is used.
    const std::vector<Row> rows = {
        {"a refusal keeps code, detail and step",
         [] { throw Refused{6, "its record is odd", "line\nbreak", 3}; }, false,
         {6, "its record is odd", "line\\x0Abreak", 3}},
        {"a long detail is cut at 600 bytes", [&] { throw Refused{1, "m", longDetail, 0}; }, true,
         {1, "m", std::string(600, 'a') + "...", 0}},
        {"a detail of exactly 600 bytes is whole", [] { throw Refused{1, "m", std::string(600, 'b'), 0}; }, true,
         {1, "m", std::string(600, 'b'), 0}},
        {"bytes outside printable ASCII", [] { throw Refused{1, "m", "\x7f\x1f~ \xc3\xa9", 0}; }, true,
         {1, "m", "\\x7F\\x1F~ \\xC3\\xA9", 0}},
        {"a newer store", migrationError(MigrationError::DatabaseNewer, 4), true,
         {5, "it was made by a newer version of the app; update the app", "record 4", 4}},
        {"another program's store", migrationError(MigrationError::ForeignStore, 0), true,
         {3, "it is not a Ferrow pack", "record 0", 0}},
        {"dangling references", migrationError(MigrationError::DanglingForeignKeys, 1), true,
         {8, "the file is damaged or incomplete", "record 1", 0}},
        {"records out of order", migrationError(MigrationError::OutOfSequence, 2), true,
         {6, "its record of the pack format is not this app's", "record 2", 2}},
        {"an edited migration", migrationError(MigrationError::Edited, 1), true,
         {6, "its record of the pack format is not this app's", "record 1", 1}},
        {"a renamed migration", migrationError(MigrationError::NameChanged, 1), true,
         {6, "its record of the pack format is not this app's", "record 1", 1}},
        {"a migration that cannot run", migrationError(MigrationError::CannotMigrate, 1), false,
         {11, "an internal error", "record 1", 0}},
        {"another application id",
         [] { throw ProfileMismatch(ProfileMismatch::ApplicationId, "1", "2", "pack"); }, true,
         {3, "it is not a Ferrow pack", "pack: the store needs application_id = 1, the database has 2", 0}},
        {"another page size", [] { throw ProfileMismatch(ProfileMismatch::PageSize, "16384", "4096", "pack"); }, true,
         {7, "the file was made with other storage settings than a pack's",
          "pack: the store needs page_size = 16384, the database has 4096", 0}},
        {"a full disk", storeError(StoreError::StepFailed, SQLITE_FULL), false,
         {1, "the file could not be read or written", "statement failed (X)", 0}},
        {"an I/O error by its extended code", storeError(StoreError::StepFailed, SQLITE_IOERR_WRITE), true,
         {1, "the file could not be read or written", "statement failed (X)", 0}},
        {"busy", storeError(StoreError::StepFailed, SQLITE_BUSY), true,
         {1, "the file could not be read or written", "statement failed (X)", 0}},
        {"interrupted", storeError(StoreError::StepFailed, SQLITE_INTERRUPT), true,
         {8, "reading it took more work than a pack can take", "statement failed (X)", 0}},
        {"corrupt", storeError(StoreError::StepFailed, SQLITE_CORRUPT), true,
         {8, "the file is damaged or incomplete", "statement failed (X)", 0}},
        {"not a database", storeError(StoreError::OpenFailed, SQLITE_NOTADB), true,
         {8, "the file is damaged or incomplete", "statement failed (X)", 0}},
        {"too big, reading", storeError(StoreError::StepFailed, SQLITE_TOOBIG), true,
         {8, "a value is larger than a pack holds", "statement failed (X)", 0}},
        {"too big, writing", storeError(StoreError::StepFailed, SQLITE_TOOBIG), false,
         {0, "a value is larger than a pack holds", "statement failed (X)", 0}},
        {"a constraint, reading", storeError(StoreError::StepFailed, SQLITE_CONSTRAINT_CHECK), true,
         {8, "the pack holds a row a pack cannot hold", "statement failed (X)", 0}},
        {"a trigger's words, writing",
         storeError(StoreError::StepFailed, SQLITE_CONSTRAINT_TRIGGER,
                    kInsert + "channel: a grille mic has an aim, a room or rear mic has none"),
         false,
         {0, "a grille mic has an aim, a room or rear mic has none",
          kInsert + "channel: a grille mic has an aim, a room or rear mic has none", 0}},
        {"a trigger text without a table's name",
         storeError(StoreError::StepFailed, SQLITE_CONSTRAINT_TRIGGER, kInsert + "Channel: no"), false,
         {0, "a value is outside what a pack accepts", kInsert + "Channel: no", 0}},
        {"a foreign key, writing",
         storeError(StoreError::StepFailed, SQLITE_CONSTRAINT_FOREIGNKEY, kInsert + "FOREIGN KEY constraint failed"),
         false, {0, "it names a value the pack's lists do not hold", kInsert + "FOREIGN KEY constraint failed", 0}},
        {"a check, writing",
         storeError(StoreError::StepFailed, SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed: frames >= 1"), false,
         {0, "a value is outside what a pack accepts", "CHECK constraint failed: frames >= 1", 0}},
        {"another code while opening", storeError(StoreError::OpenFailed, SQLITE_ERROR), true,
         {1, "the file could not be opened", "statement failed (X)", 0}},
        {"another code, reading", storeError(StoreError::BadColumnType, 0), true,
         {8, "the file is damaged or incomplete", "statement failed (X)", 0}},
        {"another code, writing", storeError(StoreError::UnexpectedRow, 0), false,
         {11, "an internal error", "statement failed (X)", 0}},
        {"a file-system error",
         [] { throw std::filesystem::filesystem_error("file_size", "/x", std::make_error_code(std::errc::io_error)); },
         false,
         {1, "the file could not be read or written",
          std::filesystem::filesystem_error("file_size", "/x", std::make_error_code(std::errc::io_error)).what(), 0}},
        {"no memory", [] { throw std::bad_alloc(); }, true, {1, "not enough memory", "std::bad_alloc", 0}},
        {"another exception", [] { throw std::logic_error("odd"); }, true, {11, "an internal error", "odd", 0}},
        {"not an exception", [] { throw 42; }, true, {11, "an internal error", "an unknown exception", 0}},
    };
    for (const auto& row : rows) {
        Refused want = row.want;
        // The rows list the bare reason, so the context is added here. It must match the text that
        // `translated` passes in, joined by ": ".
        want.message = "The pack was not written: " + want.message;
        EXPECT_EQ(translated(row.raise, row.reading), want) << row.name;
    }
}
