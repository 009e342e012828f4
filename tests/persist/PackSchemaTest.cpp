// The pack schema: its text is the format, it loads under the reader's limits,
// it holds the objects the format names, and it keeps a pack's rules itself.

#include "PackStores.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/StoreError.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using korvex::sql::Db;
using korvex::sql::sqlite::StoreError;

namespace {

// Every pack records this digest of its schema: once packs are out, the text
// can only be followed by new migrations, never edited.
constexpr const char* kSchemaSha256 = "adfbf89b0f313d0bad247f7ead9cf241c676680f8cda72287837a2e70c65bf55";

} // namespace

// Four copies of the text have to agree: the migration built into the program, the file in the
// source tree, the pinned digest, and the digest a new store records for itself.
TEST(PackFormat, TheSchemaIsTheFileByteForByteWithItsPinnedDigest)
{
    const auto chain = tarn::pack::migrations();
    // This stops the test on failure, because the lines below index chain[0]. A second migration
    // will fail here first, and its own name, text and digest then need checks like these.
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].version, 1);
    EXPECT_EQ(chain[0].name, "pack");
    EXPECT_EQ(chain[0].sql,
              packtest::bytesOf(std::filesystem::path(FERROW_SOURCE_DIR) / "app" / "migrations-pack" / "0001_pack.sql"));
    // The digest is taken over the text in the program. SHA-256 gives 32 bytes, hence 64 hex
    // digits, so a single changed space or line ending fails here.
    EXPECT_EQ(korvex::core::toHex(korvex::core::sha256(chain[0].sql), 64), kSchemaSha256);

    const auto dir = testsupport::scratchFolder();
    Db db = packtest::pristineStore(dir / "pristine.db");
    korvex::sql::Statement record(db, "SELECT sha256 FROM schema_migrations WHERE version = 1 AND name = 'pack'");
    // The row is sought by version and name together, and the step must land on it before the blob
    // can be read.
    ASSERT_TRUE(record.step());
    const auto stored = record.blob("sha256");
    const auto digest = korvex::core::sha256(chain[0].sql);
    // The sizes must match before the comparison: std::equal walks the length of the computed
    // digest, and a shorter stored blob would be read past its end.
    ASSERT_EQ(stored.size(), digest.size());
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), reinterpret_cast<const std::uint8_t*>(stored.data())));
}

// The reader parses the schema of a stranger's file under tight limits; every
// object of ours must load under them.
TEST(PackFormat, EveryObjectLoadsUnderTheReadersLimits)
{
    const auto dir = testsupport::scratchFolder();
    const auto path = dir / "pristine.db";
    {
        // The inner block ends this connection's lifetime before the read-only connections below
        // open the same file.
        Db made = packtest::pristineStore(path);
        // SQLite keeps no SQL text for the indexes it makes itself for UNIQUE and PRIMARY KEY, so
        // those count as length 0. The name in the message points at the object that has outgrown
        // the limit.
        for (const auto& object : korvex::sql::schemaObjects(made, 1000, ""))
            EXPECT_LE(object.sql.value_or("").size(), 4096u) << object.name;
    }

    struct Case
    {
        const char* name;
        int sqlLength;
        bool loads;
    };
    // The second case must fail. It proves that the prepare below really parses the schema under
    // the limits: with 1024 bytes the load breaks, so success at 4096 means something.
    for (const auto& [name, sqlLength, loads] :
         {Case{"the reader's limits", 4096, true}, Case{"a tighter limit, to show the check bites", 1024, false}}) {
        // Each case gets a new connection, since SQLite parses the schema once and keeps it for
        // the connection. The limits are set before the prepare below, so that they govern the
        // parse.
        Db db = korvex::sql::openConnection(path, korvex::sql::OpenMode::ReadOnly);
        sqlite3* h = db.handle();
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, sqlLength);
        sqlite3_limit(h, SQLITE_LIMIT_SQL_LENGTH, sqlLength);
        sqlite3_limit(h, SQLITE_LIMIT_EXPR_DEPTH, 100);
        sqlite3_limit(h, SQLITE_LIMIT_COLUMN, 64);
        sqlite3_limit(h, SQLITE_LIMIT_COMPOUND_SELECT, 4);
        sqlite3_limit(h, SQLITE_LIMIT_FUNCTION_ARG, 8);
        sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_stmt* st = nullptr;
        // Preparing a statement that names sqlite_schema makes SQLite load and parse the stored
        // schema, so the statement is never stepped. The raw call returns its result code, which
        // lets the failing case be an ordinary comparison.
        const int result = sqlite3_prepare_v2(h, "SELECT 1 AS one FROM main.sqlite_schema LIMIT 0", -1, &st, nullptr);
        // After a failed prepare st is still null, and finalizing null does nothing, so both cases
        // share this line.
        sqlite3_finalize(st);
        EXPECT_EQ(result == SQLITE_OK, loads) << name << ": " << sqlite3_errmsg(h);
    }
}

