#pragma once

#include "platform/FileId.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace korvex::platform {

// An open descriptor, closed when its holder ends (keeping errno).
class Descriptor
{
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const noexcept { return fd_; }
    bool isOpen() const noexcept { return fd_ >= 0; }
    // Closes it now; false (errno set) when the close reports an error, as a
    // file system may for a write it could not make.
    bool close() noexcept;

private:
    int fd_ = -1;
};

// Writes every byte, going on after a partial or interrupted write; false
// (errno set, EIO for a write of nothing) when a write fails.
bool writeAll(int fd, const void* data, std::size_t size) noexcept;

// Flushes a file's data (or a folder's entries) to the device; a flush that a
// signal interrupts is asked again.
std::error_code syncFile(const std::filesystem::path& file);
std::error_code syncFolder(const std::filesystem::path& folder);

// Starts writing the pages of an open file that are waiting in the system's
// cache to the device, without waiting for them: a later sync then finds less
// to write. It promises nothing about durability, which still takes a sync.
std::error_code startWriteback(int descriptor);

// Writes the pages of that range of an open file that wait in the system's
// cache to the device and waits until they are written (a length of 0 runs to
// the end of the file): a later sync then has only the rest to wait for. Like
// startWriteback it promises nothing about durability.
std::error_code waitWriteback(int descriptor, std::int64_t offset, std::int64_t length);

// fdatasync of an open file: its data and the metadata needed to read it
// back are on the device when it returns.
std::error_code syncData(int descriptor);

// The size in bytes of an open file; none for a descriptor fstat refuses.
std::optional<std::int64_t> openFileSize(int descriptor);

// Moves a finished file onto its target with write-through: the file is
// flushed, renamed, and the target's folder flushed, so that the new name
// survives a power cut. With replace false an existing target is never
// touched (EEXIST), even one that appears while the move runs: the move is
// renameat2(RENAME_NOREPLACE), or link + unlink where the file system lacks it.
// `placed` (when given) tells whether the file reached `to`: a move that fails
// with it set failed after the rename (the folder could not be opened or
// flushed, or the old name not removed after a link), and is never tried
// again, for the file is no longer where it was.
std::error_code moveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to, bool replace,
                              bool* placed = nullptr);

// Removes the file at `path` when it is the one with that identity (and only
// then): how a move into place that failed after its rename takes its file
// back without touching a file another program put there.
void removeIfSame(const std::filesystem::path& path, const std::optional<FileId>& id) noexcept;

// Renames a file or a folder onto a target that must not exist, without any
// flush: renameat2(RENAME_NOREPLACE), or where the file system refuses that
// flag, link + unlink for a file and rename for a folder (which can then
// replace only an empty folder that appears while it runs). An existing
// target gives EEXIST.
std::error_code renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Without following a final link.
bool isLink(const std::filesystem::path& path);

// A folder at which a mount begins: the kernel says it is a mount's root
// (which also catches a bind mount from the same file system), or its device
// differs from its parent's; the root counts too. Never follows a final link.
bool isMountPoint(const std::filesystem::path& folder);

} // namespace korvex::platform
