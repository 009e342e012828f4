// Writing pack records: an opened pack imported as a session of its own, all
// or nothing, and read back in its own spellings; the author's card kept
// between builds.

#include "OpenStore.h"

#include "kit/sql/SqliteApi.h"
#include "library/PackImport.h"
#include "library/PackRepository.h"
#include "tests/ChildProcess.h"
#include "tests/model/PackFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

using namespace tarn::library;
using librarytest::contentDigest;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// Passed to the store as the text a refusal must carry. The tests compare a refusal by code, by
// this text and by the reason behind it, while calls whose text is not checked simply pass "x".
constexpr const char* kKeep = "The pack's card was not kept";
constexpr const char* kOpen = "The pack was not opened";

// The tables whose content must stay the same when an import is refused, ended or killed. The
// catalog and spelling tables belong here as well as the session's own, because an import can add
// entries to them.
const std::initializer_list<const char*> kTables = {
    "session", "rig", "take", "take_sweep", "take_channel", "channel_measurement", "audio", "audio_data",
    "mix", "mix_strip", "mix_master", "mic_model", "cab_model", "speaker_model", "amp_model",
    "pack_origin", "pack_card", "pack_mic_spelling", "pack_cab_spelling", "pack_speaker_spelling",
    "pack_amp_spelling"};

// The seal is not computed from the contents. Whether an import counts as the same pack is
// therefore up to the test: an equal tag gives an equal seal, another tag makes another pack even
// when every field matches.
tarn::pack::Seal sealOf(std::uint8_t tag)
{
    tarn::pack::Seal seal{};
    seal.fill(tag);
    return seal;
}

// Two takes in the pack's own spellings: the factory microphone in capitals,
// a speaker the catalog holds in other letters, a cabinet, an amp and a room
// microphone it does not hold at all.
tarn::pack::Contents packContents()
{
    auto contents = packfixture::valid();
    for (auto& take : contents.takes) {
        // Both takes are given the same words. Their rigs stay equal, which the test that expects
        // one rig row relies on, and no catalog entry is spelled in two ways, which would have the
        // pack refused.
        take.rig.speakerModel = "v30";
        take.rig.ampModel = "Blue Valve 50";
        take.channels[0].micModel = "SHURE SM57";
    }
    // One take without a name, so that an absent name has to come back absent.
    contents.takes[1].name.reset();
    // Both master filters are on, with frequencies and slopes that differ from each other, so a
    // value written to the wrong filter shows when the pack is read back. The slopes 36 and 96
    // have to be ones the mixer offers, or the import is refused.
    contents.takes[1].mixes[0].master = {-2.5, {true, 120.0, 36}, {true, 7000.0, 96}};
    return contents;
}

// SQLite switches autocommit off for as long as a transaction is open, so a zero here means that a
// BEGIN has not yet been committed or rolled back.
bool inTransaction(const OpenStore& s)
{
    return sqlite3_get_autocommit(s.db().handle()) == 0;
}

// Adds a session that came from no pack and returns the highest id, which is the row just
// inserted. Calling it twice gives two sessions that differ only in their id.
std::int64_t addSession(OpenStore& s)
{
    s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Cab day', 'Ada', 2)");
    return s.integer("SELECT max(id) AS n FROM session");
}

// The tables' content without the times rows were written at.
std::string digestWithoutStamps(const OpenStore& s)
{
    // One hasher runs over all tables in the order of kTables, so two digests compare only when
    // made from the same list. Leaving the times out is what lets two libraries filled at
    // different moments give equal digests.
    korvex::core::Sha256 hasher;
    for (const char* table : kTables)
        korvex::sql::hashTable(s.db(), table, hasher, false);
    return korvex::core::toHex(hasher.finish(), 64);
}

