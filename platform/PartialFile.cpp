/*
 * Writes a file under a random name next to its target and moves it there once it is complete. The
 * order is construct, write, finish, moveTo: writing needs the open descriptor, while moving needs
 * it closed. The destructor removes whatever was not moved, so giving up at any stage needs no
 * extra step from the caller. Writes, the flush and the close go through a replaceable table of
 * system calls.
 */
#include "platform/PartialFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace korvex::platform {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// A name no other writer picks: 64 bits from the system's random source.
bool randomName(char (&name)[34])
{
    unsigned char bytes[8];
    std::size_t got = 0;
    // getrandom may be interrupted or return fewer bytes than asked, so the loop goes on until all
    // eight are filled.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    // The text takes 8 + 16 + 8 = 32 characters, 33 with its NUL, and so fits the buffer of 34.
    std::snprintf(name, sizeof name, ".ferrow-%02x%02x%02x%02x%02x%02x%02x%02x.partial", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    return true;
}

} // namespace

namespace detail {

// The order must match the fields of FileCalls, as the values are assigned by position.
FileCalls systemFileCalls() noexcept { return {::write, ::pwrite, ::fsync, ::close, ::open}; }

FileCalls& fileCalls() noexcept
{
    // One table for the whole process, filled at first use; callers get a reference, so a replaced
    // entry affects later calls everywhere.
    static FileCalls calls = systemFileCalls();
    return calls;
}

} // namespace detail

PartialFile::PartialFile(const std::filesystem::path& target, std::error_code& error)
{
    error.clear();
    // A bare name such as "a.wav" has no parent path; its folder is the current one.
    auto folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[34];
        if (!randomName(name)) {
            error = lastError();
            return;
        }
        const auto path = folder / name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            fd_ = fd;
            path_ = path;
            return;
        }
        // Only a name collision is worth another draw. Any other error would just repeat, so it is
        // reported at once.
        if (errno != EEXIST) {
            error = lastError();
            return;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
}

PartialFile::~PartialFile()
{
    if (fd_ >= 0)
        detail::fileCalls().close(fd_);
    // path_ is empty when construction failed, so nothing is unlinked then.
    if (!moved_ && !path_.empty())
        ::unlink(path_.c_str());
}

std::error_code PartialFile::write(const void* bytes, std::size_t size) { return writeAll(bytes, size, -1); }

std::error_code PartialFile::writeAt(const void* bytes, std::size_t size, std::uint64_t offset)
{
    return writeAll(bytes, size, static_cast<off_t>(offset));
}

// Continues after short writes: if 4 of 10 bytes are taken at offset 100, the next call asks for 6
// at offset 104.
std::error_code PartialFile::writeAll(const void* bytes, std::size_t size, off_t offset)
{
    if (fd_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    const auto& calls = detail::fileCalls();
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = offset < 0 ? calls.write(fd_, at, size) : calls.pwrite(fd_, at, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        at += n;
        size -= static_cast<std::size_t>(n);
        if (offset >= 0)
            offset += n;
    }
    return {};
}

std::optional<FileId> PartialFile::id() const noexcept { return fileIdOf(fd_); }

// The result is dropped because finish still flushes the file and reports its failure. The
// qualified name is needed, since the member hides the free function.
void PartialFile::startWriteback() noexcept
{
    if (fd_ >= 0)
        (void)korvex::platform::startWriteback(fd_);
}

std::error_code PartialFile::finish()
{
    if (fd_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code error;
    // The identity must be read while the descriptor is open; moveTo uses it later to recognise
    // this file.
    id_ = fileIdOf(fd_);
    if (detail::fileCalls().fsync(fd_) != 0)
        error = lastError();
    // A descriptor is gone after close whatever it returns: it is never closed twice.
    const int fd = fd_;
    fd_ = -1;
    // A close error is kept only when fsync succeeded, so the first failure is the one reported.
    if (detail::fileCalls().close(fd) != 0 && !error)
        error = lastError();
    return error;
}

std::error_code PartialFile::moveTo(const std::filesystem::path& to, bool replace)
{
    // Refuses a file that is unfinished, was never made or has already been moved.
    if (fd_ >= 0 || path_.empty() || moved_)
        return std::make_error_code(std::errc::bad_file_descriptor);
    bool placed = false;
    const auto error = moveIntoPlace(path_, to, replace, &placed);
    if (!error) {
        moved_ = true;
        return error;
    }
    // The move can fail after the file reached `to` (the folder's flush, or
    // the partial name's removal after a link): it is taken away again, so
    // that a failure leaves nothing.
    if (placed)
        removeIfSame(to, id_);
    return error;
}

} // namespace korvex::platform