// A reader accepts exactly the layout this text makes, so a misspelt name
// would be frozen into every pack: the names are checked against the format.
TEST(PackFormat, HoldsTheObjectsTheFormatNames)
{
    const auto dir = testsupport::scratchFolder();
    Db db = packtest::pristineStore(dir / "pristine.db");
    std::set<std::string> tables, indexes, triggers;
    for (const auto& object : korvex::sql::schemaObjects(db, 1000, "")) {
        if (object.type == "table")
            tables.insert(object.name);
        else if (object.type == "index" && object.sql)
            indexes.insert(object.name);
        else if (object.type == "trigger")
            triggers.insert(object.name);
        else if (object.type != "index")
            ADD_FAILURE() << "unexpected " << object.type << " " << object.name;
    }
    // This list serves twice: it gives the expected tables, and below it gives one touch trigger
    // for each. A new table added here therefore needs its trigger too.
    const std::vector<std::string> packTables = {
        "instrument", "enclosure", "cab_back",  "amp_type", "room_kind", "mic_slot", "length_unit", "speaker_size",
        "filter_slope", "mic_model", "speaker_model", "cab_model", "amp_model", "pack", "rig", "take",
        "channel", "ir", "mix", "mix_strip", "mix_master", "pack_seal"};
    std::set<std::string> wantTables(packTables.begin(), packTables.end());
    // The migration record is a table in the store but has no touch trigger, so it joins the
    // wanted tables only and stays out of packTables.
    wantTables.insert("schema_migrations");
    // Comparing whole sets catches a surplus name as well as a missing one.
    EXPECT_EQ(tables, wantTables);

    EXPECT_EQ(indexes, (std::set<std::string>{
                           "pack_distance_unit_idx", "rig_instrument_idx", "rig_enclosure_idx", "rig_cab_model_idx",
                           "rig_speaker_model_idx", "rig_amp_model_idx", "rig_amp_type_idx", "rig_cab_back_idx",
                           "rig_room_kind_idx", "rig_speaker_size_idx", "take_rig_idx", "channel_slot_idx",
                           "channel_mic_model_idx", "channel_distance_unit_idx", "mix_strip_mix_idx",
                           "mix_strip_channel_idx", "mix_strip_hpf_slope_idx", "mix_strip_lpf_slope_idx",
                           "mix_master_hpf_slope_idx", "mix_master_lpf_slope_idx"}));

    std::set<std::string> wantTriggers = {
        "pack_unit_insert",     "pack_unit_update",    "channel_radius_insert", "channel_radius_update",
        "channel_aim_insert",   "channel_aim_update",  "channel_angle_insert",  "channel_angle_update",
        "channel_rear_insert",  "channel_rear_update", "take_rear_rig",         "ir_one_rate_per_take"};
    // The trigger for mix_strip, for example, must be called mix_strip_touch. With 22 tables and
    // the 12 rules above, 34 triggers are expected.
    for (const auto& table : packTables)
        wantTriggers.insert(table + "_touch");
    EXPECT_EQ(triggers, wantTriggers);

    // The seeded lookups, ids 1, 2, 3... in the format's order.
    EXPECT_EQ(packtest::integerOf(db, "SELECT id AS n FROM length_unit WHERE code = 'in' AND for_session = 1"), 3);
    EXPECT_EQ(packtest::integerOf(db, "SELECT id AS n FROM mic_slot WHERE code = 'rear' AND on_grille = 0"), 6);
    EXPECT_EQ(packtest::integerOf(db, "SELECT id AS n FROM speaker_size WHERE inches = 6.5 AND label = '6.5\"'"), 1);
    EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM room_kind"), 7);
    EXPECT_EQ(packtest::integerOf(db, "SELECT id AS n FROM filter_slope WHERE db_per_octave = 96"), 7);
}

