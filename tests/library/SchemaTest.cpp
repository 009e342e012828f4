// The library schema's rules: each row a small fixture, one statement, the
// extended code it must end with (0: it passes) and, for a trigger, the text
// it raises.

#include "TestLibrary.h"

#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "library/Refusal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using korvex::sql::Db;
using korvex::sql::Statement;
using korvex::sql::sqlite::StoreError;
using librarytest::integerOf;

namespace {

// ---- fixture pieces ---------------------------------------------------------
// Lookup ids: distance units mm 1, cm 2, in 3; slots grille_a..d 1-4, room 5,
// rear 6; backs closed 1, open 2; sources capture 1, file_import 2; roles raw
// 1, ir 2; format f32le 1.

std::string session(const char* name = "Session", int unit = 2)
{
    // Ends in a semicolon and a newline, as the other fixture builders do, so pieces can be joined
    // with + into one script. No id is given: in a fresh library the first session gets id 1 and
    // the second id 2, and the rows below rely on that numbering.
    return "INSERT INTO session (name, author, distance_unit_id) VALUES ('" + std::string(name) + "', 'Author', "
           + std::to_string(unit) + ");\n";
}

// The back is spliced in as SQL text and not as a number, so a test can pass "NULL" for a rig that
// does not state its back, beside "1" for closed and "2" for open.
std::string rig(int sessionId, const char* back)
{
    return "INSERT INTO rig (session_id, cab_back_id) VALUES (" + std::to_string(sessionId) + ", " + back + ");\n";
}

// A capture (source 1), so it names an interface; the take rules refuse one that does not. The rig
// id is SQL text for the same reason as the back in rig(): the default "NULL" makes a take without
// a rig.
std::string take(int number, const char* rigId = "NULL", int sessionId = 1)
{
    return "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES ("
           + std::to_string(sessionId) + ", " + std::to_string(number) + ", 1, 1700000000000, '0.1.0', 'Interface', "
           + rigId + ");\n";
}

// The counterpart of take() with source 2. It leaves the interface out, because an import that
// names one is refused.
std::string fileImport(int number, int sessionId = 1)
{
    return "INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES ("
           + std::to_string(sessionId) + ", " + std::to_string(number) + ", 2, 1700000000000, '0.1.0');\n";
}

// Writes radius, aim and angle together, since a grille slot is refused when one of the three is
// absent. The ordinal doubles as the input channel. The slot defaults to 1, so a second channel on
// the same take needs both another ordinal and another slot: grille(1, 2, 2).
std::string grille(int takeId, int ordinal, int slot = 1)
{
    return "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) "
           "VALUES ("
           + std::to_string(takeId) + ", " + std::to_string(ordinal) + ", " + std::to_string(slot)
           + ", 20.0, 0.0, 90.0, " + std::to_string(ordinal) + ");\n";
}

// For the slots off the grille, 5 and 6. It states a distance with its unit and leaves out radius,
// aim and angle, which those slots refuse. 500.0 is in millimetres whatever the unit id says; unit
// 2 (cm) is stored beside it.
std::string distant(int takeId, int ordinal, int slot)
{
    return "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) "
           "VALUES ("
           + std::to_string(takeId) + ", " + std::to_string(ordinal) + ", " + std::to_string(slot) + ", 500.0, 2, "
           + std::to_string(ordinal) + ");\n";
}

// Names a file in place of an input channel, and has no slot. A channel with both an input and a
// file breaks a CHECK, and this kind is refused on a capture.
std::string importedIr(int takeId, int ordinal)
{
    return "INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (" + std::to_string(takeId) + ", "
           + std::to_string(ordinal) + ", 'cab.wav');\n";
}

// Writes only the describing row; the samples go in separately through audioData(). With the
// default 4 frames and 4 bytes per f32le sample, the matching data is 4 x 4 = 16 bytes.
std::string audio(int channelId, int role, int rate = 48000, int frames = 4)
{
    return "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES ("
           + std::to_string(channelId) + ", " + std::to_string(role) + ", 1, " + std::to_string(rate) + ", "
           + std::to_string(frames) + ");\n";
}

// The byte count is the caller's and is not worked out from the audio row, so a test can write a
// wrong one: audioData(1, 15) against a row of 4 frames is one byte short.
std::string audioData(int audioId, int bytes)
{
    return "INSERT INTO audio_data (audio_id, samples) VALUES (" + std::to_string(audioId) + ", zeroblob("
           + std::to_string(bytes) + "));\n";
}

// The values are ones the schema accepts, as the row MeasuredCapture shows, so a refusal in
// another row comes from the channel's kind or from the update that follows.
std::string measurement(int channelId)
{
    return "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, "
           "delay_samples, clip_run, ir_len) VALUES ("
           + std::to_string(channelId) + ", -6.0, 40.0, 60.0, 12, 0, 0, 2048);\n";
}

// With fromPack 1 this is the author's mix, which stays open for strips until its master is
// written and is frozen from then on. With 0 it is the user's own and can be changed and deleted.
std::string mix(int takeId, const char* name = "Main", int fromPack = 0)
{
    return "INSERT INTO mix (take_id, name, from_pack) VALUES (" + std::to_string(takeId) + ", '" + name + "', "
           + std::to_string(fromPack) + ");\n";
}

// A neutral strip or master with at most one column set otherwise.
std::string mixValues(const std::vector<std::pair<std::string, std::string>>& neutral, const std::string& table,
                      const std::string& keys, const std::string& keyValues, const std::string& column,
                      const std::string& value)
{
    // The two lists grow in step, starting from the key columns, so the nth value belongs to the
    // nth name.
    std::string names = keys;
    std::string values = keyValues;
    // An empty column name matches nothing and gives the fully neutral row. A misspelt one matches
    // nothing either and gives the same neutral row without any error, so a row that expects a
    // refusal would then report that its statement passed.
    for (const auto& [name, neutralValue] : neutral) {
        names += ", " + name;
        // With column "gain_db" and value "6.5" the strip gets 6.5 there and keeps phase_deg 0.0,
        // hpf_hz 80.0 and the others. One value off neutral means a refusal can be put down to
        // that value.
        values += ", " + (name == column ? value : neutralValue);
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ");\n";
}

// Must stay above the fixture constants that call strip(), such as kAuthorsMix. Objects at
// namespace scope in one file are initialised in order of definition, so a list defined lower down
// would be read before it was constructed.
const std::vector<std::pair<std::string, std::string>> kNeutralStrip = {
    {"gain_db", "0.0"}, {"phase_deg", "0.0"}, {"shift_ms", "0.0"}, {"solo", "0"},          {"mute", "0"},
    {"hpf_on", "0"},    {"hpf_hz", "80.0"},   {"hpf_slope_db", "24"}, {"lpf_on", "0"},     {"lpf_hz", "8000.0"},
    {"lpf_slope_db", "12"}};

// The take id is passed separately although the mix and the channel each belong to a take already.
// That lets a test make them disagree: strip(1, 1, 2) puts take 2 beside a mix of take 1 and must
// fail on a foreign key.
std::string strip(int mixId, int channelId, int takeId, const std::string& column = "", const std::string& value = "")
{
    return mixValues(kNeutralStrip, "mix_strip", "mix_id, channel_id, take_id",
                     std::to_string(mixId) + ", " + std::to_string(channelId) + ", " + std::to_string(takeId), column,
                     value);
}

// Shares mixValues() with strip() but has its own neutral list, because a master has no phase,
// shift, solo or mute. The list is built on the first call, so it does not depend on where it
// stands among the constants that use master().
std::string master(int mixId, const std::string& column = "", const std::string& value = "")
{
    static const std::vector<std::pair<std::string, std::string>> neutral = {
        {"gain_db", "0.0"}, {"hpf_on", "0"},         {"hpf_hz", "80.0"},      {"hpf_slope_db", "24"},
        {"lpf_on", "0"},    {"lpf_hz", "8000.0"},    {"lpf_slope_db", "12"}};
    return mixValues(neutral, "mix_master", "mix_id", std::to_string(mixId), column, value);
}

// The seal is printed as 64 digits, which unhex() turns into the 32 bytes the column wants: seal 1
// gives 31 zero bytes and then 01, seal 2 ends in 02. Different small numbers thus make different
// seals, while the other pack fields stay the same.
std::string origin(int sessionId, int seal = 1)
{
    return "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
           "made_with_version, made_at, file_name) VALUES ("
           + std::to_string(sessionId) + ", unhex(printf('%064d', " + std::to_string(seal)
           + ")), zeroblob(16), 1, 'Pack', 'Author', 'Licence', '0.1.0', 1700000000000, 'cab.ferrowpack');\n";
}

// Marks a session that packs are made of, the opposite of origin(): a session can hold one of the
// two and not both. The revision starts at 3, which leaves room to test a step down to 2 and a
// step up to 4.
std::string card(int sessionId, int revision = 3)
{
    return "INSERT INTO pack_card (session_id, pack_uid, title, licence, last_revision) VALUES ("
           + std::to_string(sessionId) + ", zeroblob(16), 'Pack', 'Licence', " + std::to_string(revision) + ");\n";
}

// Like audio(), this writes the description alone. Here the channel count enters the size too: 2
// channels of 4 frames at 4 bytes per sample need 32 bytes.
std::string diSample(const char* name = "DI", int channels = 1, int frames = 4)
{
    return "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) VALUES ('" + std::string(name)
           + "', 1, " + std::to_string(channels) + ", 48000, " + std::to_string(frames) + ");\n";
}

// Takes the byte count as given, as audioData() does, so that a count that does not match the
// sample's row can be tried.
std::string diData(int id, int bytes)
{
    return "INSERT INTO di_sample_data (di_sample_id, samples) VALUES (" + std::to_string(id) + ", zeroblob("
           + std::to_string(bytes) + "));\n";
}

// 200 characters of four bytes each, and 201.
const std::string k200Wide = "replace(hex(zeroblob(200)), '00', char(128512))";
// The constants in this group are SQL expressions, spliced into a statement without quotes. hex()
// gives two zeros a byte, so replacing each '00' makes one wide character a byte: 200 of them take
// 800 bytes and still pass, 201 take 804 and do not.
const std::string k201Wide = "replace(hex(zeroblob(201)), '00', char(128512))";
// One character by length() (a lead byte and 800 continuation bytes), 801 bytes.
const std::string k801Bytes = "CAST(unhex('F0' || replace(hex(zeroblob(800)), '00', '80')) AS TEXT)";
// length() stops at the NUL: 3 characters by length(), 803 bytes.
const std::string kNulHides = "('ab' || char(0) || replace(hex(zeroblob(400)), '00', 'xx'))";

// In a fresh library this gives session 1, rig 1 with an open back and take 1 that uses the rig.
// The constants built on it, and the statements run after them, write those ids as plain numbers,
// so a piece put in front would shift them.
const std::string kOneCapture = session() + rig(1, "2") + take(1, "1");
// The same capture on a closed back, for the rear mic rules.
const std::string kCaptureClosed = session() + rig(1, "1") + take(1, "1");
const std::string kOneImport = session() + fileImport(1);
// Adds channel 1 in slot 1 of take 1. Ordinal 1 and slot 1 are now used, which the rows that try a
// duplicate count on.
const std::string kGrilleTake = kOneCapture + grille(1, 1);
// The channel's role 2 recording with its samples: 4 frames x 4 bytes = 16. The data row comes
// after the audio row because its size is checked against that row.
const std::string kGrilleWithAudio = kGrilleTake + audio(1, 2) + audioData(1, 16);
const std::string kMixOnGrille = kGrilleTake + mix(1);
// An author's mix that is not finished: the take has two channels, only the first has a strip, and
// there is no master yet. The second channel is there so that a strip can be tried before and
// after the master goes in.
const std::string kAuthorsMix = kGrilleTake + grille(1, 2, 2) + mix(1, "Author", 1) + strip(1, 1, 1);
// The master is written last because it closes the author's mix. Put before the second strip, it
// would make the fixture itself fail.
const std::string kAuthorsClosed = kAuthorsMix + strip(1, 2, 1) + master(1);
// Filled up to the limit of eight channels, so the next one, with ordinal 9, is the first that is
// refused. Imports suit this because they need no slot, while a capture has only six slots to
// give.
const std::string kEightImports = kOneImport + importedIr(1, 1) + importedIr(1, 2) + importedIr(1, 3)
                                  + importedIr(1, 4) + importedIr(1, 5) + importedIr(1, 6) + importedIr(1, 7)
                                  + importedIr(1, 8);
// A session with an origin, which the schema treats as opened from a pack: it takes no raw
// recordings and no card.
const std::string kPackSession = session() + origin(1);
// The word matches the name of mic entry 1 apart from its case, as the schema demands. If the
// first seeded mic changed, this fixture would fail before the rule under test was reached.
const std::string kSpelling = kPackSession + "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) "
                                             "VALUES (1, 1, 'shure sm57');\n";

// One case of the table. SchemaRule.EndsAsExpected builds a new library for it, runs the fixture
// and then the statement, and compares how the statement ended with code and raised.
struct Rule
{
    // Also becomes the last part of the test's name through the lambda that ends each suite.
    // GoogleTest takes only letters, digits and underscores there and wants no name twice in a
    // suite, so a step of 2.5 is written Shift2_5.
    const char* name;
    // Has to succeed as a whole; a refusal here fails the case as a broken setup and not as a
    // result. Empty when the seeded rows are enough.
    std::string fixture;
    // May hold several statements, as the row StereoWithItsBytes does. When a refusal is expected,
    // the earlier ones have to pass, or the code could come from the wrong one.
    std::string statement;
    // SQLite puts the kind of constraint above the base code 19: 275 is 19 + 1 x 256 for a CHECK,
    // 787 a foreign key, 1299 NOT NULL, 1811 a trigger and 2067 UNIQUE.
    int code;               // the extended result code; 0 when the statement passes
    // Compared only when the code is 1811. A text given with another code would be ignored.
    const char* raised = ""; // a trigger's text
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Rule& rule, std::ostream* os)
{
    *os << rule.name;
}

// Holds no state: each row opens its own library in the test body, so rows cannot affect one
// another and ids start afresh every time.
class SchemaRule : public ::testing::TestWithParam<Rule> {};

// The one body behind the rows of every suite below. An expected refusal that does not come and an
// unexpected one that does both fail, each in its own branch.
TEST_P(SchemaRule, EndsAsExpected)
{
    const Rule& rule = GetParam();
    Db db = librarytest::freshLibrary();
    // The lone semicolon before COMMIT ends a last statement that has none, and after an empty
    // fixture it is merely an empty statement. Foreign keys that are checked late are checked at
    // this COMMIT, so they too count as a fault of the fixture. ASSERT stops here, because a
    // verdict on a half-built library would mean nothing.
    ASSERT_NO_THROW(db.exec("BEGIN;\n" + rule.fixture + "\n;COMMIT;")) << rule.fixture;
    try {
        // Runs after the fixture's transaction has been committed, so nothing the fixture left
        // pending can be blamed on this statement.
        db.exec(rule.statement);
        // Reached only when nothing was thrown. For a row that expects a refusal this is where it
        // fails, with the statement that got through.
        EXPECT_EQ(rule.code, 0) << "passed: " << rule.statement;
    } catch (const StoreError& error) {
        // For a row that expects 0 any error code differs, so an unwanted refusal fails here with
        // its message. Exceptions of other types are not caught and fail the test through
        // GoogleTest.
        EXPECT_EQ(error.sqliteCode, rule.code) << error.what();
        // Many rules end in the same trigger code, so only the text tells which one fired. The
        // other codes carry SQLite's own wording, which is not compared.
        if (rule.code == 1811) {
            EXPECT_EQ(tarn::library::detail::stripContext(error.what()), rule.raised);
        }
    }
}

// SQLite runs ON DELETE RESTRICT as a trigger of its own, raising this text.
const char* const kRestrict = "FOREIGN KEY constraint failed";
// The text begins with the table's name, so this constant serves the instrument rows only; the
// rows for other lookups spell out theirs.
const char* const kLookupOnce = "instrument: a lookup row is never replaced";
// One text for both directions: a capture without an interface and an import with one. An update
// that clears the interface of a capture raises it too.
const char* const kTakeSource = "take: a capture names its interface, a file import names none";
// Raised when a grille channel lacks its radius and when a room mic or an imported IR has one. An
// imported IR has no slot and counts as "any other placement".
const char* const kRadius = "take_channel: a grille slot has a radius, any other placement has none";
// Differs from radius and angle in one point: an imported IR may have an aim or leave it out, and
// both pass.
const char* const kAim = "take_channel: a grille mic has an aim, a room or rear mic has none";
const char* const kAngle = "take_channel: a grille placement has a position angle, any other has none";
const char* const kDistance = "take_channel: a room or rear mic states its distance";
// Covers three cases alike: a rig with a closed back, a rig whose back is NULL, and a take with no
// rig. Not knowing is treated as not open.
const char* const kRear = "take_channel: a rear mic needs an open back, and the take's rig does not say it is open";
// Also the answer to a second channel in a used slot or under a used ordinal of the same take, not
// only to a repeated id.
const char* const kChannelOnce = "take_channel: an id is given once, and a channel is never replaced";
const char* const kChannelKind =
    "take_channel: a captured channel belongs to a capture, an imported IR to a file import";
// Raised for millimetres, which exist as a unit but are not offered to sessions, and for an id
// that is in no row at all. The unknown id therefore ends in 1811 and not in a foreign key error.
const char* const kSessionUnit = "session: the distance unit is not one a session is offered";
// Holds for the id of a deleted session as well, so the rule is about ids ever given and not about
// rows still there.
const char* const kSessionOnce = "session: an id is given once, and a row is never replaced";
// Raised on a change to the mix row once it is closed. Deleting the row raises a different text,
// spelled out in the Mixes suite.
const char* const kMixPack = "mix: the author's mix from a pack never changes; save the change as a mix of your own";
const char* const kStripPack =
    "mix_strip: the author's mix from a pack never changes; save the change as a mix of your own";

// The fixtures are empty because the seeded rows are what is tested. Replacing inserts are tried
// as well as plain ones, since REPLACE would otherwise remove the old row and put a new one under
// its id. Labels and sort order may change; codes, ids and the values other rules read may not.
// The last row relies on a seeded cab that uses 'bass', which is what makes the delete fail.
INSTANTIATE_TEST_SUITE_P(
    Lookups, SchemaRule,
    ::testing::Values(
        Rule{"CodeAlreadyThere", "", "INSERT INTO instrument (code, label, sort) VALUES ('guitar', 'g', 3)", 1811,
             kLookupOnce},
        Rule{"ExplicitIdAlreadyThere", "", "INSERT INTO instrument (id, code, label, sort) VALUES (2, 'uke', 'u', 3)",
             1811, kLookupOnce},
        Rule{"ReplaceOfASeededRow", "",
             "INSERT OR REPLACE INTO mic_slot (id, code, label, sort, on_grille) VALUES (1, 'x', 'X', 1, 0)", 1811,
             "mic_slot: a lookup row is never replaced"},
        Rule{"ReplaceIntoBySize", "", "REPLACE INTO speaker_size (inches, label, sort) VALUES (12.0, '12', 9)", 1811,
             "speaker_size: a lookup row is never replaced"},
        Rule{"SlopeAlreadyThere", "", "INSERT INTO filter_slope (db_per_octave, label, sort) VALUES (24, '24', 9)",
             1811, "filter_slope: a lookup row is never replaced"},
        Rule{"NewRowPasses", "", "INSERT INTO room_kind (code, label, sort) VALUES ('hall', 'hall', 8)", 0},
        Rule{"CodeWithACapital", "", "INSERT INTO room_kind (code, label, sort) VALUES ('Hall', 'hall', 8)", 275},
        Rule{"EmptyLabel", "", "INSERT INTO room_kind (code, label, sort) VALUES ('hall', '', 8)", 275},
        Rule{"LabelAndSortMayChange", "", "UPDATE amp_type SET label = 'valve', sort = 9 WHERE code = 'tube'", 0},
        Rule{"CodeNeverChanges", "", "UPDATE instrument SET code = 'gtr' WHERE code = 'guitar'", 1811,
             "instrument: a lookup row's code and the values the rules read never change"},
        Rule{"IdNeverChanges", "", "UPDATE take_source SET id = 9 WHERE id = 1", 1811,
             "take_source: a lookup row's code and the values the rules read never change"},
        Rule{"OnGrilleNeverChanges", "", "UPDATE mic_slot SET on_grille = 0 WHERE code = 'grille_a'", 1811,
             "mic_slot: a lookup row's code and the values the rules read never change"},
        Rule{"ForSessionNeverChanges", "", "UPDATE length_unit SET for_session = 1 WHERE code = 'mm'", 1811,
             "length_unit: a lookup row's code and the values the rules read never change"},
        Rule{"MmPerUnitNeverChanges", "", "UPDATE length_unit SET mm_per_unit = 25.0 WHERE code = 'in'", 1811,
             "length_unit: a lookup row's code and the values the rules read never change"},
        Rule{"BytesPerSampleNeverChange", "", "UPDATE sample_format SET bytes_per_sample = 2", 1811,
             "sample_format: a lookup row's code and the values the rules read never change"},
        Rule{"SizeNeverChanges", "", "UPDATE speaker_size SET inches = 13.0 WHERE inches = 12.0", 1811,
             "speaker_size: a size never changes"},
        Rule{"SlopeNeverChanges", "", "UPDATE filter_slope SET db_per_octave = 18 WHERE db_per_octave = 24", 1811,
             "filter_slope: a slope never changes"},
        Rule{"UsedLookupRowStays", "", "DELETE FROM instrument WHERE code = 'bass'", 1811, kRestrict}),
    [](const auto& info) { return std::string(info.param.name); });

// Names are unique without regard to ASCII case only, so 'Ölmann' and 'ölmann' can stand side by
// side. Length is bounded twice, at 200 characters and 800 bytes: one character of 801 bytes
// passes the first bound and a NUL hides 800 of 803 bytes from it, yet both are refused. Only
// blanks are barred at the ends; a tab passes. A speaker used by a stock cab can be deleted, one
// used by a rig cannot.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, SchemaRule,
    ::testing::Values(
        Rule{"NameDifferingInAsciiCase", "", "INSERT INTO mic_model (name, factory) VALUES ('shure sm57', 0)", 2067},
        Rule{"NameDifferingInNonAsciiCase", "INSERT INTO amp_model (name, factory) VALUES ('Ölmann', 0);",
             "INSERT INTO amp_model (name, factory) VALUES ('ölmann', 0)", 0},
        Rule{"LeadingBlank", "", "INSERT INTO amp_model (name, factory) VALUES (' Amp', 0)", 275},
        Rule{"TrailingBlank", "", "INSERT INTO amp_model (name, factory) VALUES ('Amp ', 0)", 275},
        Rule{"LeadingTabPasses", "", "INSERT INTO amp_model (name, factory) VALUES (char(9) || 'Amp', 0)", 0},
        Rule{"EmptyName", "", "INSERT INTO amp_model (name, factory) VALUES ('', 0)", 275},
        Rule{"MissingName", "", "INSERT INTO amp_model (factory) VALUES (0)", 1299},
        Rule{"FactoryIsABoolean", "", "INSERT INTO amp_model (name, factory) VALUES ('Amp', 2)", 275},
        Rule{"TwoHundredWideCharacters", "", "INSERT INTO amp_model (name, factory) VALUES (" + k200Wide + ", 0)", 0},
        Rule{"TwoHundredAndOneCharacters", "",
             "INSERT INTO amp_model (name, factory) VALUES (" + k201Wide + ", 0)", 275},
        Rule{"MoreThan800BytesInOneCharacter", "",
             "INSERT INTO amp_model (name, factory) VALUES (" + k801Bytes + ", 0)", 275},
        Rule{"BytesHiddenBehindANul", "", "INSERT INTO amp_model (name, factory) VALUES (" + kNulHides + ", 0)", 275},
        Rule{"IdNeverChanges", "", "UPDATE mic_model SET id = 100 WHERE id = 1", 1811,
             "mic_model: a catalog entry stays under its id (a rename corrects its name)"},
        Rule{"RenamePasses", "", "UPDATE cab_model SET name = 'Orange 2x12' WHERE id = 2", 0},
        Rule{"StockSpeakerCount", "", "UPDATE cab_model SET speaker_count = 10 WHERE id = 1", 275},
        Rule{"StockSizeNotOffered", "", "UPDATE cab_model SET speaker_size_in = 11.0 WHERE id = 1", 787},
        Rule{"SpeakerOfAStockSetupGoes", "", "DELETE FROM speaker_model WHERE name = 'V30'", 0},
        Rule{"SpeakerOfARigStays",
             session() + "INSERT INTO rig (session_id, speaker_model_id) VALUES (1, 1);",
             "DELETE FROM speaker_model WHERE id = 1", 1811, kRestrict},
        Rule{"MicOfAChannelStays", kGrilleTake + "UPDATE take_channel SET mic_model_id = 1;",
             "DELETE FROM mic_model WHERE id = 1", 1811, kRestrict}),
    [](const auto& info) { return std::string(info.param.name); });

// Most limits are tried just past the edge. 'or412-' is 6 characters and hex(zeroblob(13)) adds
// 26, so 32 pass and one more is refused; the notes come to 2 x 10000 + 1 = 20001. A deleted
// session's id 1 stays used, while 7, above the highest id given, is free. The last row deletes a
// session whose two rigs are used by takes, one of them also its current rig: deleting such rigs
// directly is refused, but they go with their session.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SchemaRule,
    ::testing::Values(
        Rule{"UnitMm", "", session("S", 1), 1811, kSessionUnit},
        Rule{"UnitCm", "", session("S", 2), 0},
        Rule{"UnitIn", "", session("S", 3), 0},
        Rule{"UnitUnknown", "", session("S", 99), 1811, kSessionUnit},
        Rule{"UnitChangedToMm", session(), "UPDATE session SET distance_unit_id = 1", 1811, kSessionUnit},
        Rule{"ExplicitIdAlreadyThere", session(),
             "INSERT INTO session (id, name, author, distance_unit_id) VALUES (1, 'B', 'A', 2)", 1811, kSessionOnce},
        Rule{"ReplaceOfASession", session(),
             "INSERT OR REPLACE INTO session (id, name, author, distance_unit_id) VALUES (1, 'B', 'A', 2)", 1811,
             kSessionOnce},
        Rule{"IdOfADeletedSession", session() + "DELETE FROM session;",
             "INSERT INTO session (id, name, author, distance_unit_id) VALUES (1, 'B', 'A', 2)", 1811, kSessionOnce},
        Rule{"IdAboveTheMark", session(),
             "INSERT INTO session (id, name, author, distance_unit_id) VALUES (7, 'B', 'A', 2)", 0},
        Rule{"ExportCabOf32", session(), "UPDATE session SET export_cab = 'or412-' || hex(zeroblob(13))", 0},
        Rule{"ExportCabOf33", session(), "UPDATE session SET export_cab = 'or412-' || hex(zeroblob(13)) || 'x'", 275},
        Rule{"ExportCabUnderscore", session(), "UPDATE session SET export_cab = 'or_412'", 275},
        Rule{"ExportCabBlank", session(), "UPDATE session SET export_cab = 'or 412'", 275},
        Rule{"ExportCabNonAscii", session(), "UPDATE session SET export_cab = 'oré412'", 275},
        Rule{"NotesOfBlanks", session(), "UPDATE session SET notes = '   '", 275},
        Rule{"NotesOf20001", session(), "UPDATE session SET notes = hex(zeroblob(10000)) || 'x'", 275},
        Rule{"NeverOpenedAtZero", session(), "UPDATE session SET last_opened_at = 0", 275},
        Rule{"AuthorMissing", "", "INSERT INTO session (name, distance_unit_id) VALUES ('S', 2)", 1299},
        Rule{"TakeNumberNeverGoesDown", kOneCapture, "UPDATE session SET last_take_number = 0", 1811,
             "session: last_take_number never goes down (take numbers are never used twice)"},
        Rule{"StaysUnderItsId", session(), "UPDATE session SET id = 9", 1811,
             "session: a session stays under its id"},
        Rule{"RigOfAnotherSession", session() + session("Other") + rig(2, "2"), "UPDATE session SET rig_id = 1 WHERE id = 1",
             787},
        Rule{"OwnRig", session() + rig(1, "2"), "UPDATE session SET rig_id = 1", 0},
        Rule{"DeletedWithTakesUsingItsRigs",
             kOneCapture + rig(1, "1") + "UPDATE session SET rig_id = 2;" + take(2, "2"), "DELETE FROM session", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Once a take uses a rig, even its stamp is frozen, so a test that updates rigs needs one that no
// take uses. Deleting a rig in use gives 787 and not 1811, which tells it apart from the RESTRICT
// deletes in Lookups and Catalogs. Scan steps of 0.5 and 50.01 are refused while 1.0 and 5 pass.
// The second scan differs from the first only in current_mm, so it is the slot already used that
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    RigsAndScans, SchemaRule,
    ::testing::Values(
        Rule{"ReferencedRigFrozenEvenItsStamp", kOneCapture, "UPDATE rig SET updated_at = 5", 1811,
             "rig: a take references this rig; a change is a new rig"},
        Rule{"UnreferencedRigChanges", session() + rig(1, "2"), "UPDATE rig SET room_kind_id = 2", 0},
        Rule{"StaysInItsSession", session() + session("Other") + rig(1, "2"), "UPDATE rig SET session_id = 2", 1811,
             "rig: a rig stays in its session, under its id"},
        Rule{"ExplicitIdAlreadyThere", session() + rig(1, "2"), "INSERT INTO rig (id, session_id) VALUES (1, 1)",
             1811, "rig: an id is given once, and a row is never replaced"},
        Rule{"SpeakerCountZero", session(), "INSERT INTO rig (session_id, speaker_count) VALUES (1, 0)", 275},
        Rule{"SizeNotOffered", session(), "INSERT INTO rig (session_id, speaker_size_in) VALUES (1, 7.0)", 787},
        Rule{"CurrentRigStays", session() + rig(1, "2") + "UPDATE session SET rig_id = 1;", "DELETE FROM rig", 787},
        Rule{"RigOfATakeStays", kOneCapture, "DELETE FROM rig", 787},
        Rule{"StepTooSmall", session(),
             "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0, 0, 0.5)",
             275},
        Rule{"StepTooLarge", session(),
             "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0, 0, 50.01)",
             275},
        Rule{"ScanOnGrille", session(),
             "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm, end_mm) "
             "VALUES (1, 2, 0, 0, 1.0, 120)",
             0},
        Rule{"ScanOnRoom", session(),
             "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 5, 0, 0, 5)",
             1811, "session_scan: a scan runs on a grille slot"},
        Rule{"SecondScanOfASlot",
             session() + "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) "
                         "VALUES (1, 1, 0, 0, 5);",
             "INSERT OR REPLACE INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) "
             "VALUES (1, 1, 0, 10, 5)",
             1811, "session_scan: a slot has one scan, and it is never replaced"},
        Rule{"ScanStaysOnItsSlot",
             session() + "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) "
                         "VALUES (1, 1, 0, 0, 5);",
             "UPDATE session_scan SET slot_id = 2", 1811, "session_scan: a scan stays on its session and its slot"}),
    [](const auto& info) { return std::string(info.param.name); });

// Take 2 is made and deleted in the first two rows: its number stays used, so 2 is refused and 3
// passes. In RigOfAnotherSession the rig has id 1 but belongs to session 2, while the take sits in
// session 1. The last two rows hold the rear mic rule from the take's side: the channel was fine
// when written, and the take may not then move to closed rig 2 or lose its rig.
INSTANTIATE_TEST_SUITE_P(
    Takes, SchemaRule,
    ::testing::Values(
        Rule{"NumberOfADeletedTake", kOneCapture + take(2) + "DELETE FROM take WHERE number = 2;", take(2), 1811,
             "take: this number was already used in the session"},
        Rule{"NumberAboveTheMark", kOneCapture + take(2) + "DELETE FROM take WHERE number = 2;", take(3), 0},
        Rule{"CaptureWithoutInterface", session(),
             "INSERT INTO take (session_id, number, source_id, captured_at, app_version) "
             "VALUES (1, 1, 1, 1700000000000, '0.1.0')",
             1811, kTakeSource},
        Rule{"ImportWithInterface", session(),
             "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) "
             "VALUES (1, 1, 2, 1700000000000, '0.1.0', 'Interface')",
             1811, kTakeSource},
        Rule{"CaptureLosesItsInterface", kOneCapture, "UPDATE take SET interface = NULL", 1811, kTakeSource},
        Rule{"NumberNeverChanges", kOneCapture, "UPDATE take SET number = 5", 1811,
             "take: its id, session, number and source never change"},
        Rule{"RenamePasses", kOneCapture, "UPDATE take SET name = 'Take one'", 0},
        Rule{"RigOfAnotherSession", session() + session("Other") + rig(2, "2"), take(1, "1"), 787},
        Rule{"ExplicitIdAlreadyThere", kOneCapture,
             "INSERT INTO take (id, session_id, number, source_id, captured_at, app_version, interface) "
             "VALUES (1, 1, 2, 1, 1700000000000, '0.1.0', 'Interface')",
             1811, "take: an id is given once, and a row is never replaced"},
        Rule{"EmptyAppVersion", session(),
             "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) "
             "VALUES (1, 1, 1, 1700000000000, '', 'Interface')",
             275},
        Rule{"SweepOfAnImport", kOneImport,
             "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20, 20000, 10, 2)", 1811,
             "take_sweep: only a captured take has a sweep"},
        Rule{"SweepDownward", kOneCapture,
             "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20000, 20, 10, 2)", 275},
        Rule{"SweepStaysOnItsTake",
             kOneCapture + take(2, "1")
                 + "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20, 20000, 10, 2);",
             "UPDATE take_sweep SET take_id = 2", 1811, "take_sweep: a sweep stays on its take"},
        Rule{"RearMicKeepsTheBackOpen", kOneCapture + distant(1, 1, 6) + rig(1, "1"), "UPDATE take SET rig_id = 2",
             1811, "take: it has a rear mic, so its rig says the back is open"},
        Rule{"RearMicKeepsARig", kOneCapture + distant(1, 1, 6), "UPDATE take SET rig_id = NULL", 1811,
             "take: it has a rear mic, so its rig says the back is open"}),
    [](const auto& info) { return std::string(info.param.name); });

// The placement rows leave out or add one value at a time and keep the rest valid, so the text
// raised belongs to that value. Rules are tried on insert and again on update, because a channel
// can be moved: from slot 5 to 6 on a closed back, or from the grille to the room while keeping
// its radius. A move within the grille, to slot 3, passes. The refusals with 275 are CHECKs on the
// row itself, such as an angle of 360.
INSTANTIATE_TEST_SUITE_P(
    Channels, SchemaRule,
    ::testing::Values(
        Rule{"NinthChannel", kEightImports, importedIr(1, 9), 1811,
             "take_channel: a take holds eight channels at most"},
        Rule{"GrillePasses", kOneCapture, grille(1, 1), 0},
        Rule{"GrilleWithoutRadius", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, aim_deg, angle_deg, input_channel) "
             "VALUES (1, 1, 1, 0, 0, 1)",
             1811, kRadius},
        Rule{"GrilleWithoutAngle", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, input_channel) "
             "VALUES (1, 1, 1, 10, 0, 1)",
             1811, kAngle},
        Rule{"GrilleWithoutAim", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, angle_deg, input_channel) "
             "VALUES (1, 1, 1, 10, 0, 1)",
             1811, kAim},
        Rule{"RoomWithRadius", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, distance_mm, distance_unit_id, "
             "input_channel) VALUES (1, 1, 5, 10, 500, 2, 1)",
             1811, kRadius},
        Rule{"RoomWithAim", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, aim_deg, distance_mm, distance_unit_id, "
             "input_channel) VALUES (1, 1, 5, 10, 500, 2, 1)",
             1811, kAim},
        Rule{"RoomWithAngle", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, angle_deg, distance_mm, distance_unit_id, "
             "input_channel) VALUES (1, 1, 5, 10, 500, 2, 1)",
             1811, kAngle},
        Rule{"RoomWithoutDistance", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, input_channel) VALUES (1, 1, 5, 1)", 1811,
             kDistance},
        Rule{"DistanceWithoutUnit", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, input_channel) VALUES (1, 1, 5, 500, 1)",
             275},
        Rule{"AngleOf360", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) "
             "VALUES (1, 1, 1, 10, 0, 360, 1)",
             275},
        Rule{"ImportedIrWithAim", kOneImport,
             "INSERT INTO take_channel (take_id, ordinal, aim_deg, source_file_name) VALUES (1, 1, 45, 'a.wav')", 0},
        Rule{"ImportedIrWithoutAim", kOneImport, importedIr(1, 1), 0},
        Rule{"ImportedIrWithRadius", kOneImport,
             "INSERT INTO take_channel (take_id, ordinal, radius_mm, source_file_name) VALUES (1, 1, 10, 'a.wav')",
             1811, kRadius},
        Rule{"ImportedIrWithAngle", kOneImport,
             "INSERT INTO take_channel (take_id, ordinal, angle_deg, source_file_name) VALUES (1, 1, 10, 'a.wav')",
             1811, kAngle},
        Rule{"ImportedIrWithASlot", kOneImport,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, source_file_name) "
             "VALUES (1, 1, 1, 10, 0, 0, 'a.wav')",
             275},
        Rule{"InputAndFileBoth", kOneCapture,
             "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel, "
             "source_file_name) VALUES (1, 1, 1, 10, 0, 0, 1, 'a.wav')",
             275},
        Rule{"RearWithOpenBack", kOneCapture, distant(1, 1, 6), 0},
        Rule{"RearWithClosedBack", kCaptureClosed, distant(1, 1, 6), 1811, kRear},
        Rule{"RearWithNoBackStated", session() + rig(1, "NULL") + take(1, "1"), distant(1, 1, 6), 1811, kRear},
        Rule{"RearWithNoRig", session() + take(1), distant(1, 1, 6), 1811, kRear},
        Rule{"MovedToRearOnAClosedBack", kCaptureClosed + distant(1, 1, 5), "UPDATE take_channel SET slot_id = 6",
             1811, kRear},
        Rule{"MovedToRoomWithoutDistance", kGrilleTake,
             "UPDATE take_channel SET slot_id = 5, radius_mm = NULL, aim_deg = NULL, angle_deg = NULL", 1811,
             kDistance},
        Rule{"MovedToRoomKeepingItsRadius", kGrilleTake,
             "UPDATE take_channel SET slot_id = 5, aim_deg = NULL, angle_deg = NULL, distance_mm = 500, "
             "distance_unit_id = 2",
             1811, kRadius},
        Rule{"MovedToAnotherGrilleSlot", kGrilleTake, "UPDATE take_channel SET slot_id = 3, mic_model_id = 2", 0},
        Rule{"RadiusDropped", kGrilleTake, "UPDATE take_channel SET radius_mm = NULL", 1811, kRadius},
        Rule{"SecondInTheSameSlot", kGrilleTake, grille(1, 2, 1), 1811, kChannelOnce},
        Rule{"SecondWithTheSameOrdinal", kGrilleTake, grille(1, 1, 2), 1811, kChannelOnce},
        Rule{"ReplaceOfAChannel", kGrilleTake,
             "INSERT OR REPLACE INTO take_channel (id, take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, "
             "input_channel) VALUES (1, 1, 1, 2, 20, 0, 90, 1)",
             1811, kChannelOnce},
        Rule{"CapturedChannelOnAnImport", kOneImport, grille(1, 1), 1811, kChannelKind},
        Rule{"ImportedIrOnACapture", kOneCapture, importedIr(1, 1), 1811, kChannelKind},
        Rule{"InputNeverChanges", kGrilleTake, "UPDATE take_channel SET input_channel = 3", 1811,
             "take_channel: its id, take, ordinal, input and file never change"},
        Rule{"MeasuredCapture", kGrilleTake, measurement(1), 0},
        Rule{"MeasuredImport", kOneImport + importedIr(1, 1), measurement(1), 1811,
             "channel_measurement: only a captured channel is measured"},
        Rule{"MeasurementStaysOnItsChannel", kGrilleTake + grille(1, 2, 2) + measurement(1),
             "UPDATE channel_measurement SET channel_id = 2", 1811,
             "channel_measurement: a measurement stays on its channel"},
        Rule{"NegativeDelay", kGrilleTake, measurement(1) + "UPDATE channel_measurement SET delay_samples = -1", 275}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes follow 4 frames x 4 bytes: 16 fits and 15 does not, and 16 bytes with no audio row raise
