/*
 * Puts library files into the states a disk or another process can leave them in, opens them
 * through openFile under the different OpenKind values, and checks what comes back. A refusal is
 * judged by its numbers (code, fileReason, place) as well as its texts; an opened library by its
 * trigger count, its registration in this process and its lock. Other processes are real ones, run
 * by Child or holdOpen, so locks and kills behave as they would between two programs. Many tests
 * snapshot the bytes on disk before the call and compare them afterwards, because a refusal must
 * leave the user's files as they were.
 */
#include "TestFiles.h"

#include "library/OpenLibrary.h"
#include "tests/platform/FlockEmulated.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tarn::library;
using detail::LibraryLock;
using detail::Refusal;
using librarytest::Child;

namespace {

class OpenFile : public librarytest::FilesTest
{
protected:
    // Fault records of the store's opening, kept out of the test's output.
    FaultSink sink()
    {
        // Captures a copy of the shared pointer instead of this, so the sink does not depend on
        // the fixture object for as long as somebody keeps it.
        return [records = records](const std::string& text) { records->push_back(text); };
    }
    std::shared_ptr<std::vector<std::string>> records = std::make_shared<std::vector<std::string>>();
};

int lockState(const std::filesystem::path& path)
{
    // Probes by trying to take the lock: held means that the file was free and the temporary got
    // it, and the temporary ends with this statement. heldElsewhere also comes back when the
    // holder is an OpenLibrary of this same process. The path must exist, as the identity is
    // dereferenced unchecked.
    return LibraryLock(*detail::identityAt(path), path).state;
}

// A quick sign that the whole schema is in place. The tests compare it with 142, so a migration
// that adds or drops a trigger has to change that number wherever it is expected.
std::int64_t triggers(const OpenLibrary& library)
{
    return librarytest::scalar(library.store->state.connection,
                               "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'");
}

// A file that was empty when a writer died after spilling the pages of its
// first transaction: rolled back, it has no pages.
void leaveJournalOfAnEmptyFile(const std::filesystem::path& path)
{
    // Starting from zero bytes matters: SQLite notes the size before the transaction in the
    // journal, so rolling back cuts the file to no pages again.
    librarytest::writeBytes(path, "");
    Child writer([&](Child&) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        // With room for two pages in the cache, 100 rows of 3000 bytes (about 300 kB) cannot stay
        // in memory, so SQLite writes the journal and spills pages into the file before any
        // commit. The process then exits without closing the connection, which would have rolled
        // the transaction back.
        sqlite3_exec(raw,
                     "PRAGMA cache_size = 2; BEGIN; CREATE TABLE t (v BLOB);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100)"
                     " INSERT INTO t (v) SELECT randomblob(3000) FROM n;",
                     nullptr, nullptr, nullptr);
        ::_exit(0);
        // Not reached after _exit; it gives the lambda its int result.
        return 0;
    });
    writer.finish();
    ASSERT_TRUE(std::filesystem::exists(path.native() + "-journal"));
    // Proves that pages were spilled. Without this the file would simply be empty and the tests
    // would not exercise a rollback.
    ASSERT_GT(std::filesystem::file_size(path), 0u);
}

} // namespace

TEST_F(OpenFile, AMissingDefaultLibraryIsMadeLockedAndRegistered)
{
    std::filesystem::create_directory(dir / "real");
    // The library is asked for through a linked folder, while the path it reports must be the
    // resolved one under "real".
    std::filesystem::create_directory_symlink(dir / "real", dir / "data");
    const auto canonical = dir / "real" / "library.db";

    auto opened = openFile(dir / "data" / "library.db", OpenKind::defaultFile, sink());
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    OpenLibrary& library = opened.value();
    EXPECT_EQ(library.path, canonical);
    EXPECT_EQ(triggers(library), 142);
    ASSERT_TRUE(library.lock && library.registration);
    EXPECT_EQ(library.registration->identity(), *detail::identityAt(canonical));
    EXPECT_TRUE(detail::isOpenHere(canonical));
    // The lock refuses a second taker even inside this process, because an flock belongs to the
    // open file description and not to the process.
    EXPECT_EQ(lockState(canonical), LibraryLock::heldElsewhere);

    // close() has to give up both things that mark the library as open: the registration in this
    // process and the lock on the file.
    library.close();
    EXPECT_FALSE(detail::isOpenHere(canonical));
    EXPECT_EQ(lockState(canonical), LibraryLock::held);
    EXPECT_TRUE(records->empty());
}

