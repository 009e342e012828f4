/*
 * Opens a pack given directly or inside a zip, and tells from a file's bytes what it holds. The
 * entry point resolves the path, refuses the library in use, then goes by the name: a zip is
 * checked, its one pack entry extracted to a private folder and that copy read; other files go
 * straight to the pack reader. Zip checks throw their refusals, which the zip path turns into an
 * outcome kind, while extraction returns its own. The content probe shares the zip checks and the
 * entry choice, but answers "other" on any failure. Reads of the zip use explicit offsets, so the
 * directory walk and the zip reader's stream can share one descriptor.
 */
#include "persist/PackOpen.h"

#include "kit/core/Paths.h"
#include "library/LibraryFile.h"
#include "persist/PackErrors.h"
#include "library/Migrations.h"
#include "persist/PackFormat.h"
#include "persist/PackReader.h"
#include "persist/PrivateFolder.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <zlib.h>

namespace tarn::packopen {

namespace {

using pack::detail::Refused;

// Both extensions must stay in lower case, because endsWithIgnoringCase folds only the text it is
// given.
constexpr std::string_view kPackExtension = ".ferrowpack";
constexpr std::string_view kZipExtension = ".zip";
// 22 + 65535 = 65557 bytes: the comment's length is a 16-bit field, so an end record cannot begin
// further from the end of the file.
constexpr std::uint64_t kMaxTail = detail::kEndRecordBytes + 65535; // the record and the longest comment
constexpr std::uint64_t kLocatorBytes = 20;                          // a ZIP64 locator just before it
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kLocatorSignature = 0x07064b50;
constexpr std::size_t kBlock = 65536;

// A refusal of the opener's own: no message, the text in the detail.
Refused own(int code, std::string detail)
{
    return Refused{code, std::string(), std::move(detail), 0};
}

// The code thrown here is what openZip looks at to report an unreadable zip rather than a failed
// read.
[[noreturn]] void refuseZip(std::string detail)
{
    throw own(pack::detail::kNotPack, std::move(detail));
}

std::string lastComponent(std::string_view name)
{
    // Both separators count whatever the platform, since zip entry names may carry either: "a/b\c"
    // gives "c", and a name ending in a separator gives an empty string.
    const auto cut = name.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    // Without this test the subtraction below would wrap for a text shorter than the ending.
    if (text.size() < end.size())
        return false;
    const auto tail = text.substr(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

// Built byte by byte, so neither the machine's byte order nor alignment matters: 50 4B 05 06 gives
// 0x4B50 and 0x0605, together 0x06054B50.
std::uint32_t little16(const unsigned char* at) { return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8); }
std::uint32_t little32(const unsigned char* at) { return little16(at) | (little16(at + 2) << 16); }

// The bytes at `offset`; false (errno set) on a read error or a short read.
bool readAt(int fd, std::uint64_t offset, unsigned char* into, std::size_t size)
{
    // pread may deliver fewer bytes than asked, so the loop goes on from where the last call
    // stopped.
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Reaching the end of the file leaves errno unset; EIO gives the callers that print
            // errno a meaningful text.
            if (got == 0)
                errno = EIO;
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::string errorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

std::string nameOf(const std::filesystem::path& path)
{
    const auto name = path.filename();
    // A name that cannot be converted must not stop the opening, so it is passed on in a printable
    // form instead.
    try {
        return korvex::core::utf8Path(name);
    } catch (const std::system_error&) {
        return pack::detail::printable(name.string());
    }
}

// Fills the outcome step by step: each refusal sets kind and reason and returns, and contents is
// set only after the extracted pack has been read. Exceptions other than a refusal from the zip
// check pass to open, which translates them.
void openZip(Outcome& outcome, const std::filesystem::path& path, const std::filesystem::path& temporaryFolder,
             const pack::ReadLimits& limits)
{
    const auto refused = [&](int kind, Refused refusal) {
        outcome.kind = kind;
        outcome.refused = std::move(refusal);
    };

    // Opened without blocking, so that a FIFO cannot hang the opening; only a
    // regular file goes on, in blocking mode again.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return refused(kRefusedRead, own(pack::detail::kReadFailed, errorText(errno)));
    // Declared before the checked zip and so destroyed after it; CheckedZip and its stream keep
    // only the bare descriptor number.
    const korvex::platform::Descriptor zipFile(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refused(kRefusedRead, own(pack::detail::kReadFailed, errorText(errno)));
    if (!S_ISREG(st.st_mode))
        return refused(kRefusedRead, own(pack::detail::kNotPack, "not a regular file"));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return refused(kRefusedRead, own(pack::detail::kReadFailed, errorText(errno)));

    // An optional lets the constructor run inside the try block while the object, which cannot be
    // copied, lives on after it.
    std::optional<detail::CheckedZip> checked;
    try {
        checked.emplace(fd, static_cast<std::uint64_t>(st.st_size));
    } catch (Refused& refusal) {
        // A zip that cannot be read there is a read failure; any other
        // refusal says it is no zip this opener reads.
        const int kind = refusal.code == pack::detail::kNotPack ? kZipUnreadable : kRefusedRead;
        return refused(kind, std::move(refusal));
    }
    juce::ZipFile& zip = checked->zip();
    const std::vector<ZipEntryInfo> entries = checked->entries();
    // Tested apart from the choice below, which would report an empty directory as a zip without a
    // pack.
    if (entries.empty())
        return refused(kZipUnreadable, own(pack::detail::kNotPack, "no entries"));

    // The limit is first held against the declared size, before anything is inflated; extractEntry
    // counts the real bytes again, as the declaration may not match them.
    const PackEntry picked = pickPackEntry(entries, limits.maxBytes);
    if (picked.found == PackEntry::none)
        return refused(kZipWithoutPack, own(pack::detail::kNotPack, ""));
    if (picked.found == PackEntry::several)
        return refused(kZipWithSeveralPacks, own(pack::detail::kNotPack, ""));
    if (picked.tooLarge)
        return refused(kRefusedRead, own(pack::detail::kTooLarge,
                                         std::to_string(entries[static_cast<std::size_t>(picked.index)].size)
                                             + " bytes"));

    // The index counts entries in directory order, so the same number serves the zip reader and
    // this walk of the raw records.
    const auto facts = checked->facts(picked.index);
    if (!facts)
        return refused(kZipUnreadable, own(pack::detail::kNotPack, "the directory record of the pack's entry is damaged"));
    if (facts->encrypted())
        return refused(kZipUnreadable, own(pack::detail::kNotPack, "the pack's entry is encrypted"));
    if (!facts->methodKnown())
        return refused(kZipUnreadable, own(pack::detail::kNotPack,
                                           "the pack's entry is compressed by method " + std::to_string(facts->method)
                                               + ", which the app does not read"));

    // The folder object has to last until the read below is done, because the extracted file lies
    // in it. The fixed file name means that no name from the zip becomes part of a path.
    const PrivateFolder folder(temporaryFolder, true, limits.log);
    const auto target = folder.path() / "picked.ferrowpack";
    if (auto failed = extractEntry(zip, picked.index, target, limits.maxBytes, limits.cancel, facts->crc))
        return refused(kRefusedRead, std::move(*failed));
    // A read error looks like an early end to the zip reader, so the stream's remembered failure
    // is asked for even when extraction reported nothing.
    if (checked->readFailed())
        return refused(kRefusedRead, own(pack::detail::kReadFailed, "the zip's entry could not be read"));

    auto read = pack::readMoved(target, temporaryFolder, limits);
    if (!read)
        return refused(kRefusedRead, read.refused());
    outcome.kind = kOpened;
    outcome.contents = std::move(read).value();
}

} // namespace

int kindOfName(std::string_view name)
{
    const std::string last = lastComponent(name);
    // Strictly longer, so a bare ".ferrowpack" (11 characters) is no pack name while
    // "a.ferrowpack" is. Only the ending counts: "a.ferrowpack.zip" falls through to the zip test.
    if (last.size() > kPackExtension.size() && endsWithIgnoringCase(last, kPackExtension))
        return kPackName;
    if (last.size() >= 5 && endsWithIgnoringCase(last, kZipExtension))
        return kZipName;
    return kOtherName;
}

// Works on names and declared sizes alone and reads no file, so the opener and kindOfContent
// choose by the same rule.
PackEntry pickPackEntry(const std::vector<ZipEntryInfo>& entries, std::uint64_t maxBytes)
{
    PackEntry picked;
    std::size_t found = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (name.empty() || name.back() == '/' || name.back() == '\\')
            continue;
        // The folder is matched at the start of the name or below another folder, as in
        // "x/__MACOSX/y".
        if (name.starts_with("__MACOSX/") || name.find("/__MACOSX/") != std::string::npos)
            continue;
        const std::string last = lastComponent(name);
        if (last.starts_with("._") || kindOfName(last) != kPackName)
            continue;
        // Only the first match is recorded; later ones just raise the count, which is enough to
        // tell one from several.
        if (found++ == 0) {
            picked.index = static_cast<int>(i);
            picked.tooLarge = entries[i].size > maxBytes;
        }
    }
    picked.found = found == 0 ? PackEntry::none : found == 1 ? PackEntry::one : PackEntry::several;
    // With several packs the first one's index was already stored. It is cleared so that an index
    // of 0 or more goes only with exactly one pack.
    if (picked.found != PackEntry::one) {
        picked.index = -1;
        picked.tooLarge = false;
    }
    return picked;
}

std::optional<Refused> extractEntry(juce::ZipFile& zip, int index, const std::filesystem::path& target,
                                    std::uint64_t maxBytes, const std::atomic<bool>* cancel, std::uint32_t crc)
{
    const auto* entry = zip.getEntry(index);
    const std::unique_ptr<juce::InputStream> in(entry != nullptr ? zip.createStreamForEntry(index) : nullptr);
    if (in == nullptr)
        return own(pack::detail::kReadFailed, "the zip's entry could not be opened");

    // O_EXCL makes the call fail if the name already exists, so an existing file is neither
    // overwritten nor mixed with the extracted bytes.
    korvex::platform::Descriptor out(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!out.isOpen())
        return own(pack::detail::kReadFailed, "the extracted copy could not be made");
    const Refused notWritten = own(pack::detail::kReadFailed, "the extracted copy could not be written");

    const auto buffer = std::make_unique<unsigned char[]>(kBlock);
    std::uint64_t total = 0;
    // Called with a null buffer, zlib's crc32 returns the starting value for the running sum.
    uLong sum = ::crc32(0L, Z_NULL, 0);
    for (;;) {
        // Looked at before each block, so after the flag is set at most the block in progress is
        // still written.
        if (cancel != nullptr && cancel->load())
            return own(pack::detail::kCancelled, "");
        const int got = in->read(buffer.get(), static_cast<int>(kBlock));
        if (got < 0)
            return own(pack::detail::kReadFailed, "the zip's entry could not be read");
        if (got == 0)
            break;
        // Counted before the write, so the copy does not grow past the limit. With maxBytes 100000
        // the first 65536 bytes are written; a second full block brings the total to 131072 and is
        // refused unwritten.
        total += static_cast<std::uint64_t>(got);
        if (total > maxBytes)
            return own(pack::detail::kTooLarge,
                       "the zip's entry inflates past " + std::to_string(maxBytes) + " bytes");
        sum = ::crc32(sum, buffer.get(), static_cast<uInt>(got));
        if (!korvex::platform::writeAll(out.get(), buffer.get(), static_cast<std::size_t>(got)))
            return notWritten;
    }
    // Closed explicitly because a delayed write error may show only here, and before the checks
    // below, so that a copy that passes them is also completely handed over.
    if (!out.close())
        return notWritten;
    // The inflater ends quietly on damaged data: a short entry is caught here.
    if (total != static_cast<std::uint64_t>(entry->uncompressedSize))
        return own(pack::detail::kReadFailed, "the zip's entry is not as long as its directory says");
    // Comes after the length test: a short entry counts as a failed read, one of the right length
    // with wrong bytes as damaged.
    if (static_cast<std::uint32_t>(sum) != crc)
        return own(pack::detail::kDamaged, "the zip's entry does not match its CRC-32");
    return std::nullopt;
}

int kindOfContent(const std::filesystem::path& path) noexcept
{
    try {
        int fd;
        do {
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return kOtherContent;
        const korvex::platform::Descriptor file(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return kOtherContent;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // 72 bytes reach just past the application id, which SQLite keeps at offsets 68 to 71 of
        // its header.
        unsigned char head[72] {};
        // Comparing 16 bytes takes in the literal's closing zero, which is part of the SQLite
        // signature.
        if (size >= sizeof head && readAt(fd, 0, head, sizeof head) && std::memcmp(head, "SQLite format 3", 16) == 0) {
            // The header stores the id high byte first, unlike the zip fields: 46 52 57 50 gives
            // 0x46525750, the pack's id.
            const std::uint32_t id = (std::uint32_t{head[68]} << 24) | (std::uint32_t{head[69]} << 16)
                                     | (std::uint32_t{head[70]} << 8) | std::uint32_t{head[71]};
            if (id == static_cast<std::uint32_t>(pack::packProfile().applicationId))
                return kPackContent;
            return id == static_cast<std::uint32_t>(library::libraryProfile().applicationId) ? kLibraryContent
                                                                                             : kOtherContent;
        }
        // A zip has to begin with a local entry header here, whereas openZip goes by the end
        // record alone. Files under 4 bytes are ruled out before the read.
        if (size < 4 || !readAt(fd, 0, head, 4) || little32(head) != 0x04034b50)
            return kOtherContent;
        // A failed end record check throws, and the handler below turns that into "other".
        const detail::CheckedZip zip(fd, size);
        // Only the number of packs matters here, so the largest possible limit keeps size out of
        // the question.
        return pickPackEntry(zip.entries(), std::numeric_limits<std::uint64_t>::max()).found == PackEntry::one
                   ? kPackContent
                   : kOtherContent;
    } catch (...) {
        // The function is noexcept, so whatever is thrown, including a refusal or a failed
        // allocation, has to end here.
        return kOtherContent;
    }
}

Outcome open(const std::filesystem::path& path, const std::filesystem::path& temporaryFolder,
             const pack::ReadLimits& limits) noexcept
{
    Outcome outcome;
    try {
        // Set first, so that refusals further down also carry the file's name.
        outcome.fileName = nameOf(path);
        std::error_code error;
        // Links are resolved so that the library in use is recognised under another path too. If
        // that fails, as for a missing file, the path goes on as given and the opening below
        // reports the error.
        auto canonical = std::filesystem::canonical(path, error);
        if (error)
            canonical = path;
        if (library::detail::isOpenHere(canonical)) {
            outcome.kind = kLibraryInUse;
            outcome.refused = own(pack::detail::kLibraryFile, "the library in use");
            return outcome;
        }
        // Goes by the name the caller gave, not the resolved one: a link called "a.zip" is treated
        // as a zip whatever its target is called.
        if (kindOfName(outcome.fileName) == kZipName) {
            openZip(outcome, canonical, temporaryFolder, limits);
            return outcome;
        }
        auto read = pack::read(canonical, temporaryFolder, limits);
        if (read) {
            outcome.kind = kOpened;
            outcome.contents = std::move(read).value();
        } else {
            outcome.kind = kRefusedRead;
            outcome.refused = read.refused();
        }
    } catch (...) {
        // Keeps the rule that contents is present only with kOpened, even if the exception came
        // after it was filled.
        outcome.contents.reset();
        outcome.kind = kRefusedRead;
        outcome.refused = pack::detail::translateCurrent("The pack was not opened", true);
    }
    return outcome;
}

namespace detail {

// Reads the tail of the file once, finds the record in it, then checks its fields before the zip
// reader acts on them.
ZipEnd findZipEnd(int fd, std::uint64_t size)
{
    if (size < kEndRecordBytes)
        refuseZip("no end record");
    const std::uint64_t tail = size < kMaxTail ? size : kMaxTail;
    // Up to 20 bytes more are read so that a locator is seen even before a record at the very
    // start of the tail. For 70000 bytes, tail is 65557, before is 20 and reading starts at 4423.
    const std::uint64_t before = size - tail < kLocatorBytes ? size - tail : kLocatorBytes;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(before + tail));
    if (!readAt(fd, size - tail - before, bytes.data(), bytes.size()))
        throw own(pack::detail::kReadFailed, errorText(errno));

    // The last record whose comment ends exactly at the end of the file.
    const unsigned char* record = nullptr;
    // Searches backwards from the last place a record fits down to before. The decrement happens
    // in the test, so the body sees size - 22 first. A signature inside a comment is passed over
    // unless its own length also fits: in 127 bytes, a record at 100 needs a comment of 5.
    for (std::uint64_t at = bytes.size() - kEndRecordBytes + 1; at-- > before;) {
        const unsigned char* here = bytes.data() + at;
        if (little32(here) == kEndSignature && at + kEndRecordBytes + little16(here + 20) == bytes.size()) {
            record = here;
            break;
        }
    }
    if (record == nullptr)
        refuseZip("no end record");

    ZipEnd end;
    // Turns the place in the buffer into a file offset: for a file of 70000 and a buffer of 65577
    // bytes, place 65555 becomes 69978.
    end.recordOffset = size - (bytes.size() - static_cast<std::uint64_t>(record - bytes.data()));
    const std::uint32_t disk = little16(record + 4);
    const std::uint32_t directoryDisk = little16(record + 6);
    const std::uint32_t onThisDisk = little16(record + 8);
    end.entries = little16(record + 10);
    end.directorySize = little32(record + 12);
    end.directoryOffset = little32(record + 16);

    // The distance is tested first, so that the locator is not looked for in front of the buffer.
    // A locator alone is enough to refuse, even if the record's fields hold ordinary values.
    const bool locator = record - bytes.data() >= static_cast<std::ptrdiff_t>(kLocatorBytes)
                         && little32(record - kLocatorBytes) == kLocatorSignature;
    if (onThisDisk == 0xFFFF || end.entries == 0xFFFF || end.directorySize == 0xFFFFFFFF
        || end.directoryOffset == 0xFFFFFFFF || locator)
        refuseZip("ZIP64 markers");
    if (disk != 0 || directoryDisk != 0 || onThisDisk != end.entries)
        refuseZip("a zip on several disks");
    // The fields were widened to 64 bits, so the sum of two 32-bit values cannot wrap. Equality
    // also rules out a zip with data put in front of it and its offsets left unadjusted.
    if (end.directoryOffset + end.directorySize != end.recordOffset)
        refuseZip("the directory does not end where the end record begins");
    // Limits how much directory the zip reader can be made to load, so it must come before that
    // reader is built.
    if (end.directorySize > kMaxDirectoryBytes)
        refuseZip("a directory of more than " + std::to_string(kMaxDirectoryBytes) + " bytes");
    return end;
}

// Members are initialised in declaration order, which matters here: end_ throws before a reader
// exists, stream_ takes its length from end_, and zip_ reads through stream_. The stream's length
// leaves out the archive comment, so the record is the last thing in it.
CheckedZip::CheckedZip(int fd, std::uint64_t size)
    : fd_(fd)
    , end_(findZipEnd(fd, size))
    , stream_(fd, static_cast<std::int64_t>(end_.recordOffset + kEndRecordBytes))
    , zip_(stream_)
{
}

// Positions in the result are the indexes that getEntry and facts take, so no entry may be skipped
// or reordered. A negative declared size is given as 0.
std::vector<ZipEntryInfo> CheckedZip::entries() const
{
    std::vector<ZipEntryInfo> out;
    for (int i = 0; i < zip_.getNumEntries(); ++i) {
        const auto* entry = zip_.getEntry(i);
        out.push_back({entry->filename.toStdString(),
                       static_cast<std::uint64_t>(entry->uncompressedSize < 0 ? 0 : entry->uncompressedSize)});
    }
    return out;
}

std::optional<EntryFacts> CheckedZip::facts(int index) const
{
    constexpr std::uint32_t kDirectorySignature = 0x02014b50;
    constexpr std::uint64_t kRecordBytes = 46;
    if (index < 0 || index >= zip_.getNumEntries())
        return std::nullopt;
    const std::uint64_t end = end_.directoryOffset + end_.directorySize;
    std::uint64_t at = end_.directoryOffset;
    unsigned char record[kRecordBytes];
    for (int i = 0;; ++i) {
        // The fixed 46 bytes must fit before they are read. Each step moves at least that far, so
        // the walk ends at the wanted entry or at the directory's end.
        if (at + kRecordBytes > end || !readAt(fd_, at, record, sizeof record)
            || little32(record) != kDirectorySignature)
            return std::nullopt;
        // Name, extra field and comment follow the fixed part, with their lengths at 28, 30 and
        // 32: a record at 1000 with a 12-byte name and nothing else leads to 1058.
        const std::uint64_t next =
            at + kRecordBytes + little16(record + 28) + little16(record + 30) + little16(record + 32);
        if (next > end)
            return std::nullopt;
        if (i == index)
            return EntryFacts{static_cast<std::uint16_t>(little16(record + 8)),
                              static_cast<std::uint16_t>(little16(record + 10)), little32(record + 16)};
        at = next;
    }
}

DescriptorStream::DescriptorStream(int fd, std::int64_t length) noexcept
    : fd_(fd)
    , length_(length < 0 ? 0 : length)
{
}

int DescriptorStream::read(void* destBuffer, int maxBytesToRead)
{
    // Stays at 0 or more because setPosition and read both keep the position within the length.
    const std::int64_t left = length_ - position_;
    const std::int64_t wanted = maxBytesToRead < 0 ? 0 : std::min<std::int64_t>(maxBytesToRead, left);
    auto* into = static_cast<unsigned char*>(destBuffer);
    std::int64_t done = 0;
    while (done < wanted) {
        const ssize_t got = ::pread(fd_, into + done, static_cast<std::size_t>(wanted - done),
                                    static_cast<off_t>(position_ + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // An end of file before the promised length, as when the file shrinks while open,
            // counts as a failure too. Once set, the flag stays set, so a later good read does not
            // hide it.
            failed_ = failed_ || got < 0 || position_ + done < length_;
            break;
        }
        done += got;
    }
    // Moves by what was really read, so after a partial read the position still matches the bytes
    // delivered.
    position_ += done;
    return static_cast<int>(done);
}

bool DescriptorStream::setPosition(juce::int64 newPosition)
{
    // Positions outside the stream are clamped, not refused: with length 100, -5 becomes 0 and 250
    // becomes 100, where the stream is exhausted.
    position_ = newPosition < 0 ? 0 : newPosition > length_ ? length_ : newPosition;
    return true;
}

} // namespace detail

} // namespace tarn::packopen
