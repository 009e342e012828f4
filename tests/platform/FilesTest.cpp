/*
 * Runs the file helpers against real files, folders, pipes and mounts. The moving and syncing
 * helpers return an error code, so EXPECT_FALSE on such a call means it succeeded, and value() is
 * compared with the errno expected on failure. The move tests also look at what is left on disk,
 * since a refused move must keep both the source and the target.
 */
#include "platform/Files.h"

#include "tests/ChildProcess.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace korvex::platform;

using testsupport::contentOf;

TEST(MoveIntoPlace, NeverReplacesUnlessAsked)
{
    const auto dir = testsupport::scratchFolder();
    std::ofstream(dir / "new") << "new";
    std::ofstream(dir / "target") << "old";

    EXPECT_EQ(moveIntoPlace(dir / "new", dir / "target", false).value(), EEXIST);
    EXPECT_EQ(contentOf(dir / "target"), "old");
    EXPECT_EQ(contentOf(dir / "new"), "new") << "the source stays when refused";

    EXPECT_FALSE(moveIntoPlace(dir / "new", dir / "target", true));
    EXPECT_EQ(contentOf(dir / "target"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));

    std::ofstream(dir / "second") << "2";
    EXPECT_FALSE(moveIntoPlace(dir / "second", dir / "fresh", false));
    EXPECT_EQ(contentOf(dir / "fresh"), "2");
    EXPECT_FALSE(std::filesystem::exists(dir / "second"));

    EXPECT_EQ(moveIntoPlace(dir / "absent", dir / "x", false).value(), ENOENT);
    std::ofstream(dir / "third") << "3";
    // Permission to replace does not create the missing parent folder.
    EXPECT_EQ(moveIntoPlace(dir / "third", dir / "no" / "folder", true).value(), ENOENT);
}

TEST(FileKinds, LinksAndMountPoints)
{
    const auto dir = testsupport::scratchFolder();
    // The target does not exist, so the link itself must be examined, not what it points to.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(isLink(dir / "dangling"));
    EXPECT_FALSE(isLink(dir));
    EXPECT_FALSE(isLink(dir / "absent"));

    EXPECT_TRUE(isMountPoint("/"));
    EXPECT_TRUE(isMountPoint("/proc"));
    EXPECT_FALSE(isMountPoint(dir));
    EXPECT_FALSE(isMountPoint(dir / "dangling"));
}

// The two folders are on one file system, so comparing device numbers with the parent folder would
// not reveal this mount.
TEST(FileKinds, ABindMountFromTheSameFileSystemIsAMountPoint)
{
    const auto dir = testsupport::scratchFolder();
    std::filesystem::create_directories(dir / "source");
    std::filesystem::create_directories(dir / "at");
    // The mount is made in a namespace apart from the test's own, and the findings come back as
    // text to be checked here.
    const std::string seen = test::inMountNamespace([&]() -> std::string {
        if (!test::bindMount(dir / "source", dir / "at"))
            return "bind failed";
        return std::string(isMountPoint(dir / "at") ? "mount" : "folder") + (isMountPoint(dir / "source") ? " mount" : " folder");
    });
    // Checked first, because a system without such namespaces would otherwise fail the comparison.
    if (seen == test::kNoMountNamespace)
        GTEST_SKIP() << "this system gives the test no mount namespace";
    EXPECT_EQ(seen, "mount folder");
}

TEST(RenameNoReplace, MovesAFolderOnlyWhereNothingStands)
{
    const auto dir = testsupport::scratchFolder();
    std::filesystem::create_directories(dir / "staged");
    std::ofstream(dir / "staged" / "f") << "new";
    std::filesystem::create_directories(dir / "empty");
    std::ofstream(dir / "file") << "old";

    // A plain rename would put a folder in place of an empty one.
    EXPECT_EQ(renameNoReplace(dir / "staged", dir / "empty").value(), EEXIST) << "not even an empty folder";
    EXPECT_EQ(renameNoReplace(dir / "staged", dir / "file").value(), EEXIST);
    EXPECT_EQ(contentOf(dir / "file"), "old");
    EXPECT_FALSE(renameNoReplace(dir / "staged", dir / "placed"));
    EXPECT_EQ(contentOf(dir / "placed" / "f"), "new");
    EXPECT_FALSE(std::filesystem::exists(dir / "staged"));
}

TEST(Writeback, StartsOrWaitsOnAWrittenFileAndReportsWhatCannotBeWritten)
{
    const auto dir = testsupport::scratchFolder();
    const auto file = dir / "f";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string data(1 << 20, 'x');
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    EXPECT_FALSE(startWriteback(fd));
    EXPECT_EQ(openFileSize(fd), static_cast<std::int64_t>(data.size()));
    // Covers bytes 4096 to 69631, well inside the 1048576 written.
    EXPECT_FALSE(waitWriteback(fd, 4096, 65536));
    EXPECT_FALSE(waitWriteback(fd, 0, 0));
    EXPECT_FALSE(syncData(fd));
    // Starts at 2097152, one mebibyte past the end of the file.
    EXPECT_FALSE(waitWriteback(fd, 1 << 21, 4096)) << "past the end is nothing to write";
    ::close(fd);
    EXPECT_EQ(contentOf(file), data);

    EXPECT_EQ(startWriteback(-1).value(), EBADF);
    EXPECT_EQ(waitWriteback(-1, 0, 0).value(), EBADF);
    EXPECT_EQ(syncData(-1).value(), EBADF);
    EXPECT_EQ(openFileSize(-1), std::nullopt);
    // A pipe is a valid descriptor without file offsets, hence ESPIPE and not EBADF.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(startWriteback(pipeEnds[1]).value(), ESPIPE);
    EXPECT_EQ(waitWriteback(pipeEnds[1], 0, 0).value(), ESPIPE);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(Sync, FilesAndFolders)
{
    const auto dir = testsupport::scratchFolder();
    std::ofstream(dir / "f") << "x";
    EXPECT_FALSE(syncFile(dir / "f"));
    EXPECT_FALSE(syncFolder(dir));
    EXPECT_EQ(syncFolder(dir / "f").value(), ENOTDIR);
    EXPECT_EQ(syncFile(dir / "absent").value(), ENOENT);
}

TEST(WriteAll, WritesEveryByteThroughPartialWritesAndClosesItsDescriptor)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // More than a pipe holds, so that writes come back partial.
    const std::string bytes(std::size_t{1} << 20, 'x');
    std::string got;
    // The reader must run alongside the write, which would otherwise block for good once the pipe
    // is full.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
    });
    {
        // Leaving this scope closes the write end; only then does read return 0, letting the loop
        // and later the join finish.
        Descriptor out(fds[1]);
        EXPECT_TRUE(writeAll(out.get(), bytes.data(), bytes.size()));
    }
    EXPECT_EQ(::fcntl(fds[1], F_GETFD), -1) << "closed when its holder ended";
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(got, bytes);

    // Closing a holder with no descriptor counts as success.
    Descriptor unopened;
    EXPECT_TRUE(unopened.close());
    // Cleared so that the EBADF below cannot be left over from an earlier call.
    errno = 0;
    EXPECT_FALSE(writeAll(-1, "x", 1));
    EXPECT_EQ(errno, EBADF);
}
