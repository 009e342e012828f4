#include "tests/ui/VirtualDisplay.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

#if defined(__SANITIZE_ADDRESS__)
// Every program on a virtual display draws SVG text through librsvg, pango and
// fontconfig. fontconfig holds its patterns' elements by offset, not by
// pointer, so the leak checker cannot see that its caches still hold them and
// reports them when the program ends.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace test::ui {

namespace {

// Reads the display number that Xvfb writes to its -displayfd once it is ready.
std::string readDisplayNumber(int fd, int timeoutMs)
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[32];
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(n));
    }
    text.erase(text.find('\n'));
    return text;
}

// Makes the atoms a desktop's window manager would have made. JUCE 7 looks
// them up without making them and sets WM_PROTOCOLS on every window it makes:
// on a bare server that atom is missing and X ends the program with BadAtom.
// The server keeps them (-noreset) after this connection closes.
bool makeDesktopAtoms(const std::string& display)
{
    ::Display* d = ::XOpenDisplay(display.c_str());
    if (d == nullptr)
        return false;
    const char* names[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" };
    for (const char* name : names)
        ::XInternAtom(d, name, False);
    ::XSync(d, False);
    ::XCloseDisplay(d);
    return true;
}

bool waitForExit(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        const auto done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    // The write end is handed to the server under a fixed number, without
    // close-on-exec; everything the child needs is made before the fork.
    const int serverFd = 3;
    std::string fdText = std::to_string(serverFd);
    const char* argv[] = { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1600x1200x24",
                           "-nolisten", "tcp", "-noreset", nullptr };
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        error_ = std::string("cannot fork: ") + std::strerror(errno);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return;
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        if (pipeEnds[1] == serverFd)
            ::fcntl(serverFd, F_SETFD, 0);
        else
            ::dup2(pipeEnds[1], serverFd); // the copy is without close-on-exec
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::execvp("Xvfb", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    const auto number = readDisplayNumber(pipeEnds[0], 60000);
    ::close(pipeEnds[0]);
    if (number.empty()) {
        ::kill(child, SIGKILL);
        waitForExit(child, 10000);
        error_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    server_ = child;
    const auto display = ":" + number;
    if (!makeDesktopAtoms(display)) {
        error_ = "cannot connect to Xvfb on " + display;
        return;
    }
    name_ = display;
    ::setenv("DISPLAY", display.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server_ <= 0)
        return;
    ::kill(server_, SIGTERM);
    if (!waitForExit(server_, 10000)) {
        ::kill(server_, SIGKILL);
        waitForExit(server_, 10000);
    }
    ::unsetenv("DISPLAY");
}

} // namespace test::ui