namespace {

// Lookup ids: units mm 1, cm 2, in 3; slots grille_a..d 1-4, room 5, rear 6;
// backs closed 1, open 2.
const std::string kCatalogs = "INSERT INTO cab_model (name) VALUES ('Stack 412');\n"
                              "INSERT INTO mic_model (name) VALUES ('Dynamic 57');\n";

// The rows it refers to must exist first: cab model 1 comes from kCatalogs, the other ids from the
// seeded lookups. No id is given, so the rigs are numbered in the order they are inserted.
std::string rig(int back)
{
    return "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, amp_type_id, cab_back_id, speaker_count, "
           "speaker_size_in, has_tweeter) VALUES (1, 1, 1, 1, "
           + std::to_string(back) + ", 4, 12.0, 0);\n";
}

// Rig 1 has a closed back, rig 2 an open one.
const std::string kRigs = kCatalogs + rig(1) + rig(2);

// The number is not the row id. The fixtures insert takes 1 and 2 in that order, which is why
// other helpers can refer to them by the same figures.
std::string take(int number, int rigId)
{
    return "INSERT INTO take (number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) "
           "VALUES (" + std::to_string(number) + ", 1700000000000, '1.0', 'Desk', " + std::to_string(rigId)
           + ", 20.0, 20000.0, 10.0, 2.0);\n";
}

// Radius, angle and aim are pieces of SQL text, so a case can pass either "25.0" or "NULL". The
// ordinal also serves as the input channel. The distance stays 100.0 mm whatever the unit, and
// ir_len stays 4 even for the two-second response that is expected to pass.
std::string channel(int takeId, int ordinal, int slot, const char* radius, const char* angle, const char* aim,
                    int unit = 2)
{
    return "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, "
           "distance_mm, distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, snr_db, latency_samples, "
           "delay_samples, clip_run, ir_len) VALUES (" + std::to_string(takeId) + ", " + std::to_string(ordinal)
           + ", " + std::to_string(slot) + ", 1, " + radius + ", " + angle + ", " + aim + ", 100.0, "
           + std::to_string(unit) + ", " + std::to_string(ordinal) + ", -12.0, 40.0, NULL, 0, 0, 0, 4);\n";
}

// A complete placement for slots 1 to 4: radius, angle and aim are all present.
std::string grille(int takeId, int ordinal, int slot = 1, int unit = 2)
{
    return channel(takeId, ordinal, slot, "25.0", "90.0", "15.0", unit);
}

// The valid counterpart for room (5) and rear (6), where all three must be NULL.
std::string offGrille(int takeId, int ordinal, int slot)
{
    return channel(takeId, ordinal, slot, "NULL", "NULL", "NULL");
}

// Frames and bytes are separate arguments so that a case can make them disagree. A matching pair
// has four bytes a frame: 4 frames go with 16 bytes.
std::string ir(int channelId, int rate, int frames, int bytes)
{
    return "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (" + std::to_string(channelId) + ", "
           + std::to_string(rate) + ", " + std::to_string(frames) + ", zeroblob(" + std::to_string(bytes) + "));\n";
}

std::string card(int unit)
{
    return "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, made_with_version, "
           "made_at) VALUES (1, zeroblob(16), 1, 'Blue Room Cab', 'Ada Quill', "
           + std::to_string(unit) + ", 'Free for any use.', '1.4.0', 1700000000000);\n";
}

// The fixture has to succeed, and only the statement is judged. The codes carry SQLite's
// constraint error, 19, in the low byte and its kind above it: 275 is 19 + 1 * 256 for a check,
// 787 uses 3 for a foreign key, 1811 uses 7 for a trigger and 2067 uses 8 for uniqueness.
struct Rule
{
    const char* name;
    std::string fixture;
    std::string statement;
    int code;                // the extended result code; 0 when the statement passes
    const char* said = "";   // SQLite's message: a trigger's words, or the check that failed
};

// GoogleTest finds this through the namespace of Rule, so it must stay beside it. The suites give
// no name generator, so the tests are numbered, and this is what puts the case's name in the
// output.
void PrintTo(const Rule& rule, std::ostream* os) { *os << rule.name; }

// These messages must match the triggers' words exactly. Trigger refusals all share code 1811, so
// only the text tells which rule fired.
const char* const kUnit = "pack: the distance unit is not one a session is offered";
const char* const kRadius = "channel: a grille slot has a radius, any other placement has none";
const char* const kAim = "channel: a grille mic has an aim, a room or rear mic has none";
const char* const kAngle = "channel: a grille placement has a position angle, any other has none";
const char* const kRear = "channel: a rear mic needs an open back, and the take's rig does not say it is open";

class PackSchemaRule : public ::testing::TestWithParam<Rule> {};

} // namespace

