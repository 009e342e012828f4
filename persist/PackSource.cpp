/*
 * Brings a file's bytes into the reader's folder and judges its SQLite header without SQLite. The
 * constructor reads the header and leaves the descriptor just behind it; copyTo continues from
 * that point, so it can serve an object once. requireHeader and requireLength work on the header
 * bytes alone, the first before the transfer and the second on the size that came of it.
 */
#include "persist/PackSource.h"

#include "kit/core/Paths.h"
#include "library/Migrations.h"
#include "model/PackRefusal.h"
#include "persist/PackFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::pack::detail {

namespace {

constexpr std::size_t kBlock = 1048576;
constexpr std::string_view kNotPackReason = "it is not a Ferrow pack";
constexpr std::string_view kUnreadable = "the file could not be read";
constexpr std::string_view kNoCopy = "a temporary copy could not be made";

std::uint32_t bigEndian32(const Header& header, std::size_t at)
{
    // Bytes 00 01 02 03 give 0x00010203. Each is widened to unsigned first, because shifting a
    // byte of 0x80 or more by 24 would overflow an int.
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16)
           | (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
}

std::string hex32(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

ssize_t readSome(int fd, void* into, std::size_t size)
{
    ssize_t got;
    // A signal may interrupt a read before it delivers data, which is no failure. Other errors
    // come back as a negative count, the end of the file as 0.
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

} // namespace

SourceFile::SourceFile(const std::filesystem::path& path)
    : path_(path.string())
{
    // Opened without blocking: a FIFO would otherwise wait for a writer for
    // ever, out of reach of a cancel. Only a regular file goes on, in
    // blocking mode again.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        refuse(kReadFailed, std::string(kUnreadable), "cannot open " + path_ + ": " + korvex::core::systemErrorText());
    // Owned from here on, so each refusal below closes it.
    file_ = korvex::platform::Descriptor(fd);

    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refuse(kNotPack, std::string(kNotPackReason), path_ + " is not a regular file");
    size_ = static_cast<std::uint64_t>(st.st_size);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(kReadFailed, std::string(kUnreadable), path_ + ": " + korvex::core::systemErrorText());

    // A read may return fewer bytes than asked for, so it is repeated until the header is full or
    // the file ends.
    while (headerBytes_ < header_.size()) {
        const ssize_t got = readSome(fd, header_.data() + headerBytes_, header_.size() - headerBytes_);
        if (got < 0)
            refuse(kReadFailed, std::string(kUnreadable), path_ + ": " + korvex::core::systemErrorText());
        if (got == 0)
            break;
        headerBytes_ += static_cast<std::size_t>(got);
    }
    if (headerBytes_ < header_.size())
        refuse(kNotPack, std::string(kNotPackReason), "no SQLite header");
}

std::uint64_t SourceFile::copyTo(const std::filesystem::path& target, std::uint64_t maxBytes,
                                 const std::atomic<bool>* cancel)
{
    const std::string targetText = target.string();
    // O_EXCL makes an existing target a failure instead of overwriting it, and mode 0600 keeps the
    // copy to its owner.
    korvex::platform::Descriptor out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    const auto cannotWrite = [&] {
        refuse(kReadFailed, std::string(kNoCopy), targetText + ": " + korvex::core::systemErrorText());
    };
    // The header was consumed by the constructor, so it is written from memory before the rest is
    // read.
    if (!out.isOpen() || !korvex::platform::writeAll(out.get(), header_.data(), headerBytes_))
        cannotWrite();

    const auto buffer = std::make_unique<unsigned char[]>(kBlock);
    std::uint64_t total = headerBytes_;
    for (;;) {
        const ssize_t got = readSome(file_.get(), buffer.get(), kBlock);
        if (got < 0)
            refuse(kReadFailed, std::string(kUnreadable), path_ + ": " + korvex::core::systemErrorText());
        if (got == 0)
            break;
        if (cancel != nullptr && cancel->load())
            refuse(kCancelled, "it was cancelled", "");
        total += static_cast<std::uint64_t>(got);
        // Counted as the bytes arrive, header included, because the file may have grown since its
        // size was taken. The test precedes the write, so the copy does not pass the limit.
        if (total > maxBytes)
            refuse(kTooLarge, "the file is larger than a pack can be",
                   "more than " + std::to_string(maxBytes) + " bytes");
        if (!korvex::platform::writeAll(out.get(), buffer.get(), static_cast<std::size_t>(got)))
            cannotWrite();
    }
    // A file system may report a failed write only when the file is closed.
    if (!out.close())
        cannotWrite();
    return total;
}

std::uint64_t SourceFile::moveTo(const std::filesystem::path& target, std::uint64_t maxBytes,
                                 const std::atomic<bool>* cancel)
{
    // If the rename fails, for instance across file systems, the bytes are copied instead. The
    // descriptor is still open at the right position for that.
    if (korvex::platform::renameNoReplace(std::filesystem::path(path_), target))
        return copyTo(target, maxBytes, cancel);
    path_ = target.string();
    // The descriptor follows the file through the rename. Its size is taken again, since it may
    // have changed since the constructor.
    struct stat st {};
    if (::fstat(file_.get(), &st) != 0)
        refuse(kReadFailed, std::string(kUnreadable), path_ + ": " + korvex::core::systemErrorText());
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ > maxBytes)
        refuse(kTooLarge, "the file is larger than a pack can be", "more than " + std::to_string(maxBytes) + " bytes");
    return size_;
}

void requireLength(const Header& header, std::uint64_t size)
{
    const std::uint32_t pageField = (std::uint32_t{header[16]} << 8) | header[17];
    // A page size of 65536 does not fit the 16-bit field, so the SQLite format stores it as 1.
    const std::uint64_t pageSize = pageField == 1 ? 65536 : pageField;
    const std::uint32_t pages = bigEndian32(header, 28);
    // SQLite's page count counts as valid only when the change counter at 24 equals the one noted
    // at 92. Then, for example, 3 pages of 16384 bytes need a file of exactly 49152.
    const bool countValid = pages != 0 && bigEndian32(header, 92) == bigEndian32(header, 24);
    if (!countValid || size != pages * pageSize)
        refuse(kDamaged, "the file's size is not the one its header gives",
               std::to_string(size) + " bytes, the header " + (countValid ? std::to_string(pages) : "no valid count of")
                   + " pages of " + std::to_string(pageSize) + " bytes");
}

std::uint32_t requireHeader(const Header& header, int maxFormat)
{
    // The 16 bytes include the literal's closing zero, which is part of SQLite's magic.
    if (std::memcmp(header.data(), "SQLite format 3", 16) != 0)
        refuse(kNotPack, std::string(kNotPackReason), "no SQLite header");

    const std::uint32_t id = bigEndian32(header, 68);
    // Tested before the general mismatch, so that a library gets its own message.
    if (id == static_cast<std::uint32_t>(library::libraryProfile().applicationId))
        refuse(kLibraryFile, "it is a Ferrow library, not a pack", "application_id " + hex32(id));
    if (id != static_cast<std::uint32_t>(packProfile().applicationId))
        refuse(kNotPack, std::string(kNotPackReason), "application_id " + hex32(id));

    const std::uint32_t userVersion = bigEndian32(header, 60);
    // The negative case goes first, as the cast would make it a huge limit. This check also
    // precedes the storage settings, so a newer pack that differs in those is still answered with
    // the advice to update.
    if (maxFormat < 0 || userVersion > static_cast<std::uint32_t>(maxFormat))
        refuse(kNewerApp, "it was made by a newer version of the app; update the app",
               "format " + std::to_string(userVersion) + ", this app reads up to " + std::to_string(maxFormat));

    constexpr std::string_view kSettings = "the file was made with other storage settings than a pack's";
    const auto settings = [&](std::string detail) {
        refuse(kLayoutChanged, std::string(kSettings), std::move(detail));
    };
    // 0x40 0x00 is 16384 read big-endian, the one page size accepted.
    if (header[16] != 0x40 || header[17] != 0x00)
        settings("page size");
    if (header[18] != 1 || header[19] != 1)
        settings("not a rollback-journal file (WAL)");
    // A file without a schema yet keeps 0 as its schema format and its text
    // encoding: it is let through, to be refused as an empty store.
    const std::uint32_t format = bigEndian32(header, 44);
    if (format != 4 && format != 0)
        settings("schema format " + std::to_string(format));
    // In SQLite's header, 52 is nonzero for a database with auto-vacuum and 64 for its incremental
    // mode.
    if (bigEndian32(header, 52) != 0 || bigEndian32(header, 64) != 0)
        settings("auto-vacuum");
    // 1 is UTF-8. A 0 passes only together with schema format 0, so format 4 with encoding 0 is
    // refused.
    if (const std::uint32_t encoding = bigEndian32(header, 56); encoding != 1 && (format != 0 || encoding != 0))
        settings("text encoding " + std::to_string(encoding) + ", not UTF-8");
    return userVersion;
}

} // namespace tarn::pack::detail
