/*
 * Exports an open library to a new file and checks the copy, the refusals and what is left in the
 * folder afterwards. An export writes to a partial file beside the target, holds it locked
 * meanwhile, and moves it into place at the end; the tests step in at each of these stages. They
 * do so through SQLite's progress handler while the copy is written, through replaced file calls
 * during the move, and through child processes that hold locks or get killed. Children are started
 * before open(), so that they do not inherit the open library.
 */
#include "TestFiles.h"

#include "kit/core/Sha256.h"
#include "library/LibraryCopy.h"
#include "library/OpenLibrary.h"
#include "platform/FileLock.h"
#include "platform/NamedLock.h"
#include "tests/FailingCalls.h"
#include "tests/platform/FlockEmulated.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace tarn::library;
using detail::HeldFile;
using detail::LibraryLock;
using detail::Refusal;
using librarytest::Child;

namespace {

// The opening words of each export refusal; expectRefused adds the colon and the reason.
constexpr const char* kNotExported = "The library was not exported";

// A session kept and a deleted one, each with a take, a channel with its
// audio, and a mix.
constexpr const char* kSessions = R"(
INSERT INTO session (name, author, distance_unit_id) VALUES ('Kept', 'A', 2);
INSERT INTO session (name, author, distance_unit_id) VALUES ('Gone', 'A', 2);
INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface)
    VALUES (1, 1, 1, 1700000000000, '0.1.0', 'Interface');
INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface)
    VALUES (2, 1, 1, 1700000000000, '0.1.0', 'Interface');
INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel)
    VALUES (1, 1, 1, 20.0, 0.0, 90.0, 1);
INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel)
    VALUES (2, 1, 1, 20.0, 0.0, 90.0, 1);
INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 1, 1, 48000, 4);
INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(16));
INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (2, 1, 1, 48000, 4096);
INSERT INTO audio_data (audio_id, samples) VALUES (2, randomblob(16384));
INSERT INTO mix (take_id, name, from_pack) VALUES (1, 'Main', 0);
INSERT INTO mix (take_id, name, from_pack) VALUES (2, 'Main', 0);
UPDATE session SET deleted_at = 1700000000001 WHERE name = 'Gone';
)";

// The rows of each table that belong to the deleted session "Gone".
std::int64_t rowsOfTheDeletedSession(const korvex::sql::Db& db)
{
    // Each of the six tables holds one such row, so the full library gives 6 and a clean copy 0.
    // The fixed id 2 holds because the sessions, takes, channels and audio are inserted into empty
    // tables, "Kept" first and "Gone" second.
    return librarytest::scalar(db, "SELECT (SELECT count(*) FROM session WHERE deleted_at IS NOT NULL)"
                                   " + (SELECT count(*) FROM take WHERE session_id = 2)"
                                   " + (SELECT count(*) FROM take_channel WHERE take_id = 2)"
                                   " + (SELECT count(*) FROM audio WHERE channel_id = 2)"
                                   " + (SELECT count(*) FROM audio_data WHERE audio_id = 2)"
                                   " + (SELECT count(*) FROM mix WHERE take_id = 2)");
}

// Keeps the open library together with the outputs of the latest export, so that a test can look
// at the partial copy after exportTo has returned.
class LibraryCopy : public librarytest::FilesTest
{
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        source = dir / "library.db";
        // The store is a temporary: the rows are written and the file is closed again before the
        // test begins. Opening is left to the test.
        librarytest::newStore(source).connection.exec(kSessions);
    }

    // Opens the library; a test that forks starts its children first.
    void open()
    {
        // Refusals the tests expect stay out of their output.
        auto opened = openFile(source, OpenKind::rememberedFile, [](const std::string&) {});
        ASSERT_TRUE(opened.ok()) << opened.refusal().message;
        library = std::move(opened).value();
    }

    // The three outputs are reset first, so what a test reads afterwards comes from this call.
    // Assigning an empty HeldFile also lets go of a partial copy that an earlier refused export
    // still held.
    Result<Done> exportTo(const std::filesystem::path& target, int replace)
    {
        partial = HeldFile();
        partialPath.clear();
        moved = false;
        return library.store->library.exportTo(kNotExported, target, replace, partial, partialPath, moved);
    }

    // Whatever the reason, a refused export must not have moved anything into place, so that is
    // checked here for all of them.
    void expectRefused(const Result<Done>& result, int code, const std::string& reason, int place = 0)
    {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.refusal().code, code);
        EXPECT_EQ(result.refusal().message, std::string(kNotExported) + ": " + reason);
        EXPECT_EQ(result.refusal().place, place);
        EXPECT_FALSE(moved);
    }

    std::filesystem::path source;
    OpenLibrary library;
    // The partial copy as the export holds it; its descriptor is -1 again after a successful move.
    HeldFile partial;
    // Empty after success. After a failure it names the partial copy that the caller still has to
    // remove.
    std::filesystem::path partialPath;
    // True once the copy stands at its target.
    bool moved = false;
};

