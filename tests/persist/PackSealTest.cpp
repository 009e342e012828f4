// The seal: its byte stream against an independent computation, what it
// covers, and the reader's check of a copy against a pristine store.

#include "PackStores.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
#include "persist/PackSeal.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using korvex::sql::Db;
using korvex::sql::OpenMode;
using korvex::sql::Statement;
using tarn::pack::Seal;

namespace {

// The 64 is a count of hex digits, so the whole 32-byte digest is shown and a failed comparison
// prints readable text instead of raw bytes.
std::string hex(const Seal& seal) { return korvex::core::toHex(seal, 64); }

// Nothing is migrated here, unlike in pristineStore, so schema_migrations is in the store only
// where the script itself creates it.
Db fixtureStore(const std::filesystem::path& path, const std::string& script)
{
    Db db = korvex::sql::openConnection(path, OpenMode::Create);
    db.exec(script);
    return db;
}

} // namespace

// seal_golden.py, beside this test, computed this digest of seal_fixture.sql's
// store once with Python's sqlite3 and hashlib.
TEST(PackSeal, MatchesTheIndependentDigestOfAFixedStore)
{
    const auto script = packtest::bytesOf(std::filesystem::path(FERROW_SOURCE_DIR) / "tests" / "persist"
                                          / "seal_fixture.sql");
    // bytesOf gives an empty string for a file it cannot open, so this stops the test at a missing
    // fixture before the digest of an empty store is compared.
    ASSERT_FALSE(script.empty());
    Db db = fixtureStore(testsupport::scratchFolder() / "fixture.db", script);
    EXPECT_EQ(hex(tarn::pack::seal(db)), "fc0e62ce6007cb33628d17203f4a00f10ef7abc5e82be9ad8d641397e3b4e6ac");
}

// The stream spelt out byte by byte: the migration record, an empty table
// (its name and a zero byte), an integer 1 and a real 1.0.
TEST(PackSeal, FeedsTaggedValuesWithoutSeparators)
{
    // The script creates t before e, yet the stream below has e first: tables go in by name, not
    // by order of creation. The applied_at of 99 has no bytes in the stream at all.
    Db db = fixtureStore(testsupport::scratchFolder() / "tiny.db",
                         "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT, sha256 BLOB, "
                         "applied_at INTEGER);"
                         "INSERT INTO schema_migrations VALUES (1, 'p', x'ab', 99);"
                         "CREATE TABLE t (id INTEGER PRIMARY KEY, x REAL); INSERT INTO t VALUES (1, 1.0);"
                         "CREATE TABLE e (id INTEGER PRIMARY KEY);");
    // Each value is a tag byte (1 integer, 2 real, 3 text, 4 blob) and eight big-endian bytes.
    // Those hold the integer, the IEEE bits of the real (1.0 is 0x3ff0000000000000) or the length
    // of the bytes that follow. So 'p' takes 1 + 8 + 1 = 10 bytes, and the integer 1 and the real
    // 1.0 hash differently. The migration record comes first and without its table's name.
    const std::vector<unsigned char> stream = {
        1, 0, 0, 0, 0, 0, 0, 0, 1,         // version: integer 1
        3, 0, 0, 0, 0, 0, 0, 0, 1, 'p',    // name: text of one byte
        4, 0, 0, 0, 0, 0, 0, 0, 1, 0xab,   // sha256: blob of one byte
        'e', 0,                            // an empty table
        't', 0,                            // then t, its row:
        1, 0, 0, 0, 0, 0, 0, 0, 1,         // id 1
        2, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};  // x 1.0
    EXPECT_EQ(hex(tarn::pack::seal(db)), hex(korvex::core::sha256(stream.data(), stream.size())));
}

