#include "TestFiles.h"

#include "library/LibraryFile.h"
#include "library/OpenLibrary.h"
#include "tests/platform/FlockEmulated.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

using namespace tarn::library;
using detail::FileIdentity;
using detail::HeldFile;
using detail::LibraryLock;
using detail::Refusal;
using librarytest::Child;

namespace {

class LibraryFiles : public librarytest::FilesTest
{
};

// Whether a child can take the library lock of that identity now.
int lockStateInChild(const FileIdentity& identity, const std::filesystem::path& path)
{
    Child child([&](Child&) { return LibraryLock(identity, path).state; });
    return child.finish();
}

} // namespace

TEST_F(LibraryFiles, HeldFilesAreRegularFilesOnly)
{
    const auto file = dir / "file";
    librarytest::writeBytes(file, "0123456789");
    int error = -1;
    HeldFile held = HeldFile::open(file, error, O_RDONLY, 0);
    ASSERT_GE(held.fd, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(held.read(4), "0123");
    EXPECT_EQ(held.read(100), "456789") << "a short read stops at the end of the file";
    EXPECT_TRUE(held.isSameAs(file));

    // A moved-from file holds nothing; the identity goes along.
    HeldFile moved = std::move(held);
    EXPECT_EQ(held.fd, -1);
    ASSERT_TRUE(moved.identity);
    EXPECT_EQ(moved.identity, detail::identityAt(file));

    // Another file put in its place is not the held one.
    librarytest::writeBytes(dir / "other", "x");
    std::filesystem::rename(dir / "other", file);
    EXPECT_FALSE(moved.isSameAs(file));
    const auto before = moved.identity;
    moved.release();
    EXPECT_EQ(moved.fd, -1);
    EXPECT_EQ(moved.identity, before) << "release records the identity first";

    // A FIFO opens at once without blocking and is refused with error 0, as
    // are a device and a folder; a missing file gives its errno.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {dir / "fifo", std::filesystem::path("/dev/null"), dir}) {
        HeldFile refused = HeldFile::open(path, error, O_RDONLY, 0);
        EXPECT_EQ(refused.fd, -1) << path;
        EXPECT_EQ(error, 0) << path;
    }
    HeldFile missing = HeldFile::open(dir / "absent", error, O_RDONLY, 0);
    EXPECT_EQ(missing.fd, -1);
    EXPECT_EQ(error, ENOENT);
}

TEST_F(LibraryFiles, RegistrationCountsEachEntry)
{
    librarytest::writeBytes(dir / "a", "a");
    std::filesystem::create_hard_link(dir / "a", dir / "a-link");
    const auto identity = *detail::identityAt(dir / "a");
    EXPECT_FALSE(detail::isRegistered(identity));
    {
        detail::OpenEntry first(identity);
        {
            detail::OpenEntry second(identity);
        }
        EXPECT_TRUE(detail::isRegistered(identity)) << "deleting one entry removes one registration";
        EXPECT_TRUE(detail::isOpenHere(dir / "a-link")) << "the file, whatever its name";
        EXPECT_FALSE(detail::isOpenHere(dir / "absent"));
    }
    EXPECT_FALSE(detail::isRegistered(identity));
    // An unknown index never matches, not even a registered unknown index.
    const FileIdentity unknown{identity.volumeSerial, 0, false};
    detail::OpenEntry odd(unknown);
    EXPECT_FALSE(detail::isRegistered(unknown));
}

// A check may still run on its worker thread when the program exits.
TEST_F(LibraryFiles, TheListOfOpenLibrariesOutlivesTheExit)
{
    librarytest::writeBytes(dir / "lib", "x");
    const auto identity = *detail::identityAt(dir / "lib");
    Child child([&](Child&) {
        std::atomic<int> rounds{0};
        std::thread([&] {
            for (;;) {
                detail::OpenEntry entry(identity);
                if (detail::isRegistered(identity))
                    ++rounds;
            }
        }).detach();
        while (rounds < 100) {
        }
        std::exit(0);
        return 1;
    });
    EXPECT_EQ(child.finish(), 0);
}

TEST_F(LibraryFiles, OneLockPerFileWhateverItsName)
{
    librarytest::writeBytes(dir / "lib", "x");
    std::filesystem::create_hard_link(dir / "lib", dir / "lib-link");
    const auto identity = *detail::identityAt(dir / "lib");
    const auto viaLink = *detail::identityAt(dir / "lib-link");
    EXPECT_EQ(LibraryLock::nameOf(identity), LibraryLock::nameOf(viaLink));
    EXPECT_EQ(LibraryLock::nameOf({0x803, 0x1f, true}), "Ferrow-library-803-1f");
    EXPECT_EQ(LibraryLock::nameOf({0, 0xABCDEF0123456789ull, true}), "Ferrow-library-0-abcdef0123456789");

    auto first = std::make_unique<LibraryLock>(identity, dir / "lib");
    ASSERT_EQ(first->state, LibraryLock::held);
    {
        LibraryLock second(viaLink, dir / "lib-link");
        EXPECT_EQ(second.state, LibraryLock::heldElsewhere);
        const Refusal r = second.refusal(dir / "lib-link");
        EXPECT_EQ(r.code, 9);
        EXPECT_EQ(r.message, "it is open in another window of the app");
        EXPECT_EQ(r.detail, (dir / "lib-link").string());
        EXPECT_EQ(r.place, 0);
    }
    // Destroying the refused object did not drop the first one's lock.
    EXPECT_EQ(lockStateInChild(identity, dir / "lib"), LibraryLock::heldElsewhere);
    first.reset();
    EXPECT_EQ(lockStateInChild(identity, dir / "lib"), LibraryLock::held);
}

