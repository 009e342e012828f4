/*
 * Follows a partial file from its hidden temporary name through writing and finishing to its final
 * name. The moves here pass false, so an occupied name is refused and the partial file survives
 * for another try. Leaving a scope runs the destructor, after which the folder's entries are
 * counted.
 */
#include "platform/PartialFile.h"

#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

using korvex::platform::PartialFile;

namespace {

std::size_t entries(const std::filesystem::path& dir)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

TEST(PartialFile, HiddenBesideItsTargetAndMovedOnlyOntoAFreeName)
{
    const auto dir = testsupport::scratchFolder();
    std::ofstream(dir / "taken") << "old";
    // With ".partial" added, 250 characters would become 258, over the usual limit of 255 for one
    // name.
    const std::string longName(250, 'n');
    {
        std::error_code error;
        PartialFile file(dir / longName, error);
        ASSERT_FALSE(error) << error.message();
        const std::string name = file.path().filename().string();
        EXPECT_EQ(file.path().parent_path(), dir);
        EXPECT_EQ(name.size(), 32u) << "of fixed length, whatever the target's name";
        EXPECT_EQ(name.front(), '.');
        EXPECT_TRUE(name.ends_with(".partial"));
        ASSERT_FALSE(file.write("abc", 3));
        // Overwrites one byte at offset 1, turning "abc" into "aXc".
        ASSERT_FALSE(file.writeAt("X", 1, 1));
        // Taken before the move, to show that the same file arrives and not a copy.
        const auto id = file.id();
        ASSERT_FALSE(file.finish());

        EXPECT_EQ(file.moveTo(dir / "taken", false).value(), EEXIST);
        EXPECT_EQ(testsupport::bytesOf(dir / "taken"), "old");
        EXPECT_TRUE(std::filesystem::exists(file.path())) << "kept for another name";
        ASSERT_FALSE(file.moveTo(dir / "free", false));
        EXPECT_EQ(korvex::platform::fileIdAt(dir / "free"), id);
    }
    EXPECT_EQ(testsupport::bytesOf(dir / "free"), "aXc");
    EXPECT_EQ(entries(dir), 2u);

    {
        std::error_code error;
        PartialFile dropped(dir / "never", error);
        ASSERT_FALSE(error);
        ASSERT_FALSE(dropped.write("x", 1));
    }
    EXPECT_EQ(entries(dir), 2u) << "a file never moved is removed";

    std::error_code error;
    PartialFile nowhere(dir / "no" / "folder", error);
    EXPECT_EQ(error.value(), ENOENT);
    // After a failed open, writing reports EBADF.
    EXPECT_EQ(nowhere.write("x", 1).value(), EBADF);
}
