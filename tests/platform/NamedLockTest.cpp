/*
 * Checks that a named lock has one holder at a time, both between objects of one process and
 * between processes. Each test gets its own runtime folder through the environment, so locks of
 * different tests cannot meet. Children made by fork inherit that setting and therefore compete
 * for the same lock files.
 */
#include "platform/NamedLock.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using korvex::platform::NamedLock;

namespace {

class NamedLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime_ = testsupport::scratchFolder();
        ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }

    // The state a NamedLock of that name gets in a child process.
    static NamedLock::State stateInChild(const std::string& name)
    {
        // The child reports its state as its exit status and leaves through _exit, which skips
        // destructors and the test framework's own shutdown code.
        const pid_t pid = ::fork();
        if (pid == 0) {
            NamedLock lock(name);
            ::_exit(static_cast<int>(lock.state()));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // An exit status carries 8 bits, so this works as long as the state values stay within 0
        // to 255.
        return static_cast<NamedLock::State>(WEXITSTATUS(status));
    }

    std::filesystem::path runtime_;
};

} // namespace

TEST_F(NamedLockTest, ExcludesOtherObjectsOfThisProcess)
{
    auto first = std::make_unique<NamedLock>("Ferrow-library-803-1f");
    ASSERT_EQ(first->state(), NamedLock::State::held);
    {
        NamedLock second("Ferrow-library-803-1f");
        EXPECT_EQ(second.state(), NamedLock::State::heldElsewhere);
    }
    // Destroying the refused object must not drop the first one's lock.
    EXPECT_EQ(stateInChild("Ferrow-library-803-1f"), NamedLock::State::heldElsewhere);
    NamedLock other("Ferrow-library-803-20");
    EXPECT_TRUE(other.held()) << "another name is another lock";

    // Only the real holder's destruction frees the name, which a new process then confirms.
    first.reset();
    EXPECT_EQ(stateInChild("Ferrow-library-803-1f"), NamedLock::State::held);
}

TEST_F(NamedLockTest, ExcludesOtherProcesses)
{
    // Two pipes order the processes without sleeping: the child reports on one that it has tried
    // the lock, then waits on the other until it may exit.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        NamedLock lock("Ferrow-library-1-2");
        const char held = lock.held() ? 'y' : 'n';
        (void)::write(ready[1], &held, 1);
        char c;
        (void)::read(release[0], &c, 1);
        ::_exit(0);
    }
    char held = 0;
    // Blocks until the child has tried the lock, so the attempt below cannot come too early.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    {
        NamedLock mine("Ferrow-library-1-2");
        EXPECT_EQ(mine.state(), NamedLock::State::heldElsewhere);
    }
    (void)::write(release[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    NamedLock after("Ferrow-library-1-2");
    EXPECT_TRUE(after.held()) << "the lock ends with its holder";
}

TEST_F(NamedLockTest, LockFolderIsOwnerOnly)
{
    NamedLock lock("Ferrow-single-instance");
    ASSERT_TRUE(lock.held());
    struct stat st {};
    ASSERT_EQ(::lstat((runtime_ / "ferrow").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(NamedLockTest, UnusableFolderOrNameIsReported)
{
    // A regular file cannot contain the lock folder, so no lock can be made below it.
    std::ofstream(runtime_ / "file") << "x";
    ::setenv("XDG_RUNTIME_DIR", (runtime_ / "file").c_str(), 1);
    EXPECT_EQ(NamedLock("Ferrow-library-1-2").state(), NamedLock::State::folderNotWritable);

    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    EXPECT_EQ(NamedLock("../escape").state(), NamedLock::State::folderNotWritable);
    EXPECT_EQ(NamedLock("").state(), NamedLock::State::folderNotWritable);

    // A link planted under the lock's name is not followed.
    ASSERT_TRUE(NamedLock("Ferrow-probe").held());
    // The probe lock above has already created the "ferrow" folder, without which the link could
    // not be placed.
    std::filesystem::create_symlink(runtime_ / "file", runtime_ / "ferrow" / "Ferrow-planted");
    EXPECT_EQ(NamedLock("Ferrow-planted").state(), NamedLock::State::folderNotWritable);
}
