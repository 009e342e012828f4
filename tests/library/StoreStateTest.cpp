/*
 * Opens, refuses and uses library stores on real files in scratch folders and checks what the
 * caller, the fault sink and the file hold afterwards. A path goes through StoreState::open or
 * openHeld, which return either the state or a Refusal; an AppStore built on that state then runs
 * bodies through onOwnerThread, which turns what they throw into a Refusal as well. Codes,
 * messages and details are compared literally, so rewording a message or renumbering a code fails
 * here. The remaining tests take the code cache, the move of a state, labels and file identities
 * on their own.
 */
#include "TestLibrary.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "library/AppStore.h"
#include "library/FileIdentity.h"
#include "library/Migrations.h"
#include "platform/FileId.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <new>
#include <thread>
#include <vector>

using namespace tarn::library;
using detail::Refusal;
using korvex::sql::Db;
using korvex::sql::Statement;
using librarytest::integerOf;

namespace {

// Records every fault record it is given.
struct Records
{
    // Shared with the sinks made from it: sink() copies the pointer into its lambda instead of
    // capturing this, so a store may keep the sink after the Records object has moved or gone.
    std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
    FaultSink sink()
    {
        auto held = lines;
        return [held](const std::string& text) { held->push_back(text); };
    }
};

// A refusal is reported as a test failure and comes back as null, because ASSERT macros cannot be
// used in a function that returns a value. Callers therefore check the pointer before they use it.
std::unique_ptr<AppStore> openedStore(const std::filesystem::path& path, FaultSink sink = {})
{
    auto opened = StoreState::open(path, std::move(sink), true, -1);
    if (!opened.ok()) {
        ADD_FAILURE() << opened.refusal().message;
        return nullptr;
    }
    return std::make_unique<AppStore>(std::move(opened).value());
}

// Keeps a file open for one scope. O_CREAT is not given, so the file must exist beforehand; if the
// open fails, fd is -1, which the tests check before use and the destructor skips.
struct HeldDescriptor
{
    explicit HeldDescriptor(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~HeldDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

} // namespace

TEST(StoreOpen, NewLibraryIsMadeWithItsFoldersAndTheWholeSchema)
{
    const auto path = librarytest::scratchDir() / "not" / "yet" / "library.db";
    StoreState state = librarytest::newStore(path);
    EXPECT_EQ(state.path, path);
    EXPECT_EQ(state.ownerThread, korvex::platform::currentThreadId());
    const Db& db = state.connection;

    // An exact count: a trigger added to the script or lost from it fails here until the number is
    // changed along with it.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM sqlite_schema WHERE type = 'trigger'"), 142);
    EXPECT_EQ(integerOf(db, "SELECT page_size AS n FROM pragma_page_size"), 16384);
    // Mode 2 is SQLite's incremental vacuum. Like the page size it has to be chosen before the
    // first table is written, so a script run before these settings would show up here.
    EXPECT_EQ(integerOf(db, "SELECT auto_vacuum AS n FROM pragma_auto_vacuum"), 2);
    EXPECT_EQ(integerOf(db, "SELECT application_id AS n FROM pragma_application_id"), 0x4652574C);
    // SQLite keeps this switch per connection and not in the file, so it shows what opening did
    // rather than what the script stored.
    EXPECT_EQ(integerOf(db, "SELECT foreign_keys AS n FROM pragma_foreign_keys"), 1);

    // The record holds the digest of the very bytes that ran.
    const auto chain = migrations();
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].version, 1);
    EXPECT_EQ(chain[0].name, "library");
    Statement record(db, "SELECT version, name, sha256 FROM schema_migrations");
    ASSERT_TRUE(record.step());
    EXPECT_EQ(record.integer("version"), 1);
    EXPECT_EQ(record.text("name"), "library");
    const auto digest = korvex::core::sha256(chain[0].sql);
    const auto stored = record.blob("sha256");
    // The sizes are asserted first because the three-iterator std::equal takes its length from the
    // stored bytes alone and would read past a shorter digest.
    ASSERT_EQ(stored.size(), digest.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), reinterpret_cast<const std::byte*>(digest.data())));
    // No second row: one migration leaves one record.
    EXPECT_FALSE(record.step());

    std::ifstream file(std::filesystem::path(FERROW_SOURCE_DIR) / "app" / "migrations" / "0001_library.sql",
                       std::ios::binary);
    const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(chain[0].sql, onDisk) << "the script runs byte for byte as the file holds it";

    // The cache knows every code of the ten tables.
    ASSERT_EQ(state.codes.size(), 10u);
    // The enum's value is the index into codes, and an entry can be looked up both ways, from code
    // to id and from id to code. Reordering CodeTable without the cache would make these lookups
    // hit the wrong table.
    EXPECT_EQ(state.codes[static_cast<int>(CodeTable::micSlot)].byCode.at("rear"), 6);
    EXPECT_EQ(state.codes[static_cast<int>(CodeTable::roomKind)].byId.at(7), "studio");
    EXPECT_EQ(state.codes[static_cast<int>(CodeTable::sampleFormat)].byCode.size(), 1u);
}

