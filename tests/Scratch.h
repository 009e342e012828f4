#pragma once

// The scratch folder of the running test, shared by every test program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// A fresh, empty folder for the running test under the test program's
// FERROW_TEST_TMP, named after the test's suite and name (the "/" of a
// parameterised name made "_"), so that tests running side by side never
// meet each other's files.
inline std::filesystem::path scratchFolder()
{
    const char* base = std::getenv("FERROW_TEST_TMP");
    const std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp/ferrow-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    std::replace(name.begin(), name.end(), '/', '_');
    const auto dir = root / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole content of a file; empty when it cannot be read.
inline std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport
