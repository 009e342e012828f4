#pragma once

// A virtual X display of the test program's own: an Xvfb started with
// -displayfd, so that it picks a free display number and says which once it
// accepts connections. DISPLAY names it while the object lives; the server is
// ended by its process id, and dies with the program should the program crash.

#include <string>
#include <sys/types.h>

namespace test::ui {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool running() const { return server_ > 0 && error_.empty(); }
    // ":<n>" while it runs.
    const std::string& name() const { return name_; }
    // Why the server is not running; empty while it is.
    const std::string& error() const { return error_; }

private:
    pid_t server_ = -1;
    std::string name_;
    std::string error_;
};

} // namespace test::ui
