#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace korvex::platform {

// What tells one file from another: the device that holds it and its inode
// number there. Two names of one file (hard links, a path through a link)
// give the same pair.
struct FileId
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const FileId&, const FileId&) = default;
};

// The identity of an open descriptor (fstat); none for a negative or closed
// descriptor.
std::optional<FileId> fileIdOf(int descriptor) noexcept;

// The identity of the file a path names, following links (stat); none when
// there is nothing there or it cannot be reached. Reading an identity never
// opens the file: closing another descriptor on a file drops every POSIX lock
// the process holds on it, SQLite's included.
std::optional<FileId> fileIdAt(const std::filesystem::path& path) noexcept;

} // namespace korvex::platform