TEST_F(OpenFile, AnEmptyDefaultFileGetsTheSchemaInPlaceAndNoOtherKindTakesIt)
{
    const auto path = dir / "library.db";
    librarytest::writeBytes(path, "");
    const auto identity = *detail::identityAt(path);
    // The kinds that refuse go first, while the file is still empty; once the default kind has
    // written the schema they would meet a proper library.
    for (const OpenKind kind : {OpenKind::anotherFile, OpenKind::rememberedFile}) {
        const auto refused = openFile(path, kind, sink());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.refusal().code, 8);
        EXPECT_EQ(refused.refusal().fileReason, 1);
        EXPECT_EQ(refused.refusal().detail, "empty, or not an SQLite database");
    }
    auto opened = openFile(path, OpenKind::defaultFile, sink());
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    EXPECT_EQ(triggers(opened.value()), 142);
    EXPECT_EQ(*detail::identityAt(path), identity) << "the very file, not a new one";
    EXPECT_TRUE(detail::isOpenHere(path));
}

// A program killed while it makes the default library, missing or empty,
// leaves a folder whose next start opens the library, with nothing of the
// making left beside it. The kills are spread over the time one making takes
// here, closer together at its start, where the file gets its settings.
TEST_F(OpenFile, AKillWhileTheDefaultLibraryIsMadeNeverSpoilsTheNextStart)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kKills = 40;
    for (const bool emptyFile : {false, true}) {
        // Each attempt gets a folder of its own, such as "missing-7" or "empty-7", so nothing left
        // by one kill can affect the next.
        const auto prepare = [&](const std::string& name) {
            const auto folder = dir / ((emptyFile ? "empty-" : "missing-") + name);
            std::filesystem::create_directory(folder);
            if (emptyFile)
                librarytest::writeBytes(folder / "library.db", "");
            return folder / "library.db";
        };
        // The child signals once just before openFile and once just after it. The timed run waits
        // for both signals to measure the making; the runs to be killed wait for the first alone,
        // so the time a process needs to start is not counted.
        const auto startMaking = [](const std::filesystem::path& path) {
            return std::make_unique<Child>([path](Child& self) {
                self.signal();
                const bool made = openFile(path, OpenKind::defaultFile, [](const std::string&) {}).ok();
                self.signal();
                return made ? 0 : 1;
            });
        };

        // Measured anew for the missing and the empty file, since the kills are placed relative to
        // this time and the two makings need not take equally long.
        Clock::duration making{};
        {
            auto maker = startMaking(prepare("timed"));
            ASSERT_TRUE(maker->wait());
            const auto start = Clock::now();
            ASSERT_TRUE(maker->wait());
            making = Clock::now() - start;
            ASSERT_EQ(maker->finish(), 0);
        }

        for (int i = 0; i < kKills; ++i) {
            const auto path = prepare(std::to_string(i));
            const double at = static_cast<double>(i) / kKills;
            {
                auto maker = startMaking(path);
                ASSERT_TRUE(maker->wait());
                // The square crowds the kills towards the start. Kill 0 comes at once, kill 20 (at
                // = 0.5) after 0.3 of the measured time, and kill 39 (at = 0.975) after about 1.14
                // of it. With the factor 1.2, kills 37 to 39 fall after the point where the making
                // normally ends.
                std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(making * (1.2 * at * at)));
                maker->kill();
                // Waits for the killed process to be gone, so that its locks are released before
                // the same path is opened again.
                maker->finish();
            }
            auto next = openFile(path, OpenKind::defaultFile, sink());
            ASSERT_TRUE(next.ok()) << (emptyFile ? "empty" : "missing") << " file, kill " << i << ": "
                                   << next.refusal().message << " [" << next.refusal().detail << "]";
            EXPECT_EQ(triggers(next.value()), 142);
            next.value().close();
            EXPECT_EQ(librarytest::namesIn(path.parent_path()), std::vector<std::string>{"library.db"})
                << "kill " << i;
        }
    }
}

TEST_F(OpenFile, ARememberedLibraryThatIsGoneIsNotThere)
{
    const auto refused = openFile(dir / "gone.db", OpenKind::rememberedFile, sink());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().code, 1);
    // The message gives the short reason; whyNotOpened adds for the user what may have become of
    // the file.
    EXPECT_EQ(refused.refusal().message, "The library was not opened: the file is not there");
    EXPECT_EQ(whyNotOpened(refused.refusal()),
              "the file is not there (its drive may be unplugged, or it was moved or renamed)");
}

