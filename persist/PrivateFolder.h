#pragma once

// A job's own temporary folder: made with an unguessable name, worked in, and
// removed with everything in it when its holder ends, however the job ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tarn {

class PrivateFolder
{
public:
    using Log = std::function<void(const std::string&)>;

    // Makes `prefix` + 16 random lower-case hex digits in `parent`.
    // Owner-only: the parent is made or checked as this user's private folder
    // (a failure throws std::filesystem::filesystem_error "create_directories"),
    // and the folder is made with mode 0700 and checked to be this user's and
    // no one else's. Plain: the parent must be a folder (links followed), and
    // the folder gets the default mode. Other failures throw pack::detail::Refused.
    PrivateFolder(const std::filesystem::path& parent, bool ownerOnly, Log log,
                  std::string_view prefix = "ferrowpack-");
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    // Removes the folder and its contents, following no link; a folder already
    // gone is no failure. A failure goes to the log (standard error without
    // one). Never throws.
    ~PrivateFolder();

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
    Log log_;
};

namespace pack {

// The name prefix of a pack build's folder, which the sweep takes too.
inline constexpr std::string_view kBuildFolderPrefix = "ferrow-pack-";

// Removes the folders a crashed or killed job left in `folder` (the program's
// temporary base), at least `maxAgeSeconds` old by their last write:
// "ferrowpack-" + 16 lower-case hex digits or 6 letters and digits, and the
// pack build's "ferrow-pack-" + 16 lower-case hex digits. Only real folders of
// this user are touched; files, links and other users' folders stay. Returns
// how many were removed; a removal that fails goes to the log (silent without
// one). An empty path sweeps nothing. Never throws.
std::size_t sweepStaleFolders(const std::filesystem::path& folder, std::int64_t maxAgeSeconds,
                              const PrivateFolder::Log& log) noexcept;

namespace detail {

// The sweep as of `nowNanos` (Unix time in nanoseconds).
std::size_t sweepStaleFoldersAt(const std::filesystem::path& folder, std::int64_t maxAgeSeconds,
                                const PrivateFolder::Log& log, std::int64_t nowNanos) noexcept;

} // namespace detail

} // namespace pack

} // namespace tarn