TEST(StoreOpen, AnExistingLibraryOpensAgainAsItIs)
{
    const auto path = librarytest::scratchDir() / "library.db";
    {
        // The inner scope ends this first store before the file is opened again. The row it adds
        // must survive, and a single row in schema_migrations shows that the second opening did
        // not run the script anew.
        StoreState made = librarytest::newStore(path);
        made.connection.exec("INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0)");
    }
    auto store = openedStore(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(integerOf(store->state.connection, "SELECT count(*) AS n FROM amp_model"), 1);
    EXPECT_EQ(integerOf(store->state.connection, "SELECT count(*) AS n FROM schema_migrations"), 1);
}

TEST(StoreOpen, AnEmptyHeldFileBecomesACompleteLibrary)
{
    const auto path = librarytest::scratchDir() / "empty.ferrowlibrary";
    // Makes a file of zero bytes. Having no page yet, it can still take the page size and vacuum
    // mode that are checked below.
    std::ofstream(path).close();
    HeldDescriptor held(path);
    ASSERT_GE(held.fd, 0);

    auto opened = StoreState::openHeld(path, {}, held.fd);
    ASSERT_TRUE(opened.ok()) << opened.refusal().message << " [" << opened.refusal().detail << "]";
    const Db& db = opened.value().connection;
    EXPECT_EQ(integerOf(db, "SELECT page_size AS n FROM pragma_page_size"), 16384);
    EXPECT_EQ(integerOf(db, "SELECT auto_vacuum AS n FROM pragma_auto_vacuum"), 2);
    EXPECT_EQ(integerOf(db, "SELECT application_id AS n FROM pragma_application_id"), 0x4652574C);
    // These rows come from the script itself, so the opening has filled the tables and not just
    // created them.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM mic_model"), 35);
}

TEST(StoreOpen, AFileReplacedUnderTheHeldDescriptorIsRefused)
{
    const auto dir = librarytest::scratchDir();
    // Both files are complete libraries with the same schema, so nothing in their content tells
    // them apart; the refusal has to come from comparing the file at the path with the one behind
    // the descriptor.
    librarytest::newStore(dir / "held.db");
    librarytest::newStore(dir / "other.db");
    HeldDescriptor held(dir / "held.db");
    ASSERT_GE(held.fd, 0);

    Records records;
    auto opened = StoreState::openHeld(dir / "other.db", records.sink(), held.fd);
    ASSERT_FALSE(opened.ok());
    const Refusal& r = opened.refusal();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.message, "The library could not be opened: it was moved or replaced while it was opened");
    EXPECT_EQ(r.detail, (dir / "other.db").string());
    EXPECT_EQ(r.place, 0);
    // One refusal gives one record, written as the message followed by the detail in square
    // brackets.
    ASSERT_EQ(records.lines->size(), 1u);
    EXPECT_EQ(records.lines->front(), r.message + " [" + r.detail + "]");

    // The same descriptor with its own path is accepted, which shows that holding a file open is
    // no reason for refusal in itself.
    auto same = StoreState::openHeld(dir / "held.db", {}, held.fd);
    EXPECT_TRUE(same.ok());
}

TEST(StoreOpen, MissingFileAndForeignFileAreRefusedWithTheirReasons)
{
    const auto dir = librarytest::scratchDir();
    // Opening does not create: an absent path is refused with the same code, 1, that Refusal::gone
    // carries.
    auto missing = StoreState::open(dir / "absent.db", [](const std::string&) {}, true, -1);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.refusal().code, 1);
    EXPECT_EQ(missing.refusal().message, "The library could not be opened: the file is not there");

    {
        // Takes the library's own profile and changes the application id alone, so that this
        // number is what marks the file as foreign. The connection is a temporary that ends with
        // its statement, before the file is opened as a library.
        korvex::sql::Profile pack = libraryProfile();
        pack.applicationId = 0x46525750;
        korvex::sql::openStore(dir / "pack.db", pack, true, korvex::sql::OpenMode::Create)
            .exec("CREATE TABLE t (x INTEGER) STRICT");
    }
    auto foreign = StoreState::open(dir / "pack.db", [](const std::string&) {}, true, -1);
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.refusal().code, 8);
    EXPECT_EQ(foreign.refusal().fileReason, 1);
    EXPECT_EQ(foreign.refusal().message, "The library could not be opened: the file is not a Ferrow library");
}