TEST_F(OpenFile, AHotJournalIsRolledBackForTheRememberedLibraryOnly)
{
    // Directly, and through a link (the check finds the journal then).
    const auto path = dir / "library.db";
    const auto other = dir / "other.db";
    for (const auto& p : {path, other}) {
        librarytest::newStore(p);
        librarytest::leaveHotJournal(p);
    }
    std::filesystem::create_symlink(other, dir / "link.db");

    // Tried first, while the journal is still there: a file the user has just picked must not be
    // rolled back. This refusal carries code 0 and is told apart by place.
    const auto chosen = openFile(path, OpenKind::anotherFile, sink());
    ASSERT_FALSE(chosen.ok());
    EXPECT_EQ(chosen.refusal().code, 0);
    EXPECT_EQ(chosen.refusal().place, 1);
    EXPECT_EQ(chosen.refusal().message,
              "The library was not opened: a journal lies beside it: a write there is under way, or was cut short");
    EXPECT_EQ(whyNotOpened(chosen.refusal()), placeText(chosen.refusal(), false));
    EXPECT_EQ(whyNotOpened(chosen.refusal()),
              "a journal lies beside it (a write there is under way, or was cut short): open it once in Ferrow on the "
              "computer that was writing it, and do not delete the journal");
    // The journal has to survive the refusal, or the remembered opening below would have nothing
    // left to roll back.
    EXPECT_TRUE(std::filesystem::exists(path.native() + "-journal"));

    // Each pair holds the path to open and the file whose journal must disappear. For the link
    // these differ: the journal lies beside other.db, not beside link.db.
    for (const auto& [p, file] : {std::pair{path, path}, std::pair{dir / "link.db", other}}) {
        auto opened = openFile(p, OpenKind::rememberedFile, sink());
        ASSERT_TRUE(opened.ok()) << p << ": " << opened.refusal().message << " [" << opened.refusal().detail << "]";
        // The cut write changed the notes, so finding the earlier notes in 60 sessions shows that
        // the old pages were put back.
        EXPECT_EQ(librarytest::scalar(opened.value().store->state.connection,
                                      std::string("SELECT count(*) FROM session WHERE notes = ")
                                          + librarytest::kNotesBeforeTheCutWrite),
                  60)
            << "the cut write is undone";
        EXPECT_FALSE(std::filesystem::exists(file.native() + "-journal"));
    }
}

namespace {

// Every file in the folder with its bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    // Keyed by name, so comparing two snapshots reveals a file that was added, removed or changed.
    std::map<std::string, std::string> files;
    for (const auto& name : librarytest::namesIn(folder))
        files[name] = librarytest::bytesOf(folder / name);
    return files;
}

// 60 sessions in a library, as the cut write of leaveHotJournal finds them.
void addSessions(const std::filesystem::path& path, int count = 60, int notesBytes = 1500)
{
    // hex() doubles the length: 1500 random bytes become 3000 characters, so 60 sessions fill many
    // pages. The names start at "Session 1" on every call, which works because calls on one
    // library may repeat names.
    librarytest::rawConnection(path).exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count)
        + ") INSERT INTO session (name, author, distance_unit_id, notes)"
          " SELECT 'Session ' || i, 'A', 2, hex(randomblob("
        + std::to_string(notesBytes) + ")) FROM n");
}

// A write that adds pages, and with them changes page 1.
constexpr const char* kGrowingWrite =
    "INSERT INTO session (name, author, distance_unit_id, notes)"
    " SELECT 'Grown ' || id, 'A', 2, hex(randomblob(6000)) FROM session";

// Runs the statements on the file in another process that is killed before
// it closes: what SQLite leaves beside the file stays there.
void killedWriter(const std::filesystem::path& path, const std::string& sql)
{
    // The kill is what keeps the side files. On a normal close the last connection would
    // checkpoint and delete the WAL, or roll back an open transaction and remove its journal.
    Child writer([&](Child&) {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
        ::kill(::getpid(), SIGKILL);
        return 0;
    });
    writer.finish();
}

// A WAL of `other` with a renaming of its sessions, not checkpointed.
void leaveWal(const std::filesystem::path& other)
{
    // Turning the automatic checkpoint off keeps the update in the WAL. It runs outside an
    // explicit transaction, so the WAL holds committed changes that SQLite would apply if it
    // accepted the file.
    killedWriter(other, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                        " UPDATE session SET name = 'o' || id;");
    ASSERT_TRUE(std::filesystem::exists(other.native() + "-wal"));
}

} // namespace

