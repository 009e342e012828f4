#pragma once

// Child processes of a test: a program started from an argument list, its
// standard output read line by line, stopped by its destructor (it dies with
// the test process too, so a failing or crashing test leaves nothing
// running); and a forked child that runs a piece of the test where it cannot
// touch the test process (limits, another user, a private mount namespace).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace test {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { stop(); }

    // Starts argv[0] (looked up on PATH). Its standard output goes to a pipe
    // that readLine reads when `pipeOutput`, else with its errors to `logPath`.
    bool start(const std::vector<std::string>& argv, const std::string& logPath, bool pipeOutput = false)
    {
        int fds[2] = {-1, -1};
        if (pipeOutput && pipe2(fds, O_CLOEXEC) != 0)
            return false;
        // Everything the child needs is made before the fork: after it only
        // async-signal-safe calls run.
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                dup2(log, STDERR_FILENO);
                if (!pipeOutput)
                    dup2(log, STDOUT_FILENO);
            }
            if (pipeOutput)
                dup2(fds[1], STDOUT_FILENO);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (pipeOutput) {
            close(fds[1]);
            out_ = fds[0];
        }
        return true;
    }

    // One line of the child's standard output, or "" after `ms`.
    std::string readLine(int ms)
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (out_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            char c = 0;
            if (read(out_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    // How the child ended, once it has within `ms` (128 + the signal that
    // ended it); none while it runs on.
    std::optional<int> exitCode(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    // SIGTERM, then SIGKILL after a second; waits for the child.
    void stop(int signal = SIGTERM)
    {
        if (pid_ > 0) {
            kill(pid_, signal);
            int status = 0;
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (pid_ > 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                pid_ = -1;
            }
        }
        if (out_ >= 0) {
            close(out_);
            out_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// Runs `body` in a forked child and returns the text it returned, or a text
// saying why it gave none. For what must not touch the test process itself
// (limits, namespaces, another user).
inline std::string runInChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        } catch (...) {
            out = "unknown exception";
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

// What inMountNamespace returns when the system gives no namespace.
inline const std::string kNoMountNamespace = "no mount namespace";

// Runs `body` in a child with a private mount namespace, so that it can bind
// mounts that no other process sees; kNoMountNamespace where the system
// refuses one (no privilege, user namespaces off).
inline std::string inMountNamespace(const std::function<std::string()>& body)
{
    return runInChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = geteuid();
            const gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return kNoMountNamespace;
            const auto put = [](const char* file, const std::string& text) {
                const int fd = open(file, O_WRONLY | O_CLOEXEC);
                const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
                if (fd >= 0)
                    close(fd);
                return ok;
            };
            if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
                || !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                return kNoMountNamespace;
        }
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kNoMountNamespace;
        return body();
    });
}

// A bind mount of `from` on the folder `at`, in the calling process's mount
// namespace.
inline bool bindMount(const std::string& from, const std::string& at)
{
    return mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

} // namespace test