// Takes of many microphones and mixes, with IRs long enough that SQLite
// writes pages of the transaction into the file before its commit.
tarn::pack::Contents biggerPack(std::size_t irSamples)
{
    auto contents = packfixture::valid();
    contents.takes.clear();
    // The takes are numbered from 1 to 6, and both the name of the second microphone and the added
    // mixes come from the loop counters, so each call with the same length builds the same pack.
    for (std::int32_t number = 1; number <= 6; ++number) {
        auto take = packfixture::take(number, irSamples);
        // Even takes get one microphone and odd takes the other, so later takes name entries that
        // earlier takes of the same import have already looked up or added.
        take.channels[1].micModel = number % 2 == 0 ? "Ribbon 121" : "Condenser 414";
        for (int m = 1; m < 4; ++m) {
            // A copy, not a reference: push_back below may move the vector's elements. The three
            // copies are named "Mix 1" to "Mix 3" and have first strips at -1, -2 and -3 dB.
            auto mix = take.mixes[0];
            mix.name = "Mix " + std::to_string(m);
            mix.strips[0].strip.gainDb = -1.0 * m;
            take.mixes.push_back(mix);
        }
        contents.takes.push_back(std::move(take));
    }
    return contents;
}

std::string fileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps each byte as it is on disk. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Steps the import one piece at a time (a budget of nothing) `pieces` times,
// or to its end when 0; the count of steps it took.
int stepPieces(PackImport& run, int pieces = 0)
{
    int steps = 0;
    // With pieces at 0 only the break below ends the loop; otherwise the loop stops after that
    // many steps, or sooner if the import ends first.
    while (pieces == 0 || steps < pieces) {
        const auto written = run.step(kOpen, std::chrono::steady_clock::duration::zero());
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. The refusal is read only when there is one.
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.refusal().message);
        ++steps;
        // True means that the import is complete. A refusal has to end the loop too, because a
        // refused run never reports completion.
        if (!written.ok() || written.value())
            break;
    }
    return steps;
}

} // namespace

// Cards are written for two sessions and then again for the first, with uids and revisions in the
// given card that the store must replace by its own.
TEST(KeepCard, FirstBuildGetsAFreshUidAndRevisionOneThenTheUidStaysAndTheRevisionRises)
{
    OpenStore s;
    const Id<SessionTag> session(addSession(s));
    const Id<SessionTag> other(addSession(s));
    PackCard given{{}, "Blue Room", "Free for any use", std::nullopt, "Shot at noon", 0};
    given.uid.fill(0xab); // never read
    // The revision is counted from the stored card, not from this one: the first build gets 1, not
    // 42.
    given.lastRevision = 41;

    auto first = s.store->packs.keepCard(kKeep, session, given);
    ASSERT_TRUE(succeeded(first));
    EXPECT_EQ(first.value().lastRevision, 1);
    EXPECT_NE(first.value().uid, given.uid);
    // The query reads a single row, so it has to run before the second session gets its card.
    EXPECT_EQ(s.integer("SELECT length(pack_uid) AS n FROM pack_card"), 16);

    // Another session's card has a uid of its own.
    auto another = s.store->packs.keepCard(kKeep, other, given);
    ASSERT_TRUE(succeeded(another));
    EXPECT_NE(another.value().uid, first.value().uid);

    // The given uid is empty and the given revision 0, yet the stored uid stays and the revision
    // goes from 1 to 2. The other fields are replaced outright, so the note "Shot at noon" is gone
    // afterwards.
    const PackCard changed{{}, "Blue Room II", "CC BY 4.0", "Thanks to the band", std::nullopt, 0};
    auto second = s.store->packs.keepCard(kKeep, session, changed);
    ASSERT_TRUE(succeeded(second));
    EXPECT_EQ(second.value(), (PackCard{first.value().uid, "Blue Room II", "CC BY 4.0", "Thanks to the band",
                                        std::nullopt, 2}));
    // The card returned by the write must be the one a later read finds.
    EXPECT_EQ(s.store->packs.card("The pack's card could not be read", session).value(), second.value());

    // A card the schema refuses (a blank at the title's end) keeps nothing:
    // the revision stays where it was.
    const PackCard blank{{}, "Blue Room ", "CC BY 4.0", std::nullopt, std::nullopt, 0};
    auto refusedWrite = s.store->packs.keepCard(kKeep, session, blank);
    ASSERT_FALSE(refusedWrite.ok());
    EXPECT_EQ(refusedWrite.refusal().code, 3);
    // Still 2, not 3: raising the revision and writing the card's text succeed or fail together.
    EXPECT_EQ(s.store->packs.card("x", session).value()->lastRevision, 2);
}

