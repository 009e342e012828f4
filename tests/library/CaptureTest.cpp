// Storing a capture: the round trip of every row and sample, take numbers
// across deletions, refusals and exhaustion, the rig a take gets, and a
// capture that a busy library or a full disk refuses staying storable under
// the same number.

#include "CaptureData.h"
#include "LibraryFixture.h"

#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>

using namespace tarn::library;
using detail::Refusal;
using librarytest::CaptureData;
using librarytest::LibraryFixture;
using librarytest::makeCapture;
using korvex::sql::Statement;

namespace {

constexpr const char* kSave = "The take was not saved";

// Every table a capture writes to.
const std::initializer_list<const char*> kCaptureTables = {"session",      "rig",          "take",
                                                           "take_sweep",   "take_channel", "channel_measurement",
                                                           "audio",        "audio_data",   "mix",
                                                           "mix_strip",    "mix_master"};

bool sameBits(const std::vector<float>& stored, std::span<const float> given)
{
    return stored.size() == given.size() && std::memcmp(stored.data(), given.data(), given.size_bytes()) == 0;
}

struct Captures : LibraryFixture
{
    Id<SessionTag> session;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        session = Id<SessionTag>(addSession());
    }

    std::int64_t lastNumber()
    {
        return integer("SELECT last_take_number AS n FROM session WHERE id = " + std::to_string(session.value));
    }
    std::string everything() { return digestOf(kCaptureTables); }
};

} // namespace

TEST_F(Captures, RoundTripOfEveryRowAndSample)
{
    CaptureData d = makeCapture(3);
    d.capture.name = "  First take\t";
    auto stored = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(stored.ok()) << stored.refusal().message << " [" << stored.refusal().detail << "]";
    EXPECT_EQ(stored.value().number, 1);

    auto takes = lib().listTakes("The takes could not be read", session);
    ASSERT_TRUE(takes.ok());
    ASSERT_EQ(takes.value().size(), 1u);
    const Take& take = takes.value()[0];
    EXPECT_EQ(take.id, stored.value().id);
    EXPECT_EQ(take.name, std::optional<std::string>("First take"));
    EXPECT_EQ(take.source, "capture");
    EXPECT_EQ(take.capturedAt, 1700000000123);
    EXPECT_EQ(take.appVersion, "2.4.1");
    EXPECT_EQ(take.interface, std::optional<std::string>("Box 6"));
    EXPECT_FALSE(take.rig);
    ASSERT_TRUE(take.sweep);
    EXPECT_EQ(take.sweep->f1Hz, 20.0);
    EXPECT_EQ(take.sweep->f2Hz, 20000.0);
    EXPECT_EQ(take.sweep->sweepSeconds, 10.0);
    EXPECT_EQ(take.sweep->tailSeconds, 1.5);

    auto channels = lib().channels("The take's channels could not be read", take.id);
    ASSERT_TRUE(channels.ok());
    ASSERT_EQ(channels.value().size(), 3u);
    std::vector<Id<ChannelTag>> ids;
    for (std::size_t i = 0; i < 3; ++i) {
        const TakeChannel& ch = channels.value()[i];
        const CapturedChannel& given = d.capture.channels[i];
        ids.push_back(ch.id);
        EXPECT_EQ(ch.ordinal, static_cast<int>(i) + 1);
        EXPECT_EQ(ch.slot, given.slot);
        EXPECT_EQ(ch.input, given.input);
        EXPECT_FALSE(ch.sourceFileName);
        EXPECT_EQ(ch.setup, given.setup);
        EXPECT_EQ(ch.measurements, given.measurements);
    }
    EXPECT_FALSE(channels.value()[1].measurements->snrDb) << "an unset SNR is stored as NULL";

    for (const AudioRole role : {AudioRole::raw, AudioRole::ir}) {
        auto audio = lib().loadTakeAudio("The take's audio could not be loaded", take.id, role);
        ASSERT_TRUE(audio.ok()) << audio.refusal().message;
        EXPECT_EQ(audio.value().sampleRate, 48000);
        ASSERT_EQ(audio.value().channels.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const CapturedChannel& given = d.capture.channels[i];
            EXPECT_TRUE(sameBits(audio.value().channels[i].samples, role == AudioRole::raw ? given.raw : given.ir))
                << "channel " << i + 1;
        }
    }
    // Per channel the raw recording first, then the IR.
    Statement roles(db(), "SELECT audio_role.code AS code FROM audio JOIN audio_role ON audio_role.id = audio.role_id "
                          "ORDER BY audio.id");
    std::string order;
    while (roles.step())
        order += roles.text("code") + " ";
    EXPECT_EQ(order, "raw ir raw ir raw ir ");

    auto mixes = lib().listMixes("The mixes could not be read", take.id);
    ASSERT_TRUE(mixes.ok());
    ASSERT_EQ(mixes.value().size(), 1u);
    const Mix& main = mixes.value()[0];
    EXPECT_EQ(main.name, "Main");
    EXPECT_FALSE(main.fromPack);
    EXPECT_EQ(main.master, korvex::blend::Master{});
    ASSERT_EQ(main.strips.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(main.strips[i].channel, ids[i]);
        EXPECT_EQ(main.strips[i].strip, korvex::blend::Strip{});
    }
}