// What the seal covers, change by change on a written pack whose touch
// triggers are dropped, so that each change is the only one.
TEST(PackSeal, CoversTheContentButNotItsOwnRowOrTheApplyTime)
{
    const auto dir = testsupport::scratchFolder();
    const Seal written = packtest::writtenPack(dir / "blue.ferrowpack");
    Db db = korvex::sql::openConnection(dir / "blue.ferrowpack", OpenMode::Existing);
    // The seal recomputed from the reopened file must equal the one the writer returned; without
    // this baseline the comparisons in the loop would prove nothing.
    ASSERT_EQ(hex(tarn::pack::seal(db)), hex(written));
    for (const char* table : {"pack", "ir", "mix_strip"})
        db.exec(std::string("DROP TRIGGER ") + table + "_touch");

    // One edit of the open store, as a closure because the first needs a read and a write, and
    // whether the seal must differ from the one before it.
    struct Change
    {
        const char* name;
        std::function<void()> make;
        bool sealChanges;
    };
    const std::vector<Change> changes = {
        {"one IR sample",
         [&] {
             std::string samples;
             {
                 // The samples are copied out and the reading statement ends with this block,
                 // before the UPDATE of the same row is prepared.
                 Statement read(db, "SELECT samples FROM ir WHERE channel_id = 2");
                 ASSERT_TRUE(read.step());
                 const auto bytes = read.blob("samples");
                 samples.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
             }
             // Flips a single bit and leaves the blob's length alone, so only its content can move
             // the seal.
             samples[5] ^= 0x01;
             Statement write(db, "UPDATE ir SET samples = :s WHERE channel_id = 2");
             write.bind(":s", std::span<const std::byte>(reinterpret_cast<const std::byte*>(samples.data()),
                                                          samples.size()));
             write.run();
         },
         true},
        {"the card's title", [&] { db.exec("UPDATE pack SET title = 'Blue Room Cab II'"); }, true},
        {"a created_at", [&] { db.exec("UPDATE mix_strip SET created_at = created_at + 1 WHERE rowid = 1"); }, true},
        {"the seal row", [&] { db.exec("UPDATE pack_seal SET content_sha256 = zeroblob(32)"); }, false},
        {"when the migration was applied",
         [&] { db.exec("UPDATE schema_migrations SET applied_at = applied_at + 1"); }, false},
        {"the migration's recorded digest",
         [&] { db.exec("UPDATE schema_migrations SET sha256 = zeroblob(32)"); }, true},
    };
    // The edits pile up in one store, so each seal is compared with the previous one and not with
    // the written pack's. Against `written`, the seal row's case would seem to change the seal
    // because of the three edits before it.
    Seal before = written;
    for (const auto& change : changes) {
        change.make();
        const Seal after = tarn::pack::seal(db);
        EXPECT_EQ(after != before, change.sealChanges) << change.name;
        before = after;
    }
}

TEST(PackSeal, TheReadersCheckRefusesWhatDiffersFromAPristineStore)
{
    const auto dir = testsupport::scratchFolder();
    const auto written = dir / "written.ferrowpack";
    const Seal stored = packtest::writtenPack(written);
    Db pristine = packtest::pristineStore(dir / "pristine.db");

    // A code of -1 marks the case that must pass.
    struct Case
    {
        const char* name;
        const char* change;
        int code;
        const char* message;
        const char* detail; // empty: the mismatch's digests
    };
    const std::vector<Case> cases = {
        {"as written", "", -1, "", ""},
        {"a lookup label", "UPDATE amp_type SET label = 'valve' WHERE code = 'tube'", 7,
         "its fixed lists are not a pack's", "the seeded rows of amp_type differ"},
        {"a lookup row more", "INSERT INTO room_kind (code, label, sort) VALUES ('cellar', 'cellar', 8)", 7,
         "its fixed lists are not a pack's", "the seeded rows of room_kind differ"},
        {"no seal", "DELETE FROM pack_seal", 9, "the pack has no seal", "pack_seal is empty"},
        {"a short seal", "PRAGMA ignore_check_constraints = ON; UPDATE pack_seal SET content_sha256 = zeroblob(31)",
         9, "the pack has no seal", "a seal of the wrong length"},
        {"a changed card", "UPDATE pack SET notes = 'added later'", 9,
         "its content does not match its seal: it was damaged or changed after it was made", ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        // Every case edits its own copy, so no change carries over into the next one.
        const auto copyPath = dir / ("copy-" + std::to_string(index++) + ".ferrowpack");
        std::filesystem::copy_file(written, copyPath);
        Db copy = korvex::sql::openConnection(copyPath, OpenMode::Existing);
        copy.exec(c.change);
        try {
            const Seal checked = tarn::pack::detail::checkSeal(copy, pristine);
            // Reached only when checkSeal did not refuse, which is right for the unchanged copy
            // alone.
            EXPECT_EQ(c.code, -1) << c.name << " passed";
            EXPECT_EQ(hex(checked), hex(stored)) << c.name;
        } catch (const tarn::pack::detail::Refused& refused) {
            EXPECT_EQ(refused.code, c.code) << c.name;
            EXPECT_EQ(refused.message, c.message) << c.name;
            // For a digest mismatch the expected text is worked out here: the first 12 hex digits
            // of the writer's seal, then those of a seal computed afresh over the edited copy.
            const std::string detail = *c.detail != '\0' ? std::string(c.detail)
                                                         : "stored " + korvex::core::toHex(stored, 12) + ", computed "
                                                               + korvex::core::toHex(tarn::pack::seal(copy), 12);
            EXPECT_EQ(refused.detail, detail) << c.name;
        }
    }
}