TEST_P(PackSchemaRule, EndsAsExpected)
{
    const Rule& rule = GetParam();
    // Each case starts from a new store, so the row ids its SQL relies on start from 1 again.
    Db db = packtest::pristineStore(testsupport::scratchFolder() / "pristine.db");
    // A broken fixture ends the case here, so its error cannot be mistaken for the refusal under
    // test.
    ASSERT_NO_THROW(db.exec(rule.fixture)) << rule.fixture;
    try {
        db.exec(rule.statement);
        // Reached only when nothing was thrown, so a case that expects a refusal fails here.
        EXPECT_EQ(rule.code, 0) << "passed: " << rule.statement;
    } catch (const StoreError& error) {
        // The error text puts the statement in front of SQLite's message. The prefix is rebuilt
        // only for its length, to cut that part off and compare the rest whole.
        const std::string prefix = "SQL failed (" + rule.statement + "): ";
        EXPECT_EQ(error.sqliteCode, rule.code) << error.what();
        EXPECT_EQ(std::string(error.what()).substr(prefix.size()), rule.said);
    }
}

// Centimetres (2) pass and millimetres (1) are refused, both on insert and on a change from inches
// (3). The second card uses a permitted unit, so only its id of 2 can be at fault. The mic names
// differ in case alone and still collide.
INSTANTIATE_TEST_SUITE_P(
    Pack, PackSchemaRule,
    ::testing::Values(
        Rule{"CardInCentimetres", "", card(2), 0},
        Rule{"CardInMillimetres", "", card(1), 1811, kUnit},
        Rule{"CardChangedToMillimetres", card(3), "UPDATE pack SET distance_unit_id = 1", 1811, kUnit},
        Rule{"SecondCard", card(2), "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, "
                                    "made_with_version, made_at) VALUES (2, zeroblob(16), 1, 'B', 'A', 2, 'L', '1', 1)",
             275, "CHECK constraint failed: id = 1"},
        Rule{"CatalogNamesDifferingInCase", kCatalogs, "INSERT INTO mic_model (name) VALUES ('DYNAMIC 57')", 2067,
             "UNIQUE constraint failed: mic_model.name"}));

// Each refused grille row lacks just one of its three values and each refused room row has just
// one too many, so the message must come from that rule. Millimetres are allowed here, unlike on
// the card. The rear rule is tried from both sides: moving a mic to slot 6 on closed rig 1, and
// moving a take with a rear mic from open rig 2 to rig 1. The two mics in one place have different
// ordinals, so only the slot clashes.
INSTANTIATE_TEST_SUITE_P(
    Placements, PackSchemaRule,
    ::testing::Values(
        Rule{"GrilleTypedInMillimetres", kRigs + take(1, 1), grille(1, 1, 1, 1), 0},
        Rule{"GrilleWithoutRadius", kRigs + take(1, 1), channel(1, 1, 1, "NULL", "90.0", "15.0"), 1811, kRadius},
        Rule{"GrilleWithoutAngle", kRigs + take(1, 1), channel(1, 1, 2, "25.0", "NULL", "15.0"), 1811, kAngle},
        Rule{"GrilleWithoutAim", kRigs + take(1, 1), channel(1, 1, 4, "25.0", "90.0", "NULL"), 1811, kAim},
        Rule{"RoomWithRadius", kRigs + take(1, 1), channel(1, 1, 5, "25.0", "NULL", "NULL"), 1811, kRadius},
        Rule{"RoomWithAngle", kRigs + take(1, 1), channel(1, 1, 5, "NULL", "90.0", "NULL"), 1811, kAngle},
        Rule{"RoomWithAim", kRigs + take(1, 1), channel(1, 1, 5, "NULL", "NULL", "15.0"), 1811, kAim},
        Rule{"RoomAtADistance", kRigs + take(1, 1), offGrille(1, 1, 5), 0},
        Rule{"RearBehindAClosedBack", kRigs + take(1, 1), offGrille(1, 1, 6), 1811, kRear},
        Rule{"RearBehindAnOpenBack", kRigs + take(1, 2), offGrille(1, 1, 6), 0},
        Rule{"RoomMovedToTheRearOfAClosedBack", kRigs + take(1, 1) + offGrille(1, 1, 5),
             "UPDATE channel SET slot_id = 6", 1811, kRear},
        Rule{"TakeWithARearMicGivenAClosedBack", kRigs + take(1, 2) + offGrille(1, 1, 6),
             "UPDATE take SET rig_id = 1", 1811, "take: it has a rear mic, so its rig says the back is open"},
        Rule{"TakeWithoutARearMicGivenAClosedBack", kRigs + take(1, 2) + offGrille(1, 1, 5),
             "UPDATE take SET rig_id = 1", 0},
        Rule{"TwoMicsInOnePlace", kRigs + take(1, 1) + grille(1, 1), grille(1, 2), 2067,
             "UNIQUE constraint failed: channel.take_id, channel.slot_id"}));

