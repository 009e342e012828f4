#pragma once

// Writes zip files: each entry deflated (zlib's raw deflate) while it is read,
// 64 KiB at a time, so that memory stays small whatever the entries hold.
// The zip is written under a hidden name beside its target, every write,
// flush and close checked, and moved into place only when complete: a failed
// or cancelled write leaves the target as it was and no partial file.
//
// No 64-bit extension: a zip holds at most 65,534 entries, and no size or
// offset in it may pass 4 GiB. Names are UTF-8 and flagged as such.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace korvex::zip {

// A count of 0xFFFF in the end record is read as the marker of the 64-bit
// extension, which this writer never makes, so a zip holds one entry fewer.
inline constexpr std::size_t kMaxEntries = 65534;
inline constexpr std::uint64_t kMaxBytes = 0xFFFFFFFFu;
// The bytes read between two looks at the cancel flag and two progress calls.
inline constexpr std::size_t kBlockBytes = 64 * 1024;

// One entry: its name in the zip and where its bytes come from, a file
// (read when the entry is written) or bytes held here.
struct Entry
{
    std::string name;
    std::variant<std::filesystem::path, std::string> source;

    static Entry file(std::string name, std::filesystem::path path) { return {std::move(name), std::move(path)}; }
    static Entry bytes(std::string name, std::string bytes) { return {std::move(name), std::move(bytes)}; }
};

struct Options
{
    // Whether an existing target may be replaced.
    bool replace = false;
    // zlib's compression level, 0 to 9.
    int level = 6;
    // Looked at before each block; once set the write stops.
    const std::atomic<bool>* cancel = nullptr;
    // Called after each block with the entries' bytes read so far and in all.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    // With replace false: the name to move the zip to when the target (or the
    // previous alternative) is taken, for n = 2, 3, ...; an empty path ends
    // the search. The zip is written once, whatever name it gets.
    std::function<std::filesystem::path(int n)> alternative;
    // The entries' modification time; 0 means now.
    std::time_t time = 0;
    // Called with the path of the finished zip, written and flushed under its
    // hidden name, just before it is moved: false stops the write (checked)
    // and the zip is removed. The cancel flag is looked at once more after it.
    std::function<bool(const std::filesystem::path& written)> check;
};

enum class Failure
{
    none,
    badName,        // an entry name that is not a relative UTF-8 path
    sameName,       // two entries of one name
    tooManyEntries, // more than kMaxEntries
    tooLarge,       // a size or offset past kMaxBytes
    source,         // an entry's file could not be read
    create,         // no file could be made beside the target
    write,          // the zip could not be written beside the target
    cancelled,
    checked,        // the caller's check refused the finished zip
    taken,          // the target (and every alternative) exists
    move,           // the finished zip could not be put in its place
};

struct Written
{
    Failure failure = Failure::none;
    std::error_code error;      // the system's error behind source, write, taken and move
    std::string entry;          // the entry concerned, when there is one
    std::filesystem::path file; // where the zip now stands
    std::uint64_t bytes = 0;    // its size
    std::size_t entries = 0;

    bool ok() const noexcept { return failure == Failure::none; }
};

// Writes the entries in the order given. Every name and size is checked
// before anything is made. Never throws but for running out of memory.
Written writeZip(const std::filesystem::path& target, const std::vector<Entry>& entries, const Options& options);

// A name a zip may hold: not empty, at most 65,535 bytes of strict UTF-8,
// relative, without an empty, "." or ".." segment between "/" (a "\" counts
// as a separator too, as Windows reads it).
bool entryNameOk(std::string_view name) noexcept;

} // namespace korvex::zip
