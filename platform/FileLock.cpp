#include "platform/FileLock.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace korvex::platform {

namespace {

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

bool fileSystemLocksFlockHere(int descriptor) noexcept
{
    struct statfs info {};
    if (::fstatfs(descriptor, &info) != 0)
        return true; // the lock itself then says what it can do
    switch (static_cast<unsigned long>(info.f_type) & 0xffffffffUL) {
    case NFS_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case V9FS_MAGIC:
    case AFS_FS_MAGIC:
    case AFS_SUPER_MAGIC: return false;
    default: return true;
    }
}

std::atomic<FlockDecision> flockDecision{nullptr};

} // namespace

bool flockIsLocal(int descriptor) noexcept
{
    const FlockDecision decision = flockDecision.load();
    return decision != nullptr ? decision(descriptor) : fileSystemLocksFlockHere(descriptor);
}

FlockDecision replaceFlockDecision(FlockDecision decision) noexcept { return flockDecision.exchange(decision); }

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

FileLock::FileLock(const std::filesystem::path& path, const FileId& expected, FallbackName fallback)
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
    // Where flock is not safe, the named lock comes before the file is
    // opened, so that nothing is opened while another holds it.
    if (!flockIsLocal(pathFd) && !lockByName(fallback, *id)) {
        ::close(pathFd);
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
        release();
        error_ = openError;
        state_ = State::cannotOpen;
        return;
    }
    if (named_) {
        state_ = State::held;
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

FileLock FileLock::create(const std::filesystem::path& path, mode_t mode, FallbackName fallback)
{
    FileLock lock;
    lock.fd_ = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode);
    if (lock.fd_ < 0) {
        lock.error_ = errno;
        lock.state_ = State::cannotOpen;
        return lock;
    }
    const auto id = regularFileId(lock.fd_);
    if (!flockIsLocal(lock.fd_)) {
        if (!id || !lock.lockByName(fallback, *id)) {
            // Removed again, unless another process holds it by now: it is
            // theirs then.
            if (lock.state_ != State::heldElsewhere && id && fileIdAt(path) == id)
                ::unlink(path.c_str());
            if (!id)
                lock.error_ = EIO;
            lock.release();
            return lock;
        }
    } else if (const auto locked = lockExclusive(lock.fd_)) {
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
    , named_(std::move(other.named_))
    , state_(std::exchange(other.state_, State::cannotOpen))
    , error_(std::exchange(other.error_, 0))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        named_ = std::move(other.named_);
        state_ = std::exchange(other.state_, State::cannotOpen);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

FileLock::~FileLock() { release(); }

bool FileLock::lockByName(FallbackName fallback, const FileId& id)
{
    if (fallback == nullptr) {
        error_ = ENOLCK;
        state_ = State::cannotLock;
        return false;
    }
    named_ = std::make_unique<NamedLock>(fallback(id));
    switch (named_->state()) {
    case NamedLock::State::held: return true;
    case NamedLock::State::heldElsewhere: state_ = State::heldElsewhere; break;
    case NamedLock::State::folderNotWritable: state_ = State::folderNotWritable; break;
    case NamedLock::State::volumeCannotLock:
        error_ = ENOLCK;
        state_ = State::cannotLock;
        break;
    }
    named_.reset();
    return false;
}

void FileLock::release() noexcept
{
    if (fd_ >= 0)
        ::close(fd_); // the last descriptor of its open file: an flock goes with it
    fd_ = -1;
    named_.reset(); // a named lock only once the descriptor is closed
}

} // namespace korvex::platform
