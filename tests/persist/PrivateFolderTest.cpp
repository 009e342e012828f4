// Private temporary folders: made owner-only or plain, removed with what they
// hold, and the sweep of the ones a killed job left behind.

#include "persist/PrivateFolder.h"

#include "model/PackRefusal.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using tarn::PrivateFolder;
using tarn::pack::detail::Refused;

namespace {

struct Lines
{
    std::vector<std::string> lines;
    // The callback captures `this`, so the Lines must stay where it is until the folder holding
    // the callback is gone. The folder logs from its destructor, which is why the tests declare
    // the Lines first.
    PrivateFolder::Log log()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// lstat does not follow a link, so a link standing in for a folder fails S_ISDIR. The struct
// starts zeroed, so after a failed call the callers compare zeros and not stray memory.
struct stat statOf(const std::filesystem::path& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

} // namespace

TEST(PrivateTempFolder, OwnerOnlyIsThisUsersAloneAndGoesWithWhatItHolds)
{
    const auto base = storetest::scratchDir() / "base";
    std::filesystem::path made;
    {
        // Nothing has created `base` yet; the owner-only constructor makes the parent as well as
        // the folder.
        PrivateFolder folder(base, true, {});
        made = folder.path();
        EXPECT_EQ(made.parent_path(), base);
        const std::string name = made.filename().string();
        // The prefix is 11 characters and 16 lowercase hex digits follow, 11 + 16 = 27. The search
        // for a foreign character starts at index 11, just past the prefix. The sweep tested below
        // recognises this form, so the two must change together.
        EXPECT_TRUE(name.size() == 27 && name.starts_with("ferrowpack-")
                    && name.find_first_not_of("0123456789abcdef", 11) == std::string::npos)
            << name;
        const struct stat st = statOf(made);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask 07777 takes in the setuid, setgid and sticky bits too, so none of them may be
        // set either.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(statOf(base).st_mode & 07777, 0700u) << "the parent is made owner-only too";

        // A nested file makes the folder non-empty, so its removal at the end of the scope has to
        // be recursive.
        std::filesystem::create_directories(made / "inner");
        std::ofstream(made / "inner" / "pack.ferrowpack") << "bytes";
        // Even with the parent opened up, another user cannot look inside.
        std::filesystem::permissions(base, std::filesystem::perms::all);
        // With the parent closed, its own mode would refuse the other user and the folder's mode
        // would go untested. The lambda holds no assertions; it returns its finding as text, which
        // is compared outside.
        const auto listed = storetest::runAsNobody([&] {
            DIR* dir = ::opendir(made.c_str());
            // errno is saved at once, before another call can overwrite it; it has a meaning only
            // when opendir returned null.
            const int error = errno;
            if (dir != nullptr) {
                ::closedir(dir);
                return std::string("listed");
            }
            return std::string(error == EACCES ? "refused" : "other error");
        });
        EXPECT_EQ(listed, "refused");
    }
    EXPECT_FALSE(std::filesystem::exists(made));
}

TEST(PrivateTempFolder, PlainIsMadeInAnExistingFolderWithTheDefaultMode)
{
    const auto dir = storetest::scratchDir();
    // The default mode depends on the process's umask, so it is pinned: 0777 without 022 is 0755.
    // It is process-wide state and is put back after the folder is gone.
    const mode_t mask = ::umask(022);
    std::filesystem::path made;
    {
        PrivateFolder folder(dir, false, {});
        made = folder.path();
        EXPECT_EQ(statOf(made).st_mode & 07777, 0755u);
    }
    ::umask(mask);
    EXPECT_FALSE(std::filesystem::exists(made));

    try {
        // A plain folder does not create its parent, unlike an owner-only one, and refuses with
        // the pack's own Refused.
        PrivateFolder folder(dir / "missing", false, {});
        ADD_FAILURE() << "made in a missing folder";
    } catch (const Refused& refused) {
        EXPECT_EQ(refused, (Refused{1, "the folder is not there", (dir / "missing").string(), 0}));
    }
}

// The parent of an owner-only folder must itself be this user's and no one
// else's; a link or another user's folder is refused as the folder call's error.
TEST(PrivateTempFolder, OwnerOnlyRefusesAParentThatIsNotPrivate)
{
    const auto dir = storetest::scratchDir();
    const auto real = dir / "real";
    std::filesystem::create_directory(real);
    // The link's target is itself private, mode 0700 and this user's, so being a link is the only
    // ground left for refusing it.
    std::filesystem::permissions(real, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    std::filesystem::create_directory_symlink(real, dir / "link");
    std::vector<std::filesystem::path> parents = {dir / "link"};
    // Only root can give a folder away, so other users test the link alone. The mode of `theirs`
    // is 0700, which leaves its owner as the one thing wrong with it.
    if (::geteuid() == 0) {
        const auto theirs = dir / "theirs";
        std::filesystem::create_directory(theirs);
        ASSERT_EQ(::chmod(theirs.c_str(), 0700), 0);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        parents.push_back(theirs);
    }
    for (const auto& parent : parents) {
        try {
            PrivateFolder folder(parent, true, {});
            ADD_FAILURE() << "made in " << parent;
        } catch (const std::filesystem::filesystem_error& error) {
            EXPECT_EQ(error.code().value(), EPERM) << parent;
            EXPECT_EQ(error.path1(), parent);
            EXPECT_NE(std::string(error.what()).find("create_directories"), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(real)) << "nothing was made through the link";
}

TEST(PrivateTempFolder, AFailedRemovalIsLoggedOnceAndAGoneFolderNotAtAll)
{
    const auto dir = storetest::scratchDir();
    Lines gone;
    {
        PrivateFolder folder(dir, false, gone.log());
        // The folder is removed behind the object's back; its destructor must take a folder that
        // is already gone as done, not as a failure.
        std::filesystem::remove(folder.path());
    }
    EXPECT_TRUE(gone.lines.empty());

    // An unprivileged owner cannot empty a folder it took its own write
    // permission from.
    const auto logged = storetest::runAsNobody([&] {
        Lines lines;
        std::string path;
        {
            PrivateFolder folder(dir, false, lines.log());
            path = folder.path().string();
            std::filesystem::create_directory(folder.path() / "stuck");
            // Unlinking this file needs write permission on `stuck`, which mode 0500 takes away.
            // Root would pass over that, hence the run as another user.
            std::ofstream(folder.path() / "stuck" / "file") << "x";
            ::chmod((folder.path() / "stuck").c_str(), 0500);
        }
        // The line is written by the destructor, so it can be counted only after the inner scope
        // has closed.
        if (lines.lines.size() != 1)
            return std::to_string(lines.lines.size()) + " lines";
        const std::string start = "pack: a temporary folder was not removed: " + path + ": ";
        // Only the start is compared, since the system's own error text follows it. Any other line
        // is returned whole, so that the failure shows it.
        return lines.lines[0].rfind(start, 0) == 0 ? std::string("one line") : lines.lines[0];
    });
    EXPECT_EQ(logged, "one line");
}

namespace {

// A fixed clock in nanoseconds, passed to the sweep so that ages on the very edge of the limit
// come out exact.
constexpr std::int64_t kNow = 1700000000LL * 1000000000LL;

// Sets the access and modification times to `seconds` before kNow; 3600 gives 1699996400. A link
// is stamped itself, not its target. Call it after filling a folder, because creating a file
// inside renews the folder's modification time.
void age(const std::filesystem::path& path, std::int64_t seconds)
{
    const timespec times[2] = {{static_cast<time_t>(kNow / 1000000000 - seconds), 0},
                               {static_cast<time_t>(kNow / 1000000000 - seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::set<std::string> namesIn(const std::filesystem::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(SweepStaleFolders, TakesOnlyOldFoldersOfThisUserWithAPackFoldersName)
{
    const auto dir = storetest::scratchDir();
    struct Entry
    {
        const char* name;
        std::int64_t ageSeconds;
        bool taken;
    };
    // The taken names are "ferrowpack-" with 16 lowercase hex digits or six letters and digits,
    // and "ferrow-pack-" with 16 hex digits. Their neighbours miss by one thing each: capitals
    // among the 16, five characters or 17, or six after the hyphenated prefix. An age equal to the
    // limit of 3600 is old enough, 3599 is not.
    const std::vector<Entry> folders = {
        {"ferrowpack-0123456789abcdef", 3600, true},
        {"ferrowpack-0123456789ABCDEF", 7200, false},
        {"ferrowpack-Ab3dE9", 3600, true},
        {"ferrowpack-Ab3dE", 3600, false},
        {"ferrowpack-abc", 7200, false},
        {"ferrowpack-0123456789abcdef0", 7200, false},
        {"ferrow-pack-fedcba9876543210", 3600, true},
        {"ferrow-pack-Ab3dE9", 7200, false},
        {"ferrowpack-1111111111111111", 3599, false},
        {"library.db-folder", 7200, false},
    };
    for (const auto& f : folders) {
        std::filesystem::create_directory(dir / f.name);
        std::ofstream(dir / f.name / "pack.ferrowpack") << "left";
        age(dir / f.name, f.ageSeconds);
    }
    // Of a candidate's name but not this user's own folder.
    std::ofstream(dir / "ferrowpack-2222222222222222") << "a file";
    age(dir / "ferrowpack-2222222222222222", 7200);
    // The link points at a folder that stays because of its capitals, so a sweep that followed the
    // link would show up as that folder's lost file.
    std::filesystem::create_directory_symlink(dir / "ferrowpack-0123456789ABCDEF", dir / "ferrowpack-3333333333333333");
    age(dir / "ferrowpack-3333333333333333", 7200);
    std::set<std::string> kept;
    // Root has the permission to delete another user's folder, so here only the sweep's own check
    // of the owner can keep it.
    if (::geteuid() == 0) {
        std::filesystem::create_directory(dir / "ferrowpack-4444444444444444");
        age(dir / "ferrowpack-4444444444444444", 7200);
        ASSERT_EQ(::chown((dir / "ferrowpack-4444444444444444").c_str(), 65534, 65534), 0);
        kept.insert("ferrowpack-4444444444444444");
    }
    kept.insert({"ferrowpack-2222222222222222", "ferrowpack-3333333333333333"});
    for (const auto& f : folders)
        if (!f.taken)
            kept.insert(f.name);

    Lines lines;
    EXPECT_EQ(tarn::pack::detail::sweepStaleFoldersAt(dir, 3600, lines.log(), kNow), 3u);
    // Comparing the whole listing catches a folder wrongly kept as well as one wrongly taken; the
    // count of 3 alone would miss a swap.
    EXPECT_EQ(namesIn(dir), kept);
    EXPECT_TRUE(std::filesystem::exists(dir / "ferrowpack-0123456789ABCDEF" / "pack.ferrowpack"))
        << "a link's target is never followed";
    EXPECT_TRUE(lines.lines.empty());

    // An empty path and a missing folder are nothing to sweep: a count of 0 and no exception.
    EXPECT_EQ(tarn::pack::sweepStaleFolders({}, 0, {}), 0u);
    EXPECT_EQ(tarn::pack::sweepStaleFolders(dir / "missing", 0, {}), 0u);
}

TEST(SweepStaleFolders, LogsAFolderItCannotRemoveAndGoesOn)
{
    const auto dir = storetest::scratchDir();
    const auto logged = storetest::runAsNobody([&] {
        for (const char* name : {"ferrowpack-aaaaaaaaaaaaaaaa", "ferrowpack-bbbbbbbbbbbbbbbb"}) {
            std::filesystem::create_directory(dir / name);
            std::ofstream(dir / name / "file") << "x";
        }
        ::chmod((dir / "ferrowpack-aaaaaaaaaaaaaaaa").c_str(), 0500);
        Lines lines;
        // A limit of 0 makes the folders just created old enough by the real clock. One cannot be
        // emptied, and the other must go whichever of them is visited first.
        const auto removed = tarn::pack::sweepStaleFolders(dir, 0, lines.log());
        std::string out = std::to_string(removed) + " removed";
        // Cuts each line at its last ": ", dropping the system's error text and leaving the
        // message up to the folder's path.
        for (const auto& line : lines.lines)
            out += "; " + line.substr(0, line.rfind(": "));
        return out;
    });
    EXPECT_EQ(logged, "1 removed; pack: a stale temporary folder was not removed: "
                          + (dir / "ferrowpack-aaaaaaaaaaaaaaaa").string());
}