TEST(StoreOpen, ALibraryWhoseAudioIsNotFourByteFloatIsRefused)
{
    // The rule that keeps the size is put back as it was, so that the schema
    // is still the migrations'.
    const char* damage[] = {
        "UPDATE sample_format SET bytes_per_sample = 2",
        "DELETE FROM sample_format",
    };
    // Two ways to lose the format: a row with the wrong size, and no row at all. Both must end in
    // the same refusal, so a query that finds nothing may not pass as correct.
    for (const char* sql : damage) {
        const auto path = librarytest::scratchDir() / "library.db";
        {
            const auto made = librarytest::newStore(path);
            const auto& db = made.connection;
            korvex::sql::Statement rule(db, "SELECT sql AS n FROM sqlite_schema WHERE name = 'sample_format_fixed'");
            ASSERT_TRUE(rule.step());
            // SQLite keeps the text of the CREATE statement, so running it again after the damage
            // restores the same trigger. Without this the file could be refused for a changed
            // schema before its sample format is looked at.
            const std::string trigger = rule.text("n");
            db.exec("DROP TRIGGER sample_format_fixed");
            db.exec(sql);
            db.exec(trigger);
        }
        Records records;
        auto opened = StoreState::open(path, records.sink(), true, -1);
        ASSERT_FALSE(opened.ok()) << sql;
        EXPECT_EQ(opened.refusal().code, 8) << sql;
        EXPECT_EQ(opened.refusal().message,
                  "The library could not be opened: the library's sample format is not float32");
        EXPECT_EQ(opened.refusal().detail, "");
        EXPECT_EQ(records.lines->size(), 1u);
    }
}

// The build works out what the migrations make; a library it made itself
// holds exactly that.
TEST(StoreOpen, TheSchemaTheBuildWorkedOutIsTheMigrations)
{
    const auto applied = static_cast<std::int32_t>(migrations().size());
    // Asserted first: a schema worked out from another number of migrations is out of date, and
    // comparing its text would say nothing useful.
    ASSERT_EQ(embedded::kMigratedSchemaMigrations, migrations().size());
    const auto& compiledIn = migratedSchema(applied);
    // The compiled-in schema is compared with two others, one worked out here from the migrations
    // and one read back from a library just made. Agreement with both means a newly made file
    // matches what opening expects.
    EXPECT_EQ(compiledIn, korvex::sql::migratedSchema(migrations(), applied));

    const auto made = librarytest::newStore(librarytest::scratchDir() / "library.db");
    EXPECT_EQ(korvex::sql::comparedSchema(made.connection, 1000), compiledIn);
}

TEST(StoreOpen, AnOverwrittenPageIsDamageWhenRead)
{
    const auto path = librarytest::scratchDir() / "library.db";
    std::int64_t page = 0;
    {
        StoreState made = librarytest::newStore(path);
        page = integerOf(made.connection, "SELECT rootpage AS n FROM sqlite_schema WHERE name = 'mic_model'");
    }
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        // SQLite counts pages from 1, so page 1 starts at byte 0 and page 5 at 4 * 16384 = 65536.
        // The factor has to stay equal to the page size the library is made with, or the junk
        // would hit other pages.
        file.seekp((page - 1) * 16384);
        const std::string junk(16384, '\xff');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    Records records;
    auto store = openedStore(path, records.sink());
    // Opening succeeds although a table's root page is junk, so this damage comes to light when
    // the table is read.
    ASSERT_TRUE(store);
    auto read = store->onOwnerThread("The microphones could not be read", [&] {
        // Summing a column needs its values, whereas a plain count might be answered from an index
        // without touching the overwritten page.
        return integerOf(store->state.connection, "SELECT sum(factory) AS n FROM mic_model");
    });
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.refusal().code, 6);
    EXPECT_EQ(read.refusal().message, "The microphones could not be read: the library file is damaged");
    // The low byte of an extended SQLite code is its primary code: 267 & 0xff is 11,
    // SQLITE_CORRUPT. The mask accepts whichever corruption code the read gives.
    EXPECT_EQ(read.refusal().sqliteCode & 0xff, 11);
    EXPECT_EQ(records.lines->size(), 1u);
}