// What a user's disk can leave beside a library: a WAL or a journal of
// another file (a copy's, a backup's, a sync tool's) is refused before SQLite
// sees it, naming the file, with every file as it was; the journal of a write
// of our own that was cut short still rolls back.
TEST_F(OpenFile, ASideFileOfAnotherFileIsRefusedAndOurOwnCutWriteRollsBack)
{
    // An empty name from make means that the side file is the library's own journal, and the loop
    // below then expects a rollback or a place 1 refusal instead of place 5.
    struct Row
    {
        const char* what;
        // Makes the library and what lies beside it; gives the side file named.
        std::function<std::string(const std::filesystem::path& lib)> make;
    };
    const auto copyOf = [](const std::filesystem::path& lib) {
        const auto other = lib.parent_path() / "other.db";
        std::filesystem::copy_file(lib, other);
        return other;
    };
    // The suffix is kept while the base name changes, so the file ends up under the very name
    // where SQLite looks for the library's own WAL or journal.
    const auto moveBeside = [](const std::filesystem::path& from, const std::filesystem::path& lib,
                               const char* suffix) {
        std::filesystem::rename(from.native() + suffix, lib.native() + suffix);
    };
    // A copy's WAL and shared memory, the files with those suffixes moved
    // beside the library; gives the first one's name.
    const auto copysWal = [&](const std::filesystem::path& lib, std::vector<const char*> suffixes) {
        // The order counts: the library is filled before it is copied, so the copy's WAL describes
        // a database almost identical to this one, which is the hardest case to tell apart.
        addSessions(lib);
        const auto other = copyOf(lib);
        leaveWal(other);
        for (const char* suffix : suffixes)
            moveBeside(other, lib, suffix);
        // When the WAL and the shared memory both lie there, the refusal has to name the WAL, the
        // first in the list.
        return "lib.db" + std::string(suffixes.front());
    };
    const Row rows[] = {
        {"a copy's WAL with its shared memory", [&](const auto& lib) { return copysWal(lib, {"-wal", "-shm"}); }},
        {"a copy's WAL alone", [&](const auto& lib) { return copysWal(lib, {"-wal"}); }},
        {"shared memory alone", [&](const auto& lib) { return copysWal(lib, {"-shm"}); }},
        {"the WAL of an unrelated library",
         [&](const std::filesystem::path& lib) {
             addSessions(lib);
             const auto other = lib.parent_path() / "unrelated.db";
             librarytest::newStore(other);
             addSessions(other, 5);
             leaveWal(other);
             moveBeside(other, lib, "-wal");
             return std::string("lib.db-wal");
         }},
        {"a copy's hot journal, the library one write further",
         [&](const std::filesystem::path& lib) {
             addSessions(lib);
             const auto other = copyOf(lib);
             // Moves the library on by 20 sessions after the copy was taken, so rolling the copy's
             // journal back here would put older pages into it.
             addSessions(lib, 20, 6000);
             killedWriter(other, "PRAGMA cache_size = 2; BEGIN; UPDATE session SET name = 'o' || id;");
             moveBeside(other, lib, "-journal");
             return std::string("lib.db-journal");
         }},
        {"a copy's hot journal that holds page 1, the library two writes further",
         [&](const std::filesystem::path& lib) {
             addSessions(lib);
             const auto other = copyOf(lib);
             // Two separate calls make two commits, which puts the library two changes past the
             // state that the journal's page 1 describes.
             addSessions(lib, 1);
             addSessions(lib, 1);
             killedWriter(other, std::string("PRAGMA cache_size = 2; BEGIN; ") + kGrowingWrite);
             moveBeside(other, lib, "-journal");
             return std::string("lib.db-journal");
         }},
        {"our own cut write", [](const std::filesystem::path& lib) {
             librarytest::leaveHotJournal(lib);
             return std::string();
         }},
        {"our own cut write that grew the file", [](const std::filesystem::path& lib) {
             // This cut write adds rows and pages, so undoing it also means shrinking the file to
             // its earlier size.
             librarytest::leaveHotJournal(lib, kGrowingWrite);
             return std::string();
         }},
    };
    // One way to open or check a file. It returns the refusal, or nothing on success; the bool
    // reports whether the cut write was found undone.
    struct Way
    {
        const char* name;
        std::function<std::optional<Refusal>(const std::filesystem::path&, bool& opened)> open;
    };
    const auto byKind = [this](OpenKind kind) {
        return [this, kind](const std::filesystem::path& lib, bool& restored) -> std::optional<Refusal> {
            // The library lives inside this call and closes when it returns, so the checks in the
            // loop below see the folder with nothing open.
            auto library = openFile(lib, kind, sink());
            if (!library.ok())
                return library.refusal();
            // Both counts are needed. The growing write leaves the old sessions' notes alone, so
            // the first count would be 60 even if the write had been kept; the second would then
            // give 120 instead of 60.
            restored = librarytest::scalar(library.value().store->state.connection,
                                           std::string("SELECT count(*) FROM session WHERE notes = ")
                                               + librarytest::kNotesBeforeTheCutWrite)
                    == 60
                && librarytest::scalar(library.value().store->state.connection, "SELECT count(*) FROM session") == 60;
            return std::nullopt;
        };
    };
    const Way ways[] = {
        {"default", byKind(OpenKind::defaultFile)},
        {"remembered", byKind(OpenKind::rememberedFile)},
        {"another file", byKind(OpenKind::anotherFile)},
        {"switch check",
         [](const std::filesystem::path& lib, bool&) -> std::optional<Refusal> {
             // This way leaves the bool untouched. That is harmless, because the loop expects a
             // refusal from it in each row and does not read the bool there.
             auto checked = transfer::checkForSwitch(lib);
             if (!checked.ok())
                 return checked.refusal();
             return std::nullopt;
         }},
    };
    int n = 0;
    for (const Row& row : rows) {
        for (const Way& way : ways) {
            // Eight rows times four ways give 32 folders. They cannot be shared, since an opening
            // that rolls back uses up the journal the next way needs.
            const auto folder = dir / std::to_string(++n);
            std::filesystem::create_directory(folder);
            const auto lib = folder / "lib.db";
            librarytest::newStore(lib);
            const std::string side = row.make(lib);
            // Taken after make has laid out the side files and before the opening, so it holds
            // exactly the state a refusal must preserve.
            const auto before = filesIn(folder);
            bool restored = false;
            const auto refused = way.open(lib, restored);
            const std::string at = std::string(row.what) + ", " + way.name;
            if (!side.empty()) {
                ASSERT_TRUE(refused) << at;
                EXPECT_EQ(refused->code, 0) << at;
                EXPECT_EQ(refused->place, 5) << at;
                // The message names the side file alone, while detail and the text for the user
                // give its full path.
                EXPECT_EQ(refused->message,
                          "The library was not opened: a file that is not the library's lies beside it: " + side)
                    << at;
                EXPECT_EQ(refused->detail, (folder / side).string()) << at;
                EXPECT_EQ(whyNotOpened(*refused).toStdString(),
                          "the file " + (folder / side).string()
                              + " beside it does not belong to this library (it comes from another copy of it, a "
                                "backup or a sync tool): move it out of the folder, then open the library again")
                    << at;
                // Compared with == inside EXPECT_TRUE, so a failure does not print the contents of
                // whole database files.
                EXPECT_TRUE(filesIn(folder) == before) << at << ": every file as it was";
            } else if (way.name == std::string("another file") || way.name == std::string("switch check")) {
                // The journal is the library's own, but these two ways do not roll back: they
                // refuse with place 1 and leave it for an opening that does.
                ASSERT_TRUE(refused) << at;
                EXPECT_EQ(refused->code, 0) << at;
                EXPECT_EQ(refused->place, 1) << at;
                EXPECT_TRUE(filesIn(folder) == before) << at;
            } else {
                ASSERT_FALSE(refused) << at << ": " << refused->message << " [" << refused->detail << "]";
                EXPECT_TRUE(restored) << at << ": the cut write is undone";
                // The journal must be gone after the rollback, and opening and closing may leave
                // nothing else behind.
                EXPECT_EQ(librarytest::namesIn(folder), std::vector<std::string>{"lib.db"}) << at;
            }
            // Holds for both outcomes: a refusal must not leave the path registered, and an opened
            // library has closed by now.
            EXPECT_FALSE(detail::isOpenHere(lib)) << at;
        }
    }
}

