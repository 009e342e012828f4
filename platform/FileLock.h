#pragma once

#include "platform/FileId.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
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
class FileLock
{
public:
    enum class State
    {
        held,          // this object holds the lock
        heldElsewhere, // another open of the file holds it, in this process or another
        cannotLock,    // the file system cannot keep such a lock here (see flockIsLocal)
        notThatFile,   // the path does not name the expected regular file (any more)
        cannotOpen,    // the file could not be opened: error() says why
    };

    FileLock() noexcept = default; // holds nothing

    // Locks the regular file now at the path, when it is the expected file;
    // the descriptor is opened read only.
    FileLock(const std::filesystem::path& path, const FileId& expected);

    // Makes a new file at the path (exclusive create, with the mode) and locks
    // it before anything is written to it; the descriptor is opened for
    // reading and writing. An existing file gives cannotOpen with EEXIST;
    // notThatFile or heldElsewhere when another process took the new file
    // away between its making and the lock (a file so lost is not removed:
    // it is theirs now). A file made where no lock can be kept is removed
    // again (cannotLock).
    static FileLock create(const std::filesystem::path& path, mode_t mode);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock(); // unlocks and closes the descriptor

    State state() const noexcept { return state_; }
    bool held() const noexcept { return state_ == State::held; }
    // The errno behind cannotOpen and cannotLock; 0 otherwise.
    int error() const noexcept { return error_; }
    // The locked descriptor, -1 when nothing is held. It stays the lock's:
    // closing it would let the lock go.
    int descriptor() const noexcept { return fd_; }

private:
    void release() noexcept;

    int fd_ = -1;
    State state_ = State::cannotOpen;
    int error_ = 0;
};

// Whether flock on the file system of the descriptor's file is a lock of
// this machine. Not on NFS: its client emulates flock with a whole-file
// byte-range lock on the server, which an exclusive flock can take only
// through a descriptor open for writing, and which the server sets against
// the same process's own byte-range locks (SQLite's) as another owner's.
bool flockIsLocal(int descriptor) noexcept;

// flock(LOCK_EX | LOCK_NB) on the descriptor: EWOULDBLOCK when another open
// of the file holds a lock, ENOLCK where flockIsLocal says no.
std::error_code lockExclusive(int descriptor) noexcept;

} // namespace korvex::platform