// A child that holds the file locked, as an export writing it does, until
// it is finished: by flock, or by the named lock that stands in for it where
// flock is emulated.
std::unique_ptr<Child> holdLocked(const std::filesystem::path& path, bool byName = false)
{
    // The path is captured by value, so the child does not depend on the caller's argument.
    auto holder = std::make_unique<Child>([path, byName](Child& self) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        std::optional<korvex::platform::NamedLock> named;
        // The lock's name is derived from the file's identity, so the file must exist before the
        // holder is started.
        if (byName)
            named.emplace(LibraryLock::nameOf(*detail::identityAt(path)));
        // LOCK_NB makes a lock held by someone else show up as 'n' at once instead of blocking the
        // child and with it the test.
        const bool held = byName ? named->held() : fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        self.signal(held ? 'y' : 'n');
        self.wait();
        return 0;
    });
    char held = 0;
    // Returning only after the signal means the file is locked by the time the caller goes on. It
    // stays so while the returned Child lives.
    EXPECT_TRUE(holder->wait(&held));
    EXPECT_EQ(held, 'y');
    return holder;
}

} // namespace

TEST_F(LibraryCopy, TheCopyIsALibraryWithoutTheDeletedSessions)
{
    open();
    std::filesystem::create_directory(dir / "out");
    const auto target = dir / "out" / "copy.ferrowlibrary";
    const auto result = exportTo(target, 0);
    ASSERT_TRUE(result.ok()) << result.refusal().message << " [" << result.refusal().detail << "]";
    EXPECT_TRUE(moved);
    EXPECT_TRUE(partialPath.empty());
    EXPECT_EQ(partial.fd, -1);
    // The finished copy is alone in its folder: no partial file and no journal beside it.
    EXPECT_EQ(librarytest::namesIn(dir / "out"), std::vector<std::string>{"copy.ferrowlibrary"});

    {
        // The inner block matters: the checked value holds the copy's lock, and opening the copy
        // below needs that lock to be free again.
        auto checked = transfer::check(target);
        ASSERT_TRUE(checked.ok()) << checked.refusal().message << " [" << checked.refusal().detail << "]";
    }
    auto copy = openFile(target, OpenKind::anotherFile, {});
    ASSERT_TRUE(copy.ok()) << copy.refusal().message;
    const auto& db = copy.value().store->state.connection;
    EXPECT_EQ(rowsOfTheDeletedSession(db), 0);
    EXPECT_EQ(librarytest::scalar(db, "SELECT count(*) FROM audio_data"), 1);
    EXPECT_EQ(librarytest::scalar(db, "SELECT count(*) FROM session WHERE name = 'Kept'"), 1);
    EXPECT_EQ(librarytest::scalar(db, "SELECT count(*) FROM mix"), 1);
    // No free pages means that the deleted session's audio does not linger in unused parts of the
    // copy, where deleting rows alone could leave it.
    EXPECT_EQ(librarytest::scalar(db, "SELECT freelist_count FROM pragma_freelist_count"), 0);
    // One row in each of six tables: leaving out the deleted session applies to the copy and not
    // to the source.
    EXPECT_EQ(rowsOfTheDeletedSession(library.store->state.connection), 6) << "the library in use keeps them";
}

