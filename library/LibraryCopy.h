#pragma once

// Pieces of the library copy and of giving free pages back.

#include "library/FileIdentity.h"

#include <filesystem>
#include <optional>

struct sqlite3;

namespace tarn::library {
struct AppStore;
}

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
