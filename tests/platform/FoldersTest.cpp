/*
 * Checks the folder functions on the real file system and environment. In these calls an empty
 * error code means success, so EXPECT_FALSE asserts that a call worked. The folder tests build
 * trees under a scratch base, call the function and read the permission bits back. The last test
 * sets and unsets process-wide environment variables step by step, so the order of its lines
 * decides which fallback is seen.
 */
#include "platform/Folders.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

using namespace korvex::platform;

namespace {

mode_t modeOf(const std::filesystem::path& p)
{
    // Zeroed first, so a failed lstat yields mode 0 and never passes for 0700. lstat reports on a
    // link itself, not on its target.
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(PrivateFolder, IsMadeOwnerOnlyWithItsParents)
{
    const auto base = testsupport::scratchFolder();
    const auto folder = base / "a" / "b";
    EXPECT_FALSE(ensurePrivateFolder(folder));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_FALSE(ensurePrivateFolder(folder)) << "a second call accepts it";
}

TEST(PrivateFolder, RefusesWhatIsNotOwnerOnlyAndChangesNothing)
{
    const auto base = testsupport::scratchFolder();

    const auto wide = base / "wide";
    std::filesystem::create_directory(wide);
    ::chmod(wide.c_str(), 0755);
    // 0755 lets group and others in, so the folder is refused; the mode is read again to show that
    // it was not tightened instead.
    EXPECT_EQ(ensurePrivateFolder(wide).value(), EPERM);
    EXPECT_EQ(modeOf(wide), 0755u);

    const auto target = base / "target";
    ASSERT_FALSE(ensurePrivateFolder(target));
    const auto link = base / "link";
    std::filesystem::create_directory_symlink(target, link);
    // The target alone has just been accepted, so EPERM here comes from the link itself.
    EXPECT_EQ(ensurePrivateFolder(link).value(), EPERM);

    const auto file = base / "file";
    std::ofstream(file) << "x";
    EXPECT_EQ(ensurePrivateFolder(file).value(), ENOTDIR);

    const auto foreign = base / "foreign";
    ASSERT_FALSE(ensurePrivateFolder(foreign));
    // Giving a folder to another user needs root, so this step is skipped in ordinary runs.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(ensurePrivateFolder(foreign).value(), EPERM) << "another user's folder";
    }
}

TEST(Folders, AreMadeOwnerOnlyWithTheirParentsAndLeaveWhatIsThere)
{
    const auto base = testsupport::scratchFolder();
    ::chmod(base.c_str(), 0755);
    EXPECT_FALSE(createFolders(base / "a" / "b" / "c"));
    for (const auto& made : { base / "a", base / "a" / "b", base / "a" / "b" / "c" })
        EXPECT_EQ(modeOf(made), 0700u) << made;
    // The base was set to 0755 beforehand so that a stray change to 0700 would show.
    EXPECT_EQ(modeOf(base), 0755u) << "a folder that was there stays as it was";
    EXPECT_FALSE(createFolders(base / "a")) << "there already";

    std::ofstream(base / "file") << "x";
    EXPECT_EQ(createFolders(base / "file").value(), ENOTDIR);
    EXPECT_EQ(createFolders(base / "file" / "below").value(), ENOTDIR);
}

TEST(UserFolders, FollowTheEnvironment)
{
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(lockFolder(), "/run/user/1234/ferrow");

    ::setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // A relative runtime folder is passed over, and the locks move below the data folder.
    EXPECT_EQ(lockFolder(), "/data/home/Ferrow/locks");
    EXPECT_EQ(roamingDataFolder(), "/data/home");

    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(roamingDataFolder(), "/home/someone/.local/share");
    EXPECT_EQ(lockFolder(), "/home/someone/.local/share/Ferrow/locks");

    ::setenv("TMPDIR", "/scratch", 1);
    EXPECT_EQ(temporaryBase(), "/scratch/ferrow-" + std::to_string(::geteuid()));
    ::unsetenv("TMPDIR");
    EXPECT_EQ(temporaryBase(), "/tmp/ferrow-" + std::to_string(::geteuid()));
}