// A partial name that another export is writing (it holds the file locked)
// is skipped and left alone.
TEST_F(LibraryCopy, ATakenPartialNameIsSkippedAndLeftAlone)
{
    const auto target = dir / "copy.db";
    librarytest::writeBytes(dir / "copy.db.partial", "left over");
    // The file is locked by another process before the export starts, which is how an export in
    // progress looks from outside.
    const auto writer = holdLocked(dir / "copy.db.partial");
    open();
    const auto result = exportTo(target, 0);
    ASSERT_TRUE(result.ok()) << result.refusal().message;
    EXPECT_EQ(librarytest::bytesOf(dir / "copy.db.partial"), "left over");
    // The copy was written under the next number, and the move into place took that name away.
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.db.partial-2"));
    EXPECT_TRUE(transfer::check(target).ok());
}

// An export holds its partial copy while it writes it; the next one clears a
// partial copy that nobody holds and leaves alone one that another export
// holds. Where flock is emulated (NFS, SMB) the named lock of the partial
// copy stands in for its flock, in both.
TEST_F(LibraryCopy, APartialCopyIsHeldWhileItIsWrittenWhereverFlockIsEmulatedOrNot)
{
    const auto target = [&](bool emulated) { return dir / (emulated ? "emulated.db" : "local.db"); };
    for (const bool emulated : {false, true}) {
        // For each target the first partial name is held by a child and the second is a leftover
        // that nobody holds. The export must pass over the first, clear the second, and then use
        // the second name for its own copy.
        librarytest::writeBytes(target(emulated).native() + ".partial", "held");
        librarytest::writeBytes(target(emulated).native() + ".partial-2", "left");
    }
    // Two locals, ended in the reverse order of their start: the second
    // holds ends of the first's pipes.
    const auto byFlock = holdLocked(target(false).native() + ".partial");
    const auto byName = holdLocked(target(true).native() + ".partial", true);
    open();
    struct Probe
    {
        std::filesystem::path partial;
        // Empty until the first look, so a copy during which the handler never ran fails the
        // comparison below.
        std::optional<korvex::platform::FileLock::State> seen;
    };
    for (const bool emulated : {false, true}) {
        // Made anew in each round and only for the emulated one; it ends with the round, so the
        // local case runs with the real flock.
        std::optional<testsupport::FlockEmulated> seam;
        if (emulated)
            seam.emplace();
        // What another export's clearing finds while this one writes its copy.
        Probe probe{target(emulated).native() + ".partial-2", std::nullopt};
        // With a step of 1 the handler runs after every instruction of SQLite's virtual machine,
        // which is the way into the middle of the copy without a second thread.
        sqlite3_progress_handler(
            library.store->state.connection.handle(), 1,
            [](void* p) {
                auto* probe = static_cast<Probe*>(p);
                if (!probe->seen) {
                    const auto id = korvex::platform::fileIdAt(probe->partial);
                    // A missing file is recorded as notThatFile, so the test fails with a state to
                    // read instead of passing over it.
                    probe->seen = id ? korvex::platform::FileLock(probe->partial, *id, LibraryLock::fallbackName).state()
                                     : korvex::platform::FileLock::State::notThatFile;
                }
                // Zero lets SQLite go on; any other value would interrupt the copy.
                return 0;
            },
            &probe);
        const auto result = exportTo(target(emulated), 0);
        // The handler points at probe, a local of this round, and has to be removed before probe
        // goes away.
        sqlite3_progress_handler(library.store->state.connection.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(result.ok()) << emulated << ": " << result.refusal().message;
        EXPECT_EQ(probe.seen, korvex::platform::FileLock::State::heldElsewhere) << emulated;
        EXPECT_EQ(librarytest::bytesOf(target(emulated).native() + ".partial"), "held") << emulated;
        EXPECT_FALSE(std::filesystem::exists(target(emulated).native() + ".partial-2")) << emulated;
        EXPECT_TRUE(transfer::check(target(emulated)).ok()) << emulated;
    }
}

// An export killed on its way leaves its partial copy, and maybe the copy's
// journal, beside the target. The next export to that target removes exactly
// those, whatever their number, and nothing else: not a partial copy that
// another export is writing, nor a name that is only like ours.
TEST_F(LibraryCopy, TheNextExportClearsWhatAKilledOneLeft)
{
    const auto out = dir / "out";
    std::filesystem::create_directory(out);
    const auto target = out / "copy.db";
    // The child opens the library itself, and before the parent does, so the kill takes down only
    // its own connection and locks.
    Child killed([&](Child&) {
        auto opened = openFile(source, OpenKind::rememberedFile, [](const std::string&) {});
        if (!opened.ok())
            return 1;
        // Killed at the first step of the copy, with the partial file made.
        sqlite3_progress_handler(
            opened.value().store->state.connection.handle(), 1,
            [](void*) {
                ::raise(SIGKILL);
                return 0;
            },
            nullptr);
        HeldFile file;
        std::filesystem::path partialPath;
        bool moved = false;
        (void)opened.value().store->library.exportTo(kNotExported, target, 0, file, partialPath, moved);
        return 2;
    });
    // 128 plus the signal's number stands for death by SIGKILL. The values 1 and 2 would mean that
    // the library did not open, or that the export ran to its end.
    ASSERT_EQ(killed.finish(), 128 + SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(target.native() + ".partial"));

    // Leftovers of three shapes: a copy, the journal that belongs to it, and under number 9 a
    // journal without a copy. All of them must go, so the clearing cannot stop at the first unused
    // number.
    librarytest::writeBytes(target.native() + ".partial-2", "an older kill");
    librarytest::writeBytes(target.native() + ".partial-2-journal", "its journal");
    librarytest::writeBytes(target.native() + ".partial-9-journal", "a journal alone");
    // Names that must survive: a number with a leading zero, a folder, a symbolic link, a copy
    // locked by another export, two that only resemble the pattern, an unrelated file, and the
    // partial copy of a different target.
    const std::vector<std::string> others = {
        "copy.db.partial-02", "copy.db.partial-3", "copy.db.partial-4", "copy.db.partial-5", "copy.db.partial-x",
        "copy.db.partialx",   "keep.txt",          "other.db.partial",
    };
    std::filesystem::create_directory(out / "copy.db.partial-3");
    // The link leads to keep.txt, whose contents are compared at the end, so following the link
    // instead of passing over it would show.
    std::filesystem::create_symlink(out / "keep.txt", out / "copy.db.partial-4");
    for (const char* name : {"copy.db.partial-02", "copy.db.partial-5", "copy.db.partial-x", "copy.db.partialx",
                             "keep.txt", "other.db.partial"})
        librarytest::writeBytes(out / name, name);
    const auto writer = holdLocked(out / "copy.db.partial-5");

    open();
    const auto result = exportTo(target, 0);
    ASSERT_TRUE(result.ok()) << result.refusal().message << " [" << result.refusal().detail << "]";
    auto expected = others;
    // The folder may hold nothing but the survivors and the new copy. Sorting matches the order in
    // which namesIn gives the names.
    expected.push_back("copy.db");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(librarytest::namesIn(out), expected);
    for (const char* name : {"copy.db.partial-02", "copy.db.partial-5", "keep.txt"})
        EXPECT_EQ(librarytest::bytesOf(out / name), name);
    EXPECT_TRUE(transfer::check(target).ok());
}

TEST_F(LibraryCopy, AnExistingTargetIsReplacedOnlyWhenAllowed)
{
    open();
    const auto target = dir / "old.db";
    librarytest::writeBytes(target, "the user's file");
    expectRefused(exportTo(target, 0), 4, "a file with that name is already there");
    EXPECT_EQ(librarytest::bytesOf(target), "the user's file");

    std::filesystem::create_directory(dir / "folder.db");
    // Permission to replace covers regular files only. A folder is refused, and so is the symbolic
    // link below, although the link leads to a file that could itself be replaced.
    expectRefused(exportTo(dir / "folder.db", 1), 4, "a file with that name is already there");
    std::filesystem::create_symlink(target, dir / "link.db");
    expectRefused(exportTo(dir / "link.db", 1), 4, "a file with that name is already there");

    ASSERT_TRUE(exportTo(target, 1).ok());
    EXPECT_TRUE(moved);
    EXPECT_TRUE(transfer::check(target).ok());
    EXPECT_FALSE(std::filesystem::exists(dir / "old.db.partial"));
}

TEST_F(LibraryCopy, TheLibraryInUseAndSideFilesAreRefused)
{
    open();
    std::filesystem::create_symlink(source, dir / "link.db");
    // One file under three spellings: the plain path, a link to it, and a path with a "." in it.
    // Replacing is allowed in each case, so only recognising the same file can cause the refusal.
    for (const auto& same : {source, dir / "link.db", dir / "." / "library.db"})
        expectRefused(exportTo(same, 1), 5, "it is the library in use");

    const auto target = dir / "target.db";
    // An empty side file is enough, and the target itself does not exist: the name alone decides.
    librarytest::writeBytes(target.native() + "-wal", "");
    expectRefused(exportTo(target, 0), 0, "a journal lies beside it: a write there is under way, or was cut short",
                  1);
    // The last field is the place, 1 for a journal beside the file. With it placeText gives
    // wording that suggests another name.
    EXPECT_EQ(placeText(Refusal{0, "", "", 0, 0, 0, 1}, true),
              "a journal lies beside that file (a write there is under way, or was cut short) - choose another name");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.native() + ".partial")) << "refused before the partial copy";
}

