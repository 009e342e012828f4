#pragma once

// Scratch folders and an unprivileged child process for the store tests.

#include "tests/ChildProcess.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace storetest {

// The running test's scratch folder, reachable by the unprivileged child of
// runAsNobody.
inline std::filesystem::path scratchDir()
{
    auto dir = testsupport::scratchFolder();
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    return dir;
}

// Runs `body` in a forked child that has dropped to the user and group 65534
// ("nobody") and returns what it returned, or a text saying why it did not.
// Root passes every permission check, so read-only and permission cases are
// made this way.
inline std::string runAsNobody(const std::function<std::string()>& body)
{
    return test::runInChild([&]() -> std::string {
        if (setgroups(0, nullptr) != 0 && getuid() == 0)
            return "setgroups failed";
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            return "could not drop to nobody";
        return body();
    });
}

} // namespace storetest
