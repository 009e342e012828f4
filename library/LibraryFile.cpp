/*
 * Keeps library files open by descriptor and tells them apart by volume and file index instead of
 * by path, since a path can come to name another file. HeldFile owns a descriptor and remembers
 * the identity behind it. Two process-wide lists, each with its own mutex, record which libraries
 * are open here and which files are locked here; OpenEntry and LibraryLock add an entry when made
 * and take it out when destroyed. A lock attempt ends as a state number, which refusalFor turns
 * into a code, a message and a place.
 */
#include "library/LibraryFile.h"

#include "kit/core/Paths.h"
#include "platform/Folders.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarn::library::detail {

// The source is left with -1, so the descriptor is closed once; its identity is only copied and
// stays readable there.
HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd(std::exchange(other.fd, -1))
    , identity(other.identity)
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    // Without this test, assigning an object to itself would close the very descriptor it is about
    // to keep.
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
        // O_NONBLOCK keeps the open of a pipe without a writer from waiting, and O_CLOEXEC keeps
        // the descriptor out of programs started later.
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
        // The identity is only tested here, not stored: currentIdentity or release fills the field
        // later.
        if (identityOf(fd))
            return file;
        error = EIO;
    }
    // Something opened that is not a regular file ends here with error still 0. sortLeftover
    // relies on that to tell a folder or a device from a failed open.
    file.release();
    return file;
}

std::string HeldFile::read(std::size_t n) const
{
    std::string bytes(n, '\0');
    std::size_t done = 0;
    // Reads on from the descriptor's current offset, as one read may give fewer bytes than asked.
    // The result is shorter than n at the end of the file or after an error, and empty when
    // nothing is held.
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
    // Asked afresh while the file is open; after release the last identity found is returned.
    if (fd >= 0)
        identity = identityOf(fd);
    return identity;
}

bool HeldFile::isSameAs(const std::filesystem::path& path)
{
    const auto held = currentIdentity();
    const auto there = identityAt(path);
    // Two identities that cannot be read do not count as the same file.
    return held && there && *held == *there;
}

void HeldFile::release() noexcept
{
    if (fd < 0)
        return;
    // Taken before the close, as the descriptor cannot be asked afterwards. exportTo compares it
    // with the file at the target after a failed move, to learn whether the copy arrived all the
    // same.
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

// Handed out unguarded: hold openLibrariesMutex for as long as the reference is used.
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
    // Removes one entry, not every equal one: with the same identity listed twice, the end of one
    // OpenEntry leaves the file registered for the other.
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
    // A path whose identity cannot be read counts as not open here.
    return identity && isRegistered(*identity);
}