// A file that appears at the target while the copy is written is never
// overwritten, whether or not the user allowed replacing what was there.
TEST_F(LibraryCopy, AFileThatComesDuringTheCopyStays)
{
    open();
    // Handed to the progress handler as its untyped argument. The flag makes it write the file
    // once, at the first step, when the target has already been looked at.
    struct Planter
    {
        std::filesystem::path target;
        bool done = false;
    };
    for (const int replace : {0, 1}) {
        const auto target = dir / ("copy-" + std::to_string(replace) + ".db");
        Planter planter{target};
        sqlite3_progress_handler(
            library.store->state.connection.handle(), 1,
            [](void* p) {
                auto* planter = static_cast<Planter*>(p);
                if (!planter->done) {
                    planter->done = true;
                    librarytest::writeBytes(planter->target, "came meanwhile");
                }
                return 0;
            },
            &planter);
        const auto result = exportTo(target, replace);
        sqlite3_progress_handler(library.store->state.connection.handle(), 0, nullptr, nullptr);
        // If the handler had not run, no file would have appeared and the refusal below would
        // prove nothing.
        ASSERT_TRUE(planter.done);
        // Without permission to replace, the late file gets the same message as one that was there
        // all along. With permission the message says that it came during the copy, because the
        // user agreed only to replacing what was there before.
        expectRefused(result, 4,
                      replace != 0 ? "a file with that name came while the copy was written"
                                   : "a file with that name is already there");
        EXPECT_EQ(librarytest::bytesOf(target), "came meanwhile");
        // The library's own exportTo leaves the partial copy and names it; removing it is up to
        // the caller.
        EXPECT_EQ(partialPath, target.native() + ".partial") << "left for the caller to remove";
        EXPECT_TRUE(std::filesystem::exists(partialPath));
    }
}

