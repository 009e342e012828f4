#pragma once

// A pack file as plain bytes, before SQLite ever sees it: opened without
// blocking, its SQLite header checked against the pack profile, copied under
// a byte limit into the reader's private folder (or moved there, when it is
// the opener's own extracted file), and its size checked against the header.

#include "platform/Files.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tarn::pack::detail {

inline constexpr std::size_t kHeaderBytes = 100;
using Header = std::array<std::uint8_t, kHeaderBytes>;

// The source file, open for reading: read-only, close-on-exec, never a
// controlling terminal, and opened without blocking so that a FIFO or a
// device cannot hang the reader; only a regular file is kept. Refuses with
// code 1 when it cannot be opened or read, 3 when it is not a regular file or
// holds fewer than 100 bytes.
class SourceFile
{
public:
    explicit SourceFile(const std::filesystem::path& path);
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Copies the whole file into `target`, which must not exist yet (made
    // owner-only): the header read already, then the rest in 1 MiB blocks,
    // checking `cancel` (code 10) and the running total against `maxBytes`
    // (code 2) after each block read, so that a file growing while it is
    // copied is stopped at the limit. Read and write failures refuse with
    // code 1. Returns the bytes copied.
    std::uint64_t copyTo(const std::filesystem::path& target, std::uint64_t maxBytes,
                         const std::atomic<bool>* cancel);

    // For a source that is the caller's own file and nobody else's (an
    // extracted zip entry in a private folder): renames it to `target`, on
    // the same file system, so that it is never held twice; copies it as
    // copyTo does where it cannot be renamed. Returns its bytes.
    std::uint64_t moveTo(const std::filesystem::path& target, std::uint64_t maxBytes,
                         const std::atomic<bool>* cancel);

    const std::string& path() const noexcept { return path_; }
    int descriptor() const noexcept { return file_.get(); }
    std::uint64_t size() const noexcept { return size_; }
    const Header& header() const noexcept { return header_; }
    std::size_t headerBytes() const noexcept { return headerBytes_; }

private:
    std::string path_;
    korvex::platform::Descriptor file_;
    std::uint64_t size_ = 0;
    Header header_{};
    std::size_t headerBytes_ = 0;
};

// Checks the 100-byte header against the pack profile and returns its user
// version: SQLite's magic (3), the application id (4 for a library, 3 for
// anything but a pack), a user version above `maxFormat` (5), then page size,
// rollback journal, schema format, auto-vacuum and UTF-8 (7).
std::uint32_t requireHeader(const Header& header, int maxFormat);

// Refuses with code 8 a file whose size is not the header's page count times
// its page size, or whose header's page count is not valid (its "valid for"
// number is not its change counter): bytes behind the last page are no part
// of the sealed pack, and a file cut short is incomplete.
void requireLength(const Header& header, std::uint64_t size);

} // namespace tarn::pack::detail