TEST_F(Captures, NumbersNeverRepeatAcrossDeletionsAndRefusedCommits)
{
    CaptureData d = makeCapture(2);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(lib().commitCapture(kSave, session, d.capture).ok());
    db().exec("DELETE FROM take WHERE number = 4");
    ASSERT_EQ(lastNumber(), 4);

    // The tail is checked after the take row was written: nothing of it stays.
    const std::string before = everything();
    CaptureData bad = makeCapture(2);
    bad.capture.tailSeconds = std::nan("");
    EXPECT_REFUSED(lib().commitCapture(kSave, session, bad.capture), Refusal::invalid, kSave,
                   "the sweep's tail is not a finite number");
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(lastNumber(), 4);

    auto next = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.value().number, 5);
}

TEST_F(Captures, TheLastPossibleNumberIsUsedThenTheSessionIsFull)
{
    db().exec("UPDATE session SET last_take_number = 2147483646");
    CaptureData d = makeCapture(1);
    auto last = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(last.value().number, 2147483647);
    const std::string before = everything();
    EXPECT_REFUSED(lib().commitCapture(kSave, session, d.capture), Refusal::rule, kSave,
                   "the session has used every take number");
    EXPECT_EQ(everything(), before);
}

struct BadCapture
{
    const char* label;
    std::function<void(librarytest::LibraryFixture&, Capture&, Id<SessionTag>&)> spoil;
    std::int32_t code;
    const char* reason;

    friend void PrintTo(const BadCapture& c, std::ostream* os) { *os << c.label; }
};

struct CaptureRefusals : Captures, ::testing::WithParamInterface<BadCapture>
{
};

