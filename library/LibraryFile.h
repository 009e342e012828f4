#pragma once

// The file machinery shared by opening, checking and copying a library: a
// file held open by a descriptor, the identity of the file at a path, this
// process's list of the library files it has open, the inter-process lock of
// a library file, and the refusal for a failed file access.
//
// One rule runs through all of it: SQLite keeps POSIX locks on a library file,
// and closing any other descriptor on that file drops every POSIX lock the
// process holds on it, SQLite's included (another process could then write at
// the same time). So the identity of a file at a path comes from stat, never
// from opening it; the library lock, an flock on the file itself (on NFS and
// the like a named lock, see LibraryLock), is taken before any other
// descriptor of ours or any connection is opened on the file and let go only
// after they are closed; a descriptor of our own on a library
// file is opened and closed only while this process holds that lock, and
// closed only while our own connection to it is outside any transaction.

#include "library/FileIdentity.h"
#include "library/Refusal.h"
#include "platform/FileLock.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarn::library {
struct ExportOutcome;
}

namespace tarn::library::detail {

// A file held open by a descriptor, with the identity last read from it.
// Closing it (destruction, release) first records the identity.
struct HeldFile
{
    int fd = -1;
    std::optional<FileIdentity> identity;

    HeldFile() noexcept = default;
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

    // Opens the path with the given flags and mode, always close-on-exec and
    // without blocking (a FIFO or a device at the path cannot hang the
    // program). Only a regular file whose identity can be read stays held;
    // otherwise fd is -1 and the error is errno, EIO for an unreadable
    // identity, or 0 for a file that is not a regular file.
    static HeldFile open(const std::filesystem::path& path, int& error, int flags, mode_t mode);

    // Up to n bytes from the descriptor's current position.
    std::string read(std::size_t n) const;
    // Re-reads the identity from the descriptor when one is held.
    std::optional<FileIdentity> currentIdentity();
    // Whether the file now at the path is the held file.
    bool isSameAs(const std::filesystem::path& path);
    // Records the identity and closes the descriptor.
    void release() noexcept;

    // After a failed library copy, whose partial copy this file is: what now
    // stands at the partial path is removed when it is this file (its
    // descriptor is closed first), and named in the outcome's leftBehind when
    // that fails; anything else there is left alone and named in leftAlone.
    // Nothing there, or nothing whose kind can be read, is not named.
    void sortLeftover(const std::filesystem::path& partial, ExportOutcome& outcome);
};

// The identity of the file now at the path, following links; never opens it.
std::optional<FileIdentity> identityAt(const std::filesystem::path& path) noexcept;

// The process-wide list of the library files this process has open. It is
// never destroyed, so that a check still running on a worker thread at exit
// never meets a destroyed list or mutex.
std::vector<FileIdentity>& openLibraries() noexcept;
std::mutex& openLibrariesMutex() noexcept;

// One library file this process has open: made, it registers its identity;
// destroyed, it removes one registration of it.
class OpenEntry
{
public:
    explicit OpenEntry(const FileIdentity& identity);
    ~OpenEntry();
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;

    const FileIdentity& identity() const noexcept { return identity_; }

private:
    FileIdentity identity_;
};

// Whether the process has a library of that identity open.
bool isRegistered(const FileIdentity& identity);
// Whether the file at the path is a library this process has open.
bool isOpenHere(const std::filesystem::path& path);

// The inter-process lock of one library file: an flock on the file itself,
// through a descriptor of the lock's own, entered without waiting at
// construction and left at destruction. It keeps out every other process that
// can open the file, whatever its user or environment, and every other lock
// object of this process: these are refused from a process-wide list of the
// files this process has locked, before anything is opened, so that taking
// a lock never opens and closes a descriptor on a file this process holds.
//
// On NFS, SMB and the other volumes where flock is emulated with whole-file
// byte-range locks on the server (which would fight SQLite's own), no flock
// is taken: the lock is the named lock of nameOf in the per-user lock folder
// instead, taken before the file is opened, with the descriptor opened and
// closed under it as on any other volume. It keeps out only this user's
// processes that meet the same lock folder: another user, or this user with
// another XDG_RUNTIME_DIR or on another computer, is not kept out there.
class LibraryLock
{
public:
    enum State : std::int32_t
    {
        held = 0,
        heldElsewhere = 1,
        folderNotWritable = 2, // the lock folder, where the named lock stands in, cannot be written
        volumeCannotLock = 3,
        replaced = 4,   // the path no longer names the file of that identity
        unreadable = 5, // the file could not be opened to lock it
    };

