#pragma once

#include <filesystem>
#include <system_error>

namespace korvex::platform {

// Makes the folder with mode 0700 when it is missing (its parents as usual),
// then checks without following links that it is a folder owned by this user
// that no one else may enter. A link, another owner or a wider mode is refused
// with EPERM; nothing is changed on a folder that fails the check.
std::error_code ensurePrivateFolder(const std::filesystem::path& folder);

// Makes the folder and every missing parent, each one made with mode 0700
// (the user's data stays the user's). A folder that is there already is left
// as it is; anything else in the way gives ENOTDIR or EEXIST.
std::error_code createFolders(const std::filesystem::path& folder);

// The user's roaming application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else ~/.local/share.
std::filesystem::path roamingDataFolder();

// The per-user folder of the program's named locks and sockets:
// $XDG_RUNTIME_DIR/ferrow, else the "locks" folder of the default data folder.
// It never depends on FERROW_DATA_DIR, so that every instance of one user
// meets the same locks whatever data folder it runs with. Not created here.
std::filesystem::path lockFolder();

// The one per-user base of every temporary folder of the program:
// $TMPDIR (else /tmp) + "/ferrow-<uid>". Not created here: use
// ensurePrivateFolder before putting anything in it.
std::filesystem::path temporaryBase();

} // namespace korvex::platform
