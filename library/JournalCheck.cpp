#include "library/JournalCheck.h"

#include "library/LibraryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace tarn::library::detail {
namespace {

constexpr std::array<unsigned char, 8> kJournalMagic{0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr char kDatabaseMagic[] = "SQLite format 3"; // with its zero byte, 16 bytes
constexpr std::size_t kHeaderBytes = 100;
constexpr std::uint32_t kPendingByte = 0x40000000; // SQLite's lock byte; its page is never journaled

std::uint32_t bigEndian(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8)
        | std::uint32_t{bytes[3]};
}

// n bytes at `at`, or false when the file ends before them or cannot be read.
bool readAt(int fd, std::int64_t at, unsigned char* into, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, into, n, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

std::int64_t sizeOf(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

bool powerOfTwoWithin(std::uint32_t value, std::uint32_t low, std::uint32_t high)
{
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

// The 100 header bytes of a database page 1, when they start as SQLite's do.
struct PageOne
{
    std::array<unsigned char, kHeaderBytes> bytes{};

    bool valid() const { return std::memcmp(bytes.data(), kDatabaseMagic, 16) == 0; }
    std::uint32_t pageSize() const
    {
        const std::uint32_t size = (std::uint32_t{bytes[16]} << 8) | bytes[17];
        return size == 1 ? 65536 : size;
    }
    std::uint32_t changeCounter() const { return bigEndian(bytes.data() + 24); }
    // The database size it states, when that is valid (written with the counter).
    std::optional<std::uint32_t> pages() const
    {
        if (bigEndian(bytes.data() + 92) != changeCounter())
            return std::nullopt;
        return bigEndian(bytes.data() + 28);
    }
    std::uint32_t applicationId() const { return bigEndian(bytes.data() + 68); }
};

} // namespace

bool journalBelongsTo(int database, const std::filesystem::path& journalPath)
{
    int error = 0;
    const HeldFile journal = HeldFile::open(journalPath, error, O_RDONLY, 0);
    if (journal.fd < 0)
        return error == ENOENT; // gone: nothing to roll back; anything else is no journal of ours
    const std::int64_t journalSize = sizeOf(journal.fd);
    const std::int64_t databaseSize = sizeOf(database);
    if (journalSize < 0 || databaseSize < 0)
        return false;
    unsigned char first = 0;
    if (journalSize == 0 || databaseSize == 0 || (readAt(journal.fd, 0, &first, 1) && first == 0))
        return true; // SQLite plays none of it back

    // The first header: magic, record count, checksum seed, the database's
    // size in pages when the journal began, sector size and page size.
    std::array<unsigned char, 28> header{};
    if (!readAt(journal.fd, 0, header.data(), header.size())
        || std::memcmp(header.data(), kJournalMagic.data(), kJournalMagic.size()) != 0)
        return false;
    const std::uint32_t originalPages = bigEndian(header.data() + 16);
    const std::uint32_t sectorSize = bigEndian(header.data() + 20);
    const std::uint32_t pageSize = bigEndian(header.data() + 24);
    if (!powerOfTwoWithin(sectorSize, 32, 65536) || !powerOfTwoWithin(pageSize, 512, 65536))
        return false;

    PageOne file;
    const bool fileHasHeader = readAt(database, 0, file.bytes.data(), kHeaderBytes) && file.valid();
    if (originalPages == 0)
        return !fileHasHeader || file.changeCounter() <= 1;
    if (!fileHasHeader || file.pageSize() != pageSize)
        return false;

    // The records as SQLite plays them back: each header's count of records
    // (all that follow for 0xffffffff), each record a page number, the page
    // and a checksum; playback ends at page number 0, at the lock byte's
    // page, at a bad checksum or at the end of the file.
    const std::int64_t recordSize = std::int64_t{pageSize} + 8;
    const std::uint32_t lockPage = kPendingByte / pageSize + 1;
    std::vector<unsigned char> record(static_cast<std::size_t>(recordSize));
    std::optional<PageOne> journaledOne;
    std::int64_t at = 0;
    std::uint32_t count = bigEndian(header.data() + 8);
    std::uint32_t seed = bigEndian(header.data() + 12);
    for (bool more = true; more;) {
        at += sectorSize;
        const bool toTheEnd = count == 0xffffffff;
        if (toTheEnd)
            count = static_cast<std::uint32_t>((journalSize - at) / recordSize);
        for (std::uint32_t k = 0; more && k < count; ++k, at += recordSize) {
            if (at + recordSize > journalSize || !readAt(journal.fd, at, record.data(), record.size())) {
                more = false;
                break;
            }
            const std::uint32_t page = bigEndian(record.data());
            std::uint32_t sum = seed;
            for (auto i = static_cast<std::int64_t>(pageSize) - 200; i > 0; i -= 200)
                sum += record[static_cast<std::size_t>(4 + i)];
            if (page == 0 || page == lockPage || sum != bigEndian(record.data() + 4 + pageSize)) {
                more = false;
                break;
            }
            if (page > originalPages)
                return false; // no journal of this file holds a page the file did not have
            if (page == 1 && !journaledOne) {
                journaledOne.emplace();
                std::memcpy(journaledOne->bytes.data(), record.data() + 4, kHeaderBytes);
            }
        }
        if (!more || toTheEnd)
            break;
        // The next header, at the next sector boundary.
        at = (at + sectorSize - 1) / sectorSize * sectorSize;
        std::array<unsigned char, 16> next{};
        more = at + sectorSize <= journalSize && readAt(journal.fd, at, next.data(), next.size())
            && std::memcmp(next.data(), kJournalMagic.data(), kJournalMagic.size()) == 0;
        count = bigEndian(next.data() + 8);
        seed = bigEndian(next.data() + 12);
    }

    if (!journaledOne) // page 1 untouched: the file's size is still the journal's
        return file.pages().value_or(static_cast<std::uint32_t>((databaseSize + pageSize - 1) / pageSize))
            == originalPages;
    const PageOne& before = *journaledOne;
    if (!before.valid() || before.pageSize() != pageSize || before.applicationId() != file.applicationId())
        return false;
    return (file.changeCounter() == before.changeCounter() && file.bytes == before.bytes)
        || file.changeCounter() == before.changeCounter() + 1;
}

} // namespace tarn::library::detail