TEST(KeepCard, ASessionOpenedFromAPackIsRefusedAndNothingIsWritten)
{
    OpenStore s;
    const auto id = addSession(s);
    // The origin row alone marks the session as opened from a pack. It is inserted directly, so
    // the test does not depend on the import.
    s.exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
           "made_with_version, made_at, file_name) VALUES (" + std::to_string(id)
           + ", zeroblob(32), zeroblob(16), 1, 'P', 'A', 'L', '1', 1, 'p.ferrowpack')");
    const auto before = contentDigest(s, {"session", "pack_card", "pack_origin"});
    EXPECT_TRUE(refused(s.store->packs.keepCard(kKeep, Id<SessionTag>(id), PackCard{{}, "T", "L", {}, {}, 0}), 3, kKeep,
                        "a session opened from a pack is not packed again"));
    EXPECT_EQ(contentDigest(s, {"session", "pack_card", "pack_origin"}), before);
}

// Imports a pack whose words differ from the catalog's in capitals or are new to it, then looks at
// the result from three sides: the pack rebuilt from the rows, the session as the library lists
// it, and the catalog tables themselves.
TEST(ImportPack, ReadsBackFieldByFieldInThePacksSpellingsWhileTheCatalogKeepsItsOwn)
{
    OpenStore s;
    const auto contents = packContents();
    // The blank before the name and the tab after it are trimmed before the name is stored, as the
    // origin read back below shows.
    auto imported = s.store->packs.importPack(kOpen, contents, sealOf(7), " blue-room.ferrowpack\t");
    ASSERT_TRUE(succeeded(imported));
    EXPECT_FALSE(imported.value().openedBefore);
    const Id<SessionTag> session = imported.value().session;

    auto back = s.store->packs.packOf("The pack's report could not be made", session);
    ASSERT_TRUE(succeeded(back));
    // Equality needs the pack's own "SHURE SM57" and "v30", although the rows point at catalog
    // entries named "Shure SM57" and "V30". On failure EXPECT_TRUE prints this note and not the
    // two packs with their samples.
    EXPECT_TRUE(back.value() == contents) << "every field, samples included";

    auto origin = s.store->packs.origin("x", session).value();
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->card, contents.card);
    EXPECT_EQ(origin->seal, sealOf(7));
    EXPECT_EQ(origin->fileName, "blue-room.ferrowpack");

    const Session found = s.lib().findSession("x", session).value();
    EXPECT_EQ(found.name, "Blue Room Cab");
    EXPECT_EQ(found.author, "Ada Quill");
    EXPECT_EQ(found.distanceUnit, "cm");
    // The highest take number in the pack, not the count of takes: the second of the two takes is
    // number 3.
    EXPECT_EQ(found.lastTakeNumber, 3);
    ASSERT_TRUE(found.rigId);
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM rig"), 1) << "both takes were shot with one rig";

    // The catalog keeps its own words; new entries are the user's.
    EXPECT_EQ(s.texts("SELECT name AS n FROM mic_model WHERE name IN ('Shure SM57', 'Ribbon 121') ORDER BY id"),
              (std::vector<std::string>{"Shure SM57", "Ribbon 121"}));
    // The comparison ignores case, so a second entry added as "v30" would appear in the list
    // beside "V30".
    EXPECT_EQ(s.texts("SELECT name AS n FROM speaker_model WHERE name = 'v30' COLLATE NOCASE"),
              std::vector<std::string>{"V30"});
    // The digit after the slash is the factory flag; 0 marks an entry that belongs to the user.
    EXPECT_EQ(s.texts("SELECT name || '/' || factory AS n FROM cab_model WHERE name = 'Stack 412'"),
              std::vector<std::string>{"Stack 412/0"});
    // A spelling is kept for "Ribbon 121" too, although the entry was just added under that very
    // word.
    EXPECT_EQ(s.texts("SELECT name AS n FROM pack_mic_spelling ORDER BY name"),
              (std::vector<std::string>{"Ribbon 121", "SHURE SM57"}));

    // The author's mixes are locked; no raw recording was written.
    const auto mixes = s.lib().listMixes("x", s.lib().listTakes("x", session).value().at(0).id).value();
    // Fatal, because the next lines read the first element.
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_TRUE(mixes[0].fromPack);
    EXPECT_EQ(s.lib().removeMix("x", mixes[0].id).refusal().code, 3);
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM audio WHERE role_id = 1"), 0);
}