// Nothing beside a missing default path is the library's: a library made
// there would take another file's WAL or journal in.
TEST_F(OpenFile, ASideFileBesideAMissingDefaultKeepsTheLibraryFromBeingMade)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const auto folder = dir / suffix;
        std::filesystem::create_directory(folder);
        // 4096 letters are neither a WAL nor a journal, so the refusal has to come from the file
        // being there and not from what it holds.
        librarytest::writeBytes(folder / ("library.db" + std::string(suffix)), std::string(4096, 'x'));
        const auto before = filesIn(folder);
        const auto refused = openFile(folder / "library.db", OpenKind::defaultFile, sink());
        ASSERT_FALSE(refused.ok()) << suffix;
        EXPECT_EQ(refused.refusal().place, 5) << suffix;
        EXPECT_EQ(refused.refusal().detail, (folder / ("library.db" + std::string(suffix))).string());
        // The snapshot has no library.db in it, so equality also proves that none was made.
        EXPECT_TRUE(filesIn(folder) == before) << suffix;
    }
}

TEST_F(OpenFile, AJournalThatLeavesNoPagesRefusesARememberedFileButNotTheDefault)
{
    leaveJournalOfAnEmptyFile(dir / "remembered.db");
    const auto refused = openFile(dir / "remembered.db", OpenKind::rememberedFile, sink());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().code, 8);
    EXPECT_EQ(refused.refusal().fileReason, 1);
    EXPECT_EQ(refused.refusal().message, "The library was not opened: the file is not a Ferrow library");
    // Code and reason are those of a file that was empty from the start; the detail alone tells
    // that the pages vanished in the rollback.
    EXPECT_EQ(refused.refusal().detail, "no pages once rolled back");

    // For the default kind a file with no pages left counts like an empty one and receives the
    // schema.
    leaveJournalOfAnEmptyFile(dir / "library.db");
    auto opened = openFile(dir / "library.db", OpenKind::defaultFile, sink());
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    EXPECT_EQ(triggers(opened.value()), 142);
}

TEST_F(OpenFile, OpenHereIsInUseOpenInAnotherProcessIsOpenElsewhere)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    bool held = false;
    // The holder is another process, so this one has no registration of the file and the lock is
    // what answers, with code 9.
    const auto other = librarytest::holdOpen(path, held);
    ASSERT_TRUE(held);
    const auto elsewhere = openFile(path, OpenKind::anotherFile, sink());
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.refusal().code, 9);
    EXPECT_EQ(elsewhere.refusal().message, "The library was not opened: it is open in another window of the app");
    EXPECT_EQ(whyNotOpened(elsewhere.refusal()), codeText(9));
    // The holder has to end here, or the next opening would be refused with 9 as well.
    EXPECT_EQ(other->finish(), 0);

    auto opened = openFile(path, OpenKind::rememberedFile, sink());
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    // The lock would look taken in this process too, so answering 5 instead of 9 depends on the
    // registration being recognised, whichever kind is asked for.
    for (const OpenKind kind : {OpenKind::anotherFile, OpenKind::rememberedFile, OpenKind::defaultFile}) {
        const auto again = openFile(path, kind, sink());
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.refusal().code, 5);
        EXPECT_EQ(again.refusal().message, "The library was not opened: it is the library in use");
        EXPECT_EQ(whyNotOpened(again.refusal()), "it is the library in use");
    }
}

