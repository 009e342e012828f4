#pragma once

// A new file made under a hidden name beside the file it is meant to become,
// written with every call checked, and then either moved onto its target or
// removed: what stands at the target is never truncated or half-written.

#include "platform/FileId.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace korvex::platform {

class PartialFile
{
public:
    // Makes ".ferrow-" + 16 random hex digits + ".partial" in the target's
    // folder (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644 before the umask). The
    // name is hidden, so that the export's emptiness count skips it, and of
    // fixed length, so that a long target name cannot make it too long.
    // `error` is set and nothing is made on failure.
    PartialFile(const std::filesystem::path& target, std::error_code& error);
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    // Closes the file when it is still open and removes it unless it was moved.
    ~PartialFile();

    // All the bytes, or the error: a write that stops short is continued, one
    // that writes nothing counts as a full disk (ENOSPC).
    std::error_code write(const void* bytes, std::size_t size);
    // The same at an offset, for a header patched after its data.
    std::error_code writeAt(const void* bytes, std::size_t size, std::uint64_t offset);
    // The identity of the open file, which its target then has.
    std::optional<FileId> id() const noexcept;
    // Starts the device writing what was written so far (see startWriteback).
    void startWriteback() noexcept;
    // fsync, then close; either failing is the error. The file is closed
    // afterwards in every case.
    std::error_code finish();
    // After finish: moveIntoPlace onto `to` (the target given or another
    // name). With replace false an existing file gives EEXIST and the partial
    // file stays, so that another name can be tried. A move that fails after
    // the rename (the folder could not be opened or flushed) takes the file
    // away from `to` again: a failure leaves nothing there.
    std::error_code moveTo(const std::filesystem::path& to, bool replace);

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    // At the file's position when the offset is negative.
    std::error_code writeAll(const void* bytes, std::size_t size, off_t offset);

    std::filesystem::path path_;
    int fd_ = -1;
    std::optional<FileId> id_; // kept by finish
    bool moved_ = false;
};

namespace detail {

// The system calls a PartialFile makes, which tests replace with failing
// ones; the flushes of syncFile and syncFolder (and so of moveIntoPlace) go
// through fsync too, and open the file or folder they flush through open.
// Change them only while no file is being written.
struct FileCalls
{
    ssize_t (*write)(int, const void*, std::size_t);
    ssize_t (*pwrite)(int, const void*, std::size_t, off_t);
    int (*fsync)(int);
    int (*close)(int);
    int (*open)(const char*, int, ...);
};

FileCalls& fileCalls() noexcept;
// The system's own calls.
FileCalls systemFileCalls() noexcept;

} // namespace detail

} // namespace korvex::platform
