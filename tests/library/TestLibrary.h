#pragma once

// Scratch folders and fresh library files for the library tests.

#include "kit/sql/Db.h"
#include "library/StoreState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace librarytest {

// A fresh, empty folder for the running test under FERROW_TEST_TMP.
inline std::filesystem::path scratchDir()
{
    const char* base = std::getenv("FERROW_TEST_TMP");
    std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp/ferrow-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    auto dir = root / "library" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A new library file made and migrated as the program makes one.
inline tarn::library::StoreState newStore(const std::filesystem::path& path)
{
    auto opened = tarn::library::StoreState::open(path, {}, false, -1);
    if (!opened.ok())
        ADD_FAILURE() << opened.refusal().message << " [" << opened.refusal().detail << "]";
    return std::move(opened).value();
}

// The connection of a new library file in the test's folder.
inline korvex::sql::Db freshLibrary()
{
    return std::move(newStore(scratchDir() / "library.db").connection);
}

} // namespace librarytest