TEST(OwnerThread, AnotherThreadIsRefusedAndTheBodyNeverRuns)
{
    // The state made by newStore is a temporary that lives until this statement ends, so its path
    // stays valid during the call and the library is opened a second time while the first
    // connection still exists.
    auto store = openedStore(librarytest::newStore(librarytest::scratchDir() / "library.db").path);
    ASSERT_TRUE(store);
    std::atomic<bool> ran{false};
    std::optional<Result<int>> result;

    ::testing::internal::CaptureStderr();
    // The store belongs to the thread that opened it, the test's own. The new thread is joined
    // before ran and result are read, so neither is looked at while it may still change.
    std::thread([&] {
        result = store->onOwnerThread("The rig could not be read", [&] {
            ran = true;
            return 1;
        });
    }).join();
    // The store was opened with an empty sink, and its record is expected on stderr behind the
    // prefix "library: ".
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(ran);
    ASSERT_TRUE(result && !result->ok());
    EXPECT_EQ(result->refusal().code, 11);
    EXPECT_EQ(result->refusal().message, "The rig could not be read: the library is used from the message thread only");
    EXPECT_EQ(result->refusal().detail, "a call from a thread that does not own the library");
    EXPECT_EQ(err, "library: The rig could not be read: the library is used from the message thread only "
                   "[a call from a thread that does not own the library]\n");
}

TEST(OwnerThread, TheOwnerGetsTheValueOrOneRefusal)
{
    Records records;
    auto store = openedStore(librarytest::newStore(librarytest::scratchDir() / "library.db").path, records.sink());
    ASSERT_TRUE(store);

    auto value = store->onOwnerThread("x", [] { return std::string("kept"); });
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "kept");
    auto done = store->onOwnerThread("x", [] {});
    EXPECT_TRUE(done.ok());
    EXPECT_TRUE(records.lines->empty());

    // An exception from the body becomes a refusal: running out of memory has its own code, 7, and
    // the exception's what() text goes into the detail.
    auto full = store->onOwnerThread("The take was not stored", []() -> int { throw std::bad_alloc(); });
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.refusal().code, 7);
    EXPECT_EQ(full.refusal().message, "The take was not stored: not enough memory");
    ASSERT_EQ(records.lines->size(), 1u);
    EXPECT_EQ(records.lines->back(), "The take was not stored: not enough memory [std::bad_alloc]");

    // A sink that fails does not let the refusal escape as an exception.
    store->state.faultSink = [](const std::string&) { throw std::runtime_error("sink"); };
    // The sink throws while this refusal is being reported. The caller must still receive the
    // refusal the body raised, code 1, and not the sink's runtime_error.
    auto refused = store->onOwnerThread("x", [] { detail::refuse(Refusal::gone, "gone"); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().code, 1);
}

TEST(CodeCache, TranslatesCodesAndIdsOrRefuses)
{
    Records records;
    auto store = openedStore(librarytest::newStore(librarytest::scratchDir() / "library.db").path, records.sink());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->codeId(CodeTable::lengthUnit, "in"), 3);
    EXPECT_EQ(store->code(CodeTable::audioRole, 2), "ir");
    EXPECT_EQ(store->optionalCode(CodeTable::cabBack, 2), "open");
    EXPECT_EQ(store->optionalCode(CodeTable::cabBack, std::nullopt), std::nullopt);

    // Lookups that fail run inside onOwnerThread, which turns the refusal they throw into a
    // result. An unknown code comes from the caller and gives code 2 with the word in the message;
    // the unknown id below stands for a bad stored row and gives 6, the code a damaged page gives.
    auto unknownCode = store->onOwnerThread("The rig was not saved",
                                            [&] { return store->codeId(CodeTable::roomKind, "cellar"); });
    ASSERT_FALSE(unknownCode.ok());
    EXPECT_EQ(unknownCode.refusal().code, 2);
    EXPECT_EQ(unknownCode.refusal().message, "The rig was not saved: unknown room_kind 'cellar'");

    auto unknownId = store->onOwnerThread("The take could not be read",
                                          [&] { return store->code(CodeTable::micSlot, 99); });
    ASSERT_FALSE(unknownId.ok());
    EXPECT_EQ(unknownId.refusal().code, 6);
    EXPECT_EQ(unknownId.refusal().message, "The take could not be read: a row names an unknown mic_slot");

    // The ten tables have the values 0 to 9, so 10 is the first one outside. It must be refused
    // and not used as an index, while tableName still returns a usable string for it.
    auto outside = store->onOwnerThread("x", [&] { return store->code(static_cast<CodeTable>(10), 1); });
    ASSERT_FALSE(outside.ok());
    EXPECT_EQ(outside.refusal().code, 12);
    EXPECT_STREQ(tableName(static_cast<CodeTable>(10)), "instrument");
}

