#pragma once

// Failing system calls for the writers' failure cases: put into the calls a
// PartialFile makes, and the system's own put back when the holder ends.

#include "platform/PartialFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <filesystem>

namespace testsupport {

inline ssize_t writeFails(int, const void*, std::size_t)
{
    errno = EIO;
    return -1;
}

inline int fsyncFails(int)
{
    errno = EIO;
    return -1;
}

// The descriptor is closed, and the close reports an error, as a network
// file system may when the data did not reach the server.
inline int closeFails(int fd)
{
    ::close(fd);
    errno = EIO;
    return -1;
}

// Failures of the move into place after its rename: the target's folder,
// which is flushed last, cannot be flushed or opened; the file's own flush
// works. With `onlyFolder` set, only that folder fails.
inline std::filesystem::path onlyFolder;

inline bool failingFolder(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode))
        return false;
    struct stat only {};
    return onlyFolder.empty()
        || (::stat(onlyFolder.c_str(), &only) == 0 && only.st_dev == info.st_dev && only.st_ino == info.st_ino);
}

inline bool isFolder(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && failingFolder(info);
}

inline int folderFsyncFails(int fd)
{
    if (!isFolder(fd))
        return ::fsync(fd);
    errno = EIO;
    return -1;
}

// The folder's flush is interrupted by a signal this many times, then works.
inline int folderInterruptions = 0;

inline int folderFsyncInterrupted(int fd)
{
    if (!isFolder(fd) || folderInterruptions <= 0)
        return ::fsync(fd);
    --folderInterruptions;
    errno = EINTR;
    return -1;
}

inline int folderOpenFails(const char* path, int flags, ...)
{
    struct stat info {};
    if ((flags & O_DIRECTORY) != 0 && ::stat(path, &info) == 0 && failingFolder(info)) {
        errno = EACCES;
        return -1;
    }
    mode_t mode = 0;
    if ((flags & (O_CREAT | O_TMPFILE)) != 0) {
        va_list rest;
        va_start(rest, flags);
        mode = static_cast<mode_t>(va_arg(rest, int));
        va_end(rest);
    }
    return ::open(path, flags, mode);
}

struct FileCallsSwap
{
    FileCallsSwap() = default;
    FileCallsSwap(const FileCallsSwap&) = delete;
    FileCallsSwap& operator=(const FileCallsSwap&) = delete;
    ~FileCallsSwap() { restore(); }

    korvex::platform::detail::FileCalls& calls() { return korvex::platform::detail::fileCalls(); }
    void restore() { calls() = korvex::platform::detail::systemFileCalls(); }
};

} // namespace testsupport
