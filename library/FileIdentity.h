#pragma once

#include "platform/FileId.h"

#include <cstdint>
#include <optional>

namespace korvex::sql {
class Db;
}

namespace tarn::library::detail {

// What tells one file from another on a volume: the device as the volume's
// serial and the inode as the file's index. An index of 0 means the volume
// cannot tell its files apart.
struct FileIdentity
{
    std::uint64_t volumeSerial = 0;
    std::uint64_t fileIndex = 0;
    bool indexKnown = false;

    // Two identities name the same file when both indexes are known and both
    // numbers agree; an identity whose index is unknown equals nothing, not
    // even itself.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) noexcept
    {
        return a.indexKnown && b.indexKnown && a.volumeSerial == b.volumeSerial && a.fileIndex == b.fileIndex;
    }
};

// The identity of an open descriptor; none for a negative or closed one.
std::optional<FileIdentity> identityOf(int descriptor) noexcept;

// The identity of the platform's reading of a file (fileIdOf, fileIdAt).
std::optional<FileIdentity> identityOf(const std::optional<korvex::platform::FileId>& id) noexcept;

// The descriptor SQLite reads the connection's main database through, or -1.
// It stays SQLite's: never close it.
int connectionDescriptor(const korvex::sql::Db& db) noexcept;

// The verdict on two identities: 0 the same file; 1 another file, or either
// could not be read; 2 the volume cannot tell its files apart.
int sameFileVerdict(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) noexcept;

// Whether the connection's file is the descriptor's file, as sameFileVerdict.
int sameFile(const korvex::sql::Db& db, int descriptor) noexcept;

} // namespace tarn::library::detail
