#pragma once

#include "kit/sql/Db.h"
#include "library/Lookups.h"
#include "library/OwnerThread.h"
#include "library/Refusal.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::library {

// The store part of an open library: its connection, the path it was opened
// by, where fault records go, the thread that owns it and the lookup cache.
// Destroying it drops the cache, the sink and the path, and closes the
// connection last.
struct StoreState
{
    korvex::sql::Db connection;
    std::filesystem::path path;
    FaultSink faultSink;
    std::uint32_t ownerThread = 0;
    std::vector<CodeMaps> codes; // indexed by CodeTable
    // A pack's import (PackImport) holds the write transaction open between
    // its pieces: every other operation is refused meanwhile.
    bool importOpen = false;

    StoreState(korvex::sql::Db connection, std::filesystem::path path, FaultSink faultSink,
               std::uint32_t ownerThread);
    StoreState(StoreState&& other) noexcept;
    StoreState& operator=(StoreState&& other) noexcept;
    StoreState(const StoreState&) = delete;
    StoreState& operator=(const StoreState&) = delete;
    ~StoreState() = default;

    // Opens a library file, owned by the calling thread. With existing false
    // a missing file (and its folders) is made and given the schema (see
    // makeLibraryFile); with existing true it must be there, and with a
    // descriptor (0 or more) it must be the file that descriptor holds. A
    // refusal has been written to the fault record.
    static Result<StoreState> open(const std::filesystem::path& path, FaultSink faultSink, bool existing,
                                   int descriptor);
    // open of an existing file that the caller holds open.
    static Result<StoreState> openHeld(const std::filesystem::path& path, FaultSink faultSink, int descriptor);

    // Fills the lookup cache and checks that stored audio is 4-byte float.
    void loadCodes();

    template <class Body>
    auto onOwnerThread(std::string_view what, Body&& body)
    {
        return detail::runOnOwner(ownerThread, importOpen, faultSink, what, std::forward<Body>(body));
    }

    // onOwnerThread for the pieces of the import that holds the transaction.
    template <class Body>
    auto onOwnerThreadInImport(std::string_view what, Body&& body)
    {
        return detail::runOnOwner(ownerThread, false, faultSink, what, std::forward<Body>(body));
    }
};

namespace detail {

// The connection to an existing library file, brought up to date: an empty
// file first gets the settings the profile requires, and a file whose schema
// is not what its recorded migrations make is refused as damaged. Gives nothing, with the
// same-file verdict set, when the file is not the descriptor's.
std::optional<korvex::sql::Db> openExistingStore(const std::filesystem::path& path, int descriptor,
                                                 int& sameFileVerdict);

} // namespace detail

} // namespace tarn::library