// The lock is the file's own: a lock folder that cannot be written changes
// nothing. Where flock is emulated (NFS, SMB) the named lock that stands in
// needs that folder: then a library is neither opened nor made, and the
// refusal names the folder.
TEST_F(LibraryFiles, ALockNeedsNoFolderAndTheFolderRefusalNamesTheFolder)
{
    librarytest::writeBytes(dir / "not-a-folder", "x");
    ::setenv("XDG_RUNTIME_DIR", (dir / "not-a-folder").c_str(), 1);
    librarytest::writeBytes(dir / "lib", "x");
    const auto identity = *detail::identityAt(dir / "lib");
    EXPECT_EQ(LibraryLock(identity, dir / "lib").state, LibraryLock::held);

    const testsupport::FlockEmulated emulated;
    const LibraryLock lock(identity, dir / "lib");
    EXPECT_EQ(lock.state, LibraryLock::folderNotWritable);
    const Refusal r = lock.refusal(dir / "lib");
    EXPECT_EQ(r.code, 7);
    EXPECT_EQ(r.message, "the lock folder cannot be written");
    EXPECT_EQ(r.place, 2);
    EXPECT_EQ(r.detail, (dir / "not-a-folder" / "ferrow").string());
    EXPECT_EQ(placeText(r, false).toStdString(),
              "the folder for the app's lock files cannot be written (" + r.detail + ")");

    const auto made = openFile(dir / "new.db", OpenKind::defaultFile, [](const std::string&) {});
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.refusal().message, "The library could not be opened: the lock folder cannot be written");
    EXPECT_EQ(made.refusal().place, 2);
    EXPECT_EQ(made.refusal().detail, r.detail);
    EXPECT_EQ(librarytest::namesIn(dir), (std::vector<std::string>{"lib", "not-a-folder"})) << "nothing made";
}

TEST_F(LibraryFiles, FileFaultsByCondition)
{
    struct Row
    {
        int error;
        int code;
        const char* reason;
    };
    for (const Row& row : {Row{ENOENT, 1, "the file is not there"}, Row{ENOTDIR, 1, "the file is not there"},
                           Row{EACCES, 10, "the app may not read it there"},
                           Row{EPERM, 10, "the app may not read it there"}, Row{EIO, 7, "the file could not be read"},
                           Row{ELOOP, 7, "the file could not be read"}}) {
        const std::error_code error(row.error, std::generic_category());
        const Refusal r = detail::fileFault("The library was not opened", error, dir / "x.db");
        EXPECT_EQ(r.code, row.code) << row.error;
        EXPECT_EQ(r.message, std::string("The library was not opened: ") + row.reason);
        EXPECT_EQ(r.detail, (dir / "x.db").string() + ": " + error.message());
    }
    // A system error code maps through the same conditions.
    const Refusal r = detail::fileFault("x", std::error_code(ENOENT, std::system_category()), dir);
    EXPECT_EQ(r.code, 1);
}

TEST_F(LibraryFiles, ExistsSeesDanglingLinksButNotUnreadablePlaces)
{
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    librarytest::writeBytes(dir / "file", "x");
    EXPECT_TRUE(detail::exists(dir / "dangling"));
    EXPECT_TRUE(detail::exists(dir / "file"));
    EXPECT_FALSE(detail::exists(dir / "absent"));
    EXPECT_FALSE(detail::exists(dir / "file" / "below"));
    EXPECT_EQ(detail::siblingPath(dir / "lib.db", "-journal"), dir / "lib.db-journal");
    EXPECT_EQ(detail::pathDetail("/a/b\xff.db"), "/a/b?.db");
}

// SQLite keeps POSIX locks on the library file, and closing any descriptor
// of ours on that file would drop them for the whole process. Reading
// identities and checking the library in use must never do that.
TEST_F(LibraryFiles, ReadingIdentitiesNeverDropsTheLibrarysLocks)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    std::filesystem::create_hard_link(path, dir / "link.db");

    librarytest::WriteProbe writer(path);

    auto opened = openFile(path, OpenKind::rememberedFile, {});
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    const auto& db = opened.value().store->state.connection;
    db.exec("BEGIN IMMEDIATE");
    EXPECT_EQ(writer.tryWrite(), 'b');

    EXPECT_TRUE(detail::identityAt(dir / "link.db"));
    EXPECT_TRUE(detail::isOpenHere(dir / "link.db"));
    EXPECT_EQ(transfer::check(dir / "link.db").refusal().code, 5);
    EXPECT_EQ(openFile(dir / "link.db", OpenKind::anotherFile, {}).refusal().code, 5);
    // Another lock object of this process is refused before anything is
    // opened; a lock that finds another file at its path opens nothing either.
    const auto identity = *detail::identityAt(path);
    EXPECT_EQ(LibraryLock(identity, dir / "link.db").state, LibraryLock::heldElsewhere);
    const detail::FileIdentity another{identity.volumeSerial, identity.fileIndex + 1, true};
    const LibraryLock elsewhere(another, dir / "link.db");
    EXPECT_EQ(elsewhere.state, LibraryLock::replaced);
    EXPECT_EQ(elsewhere.refusal(path).code, 1);
    EXPECT_EQ(writer.tryWrite(), 'b') << "the library's write lock is still held";

    // What the rule guards against: a descriptor of our own, closed.
    ::close(::open(path.c_str(), O_RDONLY));
    EXPECT_EQ(writer.tryWrite(), 'w');
    db.exec("ROLLBACK");
}
