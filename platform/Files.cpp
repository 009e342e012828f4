#include "platform/Files.h"

#include "platform/PartialFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace korvex::platform {

namespace {

std::error_code lastError() { return { errno, std::generic_category() }; }

// How often a flush that a signal interrupted is asked again.
constexpr int kSyncAttempts = 4;

std::error_code syncPath(const std::filesystem::path& path, int flags)
{
    const auto& calls = detail::fileCalls();
    const int fd = calls.open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    std::error_code result;
    for (int attempt = 1;; ++attempt) {
        if (calls.fsync(fd) == 0) {
            result.clear();
            break;
        }
        result = lastError();
        if (errno != EINTR || attempt == kSyncAttempts)
            break;
    }
    ::close(fd);
    return result;
}

} // namespace

std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return lastError();
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return lastError();
    if (S_ISDIR(st.st_mode)) {
        // A folder cannot be hard-linked; rename refuses a target that is a
        // file or a folder with entries, so only an empty folder is replaced.
        if (::lstat(to.c_str(), &st) == 0)
            return { EEXIST, std::generic_category() };
        if (::rename(from.c_str(), to.c_str()) != 0)
            return lastError();
        return {};
    }
    // The file system cannot rename without replacing: a hard link fails on an
    // existing target just as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return lastError();
    if (::unlink(from.c_str()) != 0)
        return lastError();
    return {};
}

Descriptor::Descriptor(Descriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (fd_ >= 0) {
        const int saved = errno;
        ::close(fd_);
        errno = saved;
    }
}

bool Descriptor::close() noexcept
{
    return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0;
}

bool writeAll(int fd, const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::error_code syncFile(const std::filesystem::path& file) { return syncPath(file, O_RDONLY); }

std::error_code syncFolder(const std::filesystem::path& folder) { return syncPath(folder, O_RDONLY | O_DIRECTORY); }

std::error_code moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                              bool* placed)
{
    if (placed != nullptr)
        *placed = false;
    if (auto error = syncFile(from))
        return error;
    if (replace) {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return lastError();
    } else if (auto error = renameNoReplace(from, to)) {
        // After a link, the old name's removal can fail with the file at `to`.
        if (placed != nullptr && error != std::errc::file_exists) {
            const auto there = fileIdAt(to);
            *placed = there && there == fileIdAt(from);
        }
        return error;
    }
    if (placed != nullptr)
        *placed = true;
    auto folder = to.parent_path();
    if (folder.empty())
        folder = ".";
    return syncFolder(folder);
}

void removeIfSame(const std::filesystem::path& path, const std::optional<FileId>& id) noexcept
{
    if (id && fileIdAt(path) == id)
        ::unlink(path.c_str());
}

std::error_code startWriteback(int descriptor)
{
    if (::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
        return lastError();
    return {};
}

std::error_code waitWriteback(int descriptor, std::int64_t offset, std::int64_t length)
{
    if (::sync_file_range(descriptor, offset, length,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
        != 0)
        return lastError();
    return {};
}

std::error_code syncData(int descriptor)
{
    if (::fdatasync(descriptor) != 0)
        return lastError();
    return {};
}

std::optional<std::int64_t> openFileSize(int descriptor)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

bool isLink(const std::filesystem::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isMountPoint(const std::filesystem::path& folder)
{
    struct statx attributes {};
    if (::statx(AT_FDCWD, folder.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &attributes) == 0
        && S_ISDIR(attributes.stx_mode) && (attributes.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0
        && (attributes.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
        return true;
    struct stat self {}, parent {};
    if (::lstat(folder.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    const auto parentPath = (folder / "..");
    if (::stat(parentPath.c_str(), &parent) != 0)
        return false;
    if (self.st_dev != parent.st_dev)
        return true;
    return self.st_ino == parent.st_ino; // the root is its own parent
}

} // namespace korvex::platform
