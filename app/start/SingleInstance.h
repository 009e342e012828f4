#pragma once

// One instance per user. The first start holds a named lock and listens on a
// Unix socket beside it, in the user's lock folder; a later start finds the
// lock taken, sends its working directory and arguments to the running one,
// and ends. Only this user's processes are heard.

#include "platform/NamedLock.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarn {

// What a later start sends: its working directory (absolute, UTF-8) and its
// UTF-8 arguments.
struct HandOff
{
    std::string workingDirectory;
    std::vector<std::string> arguments;

    friend bool operator==(const HandOff&, const HandOff&) = default;
};

class SingleInstance {
public:
    enum class Role {
        first,     // this process holds the lock and listens
        second,    // another instance holds it: hand off and end
        unguarded, // the lock folder cannot hold the lock: run alone, unheard
    };

    static constexpr const char* kLockName = "Ferrow-instance";
    static constexpr const char* kSocketName = "Ferrow-instance.socket";

    // Takes the lock. As the first, listens and passes each later start's
    // hand-off to `received` through a call posted to the message thread
    // (dropped once this object is gone).
    explicit SingleInstance(std::function<void(const HandOff&)> received);
    ~SingleInstance();

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Role role() const noexcept { return role_; }

    // As a later start: connects to the running instance (retrying for about
    // 2 s, the gap between its lock and its listening), sends this process's
    // working directory and the arguments, and waits for the answer. True
    // when the running instance took them.
    static bool handOff(const std::vector<std::string>& arguments);

private:
    void listen();

    korvex::platform::NamedLock lock_;
    std::filesystem::path folder_;
    Role role_ = Role::unguarded;
    int listener_ = -1;
    int wake_[2] = { -1, -1 };
    std::shared_ptr<std::function<void(const HandOff&)>> received_;
    std::thread thread_;
};

namespace detail {
// A hand-off message as sent: each field followed by a NUL byte, the working
// directory first.
std::string encodeHandOff(const HandOff& handOff);
// The message read back: none unless it ends in NUL and its working directory
// is absolute UTF-8; arguments that are not UTF-8 are left out.
std::optional<HandOff> decodeHandOff(const std::string& message);
} // namespace detail

} // namespace tarn
