#include "platform/NamedLock.h"

#include "platform/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvex::platform {

NamedLock::NamedLock(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos) {
        state_ = State::folderNotWritable;
        return;
    }
    const auto folder = lockFolder();
    if (ensurePrivateFolder(folder)) {
        state_ = State::folderNotWritable;
        return;
    }
    const auto path = folder / name;
    fd_ = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        state_ = State::folderNotWritable;
        return;
    }
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::heldElsewhere : State::volumeCannotLock;
    ::close(fd_);
    fd_ = -1;
}

NamedLock::~NamedLock()
{
    // The lock file stays: removing it would let a later holder lock a new file
    // while an older one still holds the removed one.
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

} // namespace korvex::platform
