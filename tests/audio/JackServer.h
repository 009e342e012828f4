#pragma once

// A JACK server with the dummy backend, started and stopped by the test under
// a unique name, and the child processes around it. Every child dies with the
// test process (PR_SET_PDEATHSIG) and is stopped by its destructor, so a
// failing or crashing test leaves no server behind.

#include "tests/ChildProcess.h"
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