// the same text. In ExplicitAudioId the first insert passes and the second takes the other role,
// so only the id collides. Recordings cannot be deleted directly, yet the last row deletes a take
// with audio, measurement and mix: the rules have to tell a delete that comes down from the parent
// from one made on the row.
INSTANTIATE_TEST_SUITE_P(
    Audio, SchemaRule,
    ::testing::Values(
        Rule{"RawOfACapture", kGrilleTake, audio(1, 1), 0},
        Rule{"RawOfAnImport", kOneImport + importedIr(1, 1), audio(1, 1), 1811,
             "audio: only a captured channel has a raw recording"},
        Rule{"IrOfAnImport", kOneImport + importedIr(1, 1), audio(1, 2), 0},
        Rule{"RawInAPackSession", kPackSession + rig(1, "2") + take(1, "1") + grille(1, 1), audio(1, 1), 1811,
             "audio: a session opened from a pack holds no recordings; capture into a session of your own"},
        Rule{"IrInAPackSession", kPackSession + rig(1, "2") + take(1, "1") + grille(1, 1), audio(1, 2), 0},
        Rule{"AnotherRateInTheTake", kGrilleTake + grille(1, 2, 2) + audio(1, 2, 44100), audio(2, 2, 48000), 1811,
             "audio: every channel of a take has the same sample rate"},
        Rule{"SameRateInTheTake", kGrilleTake + grille(1, 2, 2) + audio(1, 2, 44100), audio(2, 1, 44100), 0},
        Rule{"NeverChanged", kGrilleWithAudio, "UPDATE audio SET frames = 5", 1811,
             "audio: written once with its samples, never changed"},
        Rule{"SecondIrOfAChannel", kGrilleWithAudio, audio(1, 2), 1811,
             "audio: a recording is written once, never replaced"},
        Rule{"ExplicitAudioId", kGrilleTake,
             "INSERT INTO audio (id, channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 1, 2, 1, 48000, 4);"
             "INSERT INTO audio (id, channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 1, 1, 1, 48000, 4)",
             1811, "audio: a recording is written once, never replaced"},
        Rule{"OneByteShort", kGrilleTake + audio(1, 2, 48000, 4), audioData(1, 15), 1811,
             "audio_data: the byte count is not frames x bytes per sample of its audio row"},
        Rule{"BytesWithoutTheirRow", kGrilleTake, audioData(1, 16), 1811,
             "audio_data: the byte count is not frames x bytes per sample of its audio row"},
        Rule{"BytesNeverChange", kGrilleWithAudio, "UPDATE audio_data SET samples = zeroblob(16)", 1811,
             "audio_data: samples are written once, never changed"},
        Rule{"BytesWrittenOnce", kGrilleWithAudio,
             "INSERT OR REPLACE INTO audio_data (audio_id, samples) VALUES (1, zeroblob(16))", 1811,
             "audio_data: samples are written once, never replaced"},
        Rule{"RecordingGoesOnlyWithItsChannel", kGrilleWithAudio, "DELETE FROM audio", 1811,
             "audio: a recording goes only with its channel"},
        Rule{"BytesGoOnlyWithTheirRow", kGrilleWithAudio, "DELETE FROM audio_data", 1811,
             "audio_data: samples go only with their audio row"},
        Rule{"TakeTakesItAll", kGrilleWithAudio + measurement(1) + mix(1) + strip(1, 1, 1) + master(1),
             "DELETE FROM take", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The range rows set one column just outside its limits, such as a gain of 6.5 or -24.5. A slope
// of 18 fails as a foreign key, because no such row is seeded. Mix names are compared with case,
// so 'main' fits beside 'Main'. In strip(2, 1, 2) mix and take agree but channel 1 belongs to take
// 1. An author's mix takes strips until its master exists; after that neither change nor direct
// delete is allowed, and it goes only with its take.
INSTANTIATE_TEST_SUITE_P(
    Mixes, SchemaRule,
    ::testing::Values(
        Rule{"NeutralStrip", kMixOnGrille, strip(1, 1, 1), 0},
        Rule{"StripOnAnotherTakesMix", kMixOnGrille + take(2, "1"), strip(1, 1, 2), 787},
        Rule{"StripOnAnotherTakesChannel", kMixOnGrille + take(2, "1") + grille(2, 1) + mix(2), strip(2, 1, 2), 787},
        Rule{"GainAbove6", kMixOnGrille, strip(1, 1, 1, "gain_db", "6.5"), 275},
        Rule{"GainBelow24", kMixOnGrille, strip(1, 1, 1, "gain_db", "-24.5"), 275},
        Rule{"Phase181", kMixOnGrille, strip(1, 1, 1, "phase_deg", "181"), 275},
        Rule{"Shift2_5", kMixOnGrille, strip(1, 1, 1, "shift_ms", "2.5"), 275},
        Rule{"HighPassAt10", kMixOnGrille, strip(1, 1, 1, "hpf_hz", "10"), 275},
        Rule{"HighPassAt2500", kMixOnGrille, strip(1, 1, 1, "hpf_hz", "2500"), 275},
        Rule{"LowPassAt400", kMixOnGrille, strip(1, 1, 1, "lpf_hz", "400"), 275},
        Rule{"LowPassAt21000", kMixOnGrille, strip(1, 1, 1, "lpf_hz", "21000"), 275},
        Rule{"Slope18", kMixOnGrille, strip(1, 1, 1, "hpf_slope_db", "18"), 787},
        Rule{"MasterSlope18", kMixOnGrille, master(1, "lpf_slope_db", "18"), 787},
        Rule{"MasterGainAbove6", kMixOnGrille, master(1, "gain_db", "7"), 275},
        Rule{"MissingValue", kMixOnGrille,
             "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz) "
             "VALUES (1, 0, 0, 80, 24, 0, 8000)",
             1299},
        Rule{"NamesDifferingInCase", kMixOnGrille, mix(1, "main"), 0},
        Rule{"SameNameTwice", kMixOnGrille, mix(1, "Main"), 2067},
        Rule{"OwnMixChanges", kMixOnGrille + strip(1, 1, 1) + master(1),
             "UPDATE mix SET name = 'Bright'; UPDATE mix_strip SET gain_db = -3; UPDATE mix_master SET gain_db = 1;"
             "DELETE FROM mix_strip; DELETE FROM mix",
             0},
        Rule{"MixStaysAsItIs", kMixOnGrille, "UPDATE mix SET from_pack = 1", 1811,
             "mix: a mix stays on its take, under its id, the author's or the guitarist's"},
        Rule{"StripStaysOnItsChannel", kMixOnGrille + grille(1, 2, 2) + strip(1, 1, 1),
             "UPDATE mix_strip SET channel_id = 2", 1811, "mix_strip: a strip stays on its mix and its channel"},
        Rule{"MasterStaysOnItsMix", kMixOnGrille + master(1) + mix(1, "Other"), "UPDATE mix_master SET mix_id = 2",
             1811, "mix_master: a master stays on its mix"},
        Rule{"AuthorsStripBeforeItsMaster", kAuthorsMix, strip(1, 2, 1), 0},
        Rule{"AuthorsStripAfterItsMaster", kAuthorsMix + master(1), strip(1, 2, 1), 1811, kStripPack},
        Rule{"AuthorsMixRenamed", kAuthorsClosed, "UPDATE mix SET name = 'Mine'", 1811, kMixPack},
        Rule{"AuthorsStripChanged", kAuthorsClosed, "UPDATE mix_strip SET gain_db = -3", 1811, kStripPack},
        Rule{"AuthorsMasterChanged", kAuthorsClosed, "UPDATE mix_master SET gain_db = -3", 1811,
             "mix_master: the author's mix from a pack never changes; save the change as a mix of your own"},
        Rule{"AuthorsMixDeleted", kAuthorsClosed, "DELETE FROM mix", 1811,
             "mix: the author's mix from a pack goes only with its take"},
        Rule{"AuthorsStripDeleted", kAuthorsClosed, "DELETE FROM mix_strip", 1811,
             "mix_strip: the author's mix from a pack goes only with its take"},
        Rule{"AuthorsMasterDeleted", kAuthorsClosed, "DELETE FROM mix_master", 1811,
             "mix_master: the author's mix from a pack goes only with its take"},
        Rule{"AuthorsMixGoesWithItsTake", kAuthorsClosed, "DELETE FROM take", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The size is frames x channels x bytes per sample: 4 x 2 x 4 = 32 for stereo, so 16 is refused
// there and is right for the mono samples. A name already used is refused by a trigger, so it
// gives 1811 where the catalogs give 2067, and case counts: 'di' passes beside 'DI'. The bytes
// cannot be deleted alone but go with their sample.
INSTANTIATE_TEST_SUITE_P(
    DiSamples, SchemaRule,
    ::testing::Values(
        Rule{"StereoWithItsBytes", "", diSample("DI", 2, 4) + diData(1, 32), 0},
        Rule{"ThreeChannels", "", diSample("DI", 3), 275},
        Rule{"WrongByteCount", diSample("DI", 2, 4), diData(1, 16), 1811,
             "di_sample_data: the byte count is not frames x channels x bytes per sample"},
        Rule{"NameTaken", diSample("DI"), diSample("DI"), 1811,
             "di_sample: an id is given once, and a row is never replaced"},
        Rule{"NameInOtherCase", diSample("DI"), diSample("di"), 0},
        Rule{"RenamePasses", diSample("DI"), "UPDATE di_sample SET name = 'Clean DI'", 0},
        Rule{"LengthNeverChanges", diSample("DI"), "UPDATE di_sample SET frames = 8", 1811,
             "di_sample: its id, format, channels, rate and length never change"},
        Rule{"BytesNeverChange", diSample("DI") + diData(1, 16), "UPDATE di_sample_data SET samples = zeroblob(16)",
             1811, "di_sample_data: samples are written once, never changed"},
        Rule{"BytesWrittenOnce", diSample("DI") + diData(1, 16), diData(1, 16), 1811,
             "di_sample_data: samples are written once, never replaced"},
        Rule{"BytesGoOnlyWithTheSample", diSample("DI") + diData(1, 16), "DELETE FROM di_sample_data", 1811,
             "di_sample_data: samples go only with their DI sample"},
        Rule{"SampleTakesItsBytes", diSample("DI") + diData(1, 16), "DELETE FROM di_sample", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Origin and card exclude each other, and both orders are tried. What makes an opened pack the
// same one is its seal: origin(2, 2) differs from the first only in session and seal, and passes.
// A spelling must equal the catalog entry's name apart from case and needs the session's origin.
// It cannot be deleted directly but goes with the entry or the session. The amp row adds its own
// entry, which gets id 1 because no amps are seeded.
INSTANTIATE_TEST_SUITE_P(
    PackRecords, SchemaRule,
    ::testing::Values(
        Rule{"CardOnAnOpenedPack", kPackSession, card(1), 1811,
             "pack_card: a session opened from a pack is not packed again"},
        Rule{"OriginOnACardsSession", session() + card(1), origin(1), 1811,
             "pack_origin: a session packs are made of is not an opened pack"},
        Rule{"SameSealTwice", kPackSession + session("Other"), origin(2, 1), 1811,
             "pack_origin: a pack is opened into one session, and a row is never replaced"},
        Rule{"OtherSeal", kPackSession + session("Other"), origin(2, 2), 0},
        Rule{"SealOf31Bytes", session(),
             "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
             "made_with_version, made_at, file_name) VALUES (1, zeroblob(31), zeroblob(16), 1, 'P', 'A', 'L', '1', "
             "1, 'f')",
             275},
        Rule{"OriginNeverChanges", kPackSession, "UPDATE pack_origin SET title = 'Other'", 1811,
             "pack_origin: where a session came from never changes"},
        Rule{"SecondCard", session() + card(1), card(1), 1811,
             "pack_card: a session has one card, and it is never replaced"},
        Rule{"RevisionGoesDown", session() + card(1, 3), "UPDATE pack_card SET last_revision = 2", 1811,
             "pack_card: the revision never goes down"},
        Rule{"RevisionRisesAndTitleChanges", session() + card(1, 3),
             "UPDATE pack_card SET last_revision = 4, title = 'New title'", 0},
        Rule{"UidNeverChanges", session() + card(1), "UPDATE pack_card SET pack_uid = randomblob(16)", 1811,
             "pack_card: a card stays on its session, under the uid its re-issues keep"},
        Rule{"SpellingInOtherCase", kPackSession,
             "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (1, 1, 'shure sm57')", 0},
        Rule{"SpellingOfAnotherName", kPackSession,
             "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (1, 1, 'SM57')", 1811,
             "pack_mic_spelling: the pack's word is the entry's name, without regard to case"},
        Rule{"CabSpellingOfAnotherName", kPackSession,
             "INSERT INTO pack_cab_spelling (session_id, cab_model_id, name) VALUES (1, 1, 'PPC212V')", 1811,
             "pack_cab_spelling: the pack's word is the entry's name, without regard to case"},
        Rule{"SpellingWithoutAnOrigin", session(),
             "INSERT INTO pack_speaker_spelling (session_id, speaker_model_id, name) VALUES (1, 1, 'v30')", 787},
        Rule{"SecondSpelling", kSpelling,
             "INSERT OR REPLACE INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (1, 1, 'SHURE SM57')",
             1811, "pack_mic_spelling: an entry has one word a session, and it is never replaced"},
        Rule{"SpellingNeverChanges", kSpelling, "UPDATE pack_mic_spelling SET name = 'Shure SM57'", 1811,
             "pack_mic_spelling: the pack's word never changes"},
        Rule{"SpellingStays", kSpelling, "DELETE FROM pack_mic_spelling", 1811,
             "pack_mic_spelling: the pack's word goes only with the session's origin or with the entry"},
        Rule{"SpellingGoesWithTheEntry", kSpelling, "DELETE FROM mic_model WHERE id = 1", 0},
        Rule{"SpellingGoesWithTheSession", kSpelling, "DELETE FROM session", 0},
        Rule{"AmpSpellingStays",
             kPackSession + "INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0);"
                            "INSERT INTO pack_amp_spelling (session_id, amp_model_id, name) VALUES (1, 1, 'PLEXI');",
             "DELETE FROM pack_amp_spelling", 1811,
             "pack_amp_spelling: the pack's word goes only with the session's origin or with the entry"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// Pins down the seeded content that the fixtures take for granted. A changed count or order here
// tends to break rows above that write ids as plain numbers, so look at this test first when many
// of them fail at once.
TEST(Schema, FreshLibraryHoldsTheSeededLookupsAndFactoryCatalogs)
{
    Db db = librarytest::freshLibrary();
    // An exact count, so a trigger that is added or lost shows up even when no row above covers
    // it. Change the number together with the schema.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM sqlite_schema WHERE type = 'trigger'"), 142);
    // Counts the tables that are not STRICT and expects none. SQLite's own tables are left out by
    // name, since they are not declared by the schema.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                        "AND name NOT LIKE 'sqlite%' AND NOT strict"),
              0)
        << "every table is STRICT";
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM mic_model WHERE factory = 1"), 35);
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM speaker_model WHERE factory = 1"), 22);
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM cab_model WHERE factory = 1"), 20);
    // The amp catalog starts empty, which is why the first amp a test adds has id 1.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM amp_model"), 0);
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM room_kind"), 7);

    // Seeded ids follow the order of insertion.
    Statement slots(db, "SELECT group_concat(id || '=' || code || '/' || on_grille, ' ') AS s FROM "
                        "(SELECT * FROM mic_slot ORDER BY id)");
    // A row has to be fetched before its columns are read, so a query that yields none stops the
    // test here.
    ASSERT_TRUE(slots.step());
    // The ids are what session_scan and take_channel statements use above: 1 to 4 on the grille, 5
    // room, 6 rear. The inner query sorts first so that the joined text comes out in id order.
    EXPECT_EQ(slots.text("s"), "1=grille_a/1 2=grille_b/1 3=grille_c/1 4=grille_d/1 5=room/0 6=rear/0");
    Statement sizes(db, "SELECT group_concat(label, ' ') AS s FROM (SELECT * FROM speaker_size ORDER BY id)");
    ASSERT_TRUE(sizes.step());
    EXPECT_EQ(sizes.text("s"), "6.5\" 8\" 10\" 12\" 15\" 18\"");
    Statement units(db, "SELECT group_concat(code || ':' || mm_per_unit || ':' || for_session, ' ') AS s FROM "
                        "(SELECT * FROM length_unit ORDER BY id)");
    ASSERT_TRUE(units.step());
    // The last figure is for_session. It is 0 for millimetres, which is why a session with unit 1
    // is refused while 2 and 3 pass.
    EXPECT_EQ(units.text("s"), "mm:1.0:0 cm:10.0:1 in:25.4:1");

    // The stock setups found their lookups and speakers; the last one has a tweeter.
    Statement stock(db, "SELECT c.name AS name, i.code AS instrument, e.code AS enclosure, c.speaker_count AS n, "
                        "c.speaker_size_in AS size, s.name AS speaker, b.code AS back, c.has_tweeter AS tweeter "
                        "FROM cab_model c JOIN instrument i ON i.id = c.instrument_id "
                        "JOIN enclosure e ON e.id = c.enclosure_id LEFT JOIN speaker_model s ON s.id = "
                        "c.speaker_model_id LEFT JOIN cab_back b ON b.id = c.cab_back_id WHERE c.id IN (1, 17, 20) "
                        "ORDER BY c.id");
    // The rows come in id order, so the three steps read setups 1, 17 and 20. The checks after
    // each step belong to that setup.
    ASSERT_TRUE(stock.step());
    EXPECT_EQ(stock.text("name"), "Orange PPC212V");
    EXPECT_EQ(stock.text("speaker"), "Neo Creamback");
    EXPECT_EQ(stock.text("back"), "open");
    ASSERT_TRUE(stock.step());
    EXPECT_EQ(stock.text("name"), "Fender '65 Twin Reverb");
    EXPECT_EQ(stock.text("enclosure"), "combo");
    EXPECT_EQ(stock.text("speaker"), "Jensen C12K");
    ASSERT_TRUE(stock.step());
    EXPECT_EQ(stock.text("name"), "Ampeg SVT-410HLF");
    EXPECT_EQ(stock.text("instrument"), "bass");
    EXPECT_EQ(stock.real("size"), 10.0);
    // This setup names no speaker. The query joins speakers with LEFT JOIN for its sake; an inner
    // join would drop the row and the third step would find nothing.
    EXPECT_TRUE(stock.isNull("speaker"));
    EXPECT_EQ(stock.integer("tweeter"), 1);
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM cab_model WHERE has_tweeter = 1"), 1);
    // The same 4 is the starting point in the test that deletes a speaker.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM cab_model WHERE speaker_model_id IS NULL"), 4);
}

// Writes an impossible stamp into each row and checks that the schema put a current one in its
// place, so that a writer cannot leave a stale or false time behind.
TEST(Schema, EveryUpdateMovesTheRowsStamp)
{
    Db db = librarytest::freshLibrary();
    // Puts at least one row into the listed tables that are not seeded, because a check on an
    // empty table would have no stamp to look at. The second rig is one that no take uses. The
    // card goes to session 2, the one named "Other".
    db.exec(kGrilleTake + rig(1, "2") + measurement(1) + mix(1) + strip(1, 1, 1) + master(1) + diSample()
            + session("Other") + card(2)
            + "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (1, 20, 20000, 10, 2);"
              "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0, 0, 5);"
              "INSERT INTO amp_model (name, factory) VALUES ('Plexi', 0);");
    // Tables whose rows can be updated as a whole. Left out are those where an update is refused:
    // audio, audio_data, di_sample_data, pack_origin and the pack spellings. rig is left out too,
    // because rig 1 is used by a take and an update of the whole table would fail on it. A new
    // table that carries a stamp belongs in this list.
    const char* tables[] = {"instrument", "enclosure", "cab_back", "amp_type", "room_kind", "mic_slot",
                            "length_unit", "take_source", "audio_role", "sample_format", "speaker_size",
                            "filter_slope", "mic_model", "speaker_model", "cab_model", "amp_model", "session",
                            "session_scan", "take", "take_sweep", "take_channel", "channel_measurement", "mix",
                            "mix_strip", "mix_master", "di_sample", "pack_card"};
    for (const char* table : tables) {
        const std::string name(table);
        // No WHERE, so the rule has to hold for every row of the table and for the seeded rows as
        // well. Setting the stamp itself is the hardest case: the value given must lose.
        db.exec("UPDATE " + name + " SET updated_at = 1");
        // The bound is far above the 1 just written and below a current time in milliseconds.
        // Taking the smallest stamp means that one row left at 1 fails the table.
        EXPECT_GT(integerOf(db, "SELECT min(updated_at) AS n FROM " + name), 1'600'000'000'000) << name;
        // A row must not appear to have been changed before it was made.
        EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM " + name + " WHERE updated_at < created_at"), 0) << name;
    }
    // The rig that no take uses (id 2) is touched as well.
    db.exec("UPDATE rig SET updated_at = 1 WHERE id = 2");
    // Only rig 2 can be checked this way, since rig 1 is frozen by its take.
    EXPECT_GT(integerOf(db, "SELECT updated_at AS n FROM rig WHERE id = 2"), 1'600'000'000'000);
}

// The stock setups outlive the speaker: the delete clears their reference and removes no setup.
TEST(Schema, DeletingASpeakerDropsItFromTheStockSetups)
{
    Db db = librarytest::freshLibrary();
    db.exec("DELETE FROM speaker_model WHERE name = 'V30'");
    // 4 setups had no speaker from the start and 8 named the deleted one, so 12 are now without.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM cab_model WHERE speaker_model_id IS NULL"), 4 + 8);
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM cab_model"), 20);
}

// The session keeps the highest number used, and that mark does not follow deletions. This is what
// makes the number of a deleted take unusable.
TEST(Schema, TakesAreNumberedAboveEveryNumberTheSessionUsed)
{
    Db db = librarytest::freshLibrary();
    db.exec(kOneCapture + take(2, "1") + "DELETE FROM take WHERE number = 2;");
    // Take 2 is gone, but the mark still says 2 and not 1.
    EXPECT_EQ(integerOf(db, "SELECT last_take_number AS n FROM session"), 2);
    db.exec(take(5, "1"));
    // Numbers may be skipped: take 5 is accepted straight after 2 and moves the mark to 5, which
    // leaves 3 and 4 below it.
    EXPECT_EQ(integerOf(db, "SELECT last_take_number AS n FROM session"), 5);
}

// Rows that refuse a direct delete, such as recordings, an author's mix and pack spellings, must
// still go when the session does. If one of their rules also stopped the cascade, the delete would
// throw here.
TEST(Schema, DeletingASessionRemovesEverythingItOwns)
{
    Db db = librarytest::freshLibrary();
    // Builds the hardest session to delete: opened from a pack, with a closed author's mix, a
    // recording with samples, a spelling, and a current rig that a take also uses. The strip is
    // written before the master, and the recording has role 2, since a pack session refuses raw
    // ones.
    db.exec(kPackSession + rig(1, "2") + take(1, "1") + grille(1, 1) + audio(1, 2) + audioData(1, 16) + mix(1, "A", 1)
            + strip(1, 1, 1) + master(1)
            + "UPDATE session SET rig_id = 1;"
              "INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (1, 1, 'SHURE SM57');");
    // One statement does it all; the rig that the session points to and the take that uses it need
    // no clearing beforehand.
    db.exec("DELETE FROM session");
    for (const char* table : {"rig", "take", "take_channel", "audio", "audio_data", "mix", "mix_strip", "mix_master",
                              "pack_origin", "pack_mic_spelling"})
        EXPECT_EQ(integerOf(db, std::string("SELECT count(*) AS n FROM ") + table), 0) << table;
    // The catalog is shared between sessions, so the spelling goes while the mic entry it pointed
    // to stays.
    EXPECT_EQ(integerOf(db, "SELECT count(*) AS n FROM mic_model"), 35);
}