namespace {

std::string hex(std::uint64_t value)
{
    // Room for the 16 hex digits of a 64-bit value and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// The files this process has locked, with their own mutex; never destroyed,
// like the list of open libraries.
std::vector<FileIdentity>& lockedFiles() noexcept
{
    static auto* list = new std::vector<FileIdentity>();
    return *list;
}

std::mutex& lockedFilesMutex() noexcept
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The refusal's code and reason for a failed access to a file.
std::pair<std::int32_t, std::string_view> faultOf(const std::error_code& error)
{
    // A missing folder on the way counts as a missing file. Errors outside these two groups, such
    // as EIO, become the general io refusal.
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return {Refusal::gone, "the file is not there"};
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return {Refusal::permission, "the app may not read it there"};
    return {Refusal::io, "the file could not be read"};
}

} // namespace

std::string LibraryLock::fallbackName(const korvex::platform::FileId& id)
{
    // nameOf uses only the first two values, so a file gets the same name here as in lockPartial,
    // and both sides meet at one named lock.
    return nameOf({id.device, id.inode, true});
}

std::int32_t LibraryLock::stateOf(const korvex::platform::FileLock& lock) noexcept
{
    using korvex::platform::FileLock;
    switch (lock.state()) {
    case FileLock::State::held: return held;
    case FileLock::State::heldElsewhere: return heldElsewhere;
    case FileLock::State::cannotLock: return volumeCannotLock;
    case FileLock::State::notThatFile: return replaced;
    case FileLock::State::cannotOpen: return unreadable;
    case FileLock::State::folderNotWritable: return folderNotWritable;
    }
    // Reached only by a value outside the enumeration, which is treated as a lock that cannot be
    // taken.
    return volumeCannotLock;
}

LibraryLock::LibraryLock(const FileIdentity& identity_, const std::filesystem::path& path)
    : identity(identity_)
{
    using korvex::platform::FileLock;
    // Held over the search, the locking and the new entry, so that two threads cannot both find
    // the file unlisted.
    const std::lock_guard<std::mutex> guard(lockedFilesMutex());
    auto& list = lockedFiles();
    // Decided from the list before FileLock can open the file: closing a second descriptor on it
    // would drop the POSIX locks SQLite holds in this process.
    if (std::find(list.begin(), list.end(), identity) != list.end()) {
        state = heldElsewhere; // another lock object of this process, and nothing opened
        return;
    }
    lock = FileLock(path, {identity.volumeSerial, identity.fileIndex}, fallbackName);
    state = stateOf(lock);
    // Kept for refusalFor, which uses the number only in the unreadable state.
    error = lock.error();
    if (state == held) {
        list.push_back(identity);
        listed = true;
    }
}

LibraryLock::LibraryLock(korvex::platform::FileLock made, const FileIdentity& identity_)
    : lock(std::move(made))
    , identity(identity_)
{
    // The lock was taken by the caller, so only the entry is added here. A lock that is not held
    // becomes volumeCannotLock, whatever its own state says.
    state = lock.held() ? held : volumeCannotLock;
    if (state == held) {
        const std::lock_guard<std::mutex> guard(lockedFilesMutex());
        lockedFiles().push_back(identity);
        listed = true;
    }
}

LibraryLock::~LibraryLock()
{
    const std::lock_guard<std::mutex> guard(lockedFilesMutex());
    lock = korvex::platform::FileLock(); // unlocked and closed before another object may lock the file
    // An object refused because the file was already listed has no entry of its own; erasing by
    // identity then would remove the entry of the object that holds the lock.
    if (listed) {
        auto& list = lockedFiles();
        const auto found = std::find(list.begin(), list.end(), identity);
        if (found != list.end())
            list.erase(found);
    }
}

std::string LibraryLock::nameOf(const FileIdentity& identity)
{
    // The hyphen between the numbers keeps pairs apart: 0x1 and 0x23 end in "1-23", 0x12 and 0x3
    // in "12-3". Processes must build the same name to exclude each other.
    return "Ferrow-library-" + hex(identity.volumeSerial) + "-" + hex(identity.fileIndex);
}

Refusal LibraryLock::refusal(const std::filesystem::path& path) const { return refusalFor(state, error, path); }

Refusal LibraryLock::refusalFor(std::int32_t lockState, int errorNumber, const std::filesystem::path& path)
{
    Refusal r;
    switch (lockState) {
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
        // The place tells apart refusals that share a code: under io, 2 is the lock folder, 3 a
        // volume that cannot lock and 4 one that cannot tell files apart.
        r.place = 2;
        break;
    case volumeCannotLock:
        r.code = Refusal::io;
        r.message = "the lock cannot be taken there";
        r.detail = pathDetail(path);
        r.place = 3;
        break;
    case replaced:
        r.code = Refusal::gone;
        r.message = "it was moved or replaced while it was opened";
        r.detail = pathDetail(path);
        break;
    case unreadable: {
        // The generic category makes the errno value comparable with the std::errc conditions in
        // faultOf, so ENOENT gives the code gone.
        const std::error_code code(errorNumber, std::generic_category());
        const auto [refusalCode, reason] = faultOf(code);
        r.code = refusalCode;
        r.message = std::string(reason);
        r.detail = pathDetail(path) + ": " + code.message();
        break;
    }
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
    // Links are not followed, so a link whose target is missing still counts as something there.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return false;
    return status.type() != std::filesystem::file_type::not_found
        && status.type() != std::filesystem::file_type::none;
}

std::filesystem::path siblingPath(const std::filesystem::path& path, std::string_view suffix)
{
    std::filesystem::path sibling = path;
    // Appends to the file name itself: "a.db" with "-wal" gives "a.db-wal", where the / operator
    // would name a child of it.
    sibling += std::string(suffix);
    return sibling;
}

std::optional<std::filesystem::path> sideFileBeside(const std::filesystem::path& path,
                                                    std::initializer_list<std::string_view> suffixes)
{
    // The order of the suffixes decides which file is reported when several exist.
    for (const std::string_view suffix : suffixes)
        if (auto side = siblingPath(path, suffix); detail::exists(side))
            return side;
    return std::nullopt;
}

std::optional<std::filesystem::path> walBeside(const std::filesystem::path& path)
{
    return sideFileBeside(path, {"-wal", "-shm"});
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
    const auto [code, reason] = faultOf(error);
    return refusalOf(code, what, reason, pathDetail(path) + ": " + error.message());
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

Refusal foreignSideFile(std::string_view what, const std::filesystem::path& sideFile)
{
    // The message shows only the file's name, while the detail carries its whole path.
    return refusalOf(Refusal::busy, what,
                     "a file that is not the library's lies beside it: " + pathDetail(sideFile.filename()),
                     pathDetail(sideFile), 5);
}

Refusal lockRefusal(std::string_view what, const LibraryLock& lock, const std::filesystem::path& path)
{
    Refusal r = lock.refusal(path);
    // The lock's own message has no lead-in, so what is put before it here; exportTo throws the
    // bare refusal instead.
    r.message = std::string(what) + ": " + r.message;
    return r;
}

} // namespace tarn::library::detail
