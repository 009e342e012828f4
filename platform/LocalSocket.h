#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace korvex::platform {

// Unix-domain stream sockets named by a folder and a plain file name. A path
// longer than a socket address holds is reached through the folder's open
// descriptor (/proc/self/fd/<n>/<name>), never cut short. The descriptors
// returned are close-on-exec; the caller closes them.

// Binds a new socket at folder/name and listens on it. Whatever stands at
// that name is removed first when `replaceExisting` is true (only call it so
// while holding the lock that owns the name); otherwise an existing entry
// gives EADDRINUSE.
int listenLocal(const std::filesystem::path& folder, const std::string& name, bool replaceExisting,
                std::error_code& error);

// Connects to the socket at folder/name (blocking).
int connectLocal(const std::filesystem::path& folder, const std::string& name, std::error_code& error);

// The user id of the process at the other end of a connected socket.
std::optional<uid_t> peerUser(int socket) noexcept;

} // namespace korvex::platform