// The lock is the library file's own: it keeps out every other process that
// can open the file, whatever its environment or its user, and an export
// that would replace the file.
TEST_F(OpenFile, ALibraryOpenElsewhereIsRefusedToEveryOtherProcess)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    // Lets the other user write the file; otherwise that attempt could fail on permissions and say
    // nothing about the lock.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const auto bytes = librarytest::bytesOf(path);
    bool held = false;
    const auto holder = librarytest::holdOpen(path, held);
    ASSERT_TRUE(held);
    const auto quiet = [](const std::string&) {};

    struct Row
    {
        const char* contender;
        std::function<std::string()> attempt;
    };
    // Each attempt removes something a weaker lock might rely on: the runtime folder, the same
    // user, or opening the file in order to write to it. They return text, so "opened" or an
    // unexpected code shows up directly in the failure.
    const Row rows[] = {
        {"this user without XDG_RUNTIME_DIR",
         [&] {
             ::unsetenv("XDG_RUNTIME_DIR");
             ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
             const auto opened = openFile(path, OpenKind::rememberedFile, quiet);
             return opened.ok() ? std::string("opened") : std::to_string(opened.refusal().code);
         }},
        {"another user who may write the file",
         [&] {
             return storetest::runAsNobody([&] {
                 ::setenv("XDG_RUNTIME_DIR", (dir / "nobody-run").c_str(), 1);
                 const auto opened = openFile(path, OpenKind::rememberedFile, quiet);
                 return opened.ok() ? std::string("opened") : std::to_string(opened.refusal().code);
             });
         }},
        {"an export that would replace it",
         [&] {
             librarytest::newStore(dir / "mine.db");
             auto mine = openFile(dir / "mine.db", OpenKind::rememberedFile, quiet);
             // A distinct text for a failed preparation, which cannot be mistaken for the expected
             // "9".
             if (!mine.ok())
                 return std::string("mine not opened");
             detail::HeldFile partial;
             std::filesystem::path partialPath;
             bool moved = false;
             const auto exported = mine.value().store->library.exportTo("The library was not exported", path, 1,
                                                                         partial, partialPath, moved);
             return exported.ok() ? std::string("replaced") : std::to_string(exported.refusal().code);
         }},
    };
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Copied into a string because the pointer from getenv may become invalid once an attempt
    // calls setenv. The environment belongs to the whole process, so it is put back after the loop
    // for later tests.
    const std::string keptDataHome = dataHome != nullptr ? dataHome : "";
    for (const Row& row : rows) {
        EXPECT_EQ(row.attempt(), "9") << row.contender;
        EXPECT_TRUE(librarytest::bytesOf(path) == bytes) << row.contender;
    }
    EXPECT_EQ(holder->finish(), 0);
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    if (dataHome != nullptr)
        ::setenv("XDG_DATA_HOME", keptDataHome.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// On NFS, SMB and the like an flock on the library file would be a byte-range
// lock on the server that fights SQLite's own, so the per-user named lock
// stands in for it. The library opens there, made as the default library or
// opened as it is, and keeps out every other process of this user that meets
// the same lock folder, an export that would replace it included.
TEST_F(OpenFile, WhereFlockIsEmulatedTheNamedLockKeepsOutThisUsersOtherProcesses)
{
    // Needs a name: a temporary would end with its own statement, while the emulation has to last
    // for the whole test.
    const testsupport::FlockEmulated emulated;
    const auto quiet = [](const std::string&) {};
    const auto outcome = [](const Result<OpenLibrary>& opened) {
        return opened.ok() ? std::string("opened") : std::to_string(opened.refusal().code);
    };
    librarytest::newStore(dir / "mine.db");
    for (const OpenKind kind : {OpenKind::defaultFile, OpenKind::rememberedFile}) {
        // The default kind lets the holder make the file, so made.db does not exist until then;
        // the remembered kind gets a finished library.
        const bool made = kind == OpenKind::defaultFile;
        const auto path = dir / (made ? "made.db" : "given.db");
        if (!made)
            librarytest::newStore(path);
        // Started before the holder, so that it holds no end of the holder's pipes.
        Child contender([&](Child& self) {
            // Nothing wakes this child before contender.finish() at the end of the round. Its
            // attempt therefore runs when the first holder has gone and this process holds the
            // library.
            self.wait();
            const auto opened = openFile(path, OpenKind::rememberedFile, quiet);
            return opened.ok() ? 0 : opened.refusal().code;
        });
        bool held = false;
        auto holder = librarytest::holdOpen(path, held, kind);
        ASSERT_TRUE(held) << made;

        const auto bytes = librarytest::bytesOf(path);
        // The lock's file name is derived from the library's identity and not from its path, so
        // two paths to one file meet at the same lock.
        EXPECT_TRUE(std::filesystem::exists(dir / "run" / "ferrow" / LibraryLock::nameOf(*detail::identityAt(path))));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The disk underneath still honours flock, so getting an exclusive lock at once shows that
        // the holder took none on the file. Closing the descriptor drops it again before the next
        // attempts.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << made << ": the file itself is not flocked";
        ::close(fd);
        for (const OpenKind again : {OpenKind::anotherFile, OpenKind::rememberedFile, OpenKind::defaultFile})
            EXPECT_EQ(outcome(openFile(path, again, quiet)), "9") << made;
        {
            // The block closes mine.db before the round ends; left open, it would be refused in
            // the second round as the library in use.
            auto mine = openFile(dir / "mine.db", OpenKind::rememberedFile, quiet);
            ASSERT_TRUE(mine.ok()) << mine.refusal().message;
            detail::HeldFile partial;
            std::filesystem::path partialPath;
            bool moved = false;
            const auto exported =
                mine.value().store->library.exportTo("The library was not exported", path, 1, partial, partialPath, moved);
            ASSERT_FALSE(exported.ok()) << made;
            EXPECT_EQ(exported.refusal().code, 9) << made;
        }
        EXPECT_TRUE(librarytest::bytesOf(path) == bytes) << made;

        EXPECT_EQ(holder->finish(), 0);
        // Opens under the same kind once the holder is gone, which shows that the named lock is
        // released, and keeps the library open for the contender's attempt.
        auto opened = openFile(path, kind, sink());
        ASSERT_TRUE(opened.ok()) << opened.refusal().message;
        EXPECT_EQ(contender.finish(), 9) << made;
    }
}

// A library file edited with another tool can carry objects that run on the
// user's work (a trigger that deletes the earlier takes on the next capture,
// one that makes a capture store no audio). Opening compares the schema with
// what the recorded migrations make and refuses any difference as damaged,
// naming the first object that differs, before anything runs on the file.
TEST_F(OpenFile, ASchemaThatItsMigrationsDoNotMakeIsDamaged)
{
    struct Row
    {
        const char* edit;
        const char* object;
    };
    // The take_sweep row keeps the table's name and changes its SQL, so comparing names alone
    // would miss it. The last row edits no object at all: with no migrations recorded the expected
    // schema is empty, and the first table found, instrument, already counts as foreign.
    const Row rows[] = {
        {"CREATE TRIGGER take_wipe AFTER INSERT ON take BEGIN DELETE FROM take WHERE id < new.id; END",
         "trigger take_wipe on take: not made by the migrations"},
        {"CREATE TRIGGER audio_data_drop BEFORE INSERT ON audio_data BEGIN SELECT RAISE(IGNORE); END",
         "trigger audio_data_drop on audio_data: not made by the migrations"},
        {"CREATE VIEW every_take AS SELECT * FROM take", "view every_take: not made by the migrations"},
        {"PRAGMA writable_schema = ON;"
         " UPDATE sqlite_schema SET sql = replace(sql, 'tail_s > 0.0', 'tail_s >= 0.0') WHERE name = 'take_sweep'",
         "table take_sweep: its SQL is not the migrations'"},
        {"DROP INDEX cab_model_enclosure_idx", "index cab_model_enclosure_idx on cab_model: missing"},
        {"DELETE FROM schema_migrations", "table instrument: not made by the migrations"},
    };
    int n = 0;
    for (const Row& row : rows) {
        const auto path = dir / ("edited-" + std::to_string(++n) + ".db");
        librarytest::newStore(path);
        librarytest::rawConnection(path).exec(row.edit);
        const auto bytes = librarytest::bytesOf(path);
        // The default kind is tried as well, because it may write a schema into an empty file but
        // must not repair or replace a damaged library.
        for (const OpenKind kind : {OpenKind::rememberedFile, OpenKind::defaultFile}) {
            const auto refused = openFile(path, kind, sink());
            ASSERT_FALSE(refused.ok()) << row.edit;
            EXPECT_EQ(refused.refusal().code, 6) << row.edit;
            EXPECT_EQ(refused.refusal().message,
                      "The library could not be opened: its schema is not the one its migrations make")
                << row.edit;
            EXPECT_EQ(refused.refusal().detail, path.string() + ": " + row.object);
        }
        // Compared after both attempts, so neither a migration nor one of the planted triggers can
        // have written to the file.
        EXPECT_TRUE(librarytest::bytesOf(path) == bytes) << "nothing ran on " << row.edit;
        EXPECT_FALSE(detail::isOpenHere(path));
    }
}

TEST_F(OpenFile, AFileReplacedBetweenCheckAndOpenIsRefused)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    // The replacement is a proper library too, so the file's identity is what must give it away,
    // not its contents.
    librarytest::newStore(dir / "impostor.db");
    auto checked = transfer::check(path);
    ASSERT_TRUE(checked.ok());
    std::filesystem::rename(dir / "impostor.db", path);

    // Check and opening are called apart so that the rename falls between them; the checked result
    // still stands for the file that was there before.
    const auto opened = openChecked(std::move(checked).value(), OpenKind::anotherFile, sink());
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.refusal().code, 1);
    EXPECT_EQ(opened.refusal().message, "The library was not opened: it was moved or replaced while it was opened");
    EXPECT_EQ(opened.refusal().detail, std::filesystem::canonical(path).string());
    EXPECT_FALSE(detail::isOpenHere(path));
}