// The same seal is imported three times: over a live session, after a change of file name, and
// over a session in the trash. Each time the answer must be the first session's id.
TEST(ImportPack, TheSameSealAgainWritesNothingAndBringsADeletedSessionBack)
{
    OpenStore s;
    const auto contents = packContents();
    const auto first = s.store->packs.importPack(kOpen, contents, sealOf(1), "blue.ferrowpack").value();

    // Unlike a comparison of tables, an unchanged count of changes also rules out rows rewritten
    // with the values they already had.
    const auto changes = s.totalChanges();
    auto again = s.store->packs.importPack(kOpen, contents, sealOf(1), "renamed.ferrowpack");
    ASSERT_TRUE(succeeded(again));
    // The new file name plays no part: the seal alone finds the session, and true says that it was
    // opened before.
    EXPECT_EQ(again.value(), (ImportedPack{first.session, true}));
    EXPECT_EQ(s.totalChanges(), changes);

    ASSERT_TRUE(succeeded(s.lib().trashSession("x", first.session)));
    auto restored = s.store->packs.importPack(kOpen, contents, sealOf(1), "blue.ferrowpack");
    ASSERT_TRUE(succeeded(restored));
    EXPECT_EQ(restored.value(), (ImportedPack{first.session, true}));
    EXPECT_FALSE(s.lib().findSession("x", first.session).value().deletedAt);
    // A session in the trash keeps its row, so a count of 1 shows that the old row was brought
    // back and no second one added.
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM session"), 1);

    // Another revision of the same pack (one uid, another seal) is a session of its own.
    auto revised = contents;
    // Only the revision differs and the uid stays, so it is the other seal passed below that makes
    // this a new pack.
    revised.card.revision = 3;
    auto second = s.store->packs.importPack(kOpen, revised, sealOf(2), "blue.ferrowpack");
    ASSERT_TRUE(succeeded(second));
    EXPECT_NE(second.value().session, first.session);
    EXPECT_FALSE(second.value().openedBefore);
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM session"), 2);
    EXPECT_FALSE(inTransaction(s));
}

// Each take of a pack carries a full description of its rig. Equal descriptions must end in one
// shared row, which the session then names as its rig.
TEST(ImportPack, FiveTakesShotWithOneRigWriteOneRigRow)
{
    OpenStore s;
    auto contents = packfixture::valid();
    contents.takes.clear();
    for (std::int32_t number = 1; number <= 5; ++number)
        contents.takes.push_back(packfixture::take(number, 8));
    const auto imported = s.store->packs.importPack(kOpen, contents, sealOf(3), "five.ferrowpack");
    ASSERT_TRUE(succeeded(imported));
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM rig"), 1);
    EXPECT_EQ(s.integer("SELECT count(DISTINCT rig_id) AS n FROM take"), 1);
    EXPECT_EQ(s.lib().findSession("x", imported.value().session).value().rigId,
              Id<RigTag>(s.integer("SELECT id AS n FROM rig")));
}

// One pack the import must refuse whole: what is done to good contents, the
// file name, and the refusal.
struct BrokenPack
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits or underscores.
    const char* name;
    // Edits a fresh copy of packContents() in place. It does nothing where the fault lies in the
    // file name.
    std::function<void(tarn::pack::Contents&)> breakIt;
    const char* fileName;
    // In the cases below, 2 goes with a pack or file name that is wrong in itself, and 3 with a
    // value that is known but breaks a rule of the library.
    std::int32_t code;
    const char* reason;
};

