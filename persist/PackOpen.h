#pragma once

// Opening a pack file, or the one pack inside a zip, as the opening thread
// does it: the zip's end record checked before the zip reader sees a byte,
// the pack entry inflated to a fixed name in a private folder, and the pack
// read under limits.

#include "model/PackModel.h"
#include "model/PackReason.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::packopen {

inline constexpr int kRefusedRead = 1; // the outcome kind of a refusal shown by its code

// What one opening yields. The opener's own refusals carry an empty message,
// the text in the detail and format step 0; the reader's come as they are.
struct Outcome
{
    std::optional<pack::Opened> contents; // only when the pack was read and verified
    int kind = kOpened;                   // OutcomeKind, or kRefusedRead
    pack::detail::Refused refused;
    std::string fileName;                 // the last component of the path opened, UTF-8
};

enum NameKind : int {
    kPackName = 0,
    kZipName = 1,
    kOtherName = 2,
};

// By the text after the last "/" or "\": longer than ".ferrowpack" and ending
// in it is a pack, at least 5 characters ending in ".zip" a zip (ASCII case
// ignored), anything else other.
int kindOfName(std::string_view name);

// One entry of a zip's directory: its name and declared uncompressed size.
struct ZipEntryInfo
{
    std::string name;
    std::uint64_t size = 0;
};

struct PackEntry
{
    enum Found : int { none = 0, one = 1, several = 2 };
    Found found = none;
    int index = -1;        // the one pack entry
    bool tooLarge = false; // its declared size is above the maximum
};

// The one entry that holds a pack, skipping folders, empty names and the
// resource twins an archiver of another system adds ("__MACOSX/", "._").
PackEntry pickPackEntry(const std::vector<ZipEntryInfo>& entries, std::uint64_t maxBytes);

// Inflates entry `index` into `target`, a new owner-only file, in 64 KiB
// blocks with every write and the close checked; stops at the cancel flag
// (code 10) and the moment the bytes pass `maxBytes` (code 2), and refuses an
// entry whose bytes are not as many as its directory says (code 1) or whose
// CRC-32 is not `crc` (code 8).
std::optional<pack::detail::Refused> extractEntry(juce::ZipFile& zip, int index,
                                                  const std::filesystem::path& target, std::uint64_t maxBytes,
                                                  const std::atomic<bool>* cancel, std::uint32_t crc);

enum ContentKind : int {
    kPackContent = 0,
    kLibraryContent = 1,
    kOtherContent = 2,
};

// What the file holds, whatever its name says: a pack is an SQLite file with
// the pack's application id in its first bytes, or a zip (its end record
// checked as the opener checks it) with one pack entry; a library an SQLite
// file with the library's application id. Other for anything else, for what
// is no regular file and for what cannot be read.
int kindOfContent(const std::filesystem::path& path) noexcept;

// Opens a pack file, or a zip that holds one, with the reader's limits and
// private folders under `temporaryFolder`. Never throws.
Outcome open(const std::filesystem::path& path, const std::filesystem::path& temporaryFolder,
             const pack::ReadLimits& limits) noexcept;

namespace detail {

inline constexpr std::uint64_t kEndRecordBytes = 22;
inline constexpr std::uint64_t kMaxDirectoryBytes = std::uint64_t{32} << 20;

// Where a zip's end record says its directory is.
struct ZipEnd
{
    std::uint64_t recordOffset = 0;
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::uint32_t entries = 0;
};

// The end record of the zip open at `fd`, `size` bytes long: in the last
// 65,557 bytes with its comment ending exactly at the end of the file, on
// disk 0 with its count on this disk equal to the total, without ZIP64
// markers, its directory (at most 32 MiB) ending where the record begins.
// Anything else refuses with code 3 and an empty message.
ZipEnd findZipEnd(int fd, std::uint64_t size);

// The first `length` bytes of an open descriptor as a stream for the zip
// reader; a read error ends the stream and is remembered.
class DescriptorStream : public juce::InputStream
{
public:
    DescriptorStream(int fd, std::int64_t length) noexcept;

    juce::int64 getTotalLength() override { return length_; }
    bool isExhausted() override { return position_ >= length_; }
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position_; }
    bool setPosition(juce::int64 newPosition) override;

    bool failed() const noexcept { return failed_; }

private:
    int fd_;
    std::int64_t length_;
    std::int64_t position_ = 0;
    bool failed_ = false;
};

// What the zip reader does not tell of an entry: its flags, its method and
// the CRC-32 of its bytes, as the directory gives them.
struct EntryFacts
{
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;

    bool encrypted() const noexcept { return (flags & 1) != 0; }
    // Stored (0) or deflated (8), the two methods the zip reader inflates.
    bool methodKnown() const noexcept { return method == 0 || method == 8; }
};

// A zip read the opener's way: its end record found and checked first, then
// its directory read by the zip reader through a stream that ends right after
// that record, so that it finds this record and reads at most the checked
// directory. Refuses as findZipEnd does.
class CheckedZip
{
public:
    CheckedZip(int fd, std::uint64_t size);
    CheckedZip(const CheckedZip&) = delete;
    CheckedZip& operator=(const CheckedZip&) = delete;

    juce::ZipFile& zip() noexcept { return zip_; }
    // Each entry's name and declared size, in the directory's order.
    std::vector<ZipEntryInfo> entries() const;
    // A read of the zip failed since it was opened.
    bool readFailed() const noexcept { return stream_.failed(); }
    // The facts of entry `index` from the checked directory, walked record by
    // record as the zip reader walks it; empty when a record before it or its
    // own is not a directory record or does not lie within the directory.
    std::optional<EntryFacts> facts(int index) const;

private:
    int fd_;
    ZipEnd end_;
    DescriptorStream stream_;
    juce::ZipFile zip_;
};

} // namespace detail

} // namespace tarn::packopen
