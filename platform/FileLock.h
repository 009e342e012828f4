#pragma once

#include "platform/FileId.h"
#include "platform/NamedLock.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace korvex::platform {

// An exclusive flock on a file itself, taken without waiting through a
// descriptor of the lock's own and held until the lock is destroyed. It keeps
// out every process on the machine that locks the same file, whatever its user
// or environment; closing any other descriptor on the file never drops it.
//
// Taking it never opens a file for reading or writing that is not the one
// asked for: the path is first opened O_PATH, and only when that names the
// expected regular file is it opened for real, through that very descriptor.
// That matters because closing an ordinary descriptor on a file drops every
// POSIX lock the process holds on it (SQLite's included), while closing an
// O_PATH descriptor drops none.
//
// Where flock on the file is not a lock of this machine (NFS, SMB and the
// others flockIsLocal names) it is never taken: it would be a whole-file
// byte-range lock on the server, set against SQLite's own. A lock given a
// fallback name then takes the NamedLock of that name instead, in the
// per-user lock folder, and only then opens the file; that keeps out only
// this user's processes that meet the same lock folder. Without a fallback
// such a file cannot be locked (cannotLock).
class FileLock
{
public:
    enum class State
    {
        held,              // this object holds the lock
        heldElsewhere,     // another open of the file holds it, in this process or another
        cannotLock,        // the file system cannot keep such a lock here (see flockIsLocal)
        notThatFile,       // the path does not name the expected regular file (any more)
        cannotOpen,        // the file could not be opened: error() says why
        folderNotWritable, // the fallback's lock folder cannot be made or written
    };

    // The name of the NamedLock that stands in for the flock of the file of
    // that identity where flock is not safe; nullptr for none.
    using FallbackName = std::string (*)(const FileId& id);

    FileLock() noexcept = default; // holds nothing

    // Locks the regular file now at the path, when it is the expected file;
    // the descriptor is opened read only.
    FileLock(const std::filesystem::path& path, const FileId& expected, FallbackName fallback = nullptr);

    // Makes a new file at the path (exclusive create, with the mode) and locks
    // it before anything is written to it; the descriptor is opened for
    // reading and writing. An existing file gives cannotOpen with EEXIST;
    // notThatFile or heldElsewhere when another process took the new file
    // away between its making and the lock (a file so lost is not removed:
    // it is theirs now). A file made where no lock can be kept is removed
    // again (cannotLock, folderNotWritable).
    static FileLock create(const std::filesystem::path& path, mode_t mode, FallbackName fallback = nullptr);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock(); // unlocks and closes the descriptor

    State state() const noexcept { return state_; }
    bool held() const noexcept { return state_ == State::held; }
    // The errno behind cannotOpen and cannotLock; 0 otherwise.
    int error() const noexcept { return error_; }
    // The descriptor of the locked file, -1 when nothing is held. It stays
    // the lock's: closing it would let an flock go.
    int descriptor() const noexcept { return fd_; }
    // Whether what is held is the fallback's named lock, not an flock.
    bool byName() const noexcept { return named_ != nullptr; }

private:
    bool lockByName(FallbackName fallback, const FileId& id);
    void release() noexcept;

    int fd_ = -1;
    std::unique_ptr<NamedLock> named_; // the fallback, let go after the descriptor is closed
    State state_ = State::cannotOpen;
    int error_ = 0;
};

// Whether flock on the file system of the descriptor's file is a lock of
// this machine. Not on NFS, SMB (cifs, smb3), 9p or AFS: their clients
// emulate flock with a whole-file byte-range lock on the server. On NFS an
// exclusive one needs a descriptor open for writing, and the server sets it
// against the same process's own byte-range locks (SQLite's) as another
// owner's; SMB's locks are mandatory, so SQLite's reads and writes through
// its own handle would fail.
bool flockIsLocal(int descriptor) noexcept;

// What flockIsLocal answers, so that a test can take the path of a volume
// where flock is not safe on a local one; nullptr puts back the check of the
// file system. Returns the decision it replaces. Set it while no other
// thread takes locks; a forked child keeps it.
using FlockDecision = bool (*)(int descriptor) noexcept;
FlockDecision replaceFlockDecision(FlockDecision decision) noexcept;

// flock(LOCK_EX | LOCK_NB) on the descriptor: EWOULDBLOCK when another open
// of the file holds a lock, ENOLCK where flockIsLocal says no.
std::error_code lockExclusive(int descriptor) noexcept;

} // namespace korvex::platform
