#include "platform/Desktop.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace korvex::platform {

std::error_code openInDesktop(const std::string& target)
{
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = { program.data(), argument.data(), nullptr };
    pid_t child = 0;
    if (const int failed = ::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ); failed != 0)
        return { failed, std::generic_category() };
    // xdg-open may stay until the browser it started ends; its exit is
    // collected on a thread of its own so that no caller waits for it.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

bool noDesktopOpener(std::error_code error) noexcept
{
    return error == std::errc::no_such_file_or_directory;
}

} // namespace korvex::platform
