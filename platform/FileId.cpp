#include "platform/FileId.h"

#include <sys/stat.h>

namespace korvex::platform {

namespace {

FileId idOf(const struct stat& info) noexcept
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

std::optional<FileId> fileIdOf(int descriptor) noexcept
{
    if (descriptor < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return idOf(info);
}

std::optional<FileId> fileIdAt(const std::filesystem::path& path) noexcept
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return idOf(info);
}

} // namespace korvex::platform