// GoogleTest finds this function by the type of its argument, so it has to stay in the same
// namespace as BrokenPack. Without it a failure would print the object's raw bytes.
void PrintTo(const BrokenPack& pack, std::ostream* os)
{
    *os << pack.name;
}

class ImportPackRefuses : public ::testing::TestWithParam<BrokenPack>
{
};

TEST_P(ImportPackRefuses, WithItsTextAndLeavesTheLibraryAsItWas)
{
    OpenStore s;
    // One pack opened before, so that spellings and sessions are there to keep.
    ASSERT_TRUE(succeeded(s.store->packs.importPack(kOpen, packfixture::valid(), sealOf(9), "old.ferrowpack")));
    // Built anew for each case, so that one case's damage never reaches another.
    auto contents = packContents();
    GetParam().breakIt(contents);
    // Taken after the old pack is in, so the digest covers its rows as well: a refusal must
    // neither leave rows of the new pack nor touch those of the old one.
    const auto before = contentDigest(s, kTables);
    EXPECT_TRUE(refused(s.store->packs.importPack(kOpen, contents, sealOf(1), GetParam().fileName), GetParam().code,
                        kOpen, GetParam().reason));
    EXPECT_EQ(contentDigest(s, kTables), before);
    EXPECT_FALSE(inTransaction(s));
}

// Five of the nine cases damage the second take only, so a refusal that came while writing would
// have the first take to undo. The two units differ in kind: "furlong" is no unit at all and gives
// 2, while "mm" is a known unit that sessions are not offered and gives 3.
INSTANTIATE_TEST_SUITE_P(
    Packs, ImportPackRefuses,
    ::testing::Values(
        BrokenPack{"OneEntrySpelledTwoWays",
                   [](tarn::pack::Contents& c) { c.takes[1].channels[0].micModel = "Shure SM57"; }, "p.ferrowpack", 2,
                   "the pack spells 'Shure SM57' in two ways"},
        BrokenPack{"NanMasterGain",
                   [](tarn::pack::Contents& c) {
                       // The refusal names the take by its own number, 3, and not by its index 1
                       // in the vector.
                       c.takes[1].mixes[0].master.gainDb = std::numeric_limits<double>::quiet_NaN();
                   },
                   "p.ferrowpack", 2, "take 3, mix \"Main\": a number is not finite"},
        BrokenPack{"UnknownStripSlope",
                   [](tarn::pack::Contents& c) { c.takes[1].mixes[0].strips[1].strip.lpf.slopeDbPerOctave = 18; },
                   "p.ferrowpack", 2, "18 dB per octave is not a slope the mixer offers"},
        BrokenPack{"UnknownMasterSlope",
                   [](tarn::pack::Contents& c) { c.takes[1].mixes[0].master.hpf.slopeDbPerOctave = 30; },
                   "p.ferrowpack", 2, "30 dB per octave is not a slope the mixer offers"},
        BrokenPack{"BrokenRule", [](tarn::pack::Contents& c) { c.takes.clear(); }, "p.ferrowpack", 2,
                   "the pack holds no take"},
        BrokenPack{"BlankFileName", [](tarn::pack::Contents&) {}, " \t ", 2, "the pack's file name is empty"},
        BrokenPack{"UnknownUnit", [](tarn::pack::Contents& c) { c.card.unit = "furlong"; }, "p.ferrowpack", 2,
                   "unknown length_unit 'furlong'"},
        BrokenPack{"UnknownSlot", [](tarn::pack::Contents& c) { c.takes[1].channels[1].slot = "attic"; },
                   "p.ferrowpack", 2, "unknown mic_slot 'attic'"},
        BrokenPack{"UnitNoSessionIsOffered", [](tarn::pack::Contents& c) { c.card.unit = "mm"; }, "p.ferrowpack", 3,
                   "the distance unit is not one a session is offered"}),
    [](const ::testing::TestParamInfo<BrokenPack>& info) { return std::string(info.param.name); });

