/*
 * Checks that a file's identity is the same through its names, through a symbolic link and through
 * an open descriptor, and that a missing path or unusable descriptor yields an empty result.
 */
#include "platform/FileId.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

using namespace korvex::platform;

TEST(FileId, NamesOfOneFileAgreeAndOtherFilesDiffer)
{
    const auto dir = testsupport::scratchFolder();
    std::ofstream(dir / "a") << "a";
    std::ofstream(dir / "b") << "b";
    std::filesystem::create_hard_link(dir / "a", dir / "hard");
    std::filesystem::create_symlink(dir / "a", dir / "soft");

    const auto a = fileIdAt(dir / "a");
    ASSERT_TRUE(a);
    EXPECT_NE(a->inode, 0u);
    EXPECT_EQ(fileIdAt(dir / "hard"), a);
    // The link is followed: its own inode would differ from that of the file.
    EXPECT_EQ(fileIdAt(dir / "soft"), a);
    EXPECT_NE(fileIdAt(dir / "b"), a);

    const int fd = ::open((dir / "hard").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fileIdOf(fd), a);
    ::close(fd);
}

TEST(FileId, NothingToReadGivesNone)
{
    const auto dir = testsupport::scratchFolder();
    EXPECT_FALSE(fileIdAt(dir / "absent"));
    EXPECT_FALSE(fileIdOf(-1));

    const int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Nothing is opened after the close, so the number has not been reused here.
    EXPECT_FALSE(fileIdOf(fd)) << "a closed descriptor";
}