// Each bad row breaks one check alone. At 48000 Hz two seconds are 96000 frames, which pass; 96001
// frames come with 384004 bytes, exactly four each, so only the length in time is wrong. Zero
// frames with zero bytes satisfy the other two checks. Differing rates are refused for channels 1
// and 2 of one take but pass when the channels belong to different takes.
INSTANTIATE_TEST_SUITE_P(
    ImpulseResponses, PackSchemaRule,
    ::testing::Values(
        Rule{"TwoRatesInATake", kRigs + take(1, 1) + grille(1, 1) + offGrille(1, 2, 5) + ir(1, 48000, 4, 16),
             ir(2, 44100, 4, 16), 1811, "ir: every channel of a take has the same sample rate"},
        Rule{"TwoRatesInTwoTakes",
             kRigs + take(1, 1) + take(2, 1) + grille(1, 1) + grille(2, 1) + ir(1, 48000, 4, 16), ir(2, 44100, 4, 16),
             0},
        Rule{"TwoSecondsAt48k", kRigs + take(1, 1) + grille(1, 1), ir(1, 48000, 96000, 384000), 0},
        Rule{"OneFrameMoreThanTwoSeconds", kRigs + take(1, 1) + grille(1, 1), ir(1, 48000, 96001, 384004), 275,
             "CHECK constraint failed: frames <= 2 * sample_rate"},
        Rule{"TwoBytesMoreThanItsFrames", kRigs + take(1, 1) + grille(1, 1), ir(1, 48000, 4, 18), 275,
             "CHECK constraint failed: length(samples) = frames * 4"},
        Rule{"NoSamples", kRigs + take(1, 1) + grille(1, 1), ir(1, 48000, 0, 0), 275,
             "CHECK constraint failed: frames >= 1"}));

// Channel 2 belongs to take 2, while the mix and the strip name take 1. Channel 2 and take 1 both
// exist, so the refusal shows that the pair is checked together. It also needs foreign keys
// switched on for the connection, which SQLite by default leaves off.
INSTANTIATE_TEST_SUITE_P(
    Mixes, PackSchemaRule,
    ::testing::Values(Rule{"StripOnAChannelOfAnotherTake",
                           kRigs + take(1, 1) + take(2, 1) + grille(1, 1) + grille(2, 1)
                               + "INSERT INTO mix (take_id, name) VALUES (1, 'Main');\n",
                           "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, "
                           "mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (1, 2, 1, 0.0, "
                           "0.0, 0.0, 0, 0, 0, 80.0, 24, 0, 8000.0, 12)",
                           787, "FOREIGN KEY constraint failed"}));

// Every table's touch trigger renews updated_at on the row it finds by its key.
TEST(PackFormat, AnUpdateRenewsTheRowsUpdatedAt)
{
    const auto dir = testsupport::scratchFolder();
    packtest::writtenPack(dir / "blue.ferrowpack");
    Db db = korvex::sql::openConnection(dir / "blue.ferrowpack", korvex::sql::OpenMode::Existing);
    for (const auto& table : korvex::sql::tables(db)) {
        if (table == "schema_migrations")
            continue;
        // An empty table would pass the count below without its trigger ever running, so the
        // written pack must have a row in each table.
        ASSERT_TRUE(korvex::sql::hasRows(db, table)) << table << " is empty in the written pack";
        // The update writes 0 into every row, and the trigger must then replace it. A trigger that
        // found the wrong row, or missed some, would leave a 0 behind for the count. The table
        // name is joined into the text because SQL cannot bind an identifier.
        db.exec("UPDATE " + table + " SET updated_at = 0");
        EXPECT_EQ(packtest::integerOf(db, "SELECT count(*) AS n FROM " + table + " WHERE updated_at = 0"), 0) << table;
    }
}