// One library takes the pack in a single call, the other piece by piece, and their tables must
// agree in everything but the times. Between the pieces the transaction has to stay open, and the
// progress has to rise with each one.
TEST(ImportInPieces, GivesTheLibraryTheImportInOneGoGivesWithTheTransactionOpenUntilTheLastPiece)
{
    const auto contents = biggerPack(64);
    const auto folder = librarytest::scratchDir();
    OpenStore whole(folder / "whole.db");
    OpenStore pieces(folder / "pieces.db");
    // Both libraries start from the same old pack. Ids are part of the comparison, so they must
    // have the same rows before the big import begins.
    for (OpenStore* s : {&whole, &pieces})
        ASSERT_TRUE(succeeded(s->store->packs.importPack(kOpen, packfixture::valid(), sealOf(9), "old.ferrowpack")));
    const auto inOneGo = whole.store->packs.importPack(kOpen, contents, sealOf(1), "big.ferrowpack");
    ASSERT_TRUE(succeeded(inOneGo));

    auto begun = pieces.store->packs.beginImport(kOpen, contents, sealOf(1), "big.ferrowpack");
    ASSERT_TRUE(succeeded(begun));
    PackImport& run = *begun.value();
    EXPECT_EQ(run.takeCount(), 6u);
    double fraction = run.fraction();
    for (int i = 0; !run.finished(); ++i) {
        // Checked before each step, the last one included: only that last step may commit.
        ASSERT_TRUE(inTransaction(pieces));
        // Stops the test if the import never reports its end.
        ASSERT_LT(i, 100);
        stepPieces(run, 1);
        // Strictly greater, so a step that wrote nothing and did not move on would fail here.
        EXPECT_GT(run.fraction(), fraction);
        fraction = run.fraction();
    }
    EXPECT_FALSE(inTransaction(pieces));
    EXPECT_EQ(run.takesWritten(), 6u);
    EXPECT_EQ(run.fraction(), 1.0);
    // The session's id is compared too, so both libraries must have given the new session the same
    // one.
    EXPECT_EQ(run.imported(), inOneGo.value());
    EXPECT_EQ(digestWithoutStamps(pieces), digestWithoutStamps(whole));
    // The library's own temporary store is back to the default.
    EXPECT_EQ(pieces.integer("SELECT temp_store AS n FROM pragma_temp_store"), 0);

    // The same seal again is finished as soon as it is begun.
    auto again = pieces.store->packs.beginImport(kOpen, contents, sealOf(1), "big.ferrowpack");
    ASSERT_TRUE(succeeded(again));
    // No step is needed or taken, and no transaction is opened for a pack that is already there.
    EXPECT_TRUE(again.value()->finished());
    EXPECT_EQ(again.value()->imported(), (ImportedPack{inOneGo.value().session, true}));
    EXPECT_FALSE(inTransaction(pieces));
}

