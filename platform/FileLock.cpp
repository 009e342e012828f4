#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace korvex::platform {

namespace {

constexpr long kNfsSuperMagic = 0x6969; // NFS_SUPER_MAGIC of <linux/magic.h>

int openRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<FileId> regularFileId(int descriptor)
{
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

bool flockIsLocal(int descriptor) noexcept
{
    struct statfs info {};
    if (::fstatfs(descriptor, &info) != 0)
        return true; // the lock itself then says what it can do
    return static_cast<long>(info.f_type) != kNfsSuperMagic;
}

std::error_code lockExclusive(int descriptor) noexcept
{
    if (!flockIsLocal(descriptor))
        return {ENOLCK, std::generic_category()};
    int result;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return {};
    return {errno, std::generic_category()};
}

FileLock::FileLock(const std::filesystem::path& path, const FileId& expected)
{
    const int pathFd = openRetrying(path.c_str(), O_PATH | O_CLOEXEC);
    if (pathFd < 0) {
        error_ = errno;
        state_ = error_ == ENOENT || error_ == ENOTDIR ? State::notThatFile : State::cannotOpen;
        return;
    }
    const auto id = regularFileId(pathFd);
    if (!id || !(*id == expected)) {
        ::close(pathFd);
        state_ = State::notThatFile;
        return;
    }
    if (!flockIsLocal(pathFd)) {
        ::close(pathFd);
        error_ = ENOLCK;
        state_ = State::cannotLock;
        return;
    }
    // The very file the O_PATH descriptor names, opened for real; without
    // blocking, as nothing but a regular file gets here.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd_ = openRetrying(("/proc/self/fd/" + std::to_string(pathFd)).c_str(), flags);
    if (fd_ < 0 && errno == ENOENT) {
        // No /proc: the path itself, checked once opened. Should another file
        // have come there meanwhile, closing this descriptor could drop this
        // process's POSIX locks on that file; without /proc that risk remains.
        fd_ = openRetrying(path.c_str(), flags);
        if (fd_ >= 0 && !(regularFileId(fd_) == id)) {
            ::close(pathFd);
            release();
            state_ = State::notThatFile;
            return;
        }
    }
    const int openError = errno;
    ::close(pathFd);
    if (fd_ < 0) {
        error_ = openError;
        state_ = State::cannotOpen;
        return;
    }
    if (const auto locked = lockExclusive(fd_)) {
        release();
        error_ = locked.value() == EWOULDBLOCK ? 0 : locked.value();
        state_ = error_ == 0 ? State::heldElsewhere : State::cannotLock;
        return;
    }
    state_ = State::held;
}

FileLock FileLock::create(const std::filesystem::path& path, mode_t mode)
{
    FileLock lock;
    lock.fd_ = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
    if (lock.fd_ < 0) {
        lock.error_ = errno;
        lock.state_ = State::cannotOpen;
        return lock;
    }
    if (const auto locked = lockExclusive(lock.fd_)) {
        if (locked.value() == EWOULDBLOCK) {
            lock.state_ = State::heldElsewhere;
        } else {
            ::unlink(path.c_str()); // nobody else can have locked it either
            lock.error_ = locked.value();
            lock.state_ = State::cannotLock;
        }
        lock.release();
        return lock;
    }
    // Another process may have locked and removed the new file before this
    // lock came; then the name is not this file's any more.
    struct stat there {};
    const auto id = regularFileId(lock.fd_);
    if (::lstat(path.c_str(), &there) != 0 || !id || static_cast<std::uint64_t>(there.st_dev) != id->device
        || static_cast<std::uint64_t>(there.st_ino) != id->inode) {
        lock.release();
        lock.state_ = State::notThatFile;
        return lock;
    }
    lock.state_ = State::held;
    return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , state_(std::exchange(other.state_, State::cannotOpen))
    , error_(std::exchange(other.error_, 0))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        state_ = std::exchange(other.state_, State::cannotOpen);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() noexcept
{
    if (fd_ < 0)
        return;
    ::close(fd_); // the last descriptor of its open file: the lock goes with it
    fd_ = -1;
}

} // namespace korvex::platform