    LibraryLock(const FileIdentity& identity, const std::filesystem::path& path);
    // The lock of a file this process has just made and locked, taken over
    // with it (a new library made under another name keeps it when it moves).
    LibraryLock(korvex::platform::FileLock made, const FileIdentity& identity);
    ~LibraryLock();
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    // "Ferrow-library-" + volume + "-" + index, both lower-case hexadecimal:
    // the name of the named lock that stands in where flock is not safe.
    static std::string nameOf(const FileIdentity& identity);
    // nameOf for a FileLock's fallback, which is given the platform's identity.
    static std::string fallbackName(const korvex::platform::FileId& id);

    // The state a FileLock's state means.
    static std::int32_t stateOf(const korvex::platform::FileLock& lock) noexcept;

    // The refusal the state means; the caller puts its phrase in front.
    Refusal refusal(const std::filesystem::path& path) const;
    // The refusal of a state, with the errno behind unreadable.
    static Refusal refusalFor(std::int32_t lockState, int errorNumber, const std::filesystem::path& path);

    // The descriptor of the locked file, -1 when not held; it stays the
    // lock's. Read only, but for a file made with its lock.
    int descriptor() const noexcept { return lock.descriptor(); }

    std::int32_t state = volumeCannotLock;

private:
    korvex::platform::FileLock lock;
    FileIdentity identity;
    bool listed = false; // in the process's list of locked files
    int error = 0;       // the FileLock's errno, which unreadable's refusal names
};

// Whether the path names anything, a dangling link included; false when its
// status cannot be read.
bool exists(const std::filesystem::path& path) noexcept;

// The path with the suffix appended to its last element.
std::filesystem::path siblingPath(const std::filesystem::path& path, std::string_view suffix);

// The first of the files named by the suffixes ("-journal", "-wal", "-shm")
// that lies beside the path, if any.
std::optional<std::filesystem::path> sideFileBeside(const std::filesystem::path& path,
                                                    std::initializer_list<std::string_view> suffixes);

// A library is never in WAL mode, so a WAL or shared-memory file beside it
// comes from another file (a copy's, a backup's, a sync tool's): SQLite would
// merge it into the library. The first one beside the path, if any.
std::optional<std::filesystem::path> walBeside(const std::filesystem::path& path);

// The path as UTF-8 text for a refusal's detail; bytes that are not UTF-8
// show as "?".
std::string pathDetail(const std::filesystem::path& path);

// The refusal for a failed access to the path: code 1 "the file is not
// there", 10 "the app may not read it there" or 7 "the file could not be read".
Refusal fileFault(std::string_view what, const std::error_code& error, const std::filesystem::path& path);

// The reason of a refusal for a journal, WAL or shared-memory file beside a
// library file.
inline constexpr std::string_view kJournalBeside =
    "a journal lies beside it: a write there is under way, or was cut short";

// The refusals that opening, checking and copying share, each the phrase,
// ": " and the reason, the path as detail: code 1 "it was moved or replaced
// while it was opened"; code 7 "the volume cannot tell its files apart",
// place 4; code 5 "it is the library in use"; code 0 kJournalBeside, place 1.
Refusal movedWhileOpened(std::string_view what, const std::filesystem::path& path);
Refusal cannotTellApart(std::string_view what, const std::filesystem::path& path);
Refusal libraryInUse(std::string_view what, const std::filesystem::path& path);
Refusal journalBeside(std::string_view what, const std::filesystem::path& path);

// A side file beside a library that is not the library's (a WAL, or a journal
// written for another file): code 0, the phrase, ": a file that is not the
// library's lies beside it: " and the side file's name; the side file's path
// as detail; place 5.
Refusal foreignSideFile(std::string_view what, const std::filesystem::path& sideFile);

// The refusal the lock's state means, the phrase in front.
Refusal lockRefusal(std::string_view what, const LibraryLock& lock, const std::filesystem::path& path);

} // namespace tarn::library::detail
