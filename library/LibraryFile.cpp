#include "library/LibraryFile.h"

#include "kit/core/Paths.h"
#include "platform/Folders.h"
#include "platform/NamedLock.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarn::library::detail {

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , identity(other.identity)
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        release();
        fd = std::exchange(other.fd, -1);
        identity = other.identity;
    }
    return *this;
}

HeldFile::~HeldFile() { release(); }

HeldFile HeldFile::open(const std::filesystem::path& path, int& error, int flags, mode_t mode)
{
    HeldFile file;
    error = 0;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return file;
    }
    file.fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (S_ISREG(info.st_mode)) {
        if (identityOf(fd))
            return file;
        error = EIO;
    }
    file.release();
    return file;
}

std::string HeldFile::read(std::size_t n) const
{
    std::string bytes(n, '\0');
    std::size_t done = 0;
    while (fd >= 0 && done < n) {
        const ssize_t got = ::read(fd, bytes.data() + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<FileIdentity> HeldFile::currentIdentity()
{
    if (fd >= 0)
        identity = identityOf(fd);
    return identity;
}

bool HeldFile::isSameAs(const std::filesystem::path& path)
{
    const auto held = currentIdentity();
    const auto there = identityAt(path);
    return held && there && *held == *there;
}

void HeldFile::release() noexcept
{
    if (fd < 0)
        return;
    identity = identityOf(fd);
    ::close(fd);
    fd = -1;
}

std::optional<FileIdentity> identityAt(const std::filesystem::path& path) noexcept
{
    // stat, not open: closing a descriptor of our own on a library file that
    // SQLite holds would drop SQLite's locks on it for the whole process.
    return identityOf(korvex::platform::fileIdAt(path));
}

std::vector<FileIdentity>& openLibraries() noexcept
{
    static auto* list = new std::vector<FileIdentity>(); // never destroyed, see the header
    return *list;
}

std::mutex& openLibrariesMutex() noexcept
{
    static auto* mutex = new std::mutex(); // never destroyed, see the header
    return *mutex;
}

OpenEntry::OpenEntry(const FileIdentity& identity)
    : identity_(identity)
{
    const std::lock_guard<std::mutex> guard(openLibrariesMutex());
    openLibraries().push_back(identity_);
}

OpenEntry::~OpenEntry()
{
    const std::lock_guard<std::mutex> guard(openLibrariesMutex());
    auto& list = openLibraries();
    const auto found = std::find(list.begin(), list.end(), identity_);
    if (found != list.end())
        list.erase(found);
}

bool isRegistered(const FileIdentity& identity)
{
    const std::lock_guard<std::mutex> guard(openLibrariesMutex());
    const auto& list = openLibraries();
    return std::find(list.begin(), list.end(), identity) != list.end();
}

bool isOpenHere(const std::filesystem::path& path)
{
    const auto identity = identityAt(path);
    return identity && isRegistered(*identity);
}

namespace {

std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

LibraryLock::LibraryLock(const FileIdentity& identity, const std::filesystem::path&)
{
    state = volumeCannotLock;
    lock = std::make_unique<korvex::platform::NamedLock>(nameOf(identity));
    switch (lock->state()) {
    case korvex::platform::NamedLock::State::held: state = held; break;
    case korvex::platform::NamedLock::State::heldElsewhere: state = heldElsewhere; break;
    case korvex::platform::NamedLock::State::folderNotWritable: state = folderNotWritable; break;
    case korvex::platform::NamedLock::State::volumeCannotLock: state = volumeCannotLock; break;
    }
}

LibraryLock::~LibraryLock() = default; // the named lock is left as it is destroyed

std::string LibraryLock::nameOf(const FileIdentity& identity)
{
    return "Ferrow-library-" + hex(identity.volumeSerial) + "-" + hex(identity.fileIndex);
}

Refusal LibraryLock::refusal(const std::filesystem::path& path) const
{
    Refusal r;
    switch (state) {
    case held:
    case heldElsewhere:
        r.code = Refusal::openElsewhere;
        r.message = "it is open in another window of the app";
        r.detail = pathDetail(path);
        break;
    case folderNotWritable:
        // The detail names the folder that could not be written, for the
        // text that shows it.
        r.code = Refusal::io;
        r.message = "the lock folder cannot be written";
        r.detail = pathDetail(korvex::platform::lockFolder());
        r.place = 2;
        break;
    case volumeCannotLock:
        r.code = Refusal::io;
        r.message = "the lock cannot be taken there";
        r.detail = pathDetail(path);
        r.place = 3;
        break;
    default:
        r.code = Refusal::internal;
        r.message = "an unknown lock state";
        r.detail = pathDetail(path);
        break;
    }
    return r;
}

bool exists(const std::filesystem::path& path) noexcept
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return false;
    return status.type() != std::filesystem::file_type::not_found
        && status.type() != std::filesystem::file_type::none;
}

std::filesystem::path siblingPath(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path sibling = path;
    sibling += std::string(suffix);
    return sibling;
}

std::string pathDetail(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    if (korvex::platform::utf8CodePoints(bytes))
        return bytes;
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes)
        shown += static_cast<unsigned char>(c) < 0x80 && c != '\0' ? c : '?';
    return shown;
}

Refusal fileFault(std::string_view what, const std::error_code& error, const std::filesystem::path& path)
{
    Refusal r;
    std::string_view reason;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        r.code = Refusal::gone;
        reason = "the file is not there";
    } else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        r.code = Refusal::permission;
        reason = "the app may not read it there";
    } else {
        r.code = Refusal::io;
        reason = "the file could not be read";
    }
    r.message = std::string(what) + ": " + std::string(reason);
    r.detail = pathDetail(path) + ": " + error.message();
    return r;
}

Refusal movedWhileOpened(std::string_view what, const std::filesystem::path& path)
{
    return refusalOf(Refusal::gone, what, "it was moved or replaced while it was opened", pathDetail(path));
}

Refusal cannotTellApart(std::string_view what, const std::filesystem::path& path)
{
    return refusalOf(Refusal::io, what, "the volume cannot tell its files apart", pathDetail(path), 4);
}

Refusal libraryInUse(std::string_view what, const std::filesystem::path& path)
{
    return refusalOf(Refusal::inUse, what, "it is the library in use", pathDetail(path));
}

Refusal journalBeside(std::string_view what, const std::filesystem::path& path)
{
    return refusalOf(Refusal::busy, what, kJournalBeside, pathDetail(path), 1);
}

Refusal lockRefusal(std::string_view what, const LibraryLock& lock, const std::filesystem::path& path)
{
    Refusal r = lock.refusal(path);
    r.message = std::string(what) + ": " + r.message;
    return r;
}

} // namespace tarn::library::detail