// Three ways out of an unfinished import: the run is destroyed, a step is refused, and a step is
// tried after that refusal. After each of them the tables must match the digest taken at the
// start.
TEST(ImportInPieces, EndedOrRefusedMidwayLeavesTheLibraryAsItWas)
{
    OpenStore s;
    ASSERT_TRUE(succeeded(s.store->packs.importPack(kOpen, packfixture::valid(), sealOf(9), "old.ferrowpack")));
    const auto before = contentDigest(s, kTables);
    const auto contents = biggerPack(64);
    {
        auto begun = s.store->packs.beginImport(kOpen, contents, sealOf(1), "big.ferrowpack");
        ASSERT_TRUE(succeeded(begun));
        // Twenty pieces are enough to have rows written and too few to finish, as the next two
        // checks confirm.
        stepPieces(*begun.value(), 20);
        EXPECT_TRUE(inTransaction(s));
        EXPECT_FALSE(begun.value()->finished());
        // Nothing else reads or writes inside the import's transaction.
        EXPECT_TRUE(refused(s.lib().listSessions("The sessions were not read"), 0, "The sessions were not read",
                            "a pack is being taken into the library"));
        EXPECT_TRUE(refused(s.store->packs.beginImport(kOpen, contents, sealOf(2), "b.ferrowpack"), 0, kOpen,
                            "a pack is being taken into the library"));
    }
    // The run went out of scope with the block above, and its end alone rolled the transaction
    // back; nothing here calls for a rollback.
    EXPECT_FALSE(inTransaction(s));
    EXPECT_EQ(contentDigest(s, kTables), before);
    EXPECT_TRUE(succeeded(s.lib().listSessions("The sessions were not read")));

    // A value the library refuses in the last take ends the import there.
    auto broken = contents;
    // The last strip value of the last mix in the last take, so nearly the whole pack has been
    // written to the transaction when the refusal comes.
    broken.takes.back().mixes.back().strips[1].strip.lpf.slopeDbPerOctave = 18;
    auto begun = s.store->packs.beginImport(kOpen, broken, sealOf(1), "big.ferrowpack");
    // Beginning succeeds, because this slope is found out only when its piece is written.
    ASSERT_TRUE(succeeded(begun));
    Result<bool> written(false);
    while (written.ok() && !written.value())
        written = begun.value()->step(kOpen, std::chrono::steady_clock::duration::zero());
    EXPECT_TRUE(refused(written, 2, kOpen, "18 dB per octave is not a slope the mixer offers"));
    // The run still exists here, so it is the refusal itself that rolled back, not the destructor.
    EXPECT_FALSE(inTransaction(s));
    EXPECT_EQ(contentDigest(s, kTables), before);
    // SQLite reports 0 for its default setting, which must return after a refusal just as after a
    // finished import.
    EXPECT_EQ(s.integer("SELECT temp_store AS n FROM pragma_temp_store"), 0);
    // A refused run cannot be taken up again: the further step is answered with a code of its own,
    // 12, and writes nothing.
    EXPECT_TRUE(refused(begun.value()->step(kOpen, std::chrono::steady_clock::duration::zero()), 12, kOpen,
                        "the import was refused before and is over"));
    EXPECT_EQ(contentDigest(s, kTables), before);
}

// A child process is killed inside the import's transaction, after SQLite has already changed the
// database file. The next opening has to bring the old content back from the rollback journal.
TEST(ImportInPieces, AProcessKilledMidwayLeavesTheFileAsItWas)
{
    const auto path = librarytest::scratchDir() / "killed.db";
    std::string before;
    {
        OpenStore s(path);
        ASSERT_TRUE(succeeded(s.store->packs.importPack(kOpen, packfixture::valid(), sealOf(9), "old.ferrowpack")));
        before = contentDigest(s, kTables);
    }
    // Read after the block above has closed the store, so the bytes are those of a database at
    // rest.
    const std::string bytes = fileBytes(path);
    // Half a second of audio for each microphone: more than SQLite keeps in
    // its cache, so the file itself is written before the kill.
    const auto contents = biggerPack(24000);
    // The string that the child returns reaches the parent, so each early return names the
    // condition that failed, and the comparison after the child has ended shows it.
    const std::string said = test::runInChild([&]() -> std::string {
        // The child opens a connection of its own; the parent has none open at this point.
        OpenStore s(path);
        auto begun = s.store->packs.beginImport(kOpen, contents, sealOf(1), "big.ferrowpack");
        if (!begun.ok())
            return begun.refusal().message;
        stepPieces(*begun.value(), 40);
        // A finished import would already be committed, and the kill would then show nothing about
        // recovery.
        if (begun.value()->finished())
            return "the import ended before the kill";
        // Without a changed file there would be nothing to restore, and the test would pass
        // without the journal ever being used.
        if (fileBytes(path) == bytes)
            return "nothing reached the file before the kill";
        // SIGKILL cannot be caught, so no destructor runs and no rollback happens in the child.
        std::raise(SIGKILL);
        return "not killed";
    });
    EXPECT_EQ(said, "child did not exit");
    // The journal left behind holds the old pages. SQLite keeps it beside the database under the
    // same name with "-journal" added.
    ASSERT_TRUE(std::filesystem::exists(path.string() + "-journal"));

    // SQLite plays the journal back when the database is first read, before any query sees the
    // half-written pages.
    OpenStore s(path);
    EXPECT_EQ(contentDigest(s, kTables), before);
    // The two takes of the old pack, and none of the six that the child was writing.
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM take"), 2);
    EXPECT_EQ(fileBytes(path), bytes);
}