TEST_F(LibraryCopy, ALibraryOpenInAnotherWindowIsNotReplaced)
{
    const auto target = dir / "theirs.db";
    librarytest::newStore(target);
    const auto bytes = librarytest::bytesOf(target);
    bool held = false;
    // The other window is started before this process opens its library, like the other children
    // here.
    const auto other = librarytest::holdOpen(target, held);
    ASSERT_TRUE(held);
    open();
    // Replacing is allowed, and the library is refused all the same because another process holds
    // it.
    expectRefused(exportTo(target, 1), 9, "it is open in another window of the app");
    EXPECT_EQ(librarytest::bytesOf(target), bytes);
}

TEST_F(LibraryCopy, AFullDiskFailsTheCopyAndLeavesTheLibraryAsItWas)
{
    const auto digest = korvex::core::sha256(librarytest::bytesOf(source));
    const auto target = dir / "copy.db";
    // The limit is set in a child, since it would otherwise apply to everything that this process
    // writes later.
    Child child([&](Child&) {
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with an error instead, and the export has to deal
        // with it like a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        auto opened = openFile(source, OpenKind::rememberedFile, [](const std::string&) {});
        if (!opened.ok())
            return 90;
        // 64 KiB, less than the copy needs, and set only after the library is open, so that
        // opening it is not what fails.
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 91;
        HeldFile file;
        std::filesystem::path partialPath;
        bool moved = false;
        const auto result = opened.value().store->library.exportTo(kNotExported, target, 0, file, partialPath, moved);
        // The child's exit values 90 to 92 stay clear of the refusal code 7 that the parent
        // expects, so a failure tells where it happened.
        if (result.ok() || moved)
            return 92;
        return result.refusal().code;
    });
    EXPECT_EQ(child.finish(), 7);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(korvex::core::sha256(librarytest::bytesOf(source)), digest);
}

