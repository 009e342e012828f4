#include "platform/FileLock.h"

#include "tests/kit/sql/TestSupport.h"
#include "tests/platform/FlockEmulated.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using korvex::platform::FileId;
using korvex::platform::FileLock;
using korvex::platform::fileIdAt;

namespace {

// What a child process gets: its exit status is the lock's state.
int stateInChild(const std::function<FileLock()>& take)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(static_cast<int>(take().state()));
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int stateOf(FileLock::State state) { return static_cast<int>(state); }

// Whether some process other than the caller holds a POSIX lock on the file.
bool posixLockedElsewhere(const std::filesystem::path& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        ::_exit(fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Whether another process can flock the file itself.
bool flockFreeElsewhere(const std::filesystem::path& path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

std::string lockName(const FileId& id) { return "lock-" + std::to_string(id.inode); }

} // namespace

TEST(FileLock, KeepsOutEveryOtherOpenOfTheFile)
{
    const auto dir = storetest::scratchDir();
    const auto path = dir / "file";
    std::ofstream(path) << "x";
    const FileId id = *fileIdAt(path);

    auto first = std::make_unique<FileLock>(path, id);
    ASSERT_TRUE(first->held());
    EXPECT_GE(first->descriptor(), 0);
    EXPECT_EQ(FileLock(path, id).state(), FileLock::State::heldElsewhere) << "another open of this process";
    EXPECT_EQ(stateInChild([&] { return FileLock(path, id); }), stateOf(FileLock::State::heldElsewhere));
    first.reset();
    EXPECT_EQ(stateInChild([&] { return FileLock(path, id); }), stateOf(FileLock::State::held));

    // A new file is locked before anyone else can have it; an existing name
    // is never taken over.
    const FileLock made = FileLock::create(dir / "new", 0600);
    ASSERT_TRUE(made.held());
    EXPECT_EQ(stateInChild([&] { return FileLock(dir / "new", *fileIdAt(dir / "new")); }),
              stateOf(FileLock::State::heldElsewhere));
    const FileLock again = FileLock::create(dir / "new", 0600);
    EXPECT_EQ(again.state(), FileLock::State::cannotOpen);
    EXPECT_EQ(again.error(), EEXIST);
}

// Closing a descriptor on a file drops every POSIX lock the process holds on
// it. A lock that finds something else at its path opens nothing for real,
// so a POSIX lock on that other file stays; and it never opens a FIFO.
TEST(FileLock, OpensNothingButTheExpectedRegularFile)
{
    const auto dir = storetest::scratchDir();
    std::ofstream(dir / "expected") << "x";
    const FileId expected = *fileIdAt(dir / "expected");
    std::ofstream(dir / "other") << "y";
    const int other = ::open((dir / "other").c_str(), O_RDWR);
    struct flock posix {};
    posix.l_type = F_WRLCK;
    posix.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_SETLK, &posix), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    for (const char* name : {"other", "fifo", ".", "absent"}) {
        const FileLock lock(dir / name, expected);
        EXPECT_EQ(lock.state(), FileLock::State::notThatFile) << name;
        EXPECT_EQ(lock.descriptor(), -1) << name;
    }
    EXPECT_TRUE(posixLockedElsewhere(dir / "other"));
    ::close(other);
}

TEST(FileLock, AFileThatMayNotBeReadCannotBeOpened)
{
    const auto dir = storetest::scratchDir();
    std::ofstream(dir / "private") << "x";
    ASSERT_EQ(::chmod((dir / "private").c_str(), 0600), 0);
    const FileId id = *fileIdAt(dir / "private");
    const std::string seen = storetest::runAsNobody([&] {
        const FileLock lock(dir / "private", id);
        return std::to_string(stateOf(lock.state())) + " " + std::to_string(lock.error());
    });
    EXPECT_EQ(seen, std::to_string(stateOf(FileLock::State::cannotOpen)) + " " + std::to_string(EACCES));
}

// Where flock is emulated with byte-range locks on a server (NFS, SMB), the
// file itself is never flocked. A lock given a fallback name takes the named
// lock of that name in its place and keeps the file open; without one, the
// file cannot be locked, and a file made for the lock is removed again.
TEST(FileLock, WhereFlockIsEmulatedTheFallbackNamedLockStandsIn)
{
    const auto dir = storetest::scratchDir();
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    std::ofstream(dir / "file") << "x";
    const FileId id = *fileIdAt(dir / "file");
    const testsupport::FlockEmulated emulated;

    const FileLock unnamed(dir / "file", id);
    EXPECT_EQ(unnamed.state(), FileLock::State::cannotLock);
    EXPECT_EQ(unnamed.error(), ENOLCK);
    EXPECT_EQ(unnamed.descriptor(), -1);
    EXPECT_EQ(FileLock::create(dir / "unnamed", 0600).state(), FileLock::State::cannotLock);
    EXPECT_FALSE(std::filesystem::exists(dir / "unnamed"));

    auto first = std::make_unique<FileLock>(dir / "file", id, lockName);
    ASSERT_TRUE(first->held());
    EXPECT_TRUE(first->byName());
    EXPECT_GE(first->descriptor(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "run" / "ferrow" / lockName(id)));
    EXPECT_TRUE(flockFreeElsewhere(dir / "file")) << "the file itself is not flocked";
    EXPECT_EQ(FileLock(dir / "file", id, lockName).state(), FileLock::State::heldElsewhere) << "in this process";
    EXPECT_EQ(stateInChild([&] { return FileLock(dir / "file", id, lockName); }),
              stateOf(FileLock::State::heldElsewhere));
    first.reset();
    EXPECT_EQ(stateInChild([&] { return FileLock(dir / "file", id, lockName); }), stateOf(FileLock::State::held));

    const FileLock made = FileLock::create(dir / "new", 0600, lockName);
    ASSERT_TRUE(made.held());
    EXPECT_TRUE(made.byName());
    EXPECT_EQ(stateInChild([&] { return FileLock(dir / "new", *fileIdAt(dir / "new"), lockName); }),
              stateOf(FileLock::State::heldElsewhere));

    // The named lock needs its folder.
    std::ofstream(dir / "not-a-folder") << "x";
    ::setenv("XDG_RUNTIME_DIR", (dir / "not-a-folder").c_str(), 1);
    EXPECT_EQ(FileLock(dir / "file", id, lockName).state(), FileLock::State::folderNotWritable);
    EXPECT_EQ(FileLock::create(dir / "unlockable", 0600, lockName).state(), FileLock::State::folderNotWritable);
    EXPECT_FALSE(std::filesystem::exists(dir / "unlockable"));
}