TEST_F(OpenFile, OpeningAndClosingChangesNoByte)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    const auto bytes = librarytest::bytesOf(path);
    {
        // The block ends the library through its destructor, without a call to close(), before the
        // bytes are read again.
        auto opened = openFile(path, OpenKind::rememberedFile, sink());
        ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    }
    EXPECT_EQ(librarytest::bytesOf(path), bytes);
}

TEST_F(OpenFile, AReadOnlyFilePassesTheCheckButIsNotOpened)
{
    const auto path = dir / "library.db";
    librarytest::newStore(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // Run as another user because root may write a file whatever its mode bits say, and the test
    // would then open it.
    const std::string seen = storetest::runAsNobody([&] {
        ::setenv("XDG_RUNTIME_DIR", (dir / "nobody-run").c_str(), 1);
        const bool checked = transfer::check(path).ok();
        const auto opened = openFile(path, OpenKind::rememberedFile, [](const std::string&) {});
        return std::string(checked ? "checked " : "refused ")
            + (opened.ok() ? std::string("opened") : std::to_string(opened.refusal().code));
    });
    // The check gets by with reading, while the opening needs to write and gives code 7.
    EXPECT_EQ(seen, "checked 7");
}

TEST_F(OpenFile, AssigningAnotherLibraryClosesTheFirst)
{
    librarytest::newStore(dir / "a.db");
    librarytest::newStore(dir / "b.db");
    auto a = openFile(dir / "a.db", OpenKind::rememberedFile, sink());
    auto b = openFile(dir / "b.db", OpenKind::anotherFile, sink());
    ASSERT_TRUE(a.ok() && b.ok());
    OpenLibrary current = std::move(a).value();
    // The assignment has to close a.db before or while it takes over b.db; otherwise a.db would
    // stay registered and locked with no object left to free it.
    current = std::move(b).value();
    EXPECT_EQ(current.path, dir / "b.db");
    EXPECT_FALSE(detail::isOpenHere(dir / "a.db"));
    EXPECT_EQ(lockState(dir / "a.db"), LibraryLock::held);
    // The registration and the lock of b.db must move with the library and not be dropped when the
    // object they came from is emptied.
    EXPECT_TRUE(detail::isOpenHere(dir / "b.db"));
    EXPECT_EQ(lockState(dir / "b.db"), LibraryLock::heldElsewhere);
}

TEST(OpeningTexts, ReasonsAndPlaces)
{
    struct Row
    {
        int code;
        int fileReason;
        int migration;
        int place;
        const char* why;
    };
    // Code 8 picks its text by fileReason and code 7 by place, with a general text for place 0;
    // codes 9 and 12 have one text here. The migration number appears in the text for reason 3,
    // where 2 becomes "migration 2 changed".
    const Row rows[] = {
        {8, 3, 2, 0, "it was made with an earlier draft of this app's database layout (migration 2 changed)"},
        {8, 1, 0, 0, "the file is not a Ferrow library"},
        {8, 2, 0, 0, "a newer version of the app made it"},
        {8, 4, 0, 0, "the file was made with other storage settings"},
        {8, 5, 0, 0, "the file does not match this version of the app"},
        {7, 0, 0, 4, "this volume cannot tell its files apart, so the app cannot check that it stays the same file"},
        {7, 0, 0, 3, "this volume cannot lock files"},
        {7, 0, 0, 0, "the library file could not be read or written (the disk is full, or the app may not write there)"},
        {9, 0, 0, 0, "it is open in another Ferrow window, or in another program"},
        {12, 0, 0, 0, "an error in the program"},
    };
    for (const Row& row : rows) {
        Refusal r;
        r.code = row.code;
        r.fileReason = row.fileReason;
        r.migration = row.migration;
        r.place = row.place;
        EXPECT_EQ(whyNotOpened(r), row.why) << row.code << "/" << row.fileReason << "/" << row.place;
    }
    Refusal journal;
    journal.place = 1;
    // The flag selects the wording for a file about to be written, which advises another name;
    // with false, the same place tells the user to open the library once on the computer that was
    // writing it.
    EXPECT_EQ(placeText(journal, true),
              "a journal lies beside that file (a write there is under way, or was cut short) - choose another name");
    // A refusal with no place set gives an empty text.
    EXPECT_EQ(placeText(Refusal{}, false), "");
}
