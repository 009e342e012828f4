#pragma once

// Where a benchmark keeps the files it makes: FERROW_BENCH_DIR when set,
// else `fallback` in the current folder. The folder is made if it is missing.

#include <cstdlib>
#include <filesystem>

namespace benchsupport {

inline std::filesystem::path benchFolder(const char* fallback)
{
    const char* given = std::getenv("FERROW_BENCH_DIR");
    std::filesystem::path dir = given != nullptr && *given != '\0' ? given : fallback;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace benchsupport