TEST_F(LibraryCopy, FreePagesGoBackAFewAtATime)
{
    open();
    auto& db = library.store->state.connection;
    Library& facade = library.store->library;
    const char* what = "The library's free space was not given back";

    const auto none = facade.reclaimSpace(what, 0);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.refusal().code, 2);
    EXPECT_EQ(none.refusal().message, std::string(what) + ": at least one page is given back at a time");
    // With no free pages the call succeeds and answers false, meaning that nothing is left to give
    // back.
    const auto nothingFree = facade.reclaimSpace(what, 16);
    ASSERT_TRUE(nothingFree.ok());
    EXPECT_FALSE(nothingFree.value());

    // Dropping the table puts its pages on the free list. The file keeps its size until they are
    // reclaimed.
    db.exec("CREATE TABLE scratch (v BLOB); INSERT INTO scratch (v) VALUES (zeroblob(40 * 16384)); DROP TABLE scratch");
    std::int64_t free = librarytest::scalar(db, "SELECT freelist_count FROM pragma_freelist_count");
    ASSERT_GE(free, 40);
    // From 40 free pages, steps of 16 leave 24, 8 and 0, and the answers are true, true and false.
    // The last step asks for more than there is and takes what is left.
    while (free > 0) {
        const auto step = facade.reclaimSpace(what, 16);
        ASSERT_TRUE(step.ok()) << step.refusal().message;
        const std::int64_t left = librarytest::scalar(db, "SELECT freelist_count FROM pragma_freelist_count");
        EXPECT_EQ(left, std::max<std::int64_t>(free - 16, 0));
        EXPECT_EQ(step.value(), left > 0);
        free = left;
    }
}

TEST_F(LibraryCopy, ABusyLibraryAnswersAtOnceAndKeepsItsTimeout)
{
    // Started before the library is opened, but idle until it is signalled: the scratch table
    // below has to be written before the child takes the write lock.
    Child writer([&](Child& self) {
        self.wait();
        sqlite3* raw = nullptr;
        sqlite3_open_v2(source.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        self.signal(rc == SQLITE_OK ? 'y' : 'n');
        self.wait();
        return 0;
    });
    open();
    library.store->state.connection.exec(
        "CREATE TABLE scratch (v BLOB); INSERT INTO scratch (v) VALUES (zeroblob(4 * 16384)); DROP TABLE scratch");
    // The order is strict: the free pages exist first, then the child locks, and only after its
    // answer does the reclaim run into that lock.
    writer.signal();
    char held = 0;
    ASSERT_TRUE(writer.wait(&held));
    ASSERT_EQ(held, 'y');

    const auto busy = library.store->library.reclaimSpace("The library's free space was not given back", 16);
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.refusal().code, 0);
    // The call must not leave a shorter wait behind: the connection's 5000 ms have to be in force
    // again for the writes that follow.
    EXPECT_EQ(librarytest::scalar(library.store->state.connection, "SELECT timeout FROM pragma_busy_timeout"), 5000);
    // The child's end closes its connection and drops the write lock, so the same call succeeds
    // right after.
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_TRUE(library.store->library.reclaimSpace("x", 16).ok());
}

