#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh scratch folder of the test build tree for one test.
inline std::filesystem::path testFolder(const std::string& name)
{
    const char* base = std::getenv("FERROW_TEST_TMP");
    auto dir = std::filesystem::path(base ? base : "/tmp/ferrow-tests")
        / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
