#pragma once

// For tests of the locks on a volume where flock is emulated with byte-range
// locks (NFS, SMB): while one lives, every file system counts as such a
// volume, and a child forked meanwhile keeps that.

#include "platform/FileLock.h"

namespace testsupport {

class FlockEmulated
{
public:
    FlockEmulated()
        : before_(korvex::platform::replaceFlockDecision(&neverLocal))
    {
    }
    ~FlockEmulated() { korvex::platform::replaceFlockDecision(before_); }
    FlockEmulated(const FlockEmulated&) = delete;
    FlockEmulated& operator=(const FlockEmulated&) = delete;

private:
    static bool neverLocal(int) noexcept { return false; }

    korvex::platform::FlockDecision before_;
};

} // namespace testsupport
