#pragma once

// A small zip writer for test fixtures, able to write zips that lie: every
// field an attack on a zip reader touches can be set by hand. Test-only; the
// program writes its zips with its own writer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testzip {

inline constexpr std::uint32_t kLinkAttributes = 0120777u << 16; // a symbolic link, as archivers on Unix mark it

struct Entry
{
    std::string name;
    std::string data;                                // the entry's bytes before compression
    std::uint16_t method = 8;                        // 8 deflate; any other is written with the bytes as they are
    std::uint16_t flags = 0;                         // bit 0: encrypted
    std::uint32_t externalAttributes = 0;
    std::optional<std::uint32_t> declaredSize;       // the uncompressed size the headers give, else the true one
    std::optional<std::string> stored;               // the bytes written in place of the compressed data
};

struct Layout
{
    std::string comment;
    bool endRecord = true;
    std::optional<std::uint32_t> directoryOffset; // what the end record says, else the true one
    std::optional<std::uint32_t> directorySize;
    std::optional<std::uint16_t> entriesOnDisk;
    std::uint16_t disk = 0;
    bool zip64Locator = false;                    // a ZIP64 end locator just before the end record
    std::string leading;                          // bytes before the first entry
};

// An entry of that name and bytes, compressed with `method`, honest in
// every other field.
Entry file(std::string name, std::string data, std::uint16_t method = 8);

// Raw deflate (no zlib header), as zip entries hold it.
std::string deflate(std::string_view bytes);

// An end-of-central-directory record of its own, for fakes in a comment.
std::string endRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                      std::uint16_t commentLength);

// The zip's bytes: local headers and data, the central directory, the end
// record and its comment.
std::string zip(const std::vector<Entry>& entries, const Layout& layout = {});

} // namespace testzip
