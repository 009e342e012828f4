/*
 * Sorts whatever exception is in flight into a refusal code, a sentence for the user and a
 * technical detail. classify rethrows it and picks a handler by type; migration and store errors
 * go through tables of their own, and made joins the pieces. A reason may be a view into the
 * exception's own text, so the refusal has to be built while that exception is still alive.
 */
#include "persist/PackErrors.h"

#include "kit/sql/Migrations.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"

#include <exception>
#include <filesystem>
#include <new>

namespace tarn::pack::detail {

namespace {

using korvex::sql::MigrationError;
using korvex::sql::sqlite::ProfileMismatch;
using korvex::sql::sqlite::StoreError;

constexpr std::string_view kDamagedReason = "the file is damaged or incomplete";
constexpr std::string_view kInternalReason = "an internal error";

// The reason is borrowed, from a literal or from the exception's text, and must not outlive its
// source. formatStep stays 0 except for migration errors that carry a version.
struct Reason
{
    int code;
    std::string_view reason;
    int formatStep = 0;
};

Reason migrationReason(const MigrationError& error)
{
    switch (error.kind) {
    case MigrationError::DatabaseNewer:
        return {kNewerApp, "it was made by a newer version of the app; update the app", error.version};
    case MigrationError::ForeignStore: return {kNotPack, "it is not a Ferrow pack"};
    case MigrationError::DanglingForeignKeys: return {kDamaged, kDamagedReason};
    case MigrationError::OutOfSequence:
    case MigrationError::Edited:
    case MigrationError::NameChanged:
        return {kUnknownStep, "its record of the pack format is not this app's", error.version};
    default: return {kInternal, kInternalReason};
    }
}

// A constraint broken while writing, in the schema's own words where a
// trigger gave them: its text after the table's name and ": ".
std::string_view constraintReason(const StoreError& error)
{
    // "x (y): rig: bad count" becomes "rig: bad count" here, and the trigger branch then strips
    // "rig: " and returns "bad count". Text without "): " is kept whole. The result points into
    // error and lives no longer than it does.
    std::string_view text = error.what();
    if (const auto cut = text.find("): "); cut != std::string_view::npos)
        text.remove_prefix(cut + 3);
    if (error.sqliteCode == SQLITE_CONSTRAINT_TRIGGER) {
        std::size_t name = 0;
        while (name < text.size() && ((text[name] >= 'a' && text[name] <= 'z') || text[name] == '_'))
            ++name;
        // Without a lower-case name followed by ": ", the trigger's text is not shown and the
        // general sentence at the end is used.
        if (name > 0 && text.substr(name, 2) == ": ")
            return text.substr(name + 2);
    }
    if (error.sqliteCode == SQLITE_CONSTRAINT_FOREIGNKEY)
        return "it names a value the pack's lists do not hold";
    return "a value is outside what a pack accepts";
}

Reason storeReason(const StoreError& error, bool reading)
{
    // The low byte is SQLite's primary code, so extended codes share their family's case:
    // SQLITE_IOERR_READ, 266, gives 10, SQLITE_IOERR. constraintReason compares the full code
    // instead, because there the kind of constraint matters.
    switch (error.sqliteCode & 0xff) {
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN: return {kReadFailed, "the file could not be read or written"};
    case SQLITE_INTERRUPT: return {kDamaged, "reading it took more work than a pack can take"};
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return {kDamaged, kDamagedReason};
    case SQLITE_TOOBIG: return {reading ? kDamaged : kBrokenRule, "a value is larger than a pack holds"};
    case SQLITE_CONSTRAINT:
        if (reading)
            return {kDamaged, "the pack holds a row a pack cannot hold"};
        return {kBrokenRule, constraintReason(error)};
    default:
        if (error.kind == StoreError::OpenFailed)
            return {kReadFailed, "the file could not be opened"};
        return reading ? Reason{kDamaged, kDamagedReason} : Reason{kInternal, kInternalReason};
    }
}

Refused made(std::string_view context, const Reason& reason, std::string_view detail)
{
    return makeRefused(context, reason.code, reason.reason, printable(detail), reason.formatStep);
}

Refused classify(std::string_view context, bool reading)
{
    try {
        // Handlers are tried from top to bottom, so std::exception has to stay below the types
        // derived from it, or their own reasons would never be reached.
        throw;
    } catch (const Refused& refused) {
        // An existing refusal keeps its code and format step; its message becomes the reason
        // behind the new context.
        return makeRefused(context, refused.code, refused.message, printable(refused.detail), refused.formatStep);
    } catch (const MigrationError& error) {
        return made(context, migrationReason(error), error.what());
    } catch (const ProfileMismatch& error) {
        if (error.setting == ProfileMismatch::ApplicationId)
            return made(context, {kNotPack, "it is not a Ferrow pack"}, error.what());
        return made(context, {kLayoutChanged, "the file was made with other storage settings than a pack's"},
                    error.what());
    } catch (const StoreError& error) {
        return made(context, storeReason(error, reading), error.what());
    } catch (const std::filesystem::filesystem_error& error) {
        return made(context, {kReadFailed, "the file could not be read or written"}, error.what());
    } catch (const std::bad_alloc&) {
        return made(context, {kReadFailed, "not enough memory"}, "std::bad_alloc");
    } catch (const std::exception& error) {
        return made(context, {kInternal, kInternalReason}, error.what());
    } catch (...) {
        return made(context, {kInternal, kInternalReason}, "an unknown exception");
    }
}

} // namespace

std::string printable(std::string_view text)
{
    constexpr std::size_t kShown = 600;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The cut counts input bytes, before escaping, so the result can reach 2400 characters plus
    // the dots. A line feed becomes \x0A. The backslash itself is not escaped, so text that has
    // been through here once passes again unchanged if it is within 600 bytes.
    const std::string_view shown = text.substr(0, kShown);
    out.reserve(shown.size() + 3);
    for (const char c : shown) {
        // char may be signed; without the cast a byte such as 0xC3 would be negative and index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    if (text.size() > kShown)
        out += "...";
    return out;
}

Refused translateCurrent(std::string_view context, bool reading) noexcept
{
    try {
        // A bare throw with no exception in flight ends the program through std::terminate, so
        // classify must not be entered then.
        if (!std::current_exception())
            return makeRefused(context, kInternal, kInternalReason, "no exception to translate", 0);
        return classify(context, reading);
    } catch (...) {
        // Only running out of memory gets here; the short text needs none.
        return Refused{kReadFailed, "out of memory", std::string(), 0};
    }
}

} // namespace tarn::pack::detail
