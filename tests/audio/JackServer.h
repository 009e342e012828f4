#pragma once

// A JACK server with the dummy backend, started and stopped by the test under
// a unique name, and the child processes around it. Every child dies with the
// test process (PR_SET_PDEATHSIG) and is stopped by its destructor, so a
// failing or crashing test leaves no server behind.

#include "tests/audio/MessagePump.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// A scratch folder of the build tree for this test program.
inline std::string scratchFolder()
{
    const char* base = std::getenv("FERROW_TEST_TMP");
    std::string folder = base != nullptr && *base != '\0' ? base : "/tmp";
    juce::File(folder).createDirectory();
    return folder;
}

inline std::string uniqueServerName()
{
    static std::atomic<int> count{0};
    return "ferrow-test-" + std::to_string(getpid()) + "-" + std::to_string(count.fetch_add(1)) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
}

class JackServer {
public:
    // Names the server for this process's JACK clients (JUCE's JACK type and
    // every libjack client read JACK_DEFAULT_SERVER when they connect).
    explicit JackServer(double rate = 48000.0) : name_(uniqueServerName()), rate_(rate)
    {
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    }

    const std::string& name() const { return name_; }

    bool start()
    {
        return process_.start({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r",
                               std::to_string(static_cast<int>(rate_)), "-p", "256", "-C", "8", "-P", "8"},
                              scratchFolder() + "/" + name_ + ".log");
    }

    // True once JUCE's JACK type lists the server's "system" client.
    bool waitUntilListed(int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(150)); // jackd's usual start-up
        while (std::chrono::steady_clock::now() < end) {
            std::unique_ptr<juce::AudioIODeviceType> type(juce::AudioIODeviceType::createAudioIODeviceType_JACK());
            type->scanForDevices();
            if (type->getDeviceNames(true).contains("system") && type->getDeviceNames(false).contains("system"))
                return true;
            if (!process_.running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // True once the manager's own JACK type lists the server's "system" client
    // (a client may fail to connect while other servers of other tests start).
    static bool waitUntilManagerLists(juce::AudioDeviceManager& manager, int ms = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            for (auto* type : manager.getAvailableDeviceTypes())
                if (type->getTypeName() == "JACK") {
                    if (type->getDeviceNames(true).contains("system") && type->getDeviceNames(false).contains("system"))
                        return true;
                    type->scanForDevices();
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Stops the server and removes what its clients left in /dev/shm (a client
    // that outlives its server cannot remove its semaphores).
    void stop(int signal = SIGTERM)
    {
        process_.stop(signal);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().find("_" + name_ + "_") != std::string::npos)
                std::filesystem::remove(entry.path(), ec);
    }

    bool running() { return process_.running(); }

private:
    std::string name_;
    double rate_;
    ChildProcess process_;
};

} // namespace test
