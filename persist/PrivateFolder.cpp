/*
 * Makes a randomly named temporary folder for one job, deletes it with its contents when the
 * holder goes, and sweeps up old ones left behind. The constructor draws a name, lets mkdir claim
 * it and, for an owner-only folder, checks what it got before path_ is set. The sweep picks its
 * candidates by name, so folderName and isSweptName must agree on the form; type, owner and age
 * are checked before anything is deleted.
 */
#include "persist/PrivateFolder.h"

#include "kit/core/Paths.h"
#include "model/PackRefusal.h"
#include "platform/Folders.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn {

namespace {

constexpr std::string_view kPrefix = "ferrowpack-";
constexpr int kAttempts = 64;

// Two words from the system's random source; false (errno set) when it fails.
bool drawWords(std::uint32_t (&words)[2])
{
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop carries
    // on behind the bytes it has until all 8 are filled.
    while (got < sizeof words) {
        const ssize_t n = ::getrandom(bytes + got, sizeof words - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// %08x pads with zeros, so there are always 16 digits: words {0x1, 0xab} give "000000ab00000001".
// With the closing zero that takes 17 of the 20 bytes.
std::string folderName(std::string_view prefix, const std::uint32_t (&words)[2])
{
    char digits[20];
    // The second word drawn is written first.
    std::snprintf(digits, sizeof digits, "%08x%08x", static_cast<unsigned>(words[1]),
                  static_cast<unsigned>(words[0]));
    return std::string(prefix) + digits;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <class Pred>
bool allOf(std::string_view text, std::size_t size, Pred pred)
{
    if (text.size() != size)
        return false;
    for (const char c : text)
        if (!pred(c))
            return false;
    return true;
}

// The two prefixes differ at their seventh character ('p' against '-'), so no name fits both. A
// folder made with some other prefix is not recognised and stays.
bool isSweptName(std::string_view name)
{
    if (name.starts_with(kPrefix)) {
        const auto rest = name.substr(kPrefix.size());
        return allOf(rest, 16, isLowerHex) || allOf(rest, 6, isAlnum);
    }
    if (name.starts_with(pack::kBuildFolderPrefix))
        return allOf(name.substr(pack::kBuildFolderPrefix.size()), 16, isLowerHex);
    return false;
}

// A time as Unix nanoseconds; seconds are held within 2^32 either side of
// 1970 so that no time a file can be given overflows.
std::int64_t unixNanos(std::int64_t seconds, std::int64_t nanos)
{
    // 2^32 seconds are about 4.29e18 ns; even the gap between both bounds, about 8.59e18, stays
    // below the 64-bit limit of about 9.22e18, so two results can be subtracted.
    constexpr std::int64_t kBound = std::int64_t{1} << 32;
    seconds = seconds < -kBound ? -kBound : seconds > kBound ? kBound : seconds;
    return seconds * 1000000000 + nanos;
}

void report(const PrivateFolder::Log& log, const std::string& line)
{
    if (log)
        log(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

PrivateFolder::PrivateFolder(const std::filesystem::path& parent, bool ownerOnly, Log log, std::string_view prefix)
    : log_(std::move(log))
{
    if (ownerOnly) {
        if (const auto error = korvex::platform::ensurePrivateFolder(parent))
            throw std::filesystem::filesystem_error("create_directories", parent, error);
    } else {
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            pack::detail::refuse(pack::detail::kReadFailed, "the folder is not there", parent.string());
    }

    std::filesystem::path made;
    int failure = 0;
    // mkdir creates the folder or fails, so an existing one is never taken over. Only EEXIST leads
    // to another name; any other error ends the loop, with its number kept in failure.
    for (int attempt = 0; attempt < kAttempts && made.empty(); ++attempt) {
        std::uint32_t words[2] = {};
        if (!drawWords(words)) {
            failure = errno;
            break;
        }
        const auto candidate = parent / folderName(prefix, words);
        if (::mkdir(candidate.c_str(), ownerOnly ? 0700 : 0777) == 0)
            made = candidate;
        else if ((failure = errno) != EEXIST)
            break;
    }
    if (made.empty()) {
        std::string detail = parent.string() + ": ";
        // Building the string above may change errno, so the saved number is put back before the
        // error text is made.
        errno = failure;
        pack::detail::refuse(pack::detail::kReadFailed, "a private temporary folder could not be made",
                             detail + korvex::core::systemErrorText());
    }

    if (ownerOnly) {
        // A file system that keeps no owners or modes (vfat) gives the folder
        // the mount's: then it cannot be kept private.
        struct stat st {};
        // lstat does not follow a link put in the folder's place. The mask finds any group or
        // other permission: 0700 leaves 0, while 0755 leaves 055 and is refused.
        const bool kept = ::lstat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
                          && (st.st_mode & 0077) == 0;
        // The destructor does not run for an object whose constructor throws, so the still empty
        // folder is removed here.
        if (!kept) {
            ::rmdir(made.c_str());
            pack::detail::refuse(pack::detail::kReadFailed, "the temporary folder cannot be kept private",
                                 parent.string());
        }
    }
    path_ = std::move(made);
}

PrivateFolder::~PrivateFolder()
{
    // The log callback and the string building can throw, and an exception leaving a destructor
    // would end the program. The fallback message is a fixed text for that reason.
    try {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (error)
            report(log_, "pack: a temporary folder was not removed: " + path_.string() + ": " + error.message());
    } catch (...) {
        std::fputs("pack: a temporary folder was not removed\n", stderr);
    }
}

namespace pack {

std::size_t sweepStaleFolders(const std::filesystem::path& folder, std::int64_t maxAgeSeconds,
                              const PrivateFolder::Log& log) noexcept
{
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return detail::sweepStaleFoldersAt(folder, maxAgeSeconds, log, unixNanos(now.tv_sec, now.tv_nsec));
}

namespace detail {

std::size_t sweepStaleFoldersAt(const std::filesystem::path& folder, std::int64_t maxAgeSeconds,
                                const PrivateFolder::Log& log, std::int64_t nowNanos) noexcept
{
    std::size_t removed = 0;
    if (folder.empty())
        return removed;
    try {
        constexpr std::int64_t kNanos = 1000000000;
        // Anything above 9223372036 seconds would overflow as nanoseconds and is held at the
        // largest value; zero or less means no minimum age.
        const std::int64_t maxAge = maxAgeSeconds <= 0 ? 0
                                    : maxAgeSeconds > std::numeric_limits<std::int64_t>::max() / kNanos
                                        ? std::numeric_limits<std::int64_t>::max()
                                        : maxAgeSeconds * kNanos;
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const auto& path = entries->path();
            if (!isSweptName(path.filename().native()))
                continue;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            const std::int64_t written = unixNanos(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
            // A folder dated in the future has a negative age and is kept, even with a minimum age
            // of 0.
            if (nowNanos - written < maxAge)
                continue;
            std::error_code failed;
            std::filesystem::remove_all(path, failed);
            if (!failed)
                ++removed;
            else if (log)
                log("pack: a stale temporary folder was not removed: " + path.string() + ": " + failed.message());
        }
    } catch (...) {
    }
    return removed;
}

} // namespace detail

} // namespace pack

} // namespace tarn