TEST_P(CaptureRefusals, LeaveTheLibraryAsItWas)
{
    CaptureData first = makeCapture(2);
    ASSERT_TRUE(lib().commitCapture(kSave, session, first.capture).ok());
    CaptureData d = makeCapture(3);
    Id<SessionTag> into = session;
    GetParam().spoil(*this, d.capture, into);
    const std::string before = everything();
    EXPECT_REFUSED(lib().commitCapture(kSave, into, d.capture), GetParam().code, kSave, GetParam().reason);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(lastNumber(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Captures, CaptureRefusals,
    ::testing::Values(
        BadCapture{"NoChannel", [](auto&, Capture& c, auto&) { c.channels.clear(); }, Refusal::invalid,
                   "a take has at least one channel"},
        BadCapture{"TwoInOneSlot",
                   [](auto&, Capture& c, auto&) {
                       c.channels[2].slot = "grille_b";
                       c.channels[2].setup = CaptureData::setupFor("grille_b", 2);
                   },
                   Refusal::invalid, "two channels stand in the same slot (grille_b)"},
        BadCapture{"MissingSession", [](auto&, auto&, Id<SessionTag>& s) { s = Id<SessionTag>(77); }, Refusal::gone,
                   "the session is not in the library"},
        BadCapture{"UnknownSlot", [](auto&, Capture& c, auto&) { c.channels[0].slot = "grille_z"; },
                   Refusal::invalid, "unknown mic_slot 'grille_z'"},
        BadCapture{"UnknownUnit", [](auto&, Capture& c, auto&) { c.channels[2].setup.distanceUnit = "ft"; },
                   Refusal::invalid, "unknown length_unit 'ft'"},
        BadCapture{"NaNRadius", [](auto&, Capture& c, auto&) { c.channels[1].setup.radiusMm = std::nan(""); },
                   Refusal::invalid, "the radius is not a finite number"},
        BadCapture{"InfiniteGatePeak",
                   [](auto&, Capture& c, auto&) { c.channels[2].measurements.gatePeakDbfs = -INFINITY; },
                   Refusal::invalid, "the gate peak is not a finite number"},
        BadCapture{"NaNSweepStart", [](auto&, Capture& c, auto&) { c.f1Hz = std::nan(""); }, Refusal::invalid,
                   "the sweep's start is not a finite number"},
        BadCapture{"SweepEndBelowStart", [](auto&, Capture& c, auto&) { c.f2Hz = 10.0; }, Refusal::rule,
                   "a value is outside what the library accepts"},
        BadCapture{"GrilleWithoutAngle", [](auto&, Capture& c, auto&) { c.channels[0].setup.angleDeg.reset(); },
                   Refusal::rule, "a grille placement has a position angle, any other has none"},
        BadCapture{"RearWithoutAnOpenBack", [](auto&, Capture& c, auto&) { c.channels[2].slot = "rear"; },
                   Refusal::rule, "a rear mic needs an open back, and the take's rig does not say it is open"},
        BadCapture{"EmptyIr", [](auto&, Capture& c, auto&) { c.channels[2].ir = {}; }, Refusal::rule,
                   "a value is outside what the library accepts"},
        BadCapture{"IntoASessionFromAPack",
                   [](librarytest::LibraryFixture& f, auto&, auto& s) {
                       f.db().exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, "
                                   "author, licence, made_with_version, made_at, file_name) VALUES ("
                                   + std::to_string(s.value)
                                   + ", zeroblob(32), zeroblob(16), 1, 'Pack', 'A', 'CC', '1', 1, 'p.ferrowpack')");
                   },
                   Refusal::rule,
                   "a session opened from a pack holds no recordings; capture into a session of your own"}),
    [](const auto& info) { return std::string(info.param.label); });

namespace {

Rig openBackRig()
{
    Rig rig;
    rig.instrument = "guitar";
    rig.enclosure = "combo";
    rig.cabModel = Id<CabModelTag>(16);
    rig.ampType = "tube";
    rig.back = "open";
    rig.speakerCount = 2;
    rig.speakerSize = 12.0;
    rig.tweeter = false;
    return rig;
}

} // namespace

TEST_F(Captures, ATakeSharesTheSessionsRigOnlyWhenItIsTheSame)
{
    const Rig rig = openBackRig();
    auto current = lib().setRig("The rig was not saved", session, rig);
    ASSERT_TRUE(current.ok()) << current.refusal().message;

    // The same rig: the take references the session's own row, a rear mic may stand behind the open back.
    CaptureData same = makeCapture(6);
    same.capture.rig = rig;
    auto first = lib().commitCapture(kSave, session, same.capture);
    ASSERT_TRUE(first.ok()) << first.refusal().message;
    EXPECT_EQ(integer("SELECT rig_id AS n FROM take WHERE id = " + std::to_string(first.value().id.value)),
              current.value().value);

    // Another rig: a snapshot row of the session, which the session does not point at.
    Rig other = rig;
    other.room = "studio";
    CaptureData changed = makeCapture(2);
    changed.capture.rig = other;
    auto second = lib().commitCapture(kSave, session, changed.capture);
    ASSERT_TRUE(second.ok());
    const std::int64_t snapshot =
        integer("SELECT rig_id AS n FROM take WHERE id = " + std::to_string(second.value().id.value));
    EXPECT_NE(snapshot, current.value().value);
    EXPECT_EQ(integer("SELECT rig_id AS n FROM session"), current.value().value);
    auto read = lib().rig("The rig could not be read", Id<RigTag>(snapshot));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), other);

    // No rig: none.
    CaptureData bare = makeCapture(1);
    auto third = lib().commitCapture(kSave, session, bare.capture);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(integer("SELECT count(*) AS n FROM take WHERE rig_id IS NULL"), 1);
    EXPECT_EQ(integer("SELECT count(*) AS n FROM rig"), 2);
}

