#pragma once

// Turning a path into an open library: a new or empty default library is
// made, any other file is checked first; on the way a write cut short is
// rolled back (for the remembered and the default library only), no other
// window may have the file, the file opened must be the file checked, and it
// must be writable.

#include "library/AppStore.h"
#include "library/LibraryCheck.h"
#include "library/LibraryFile.h"
#include "library/Refusal.h"
#include "library/StoreState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tarn::library {

enum class OpenKind : std::int32_t
{
    anotherFile = 0,    // a file the user chose; a journal beside it is refused
    rememberedFile = 1, // the library the settings remember
    defaultFile = 2,    // the data folder's library, made when missing or empty
};

// What the main component keeps while it uses a library. Destroying it, or
// assigning another in its place, closes the connection first, then leaves
// the inter-process lock, and removes the registration last.
struct OpenLibrary
{
    std::unique_ptr<detail::OpenEntry> registration;
    std::unique_ptr<detail::LibraryLock> lock;
    std::unique_ptr<AppStore> store; // null: no library is open
    std::filesystem::path path;      // canonical when that succeeded

    OpenLibrary() = default;
    OpenLibrary(OpenLibrary&&) noexcept = default;
    OpenLibrary& operator=(OpenLibrary&& other) noexcept;
    OpenLibrary(const OpenLibrary&) = delete;
    OpenLibrary& operator=(const OpenLibrary&) = delete;
    ~OpenLibrary() = default; // members go in reverse: path, store, lock, registration

    // Closes in the order above and leaves nothing open.
    void close() noexcept;
};

Result<OpenLibrary> openFile(const std::filesystem::path& path, OpenKind kind, FaultSink faultSink);

// Opens a file that passed the check, with the check's held file and lock.
Result<OpenLibrary> openChecked(transfer::Checked checked, OpenKind kind, FaultSink faultSink);

// Proves the new store can be written, changing nothing: BEGIN EXCLUSIVE,
// user_version written back as it is, ROLLBACK.
Result<Done> writeProbe(StoreState& state);

// The reason for the library fault dialog.
juce::String whyNotOpened(const detail::Refusal& refusal);

// The text of the refusal's place, or an empty text; copyTarget for the
// target of a library copy.
juce::String placeText(const detail::Refusal& refusal, bool copyTarget);

namespace detail {

// A journal beside a remembered or default library: rolled back under its lock.
std::optional<Refusal> recoverJournal(const std::filesystem::path& path, bool defaultFile);

// Lets SQLite roll a journal back through a read-write connection to the held file.
std::optional<Refusal> rollBackCutWrite(const std::filesystem::path& path, int descriptor, bool defaultFile);

// Refuses a volume without file indexes and a library open here, then takes
// the lock into the slot.
std::optional<Refusal> takeLock(std::string_view what, const std::filesystem::path& path,
                                std::unique_ptr<LibraryLock>& slot, const FileIdentity& identity);

} // namespace detail

} // namespace tarn::library
