#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvex::platform {

namespace {

std::filesystem::path absoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path homeFolder()
{
    auto home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

} // namespace

std::error_code ensurePrivateFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return { errno, std::generic_category() };
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return { errno, std::generic_category() };
    if (!S_ISDIR(st.st_mode))
        return { S_ISLNK(st.st_mode) ? EPERM : ENOTDIR, std::generic_category() };
    if (st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0)
        return { EPERM, std::generic_category() };
    return {};
}

std::error_code createFolders(const std::filesystem::path& folder)
{
    if (folder.empty())
        return { ENOENT, std::generic_category() };
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::error_code() : std::error_code(ENOTDIR, std::generic_category());
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder)
        if (auto error = createFolders(parent))
            return error;
    if (::mkdir(folder.c_str(), 0700) != 0) {
        const int made = errno;
        // Another process may have made it meanwhile.
        if (made == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return {};
        return { made, std::generic_category() };
    }
    return {};
}

std::filesystem::path roamingDataFolder()
{
    auto data = absoluteEnv("XDG_DATA_HOME");
    if (!data.empty())
        return data;
    return homeFolder() / ".local" / "share";
}

std::filesystem::path lockFolder()
{
    auto runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime / "ferrow";
    return roamingDataFolder() / "Ferrow" / "locks";
}

std::filesystem::path temporaryBase()
{
    auto base = absoluteEnv("TMPDIR");
    if (base.empty())
        base = "/tmp";
    return base / ("ferrow-" + std::to_string(::geteuid()));
}

} // namespace korvex::platform
