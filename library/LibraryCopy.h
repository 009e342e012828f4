#pragma once

// The library copy that "Export library..." writes, with the sorting out of
// what a failed copy leaves behind; pieces of the copy and of giving free
// pages back.

#include "library/FileIdentity.h"
#include "library/Refusal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

struct sqlite3;

namespace tarn::library {
struct AppStore;
class Library;

// What a library copy reports besides its result.
struct ExportOutcome
{
    enum State : std::int32_t
    {
        notInPlace = 0,  // refused: no copy is at the target
        unconfirmed = 1, // in place, but its folder could not be flushed to the drive
        confirmed = 2,   // in place, with the copy and its folder flushed
    };

    std::int32_t state = notInPlace;
    // Partial copies of this export still on the drive: they could not be removed.
    std::vector<std::filesystem::path> leftBehind;
    // Where a partial copy was and another file now stands, not touched.
    std::vector<std::filesystem::path> leftAlone;
};

} // namespace tarn::library

namespace tarn {

// Writes a copy of the open library to the target (Library::exportTo, with
// "The library was not exported"); replace when the user confirmed
// overwriting the file of that name. A copy that is in place succeeds, its
// outcome unconfirmed when the drive did not confirm its folder. After a
// refusal the partial copy it made is sorted out (HeldFile::sortLeftover).
// The outcome, when given, gets the state and both lists.
library::Result<library::Done> exportCopy(library::Library& library, const std::filesystem::path& target,
                                          bool replace, library::ExportOutcome* outcome);

} // namespace tarn

namespace tarn::library::detail {

// What lies at the copy's target now: nothing (no value), or an existing
// regular file that may be replaced (its identity). Throws the refusal for
// anything else: the library in use, a file that may not be replaced, a
// folder or a link, a place whose status cannot be read.
std::optional<FileIdentity> checkExportTarget(const std::filesystem::path& target, const AppStore& store,
                                              std::int32_t replace);

// Throws code 0, place 1, when a journal, WAL or shared-memory file lies
// beside the target.
void requireNoSideFiles(const std::filesystem::path& target);

// Sets the connection's busy time-out back to the library profile's when it ends.
class BusyTimeoutBack
{
public:
    explicit BusyTimeoutBack(sqlite3* db) noexcept : db(db) {}
    ~BusyTimeoutBack();
    BusyTimeoutBack(const BusyTimeoutBack&) = delete;
    BusyTimeoutBack& operator=(const BusyTimeoutBack&) = delete;

private:
    sqlite3* db;
};

} // namespace tarn::library::detail
