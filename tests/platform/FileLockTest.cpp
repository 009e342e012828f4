#include "platform/FileLock.h"

#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
