#pragma once

// Failing system calls for the writers' failure cases: put into the calls a
// PartialFile makes, and the system's own put back when the holder ends.

#include "platform/PartialFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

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