// ---- a capture the library could not take stays storable ----------------

TEST_F(Captures, ABusyLibraryRefusesWithCodeZeroAndTheRetryGetsTheSameNumber)
{
    CaptureData d = makeCapture(2, 48000);
    sqlite3_busy_timeout(db().handle(), 20); // the profile waits five seconds
    const std::string before = everything();

    // Another connection writing: BEGIN IMMEDIATE is refused.
    {
        auto other = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
        other.exec("BEGIN IMMEDIATE");
        auto busy = lib().commitCapture(kSave, session, d.capture);
        ASSERT_FALSE(busy.ok());
        EXPECT_EQ(busy.refusal().code, Refusal::busy);
        other.exec("ROLLBACK");
    }
    // Another connection reading: the COMMIT cannot take the file.
    {
        auto other = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
        other.exec("BEGIN; SELECT count(*) FROM take;");
        auto busy = lib().commitCapture(kSave, session, d.capture);
        ASSERT_FALSE(busy.ok());
        EXPECT_EQ(busy.refusal().code, Refusal::busy);
        EXPECT_EQ(busy.refusal().message,
                  std::string(kSave) + ": the library is busy in another window or program; try again");
        other.exec("COMMIT");
    }
    EXPECT_EQ(everything(), before);

    auto retried = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(retried.ok()) << retried.refusal().message;
    EXPECT_EQ(retried.value().number, 1);
}

TEST_F(Captures, AStoreWaitsAtMostAQuarterSecondForABusyLibraryAndLeavesTheConnectionsWaitAsItWas)
{
    CaptureData d = makeCapture(2, 48000);
    auto first = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(first.ok());
    const auto timeout = [&] { return integer("SELECT timeout AS n FROM pragma_busy_timeout"); };
    ASSERT_EQ(timeout(), 5000) << "the profile's wait";

    auto other = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
    other.exec("BEGIN IMMEDIATE");
    const std::function<Result<NewTake>()> stores[] = {
        [&] { return lib().commitCapture(kSave, session, d.capture); },
        [&] { return lib().replaceTake("The take was not replaced", first.value().id, d.capture); },
    };
    for (const auto& store : stores) {
        const auto started = std::chrono::steady_clock::now();
        auto busy = store();
        const auto waited = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(busy.ok());
        EXPECT_EQ(busy.refusal().code, Refusal::busy);
        EXPECT_LT(waited, std::chrono::milliseconds(2500)) << "not the profile's five seconds";
        EXPECT_EQ(timeout(), 5000) << "every other operation waits the profile's time";
    }
    // A connection told to wait less keeps its own wait.
    sqlite3_busy_timeout(db().handle(), 20);
    EXPECT_FALSE(lib().commitCapture(kSave, session, d.capture).ok());
    EXPECT_EQ(timeout(), 20);
    other.exec("ROLLBACK");
}

namespace {

// A VFS over the default one on which the library file cannot grow beyond a
// size: a disk that fills up while a capture is written.
struct FullDisk
{
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods io{};
    static inline std::atomic<std::int64_t> limit{-1}; // the main file's largest size; -1: none