namespace {

// The flushes of the move into place, through the file calls' seam: each one
// goes to `onSync` with its descriptor, and fails when that returns false.
std::function<bool(int fd)> onSync;

// A plain function, because it takes the place of fsync in the table of file calls; what a test
// wants done reaches it through onSync. With no callback set it behaves like the real fsync.
int syncThroughTest(int fd)
{
    if (onSync && !onSync(fd)) {
        // A failing fsync sets errno, and code that builds its refusal from errno needs a real
        // value here.
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

// Tells the flush of the copy itself from the flush of its folder, which makes the rename durable.
// A descriptor that fstat rejects counts as no folder.
bool isFolder(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Puts a callback in the path of fsync for as long as it lives. The callback is a global, so there
// can be only one seam at a time.
struct SyncSeam
{
    explicit SyncSeam(std::function<bool(int)> sync)
    {
        onSync = std::move(sync);
        swap.calls().fsync = syncThroughTest;
    }
    // The body runs before the member swap is destroyed; a flush in between finds no callback and
    // goes to the real fsync.
    ~SyncSeam() { onSync = nullptr; }
    testsupport::FileCallsSwap swap;
};

} // namespace

// What a copy reports, and what a failed one leaves: its own partial copy is
// removed, a file that took the partial copy's place is never touched.
TEST_F(LibraryCopy, TheCopysOutcomeSortsWhatAFailedOneLeft)
{
    struct Row
    {
        // Also the name of the folder that the row exports into, so the rows cannot see each
        // other's files and each name must be different.
        const char* name;
        // Run with the library open, before the copy; may plant a seam.
        std::function<std::unique_ptr<SyncSeam>(sqlite3* library, const std::filesystem::path& target)> arrange;
        // Code 4 is the refusal because of a file at the target, 7 that of a failed write.
        int code; // -1: exported
        std::int32_t state;
        // True where another file has taken the partial copy's name: it must be reported in
        // leftAlone and keep its contents.
        bool strangerLeftAlone;
    };
    const auto stranger = [](const std::filesystem::path& target) {
        return std::filesystem::path(target.native() + ".partial");
    };
    const Row rows[] = {
        {"in place and confirmed", [](sqlite3*, const std::filesystem::path&) { return std::unique_ptr<SyncSeam>(); }, -1, ExportOutcome::confirmed, false},
        {"the folder's flush fails after the rename",
         [](sqlite3*, const std::filesystem::path&) {
             // Flushes of the file pass and only the folder's fails. By then the copy has its
             // final name, so the export counts as done, but as unconfirmed.
             return std::make_unique<SyncSeam>([](int fd) { return !isFolder(fd); });
         }, -1,
         ExportOutcome::unconfirmed, false},
        {"the folder cannot be opened after the rename",
         [](sqlite3*, const std::filesystem::path&) {
             auto seam = std::make_unique<SyncSeam>([](int) { return true; });
             // Opening the folder fails before it can be flushed. The outcome is the same as for a
             // failed flush.
             seam->swap.calls().open = testsupport::folderOpenFails;
             return seam;
         }, -1,
         ExportOutcome::unconfirmed, false},
        {"refused while the partial copy is held",
         [](sqlite3* library, const std::filesystem::path& target) {
             // A file comes at the target while the copy is written.
             static std::filesystem::path planted;
             planted = target;
             sqlite3_progress_handler(
                 library, 1,
                 [](void*) {
                     if (!std::filesystem::exists(planted))
                         librarytest::writeBytes(planted, "came meanwhile");
                     return 0;
                 },
                 nullptr);
             return std::unique_ptr<SyncSeam>();
         },
         4, ExportOutcome::notInPlace, false},
        {"refused after it was let go, another file in its place",
         [stranger](sqlite3*, const std::filesystem::path& target) {
             // The path is captured by value, since the callback runs long after arrange has
             // returned.
             return std::make_unique<SyncSeam>([at = stranger(target)](int fd) {
                 if (isFolder(fd))
                     return true;
                 // The new file is written under another name and renamed over the partial copy.
                 // The name then leads to a different file, whereas writing in place would only
                 // have changed the export's own.
                 librarytest::writeBytes(at.native() + "-new", "another program's");
                 std::filesystem::rename(at.native() + "-new", at);
                 // Failing the file's flush stops the export before the move, at the moment when
                 // the name already belongs to the other file.
                 return false;
             });
         },
         7, ExportOutcome::notInPlace, true},
    };
    open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto out = dir / row.name;
        std::filesystem::create_directory(out);
        const auto target = out / "copy.ferrowlibrary";
        ExportOutcome outcome;
        // No row expects -1, so an export that did not set the state would fail the comparison.
        outcome.state = -1;
        auto seam = row.arrange(library.store->state.connection.handle(), target);
        const auto result = tarn::exportCopy(library.store->library, target, false, &outcome);
        // The seam goes before the results are examined, so the checks below work with the real
        // file calls.
        seam.reset();
        // Done for each row, as removing a handler that was not set does no harm.
        sqlite3_progress_handler(library.store->state.connection.handle(), 0, nullptr, nullptr);

        EXPECT_EQ(result.ok() ? -1 : result.refusal().code, row.code);
        EXPECT_EQ(outcome.state, row.state);
        EXPECT_TRUE(outcome.leftBehind.empty());
        if (row.strangerLeftAlone) {
            EXPECT_EQ(outcome.leftAlone, std::vector<std::filesystem::path>{stranger(target)});
            EXPECT_EQ(librarytest::bytesOf(stranger(target)), "another program's");
            // The other program's file is the only one left: the target was not made and the
            // export's own copy is gone.
            EXPECT_EQ(librarytest::namesIn(out), std::vector<std::string>{"copy.ferrowlibrary.partial"});
        } else {
            EXPECT_TRUE(outcome.leftAlone.empty());
            // In the refused row this one name is the planted file, which shows that the partial
            // copy was removed. In the exported rows it is the copy itself.
            EXPECT_EQ(librarytest::namesIn(out), std::vector<std::string>{"copy.ferrowlibrary"});
        }
        if (row.code < 0) {
            EXPECT_TRUE(transfer::check(target).ok());
        }
    }
}

// A partial copy that cannot be removed is named, and stays.
TEST_F(LibraryCopy, APartialCopyThatCannotBeRemovedIsLeftBehind)
{
    const auto out = dir / "out";
    std::filesystem::create_directory(out);
    // The folder goes to the unprivileged user, who needs to write there at first and must own it
    // to change its mode later. Changing the owner takes root.
    ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    // Root could remove the file in spite of the folder's mode, so the whole export runs as the
    // unprivileged user.
    const auto told = storetest::runAsNobody([&]() -> std::string {
        ::setenv("XDG_RUNTIME_DIR", (dir / "nobody-run").c_str(), 1);
        librarytest::newStore(out / "library.db");
        auto opened = openFile(out / "library.db", OpenKind::rememberedFile, [](const std::string&) {});
        if (!opened.ok())
            return "not opened: " + opened.refusal().message;
        // The move's first flush fails, once the folder may no longer be written.
        SyncSeam seam([&](int fd) { return isFolder(fd) || ::chmod(out.c_str(), 0555) != 0; });
        ExportOutcome outcome;
        const auto result = tarn::exportCopy(opened.value().store->library, out / "copy.db", false, &outcome);
        if (result.ok())
            return std::string("exported");
        std::string text = std::to_string(result.refusal().code) + " " + std::to_string(outcome.state);
        for (const auto& path : outcome.leftBehind)
            text += " behind " + path.filename().string();
        for (const auto& path : outcome.leftAlone)
            text += " alone " + path.filename().string();
        return text;
    });
    // Reads as refusal code 7, state 0 and one partial copy listed as left behind, with nothing
    // listed as left alone.
    EXPECT_EQ(told, "7 0 behind copy.db.partial");
    EXPECT_TRUE(std::filesystem::exists(out / "copy.db.partial"));
}
