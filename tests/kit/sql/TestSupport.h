#pragma once

// Scratch folders and an unprivileged child process for the store tests.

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
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        if (setgroups(0, nullptr) != 0 && getuid() == 0) {
            out = "setgroups failed";
        } else if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
            out = "could not drop to nobody";
        } else {
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("exception: ") + e.what();
            } catch (...) {
                out = "unknown exception";
            }
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string result;
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "child did not exit";
    return result;
}

} // namespace storetest