    struct File
    {
        sqlite3_file base;
        bool mainDb;
        sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }

    static int write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
    {
        const std::int64_t most = limit.load();
        if (reinterpret_cast<File*>(f)->mainDb && most >= 0 && offset + amount > most)
            return SQLITE_FULL;
        return inner(f)->pMethods->xWrite(inner(f), data, amount, offset);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
    {
        sqlite3_file* in = reinterpret_cast<File*>(f)->inner();
        reinterpret_cast<File*>(f)->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        std::memset(in, 0, static_cast<std::size_t>(real->szOsFile));
        f->pMethods = nullptr;
        const int rc = real->xOpen(real, name, in, flags, outFlags);
        if (in->pMethods != nullptr) {
            if (io.iVersion == 0) {
                io = *in->pMethods;
                io.xClose = [](sqlite3_file* g) { return inner(g)->pMethods->xClose(inner(g)); };
                io.xRead = [](sqlite3_file* g, void* p, int n, sqlite3_int64 o) {
                    return inner(g)->pMethods->xRead(inner(g), p, n, o);
                };
                io.xWrite = write;
                io.xTruncate = [](sqlite3_file* g, sqlite3_int64 s) {
                    return inner(g)->pMethods->xTruncate(inner(g), s);
                };
                io.xSync = [](sqlite3_file* g, int fl) { return inner(g)->pMethods->xSync(inner(g), fl); };
                io.xFileSize = [](sqlite3_file* g, sqlite3_int64* s) {
                    return inner(g)->pMethods->xFileSize(inner(g), s);
                };
                io.xLock = [](sqlite3_file* g, int l) { return inner(g)->pMethods->xLock(inner(g), l); };
                io.xUnlock = [](sqlite3_file* g, int l) { return inner(g)->pMethods->xUnlock(inner(g), l); };
                io.xCheckReservedLock = [](sqlite3_file* g, int* r) {
                    return inner(g)->pMethods->xCheckReservedLock(inner(g), r);
                };
                io.xFileControl = [](sqlite3_file* g, int op, void* a) {
                    return inner(g)->pMethods->xFileControl(inner(g), op, a);
                };
                io.xSectorSize = [](sqlite3_file* g) { return inner(g)->pMethods->xSectorSize(inner(g)); };
                io.xDeviceCharacteristics = [](sqlite3_file* g) {
                    return inner(g)->pMethods->xDeviceCharacteristics(inner(g));
                };
                // No shared memory and no memory mapping: a rollback journal needs neither.
                io.iVersion = 1;
            }
            f->pMethods = &io;
        }
        return rc;
    }

    // Makes this VFS the default while it lives.
    FullDisk()
    {
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "full-disk";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = open;
        vfs.pNext = nullptr;
        limit = -1;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
        limit = -1;
    }
};

std::string integrity(const korvex::sql::Db& db)
{
    Statement st(db, "SELECT integrity_check AS n FROM pragma_integrity_check");
    return st.step() ? st.text("n") : "no answer";
}

// The library opened through the full-disk VFS.
struct FullDiskCaptures : Captures, ::testing::WithParamInterface<std::int64_t>
{
    std::unique_ptr<FullDisk> disk;

    void SetUp() override
    {
        disk = std::make_unique<FullDisk>();
        Captures::SetUp();
        reopen(); // the connection that made the file keeps its pages until the commit
    }
    void TearDown() override
    {
        store.reset();
        disk.reset();
    }
};

} // namespace

// The page cache spills during the audio inserts; the file may grow by
// nothing or by a megabyte first. Pages written in place before the failure
// leave a journal to roll back.
TEST_P(FullDiskCaptures, FailWithCodeSevenLeaveASoundLibraryAndTheRetryGetsTheSameNumber)
{
    CaptureData first = makeCapture(1);
    ASSERT_TRUE(lib().commitCapture(kSave, session, first.capture).ok());
    const std::string before = everything();

    CaptureData big = makeCapture(3, 400000, 24000);
    FullDisk::limit = static_cast<std::int64_t>(std::filesystem::file_size(path)) + GetParam();
    auto full = lib().commitCapture(kSave, session, big.capture);
    FullDisk::limit = -1;
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.refusal().code, Refusal::io);
    EXPECT_EQ(full.refusal().message, std::string(kSave) + ": the disk is full");
    EXPECT_NE(full.refusal().detail.find("INSERT INTO audio_data"), std::string::npos) << full.refusal().detail;

