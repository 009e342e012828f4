#pragma once

// Checking a library file the program did not make itself, without writing
// to it: a regular SQLite file of this application with the library's storage
// settings, not open in this process nor locked by another window, whose
// migration record fits this version, and the same file at the path from
// start to end. The file stays held and locked in the result, so that the
// opening goes on with the very file that was checked.

#include "library/FileIdentity.h"
#include "library/LibraryFile.h"
#include "library/Refusal.h"

#include <filesystem>
#include <memory>

namespace tarn::library::transfer {

// A library file that passed the check, held open read only, its lock held.
// Destroying it closes the file and then releases the lock.
struct Checked
{
    std::filesystem::path path;     // canonical
    detail::FileIdentity identity;  // of the file at the path when the check began
    detail::HeldFile file;
    std::unique_ptr<detail::LibraryLock> lock;
    bool journal = false; // a journal beside it must be rolled back before it can be read

    Checked() = default;
    Checked(Checked&&) noexcept = default;
    Checked& operator=(Checked&& other) noexcept;
    Checked(const Checked&) = delete;
    Checked& operator=(const Checked&) = delete;
    ~Checked();
};

// Runs on any thread: it touches no open library, only the process's
// registration (guarded) and a read-only connection of its own.
Result<Checked> check(const std::filesystem::path& path);

// The check for a switch to another library, run on a worker thread: the
// canonical path of a file the message thread may open. The lock and the file
// are let go before it returns; a journal beside the file is refused.
Result<std::filesystem::path> checkForSwitch(const std::filesystem::path& path);

} // namespace tarn::library::transfer