TEST(StoreStateMove, LeavesTheSourceEmptyAndKeepsTheOwner)
{
    StoreState source = librarytest::newStore(librarytest::scratchDir() / "library.db");
    // Set by hand so that the sink has something to lose; otherwise the check that the source's
    // sink is empty could pass without a move.
    source.faultSink = [](const std::string&) {};
    const auto owner = source.ownerThread;
    StoreState moved(std::move(source));
    // With a null handle the source has no connection left to close when it is destroyed. Its
    // ownerThread is the one field that keeps its value.
    EXPECT_EQ(source.connection.handle(), nullptr);
    EXPECT_TRUE(source.path.empty());
    EXPECT_FALSE(source.faultSink);
    EXPECT_TRUE(source.codes.empty());
    EXPECT_EQ(source.ownerThread, owner);
    EXPECT_NE(moved.connection.handle(), nullptr);
    EXPECT_EQ(moved.codes.size(), 10u);
}

TEST(LabelOf, RigWordsByCodeOtherwiseTheStoredLabel)
{
    // The code decides which text wins. For iso_booth the rig word replaces the stored "Iso
    // Booth", while grille_a keeps its stored label. The last case has letters of two bytes in
    // UTF-8, which must come out as single characters.
    EXPECT_EQ(labelOf({"solid_state", "solid state", 2}), "solid state");
    EXPECT_EQ(labelOf({"iso_booth", "Iso Booth", 3}), "iso booth");
    EXPECT_EQ(labelOf({"grille_a", "Grille A", 1}), "Grille A");
    EXPECT_EQ(labelOf({"hall", "Große Halle", 9}), juce::String::fromUTF8("Große Halle"));
}

TEST(FileIdentities, SameFileVerdicts)
{
    const detail::FileIdentity a{7, 42, true};
    const detail::FileIdentity b{7, 43, true};
    const detail::FileIdentity otherVolume{8, 42, true};
    const detail::FileIdentity unknown{7, 0, false};
    // The verdicts are 0 for the same file, 1 for a different file or a missing identity, and 2
    // when an index is unknown, so that "cannot tell" is not mistaken for either answer.
    EXPECT_EQ(detail::sameFileVerdict(a, a), 0);
    EXPECT_EQ(detail::sameFileVerdict(a, b), 1);
    EXPECT_EQ(detail::sameFileVerdict(a, otherVolume), 1);
    EXPECT_EQ(detail::sameFileVerdict(std::nullopt, a), 1);
    EXPECT_EQ(detail::sameFileVerdict(a, std::nullopt), 1);
    EXPECT_EQ(detail::sameFileVerdict(unknown, a), 2);
    EXPECT_EQ(detail::sameFileVerdict(a, unknown), 2);
    EXPECT_FALSE(unknown == unknown) << "an unknown index names no file, not even its own";
}

TEST(FileIdentities, TheConnectionsDescriptorIsItsFile)
{
    const auto dir = librarytest::scratchDir();
    StoreState state = librarytest::newStore(dir / "library.db");
    // A hard link is a second name for the same file. Looking the file up under that name shows
    // that identity rests on device and inode and not on the path the connection was opened with.
    std::filesystem::create_hard_link(dir / "library.db", dir / "link.db");

    const auto underConnection = detail::identityOf(detail::connectionDescriptor(state.connection));
    ASSERT_TRUE(underConnection);
    const auto atPath = korvex::platform::fileIdAt(dir / "link.db");
    ASSERT_TRUE(atPath);
    EXPECT_EQ(underConnection->volumeSerial, atPath->device);
    EXPECT_EQ(underConnection->fileIndex, atPath->inode);
    EXPECT_TRUE(underConnection->indexKnown);
    EXPECT_EQ(detail::connectionDescriptor(Db{}), -1);
}