    EXPECT_EQ(integrity(db()), "ok");
    EXPECT_EQ(everything(), before);
    auto retried = lib().commitCapture(kSave, session, big.capture);
    ASSERT_TRUE(retried.ok()) << retried.refusal().message;
    EXPECT_EQ(retried.value().number, 2);
}

INSTANTIATE_TEST_SUITE_P(Captures, FullDiskCaptures, ::testing::Values(0, 1 << 20),
                         [](const auto& info) { return info.param == 0 ? "NoRoom" : "OneMegabyte"; });

// The same through the operating system: a child whose file size limit stops
// the library file growing. No connection crosses the fork.
TEST(CaptureFileLimit, AWriteTheSystemRefusesIsCodeSevenAndTheRetryGetsTheSameNumber)
{
    const auto path = librarytest::scratchDir() / "library.db";
    std::int64_t sessionId = 0;
    {
        auto store = std::make_unique<AppStore>(librarytest::newStore(path));
        korvex::sql::Statement st(store->state.connection,
                                  "INSERT INTO session (name, author, distance_unit_id) VALUES ('S', 'A', 2)");
        st.run();
        sessionId = detail::lastRowId(store->state.connection);
    }
    const auto sizeBefore = static_cast<rlim_t>(std::filesystem::file_size(path));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{sizeBefore + 1024 * 1024, sizeBefore + 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int status = 100;
        {
            auto opened = StoreState::open(path, [](const std::string&) {}, true, -1);
            if (opened.ok()) {
                AppStore store(std::move(opened).value());
                CaptureData big = makeCapture(3, 400000, 24000);
                auto result = store.library.commitCapture(kSave, Id<SessionTag>(sessionId), big.capture);
                status = result.ok() ? 101 : result.refusal().code;
            }
        }
        ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), Refusal::io);

    auto opened = StoreState::open(path, {}, true, -1);
    ASSERT_TRUE(opened.ok()) << opened.refusal().message;
    AppStore store(std::move(opened).value());
    EXPECT_EQ(integrity(store.state.connection), "ok");
    CaptureData big = makeCapture(3, 400000, 24000);
    auto retried = store.library.commitCapture(kSave, Id<SessionTag>(sessionId), big.capture);
    ASSERT_TRUE(retried.ok()) << retried.refusal().message;
    EXPECT_EQ(retried.value().number, 1);
}

// A library whose audio insert writes nothing (here a trigger that ignores
// the row) never reports a capture or a copy of a take as stored.
TEST_F(Captures, AudioThatIsNotWrittenIsNeverReportedStored)
{
    CaptureData d = makeCapture(2);
    const auto first = lib().commitCapture(kSave, session, d.capture);
    ASSERT_TRUE(first.ok());
    for (const std::string table : {"audio", "audio_data"}) {
        exec("CREATE TRIGGER drop_row BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(IGNORE); END");
        const std::string before = everything();
        EXPECT_REFUSED(lib().commitCapture(kSave, session, d.capture), Refusal::damaged, kSave,
                       "the audio was not stored (" + table + ")");
        EXPECT_REFUSED(lib().cloneTake("The take was not copied", first.value().id, "Copy"), Refusal::damaged,
                       "The take was not copied", "the audio was not stored (" + table + ")");
        EXPECT_EQ(everything(), before) << table;
        exec("DROP TRIGGER drop_row");
    }
}
