#pragma once

// Making a new library file that a kill at any moment cannot leave half made.

#include "library/LibraryFile.h"

#include <filesystem>
#include <memory>

namespace tarn::library::detail {

// The hidden name beside the path under which a new library file is made:
// "." + its name + ".new".
std::filesystem::path makingName(const std::filesystem::path& path);

// Makes a complete library file at the path. It is made under makingName in
// the same folder, locked from its creation on, given the storage settings
// and every migration, synced, and then moved onto the path without replacing
// anything, the folder synced: the path only ever shows a complete library.
// A file of that hidden name left by a making that died (a regular file no
// process holds) is removed first, with its journal; one another process is
// making gives code 9. Gives the new file's lock, held; nullptr when a file
// came to the path meanwhile (then nothing of the making is left). Throws a
// Refusal or the store layer's error; the hidden file is removed then.
std::unique_ptr<LibraryLock> makeLibraryFile(const std::filesystem::path& path);

} // namespace tarn::library::detail
