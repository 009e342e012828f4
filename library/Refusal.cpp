/*
 * Builds refusals, throws them and turns other exceptions into them, so that a library operation
 * fails in one form. Helpers throw a bare reason through refuse; asRefusal, called in the catch
 * handler around an operation, puts the caller's failure phrase in front. Store and migration
 * errors are sorted into the same codes on the way. The code alone picks the text shown to the
 * user, while message and detail go to the fault record.
 */
#include "library/Refusal.h"

#include "kit/core/AppTexts.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>

namespace tarn::library {

// Codes without a case, wrongThread and internal among them, keep the initial text, so an unknown
// number still gives a usable sentence.
juce::String codeText(std::int32_t code)
{
    const char* text = "an error in the program";
    switch (code) {
    case detail::Refusal::busy: text = "another window or program is writing the library - try again"; break;
    case detail::Refusal::gone: text = "it is no longer in the library"; break;
    case detail::Refusal::invalid: text = "the library cannot keep it as given"; break;
    case detail::Refusal::rule: text = "one of the library's rules does not allow it"; break;
    case detail::Refusal::nameTaken: text = "the name is taken"; break;
    case detail::Refusal::inUse: text = "a take or a rig still uses it"; break;
    case detail::Refusal::damaged: text = "what the library holds is damaged"; break;
    case detail::Refusal::io:
        text = "the library file could not be read or written (the disk is full, or the app may not write there)";
        break;
    case detail::Refusal::version: text = "the file does not match this version of the app"; break;
    case detail::Refusal::openElsewhere: text = "it is open in another Ferrow window, or in another program"; break;
    case detail::Refusal::permission:
        text = "the app may not read it there (the permissions of the file or its folder)";
        break;
    default: break;
    }
    return tr(text);
}

// Uses only the code: the refusal's own message and detail stay out of what the user reads.
juce::String failureText(const juce::String& what, const detail::Refusal& refusal)
{
    return what + ": " + codeText(refusal.code) + ".";
}

namespace detail {

namespace {

using korvex::sql::sqlite::StoreError;

// Checks run from the most telling to the least: a missing file first, then SQLite's code, then
// the error's kind for codes the switch does not settle.
Refusal fromStoreError(const StoreError& error, std::string_view what)
{
    // Keeps the full extended code and the store's whole text in the refusal, whatever shorter
    // reason is chosen.
    auto with = [&](std::int32_t code, std::string_view reason) {
        Refusal refusal = refusalOf(code, what, reason, error.what());
        refusal.sqliteCode = error.sqliteCode;
        return refusal;
    };
    if (error.kind == StoreError::NoDatabase)
        return with(Refusal::gone, "the file is not there");

    // The low byte of an extended code is its primary code: 2067 is 8 * 256 + 19, so it lands in
    // the constraint case.
    switch (error.sqliteCode & 0xff) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return with(Refusal::busy, "the library is busy in another window or program; try again");
    case 3:  // SQLITE_PERM
    case 7:  // SQLITE_NOMEM
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return with(Refusal::io, "the library file could not be read or written");
    case 13: // SQLITE_FULL
        return with(Refusal::io, "the disk is full");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return with(Refusal::damaged, "the library file is damaged");
    case 18: // SQLITE_TOOBIG
        return with(Refusal::rule, "it is larger than the library can hold in one piece");
    case 19: // SQLITE_CONSTRAINT
        // Passes the unmasked code, because constraintText tells the kinds of constraint apart by
        // it. The context is stripped first so that a trigger's table name stands at the front of
        // the text.
        return with(Refusal::rule, constraintText(error.sqliteCode, stripContext(error.what())));
    default: break;
    }
    if (error.kind == StoreError::ProfileDiffers) {
        Refusal refusal = with(Refusal::version, "the file was made with other storage settings");
        refusal.fileReason = 4;
        return refusal;
    }
    if (error.kind == StoreError::OpenFailed)
        return with(Refusal::io, "the library file could not be opened");
    return with(Refusal::internal, "an internal error");
}

// Each kind gives the version code; fileReason and the reason text tell them apart. CannotMigrate
// replaces only the text and so keeps fileReason 5, as do kinds without a case.
Refusal fromMigrationError(const korvex::sql::MigrationError& error, std::string_view what)
{
    using korvex::sql::MigrationError;
    std::int32_t fileReason = 5;
    std::string reason = "its schema does not match this version of the app";
    switch (error.kind) {
    case MigrationError::DatabaseNewer:
        fileReason = 2;
        reason = "it was made by a newer version of the app";
        break;
    case MigrationError::ForeignStore:
        fileReason = 1;
        reason = "the file is not a Ferrow library";
        break;
    case MigrationError::Edited:
    case MigrationError::NameChanged:
        fileReason = 3;
        reason = "it was made with an earlier draft of the app's database layout (migration "
                 + std::to_string(error.version) + " changed)";
        break;
    case MigrationError::CannotMigrate:
        reason = "it was made by an older version of the app, and a read-only open cannot bring it up to date";
        break;
    default: break;
    }
    Refusal refusal = refusalOf(Refusal::version, what, reason, error.what());
    refusal.fileReason = fileReason;
    refusal.migration = error.version;
    return refusal;
}

// Accepts only a to z and underscore, so "pack_amp_spelling" passes while a phrase with a space or
// a capital does not. This keeps ordinary text before a colon from being taken for a trigger's
// prefix.
bool isTableName(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

} // namespace

// Returns the refusal with the phrase already in its message, for errors being converted. To throw
// from inside an operation's body, use refuse, whose message must be the reason alone.
Refusal refusalOf(std::int32_t code, std::string_view what, std::string_view reason, std::string detail,
                  std::int32_t place)
{
    Refusal r;
    r.code = code;
    r.message = std::string(what) + ": " + std::string(reason);
    r.detail = std::move(detail);
    r.place = place;
    return r;
}

void refuse(std::int32_t code, std::string message, std::string detail, std::int32_t place)
{
    Refusal refusal;
    refusal.code = code;
    refusal.message = std::move(message);
    refusal.detail = std::move(detail);
    refusal.place = place;
    throw refusal;
}

// Rethrows the current exception to sort it by type. A refusal thrown as "the name is empty" under
// the phrase "The mix was not saved" comes out as "The mix was not saved: the name is empty".
// Calling this twice on the way out, throwing the result in between, would add a phrase twice.
Refusal asRefusal(std::string_view what)
{
    // A bare throw with no exception in flight would end the program through std::terminate, so
    // that case gets a refusal of its own.
    if (!std::current_exception())
        return refusalOf(Refusal::internal, what, "an internal error", "no exception was being handled");
    try {
        throw;
    } catch (const Refusal& caught) {
        // The copy keeps code, detail, sqliteCode and place as thrown; only the message changes.
        Refusal refusal = caught;
        refusal.message = std::string(what) + ": " + caught.message;
        return refusal;
    } catch (const korvex::sql::MigrationError& error) {
        return fromMigrationError(error, what);
    } catch (const StoreError& error) {
        return fromStoreError(error, what);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to come before the
        // general one.
        return refusalOf(Refusal::io, what, "not enough memory", "std::bad_alloc");
    } catch (const std::exception& error) {
        return refusalOf(Refusal::internal, what, "an internal error", error.what());
    } catch (...) {
        return refusalOf(Refusal::internal, what, "an internal error", "an unknown exception");
    }
}

// The numbers are SQLite's extended constraint codes: 275 check, 1299 not null, 1555 primary key,
// 2067 unique, 1811 trigger, 787 foreign key.
std::string constraintText(int extendedCode, std::string_view text)
{
    constexpr const char* kForeignKey = "it names something that is not in the library, or that is still in use";
    switch (extendedCode) {
    case 275: return "a value is outside what the library accepts";
    case 1299: return "a value the library needs is missing";
    case 1555:
    case 2067: return "the library already holds it";
    case 1811: {
        // Every trigger of the schema refuses with its table's name, ": " and
        // a sentence; the sentence is the reason.
        const auto colon = text.find(": ");
        // "mix: a mix needs a strip" gives "a mix needs a strip". Text without a table name in
        // front, such as "FOREIGN KEY constraint failed", falls through to the foreign-key reason.
        if (colon != std::string_view::npos && isTableName(text.substr(0, colon)))
            return std::string(text.substr(colon + 2));
        return kForeignKey;
    }
    case 787: return kForeignKey;
    default: return "one of the library's rules does not allow it";
    }
}

// "run (INSERT ...): mix: a reason" becomes "mix: a reason". The search is from the end because
// the statement's text may contain the same marker; a trigger's sentence must therefore not
// contain "): " itself, or its beginning is lost.
std::string stripContext(std::string_view text)
{
    if (text.size() < 3)
        return std::string(text);
    const auto at = text.rfind("): ");
    if (at == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(at + 3));
}

void logRefusal(const FaultSink& sink, const Refusal& refusal)
{
    std::string record = refusal.message;
    if (!refusal.detail.empty())
        record.append(" [").append(refusal.detail).append("]");
    if (sink)
        sink(record);
    else
        std::fprintf(stderr, "library: %s\n", record.c_str());
}

// The message should be the bare reason, since asRefusal adds the phrase later. Any other store
// error is rethrown unchanged and gets its code there.
void execUnique(std::int32_t code, std::string message, korvex::sql::Statement& statement)
{
    try {
        statement.run();
    } catch (const StoreError& error) {
        if (error.sqliteCode != 2067 && error.sqliteCode != 1555)
            throw;
        Refusal refusal;
        refusal.code = code;
        refusal.message = std::move(message);
        refusal.detail = error.what();
        refusal.sqliteCode = error.sqliteCode;
        throw refusal;
    }
}

// Only the ends are trimmed: "\t Room A " becomes "Room A", and blanks inside stay. Line breaks do
// not count as blank, so a text of one newline is kept.
std::string cleanText(std::string_view text, std::string_view what)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    if (begin == end)
        refuse(Refusal::invalid, std::string(what) + " is empty");
    return std::string(text.substr(begin, end - begin));
}

void requireFinite(double value, std::string_view what)
{
    if (!std::isfinite(value))
        refuse(Refusal::invalid, std::string(what) + " is not a finite number");
}

// An absent value is stored as NULL on purpose. SQLite also turns a bound NaN into NULL, so
// without the check a broken number would read back as one never given.
void bindFinite(korvex::sql::Statement& statement, std::string_view parameter, std::optional<double> value,
                std::string_view what)
{
    if (!value) {
        statement.bindNull(korvex::sql::Param(parameter));
        return;
    }
    requireFinite(*value, what);
    statement.bind(korvex::sql::Param(parameter), *value);
}

// SQLite integers have 64 bits, so the range is tested before narrowing: a stored 2147483648 is
// refused instead of turning into a negative number.
std::int32_t int32Column(korvex::sql::Statement& statement, std::string_view column)
{
    const std::int64_t value = statement.integer(column);
    if (value < INT32_MIN || value > INT32_MAX)
        refuse(Refusal::damaged, "a stored value is out of range (" + std::string(column) + ")");
    return static_cast<std::int32_t>(value);
}

} // namespace detail

} // namespace tarn::library
