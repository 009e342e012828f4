#pragma once

#include <string>

namespace korvex::platform {

// A named lock that excludes other processes and other NamedLock objects of
// this process alike: flock on a file of that name in the per-user lock
// folder. It is entered at construction without waiting and left at
// destruction; closing any other descriptor on the file never drops it.
class NamedLock {
public:
    enum class State {
        held,              // this object entered the lock
        heldElsewhere,     // another holder has it
        folderNotWritable, // the lock folder cannot be made or written
        volumeCannotLock,  // the file system there cannot hold the lock
    };

    // The name must be a plain file name (no "/", not "." or "..").
    explicit NamedLock(const std::string& name);
    ~NamedLock();

    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    State state() const noexcept { return state_; }
    bool held() const noexcept { return state_ == State::held; }

private:
    int fd_ = -1;
    State state_ = State::volumeCannotLock;
};

} // namespace korvex::platform
