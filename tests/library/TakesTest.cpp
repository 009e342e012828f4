// Reading takes back: the takes of a session, a take's channels and their
// audio, and the refusal of every damaged stored value without a partial
// result. Takes are made by direct SQL.

#include "OpenStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;
using korvex::sql::Statement;

namespace {

// Each of these texts goes into the library call under test and again into refused(), so a refusal
// is checked against the wording its caller supplied, along with a number and a reason. In these
// tests 1 goes with requests that cannot be met, such as an unknown id, and 6 with damaged stored
// values.
constexpr const char* kReadAudio = "The take's audio could not be loaded";
constexpr const char* kReadChannels = "The take's channels could not be read";
constexpr const char* kReadTakes = "The takes could not be read";

// Lookup ids: slots grille_a..d 1-4, room 5, rear 6; units mm 1, cm 2, in 3;
// sources capture 1, file_import 2; roles raw 1, ir 2; format f32le 1.

std::int64_t session(OpenStore& s, const char* name = "Session")
{
    // The session's unit is cm, while room() stores inches on its channel. The "in" expected by
    // the channel test therefore cannot have come from the session.
    s.exec(std::string("INSERT INTO session (name, author, distance_unit_id) VALUES ('") + name + "', 'A', 2)");
    // The highest id is the row just inserted, because no helper here chooses an id itself. Read
    // it before anything else is added to the table.
    return s.integer("SELECT max(id) AS n FROM session");
}

// Makes a take with source capture and every optional text filled in, so the list test can tell it
// from an import. Passing false for sweep gives a capture that has no take_sweep row.
std::int64_t capturedTake(OpenStore& s, std::int64_t sessionId, std::int64_t number, bool sweep = true)
{
    s.exec("INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface) VALUES ("
           + std::to_string(sessionId) + ", " + std::to_string(number)
           + ", 'Take', 1, 1700000000123, '1.2.3', 'Box 6')");
    const auto take = s.integer("SELECT max(id) AS n FROM take");
    // f2_hz is written as the integer 20000 and the other three values with a decimal point. The
    // list test relies on this to show that an integer in the column still reads back as 20000.0.
    if (sweep)
        s.exec("INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (" + std::to_string(take)
               + ", 20.0, 20000, 6.5, 1.5)");
    return take;
}

// Leaves name and interface NULL and adds no sweep row. The list test expects exactly these to
// come back empty rather than as empty texts or zeros.
std::int64_t importedTake(OpenStore& s, std::int64_t sessionId, std::int64_t number)
{
    s.exec("INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES ("
           + std::to_string(sessionId) + ", " + std::to_string(number) + ", 2, 1700000000999, '1.2.3')");
    return s.integer("SELECT max(id) AS n FROM take");
}

// Slot is a lookup id from 1 to 4. The distance and its unit stay NULL, since a grille channel is
// placed by radius, aim and angle; the channel test expects both as nullopt.
std::int64_t grille(OpenStore& s, std::int64_t take, std::int64_t ordinal, int slot, int input)
{
    s.exec("INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, "
           "input_channel) VALUES ("
           + std::to_string(take) + ", " + std::to_string(ordinal) + ", " + std::to_string(slot) + ", 1, 25.5, 15.0, "
           "90.0, " + std::to_string(input) + ")");
    return s.integer("SELECT max(id) AS n FROM take_channel");
}

// The mirror of grille(): only the distance and its unit are set. 1270.0 mm is 50 inches, and the
// test expects 1270.0 together with "in", so the unit travels beside the value and reading does
// not convert it.
std::int64_t room(OpenStore& s, std::int64_t take, std::int64_t ordinal, int input)
{
    s.exec("INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) "
           "VALUES (" + std::to_string(take) + ", " + std::to_string(ordinal) + ", 5, 1270.0, 3, "
           + std::to_string(input) + ")");
    return s.integer("SELECT max(id) AS n FROM take_channel");
}

// Sets only the file name and ordinal. Slot, input and placement stay NULL, which is how an
// imported channel differs from a captured one.
std::int64_t importedIr(OpenStore& s, std::int64_t take, std::int64_t ordinal, const char* file)
{
    s.exec("INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (" + std::to_string(take) + ", "
           + std::to_string(ordinal) + ", '" + file + "')");
    return s.integer("SELECT max(id) AS n FROM take_channel");
}

// The snr argument is SQL text, not a number, so a caller can pass "NULL" for a missing value or
// "52.5" for a real one. The other values all differ from each other, so two swapped columns would
// show up in the comparison.
void measure(OpenStore& s, std::int64_t channel, const char* snr)
{
    s.exec("INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, "
           "delay_samples, clip_run, ir_len) VALUES ("
           + std::to_string(channel) + ", -6.5, 41.25, " + snr + ", -3, 17, 2, 4096)");
}

// An audio row of the channel and its samples as stored f32le bytes.
void audio(OpenStore& s, std::int64_t channel, int role, std::int64_t rate, const std::vector<float>& samples)
{
    Statement row(s.db(), "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
                          "VALUES (:channel, :role, 1, :rate, :frames)");
    row.bind(":channel", channel).bind(":role", role).bind(":rate", rate);
    // The frame count is taken from the vector, so rows made here keep the rule that the blob
    // holds four bytes per frame: four samples give frames 4 and 16 bytes. The damage cases break
    // this rule on purpose.
    row.bind(":frames", static_cast<std::int64_t>(samples.size()));
    row.run();
    // last_insert_rowid() ties the bytes to the audio row inserted just above. That row must have
    // run already, and no other insert may come between the two on this connection.
    Statement data(s.db(), "INSERT INTO audio_data (audio_id, samples) VALUES (last_insert_rowid(), :samples)");
    data.bind(":samples", std::span<const float>(samples));
    data.run();
}

} // namespace

TEST(ListTakes, InNumberOrderWithTheirSweepsAndGaps)
{
    OpenStore s;
    const auto sid = session(s);
    const auto other = session(s, "Other");
    capturedTake(s, sid, 1);
    importedTake(s, sid, 2);
    const auto gone = capturedTake(s, sid, 3);
    capturedTake(s, sid, 4, false);
    // This take has number 1 in another session. It must not appear in the list, which would
    // otherwise hold four takes.
    capturedTake(s, other, 1);
    // Removing take 3 leaves numbers 1, 2 and 4. The third entry is then expected to be 4, so a
    // gap stays a gap and later takes are not renumbered.
    s.exec("UPDATE take SET rig_id = NULL; DELETE FROM take WHERE id = " + std::to_string(gone));

    auto listed = s.lib().listTakes(kReadTakes, Id<SessionTag>(sid));
    ASSERT_TRUE(succeeded(listed));
    const auto& takes = listed.value();
    // An ASSERT rather than an EXPECT, because the lines below index the list and must not run if
    // it is shorter.
    ASSERT_EQ(takes.size(), 3u);
    EXPECT_EQ(takes[0].number, 1);
    EXPECT_EQ(takes[1].number, 2);
    EXPECT_EQ(takes[2].number, 4);

    const Take& cap = takes[0];
    EXPECT_EQ(cap.session, Id<SessionTag>(sid));
    EXPECT_EQ(cap.name, "Take");
    EXPECT_EQ(cap.source, "capture");
    EXPECT_EQ(cap.capturedAt, 1700000000123);
    EXPECT_EQ(cap.appVersion, "1.2.3");
    EXPECT_EQ(cap.interface, "Box 6");
    EXPECT_FALSE(cap.rig);
    ASSERT_TRUE(cap.sweep);
    EXPECT_EQ(cap.sweep->f1Hz, 20.0);
    EXPECT_EQ(cap.sweep->f2Hz, 20000.0) << "a stored integer reads as a real";
    EXPECT_EQ(cap.sweep->sweepSeconds, 6.5);
    EXPECT_EQ(cap.sweep->tailSeconds, 1.5);

    const Take& imp = takes[1];
    EXPECT_EQ(imp.source, "file_import");
    EXPECT_FALSE(imp.name);
    EXPECT_FALSE(imp.interface);
    EXPECT_FALSE(imp.sweep);

    // A session without takes is a success with an empty list. The unknown id 99 below is a
    // refusal, so callers can tell the two apart.
    auto empty = s.lib().listTakes(kReadTakes, Id<SessionTag>(session(s, "Empty")));
    ASSERT_TRUE(succeeded(empty));
    EXPECT_TRUE(empty.value().empty());
    EXPECT_TRUE(refused(s.lib().listTakes(kReadTakes, Id<SessionTag>(99)), 1, kReadTakes,
                        "the session is not in the library"));
}

TEST(Channels, CapturedAndImportedChannelsAsStored)
{
    OpenStore s;
    const auto sid = session(s);
    const auto cap = capturedTake(s, sid, 1);
    const auto a = grille(s, cap, 1, 1, 3);
    const auto r = room(s, cap, 2, 4);
    // A measurement row whose SNR is NULL. The measurements must still be present with only snrDb
    // empty, unlike the imported channels further down, which have no row and so no measurements
    // at all.
    measure(s, a, "NULL");
    measure(s, r, "52.5");

    auto read = s.lib().channels(kReadChannels, Id<TakeTag>(cap));
    ASSERT_TRUE(succeeded(read));
    ASSERT_EQ(read.value().size(), 2u);
    const TakeChannel& g = read.value()[0];
    EXPECT_EQ(g.id, Id<ChannelTag>(a));
    EXPECT_EQ(g.ordinal, 1);
    EXPECT_EQ(g.slot, "grille_a");
    EXPECT_EQ(g.input, 3);
    EXPECT_FALSE(g.sourceFileName);
    // The fields are positional: microphone model, radius, aim, distance, distance unit, angle. A
    // change to their order in ChannelSetup would alter what this line and the room check mean.
    EXPECT_EQ(g.setup, (ChannelSetup{Id<MicModelTag>(1), 25.5, 15.0, std::nullopt, std::nullopt, 90.0}));
    ASSERT_TRUE(g.measurements);
    EXPECT_EQ(*g.measurements, (ChannelMeasurements{-6.5, 41.25, std::nullopt, -3, 17, 2, 4096}));
    const TakeChannel& rm = read.value()[1];
    EXPECT_EQ(rm.slot, "room");
    EXPECT_EQ(rm.setup, (ChannelSetup{std::nullopt, std::nullopt, std::nullopt, 1270.0, "in", std::nullopt}));
    ASSERT_TRUE(rm.measurements);
    EXPECT_EQ(rm.measurements->snrDb, 52.5);

    // An imported take whose second IR was removed keeps the ordinals it has.
    const auto imp = importedTake(s, sid, 2);
    importedIr(s, imp, 1, "a.wav");
    const auto second = importedIr(s, imp, 2, "b.wav");
    importedIr(s, imp, 3, "c.wav");
    s.exec("DELETE FROM take_channel WHERE id = " + std::to_string(second));
    // This replaces the earlier result, and g and rm refer into it, so neither may be used from
    // here on.
    read = s.lib().channels(kReadChannels, Id<TakeTag>(imp));
    ASSERT_TRUE(succeeded(read));
    ASSERT_EQ(read.value().size(), 2u);
    EXPECT_EQ(read.value()[0].ordinal, 1);
    EXPECT_EQ(read.value()[1].ordinal, 3);
    for (const TakeChannel& c : read.value()) {
        // The three optionals are joined so that any one of them being set fails the check.
        EXPECT_FALSE(c.slot || c.input || c.measurements);
        EXPECT_TRUE(c.sourceFileName);
    }
    EXPECT_EQ(read.value()[1].sourceFileName, "c.wav");

    EXPECT_TRUE(refused(s.lib().channels(kReadChannels, Id<TakeTag>(99)), 1, kReadChannels,
                        "the take is not in the library"));
}

TEST(TakeAudio, EveryChannelOfTheRoleWithItsSamplesUnchanged)
{
    OpenStore s;
    const auto sid = session(s);
    const auto cap = capturedTake(s, sid, 1);
    // Ordinal 2 is inserted before ordinal 1, so row ids run against the ordinals. The result must
    // put first at index 0, which reading in id order would not do.
    const auto second = grille(s, cap, 2, 2, 2);
    const auto first = grille(s, cap, 1, 1, 1);
    // The smallest denormal and the 3.0e-20f below would not survive a trip through integer
    // samples or a flush to zero, so exact equality shows the bits are kept. The IRs have four and
    // two frames: channels of a take share a rate but not a length.
    const std::vector<float> ir1 = {1.0f, -0.5f, 0.25f, std::numeric_limits<float>::denorm_min()};
    const std::vector<float> ir2 = {-1.0f, 3.0e-20f};
    // The recordings differ from the IRs in length and from each other in sign, so a mix-up of
    // roles or channels fails the comparison.
    const std::vector<float> raw1(1000, 0.125f);
    const std::vector<float> raw2(1000, -0.125f);
    audio(s, first, 2, 96000, ir1);
    audio(s, second, 2, 96000, ir2);
    audio(s, first, 1, 96000, raw1);
    audio(s, second, 1, 96000, raw2);

    auto irs = s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(cap), AudioRole::ir);
    ASSERT_TRUE(succeeded(irs));
    EXPECT_EQ(irs.value().sampleRate, 96000);
    ASSERT_EQ(irs.value().channels.size(), 2u);
    EXPECT_EQ(irs.value().channels[0].channel, Id<ChannelTag>(first));
    EXPECT_EQ(irs.value().channels[0].ordinal, 1);
    EXPECT_EQ(irs.value().channels[0].samples, ir1);
    EXPECT_EQ(irs.value().channels[1].ordinal, 2);
    EXPECT_EQ(irs.value().channels[1].samples, ir2);

    auto raws = s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(cap), AudioRole::raw);
    ASSERT_TRUE(succeeded(raws));
    ASSERT_EQ(raws.value().channels.size(), 2u);
    EXPECT_EQ(raws.value().channels[0].samples, raw1);
    EXPECT_EQ(raws.value().channels[1].samples, raw2);

    // With no channels there is no rate to report, so the result is a success with rate 0 and an
    // empty list. A channel that exists but lacks audio is refused instead, as the damage cases
    // show.
    auto none = s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(capturedTake(s, sid, 2)), AudioRole::ir);
    ASSERT_TRUE(succeeded(none));
    EXPECT_EQ(none.value().sampleRate, 0);
    EXPECT_TRUE(none.value().channels.empty());
}

TEST(TakeAudio, RecordingsAreRefusedForImportsAndPacksBeforeAnythingIsRead)
{
    OpenStore s;
    const auto sid = session(s);
    const auto imp = importedTake(s, sid, 1);
    // The import has no channels yet, so the empty result of the previous test would be possible
    // here. The refusal shows that the take's source decides first, and adding a channel below
    // does not change it.
    EXPECT_TRUE(refused(s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(imp), AudioRole::raw), 1, kReadAudio,
                        "an imported take has no recordings"));
    importedIr(s, imp, 1, "a.wav");
    EXPECT_TRUE(refused(s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(imp), AudioRole::raw), 1, kReadAudio,
                        "an imported take has no recordings"));

    const auto packed = session(s, "From a pack");
    s.exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
           "made_with_version, made_at, file_name) VALUES (" + std::to_string(packed)
           + ", zeroblob(32), zeroblob(16), 1, 'Pack', 'A', 'Licence', '1.0', 1700000000000, 'p.ferrowpack')");
    // The take's own source is still capture. Only the pack_origin row of its session can lead to
    // the refusal expected below.
    const auto take = capturedTake(s, packed, 1);
    grille(s, take, 1, 1, 1); // an IR only: a pack brings no recordings
    EXPECT_TRUE(refused(s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(take), AudioRole::raw), 1, kReadAudio,
                        "a take from a pack carries no recordings"));
    EXPECT_TRUE(refused(s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(77), AudioRole::ir), 1, kReadAudio,
                        "the take is not in the library"));
}

namespace {

// A take of two grille channels with 48 kHz IRs of four frames, then one
// damage made by direct SQL with the trigger that would refuse it dropped.
struct DamageCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Runs as one script once both channels are stored. Its ids rely on a fresh store, where the
    // channels and their audio rows have ids 1 and 2 in ordinal order.
    const char* damage;
    int read; // 0 the IRs, 1 the channels, 2 the takes
    const char* reason;
};

class DamagedTake : public ::testing::TestWithParam<DamageCase>
{
};

} // namespace

TEST_P(DamagedTake, IsRefusedAsDamagedWithNoPartialResult)
{
    const DamageCase& c = GetParam();
    OpenStore s;
    const auto sid = session(s);
    const auto take = capturedTake(s, sid, 1);
    // Each grille() call creates the channel whose id audio() then uses, so channel 1 and audio
    // row 1 exist before the second pair. Four floats make the 16 byte blob that the damage
    // scripts count on.
    audio(s, grille(s, take, 1, 1, 1), 2, 48000, {0.5f, 0.25f, 0.125f, 0.0625f});
    audio(s, grille(s, take, 2, 2, 2), 2, 48000, {0.5f, 0.25f, 0.125f, 0.0625f});
    s.exec(c.damage);

    // The same setup serves three readers, and the case picks the one that has to notice the
    // damage. All of them must answer with 6 and the case's own reason.
    switch (c.read) {
    case 0:
        EXPECT_TRUE(refused(s.lib().loadTakeAudio(kReadAudio, Id<TakeTag>(take), AudioRole::ir), 6, kReadAudio,
                            c.reason));
        break;
    case 1:
        EXPECT_TRUE(refused(s.lib().channels(kReadChannels, Id<TakeTag>(take)), 6, kReadChannels, c.reason));
        break;
    default:
        EXPECT_TRUE(refused(s.lib().listTakes(kReadTakes, Id<SessionTag>(sid)), 6, kReadTakes, c.reason));
        break;
    }
}

// The numbers sit just past a limit. Blobs of 15 and 17 bytes surround the true 16.
// 4611686018427387904 is 2^62, whose byte count, times four, wraps to 0 in 64 bits. 2147483648 is
// 2^31, one more than a signed 32-bit integer holds. 4294967297 is 2^32 + 1, which would pass for
// ordinal 1 if cut to 32 bits, so the range must be checked before narrowing. Constraint checks
// and foreign keys are switched off only around the statement that needs it.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, DamagedTake,
    ::testing::Values(
        DamageCase{"BlobOneByteShort",
                   "DROP TRIGGER audio_data_length; DROP TRIGGER audio_data_stays; DELETE FROM audio_data WHERE audio_id = 2;"
                   "INSERT INTO audio_data (audio_id, samples) VALUES (2, zeroblob(15));",
                   0, "channel 2: its samples do not match its length"},
        DamageCase{"BlobOneByteLong",
                   "DROP TRIGGER audio_data_length; DROP TRIGGER audio_data_stays; DELETE FROM audio_data WHERE audio_id = 1;"
                   "INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(17));",
                   0, "channel 1: its samples do not match its length"},
        DamageCase{"HugeFrames",
                   "DROP TRIGGER audio_immutable; UPDATE audio SET frames = 4611686018427387904 WHERE id = 1;", 0,
                   "channel 1: its samples do not match its length"},
        DamageCase{"FramesWhoseByteCountWrapsTo16",
                   // (2^62 + 4) x 4 wraps around 64 bits to 16, the blob's true length.
                   "DROP TRIGGER audio_immutable; UPDATE audio SET frames = 4611686018427387908 WHERE id = 2;", 0,
                   "channel 2: its samples do not match its length"},
        DamageCase{"ZeroFramesEmptyBlob",
                   "DROP TRIGGER audio_immutable; DROP TRIGGER audio_data_length; DROP TRIGGER audio_data_stays;"
                   "PRAGMA ignore_check_constraints = ON; UPDATE audio SET frames = 0 WHERE id = 1;"
                   "PRAGMA ignore_check_constraints = OFF; DELETE FROM audio_data WHERE audio_id = 1;"
                   "INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(0));",
                   0, "channel 1: its samples do not match its length"},
        DamageCase{"MixedRates",
                   "DROP TRIGGER audio_immutable; UPDATE audio SET sample_rate = 44100 WHERE id = 2;", 0,
                   "channel 2: its sample rate differs from the take's"},
        DamageCase{"RateBeyond32Bits",
                   "DROP TRIGGER audio_immutable; UPDATE audio SET sample_rate = 2147483648;", 0,
                   "a stored value is out of range (sample_rate)"},
        DamageCase{"RateZero",
                   "DROP TRIGGER audio_immutable; PRAGMA ignore_check_constraints = ON;"
                   "UPDATE audio SET sample_rate = 0; PRAGMA ignore_check_constraints = OFF;",
                   0, "a stored value is out of range (sample_rate)"},
        DamageCase{"MissingAudioRow", "DROP TRIGGER audio_stays; DELETE FROM audio WHERE id = 2;", 0,
                   "channel 2 has no stored audio"},
        DamageCase{"MissingAudioBytes", "DROP TRIGGER audio_data_stays; DELETE FROM audio_data WHERE audio_id = 1;",
                   0, "channel 1 has no stored audio"},
        DamageCase{"OtherFormat",
                   "INSERT INTO sample_format (id, code, label, sort, bytes_per_sample) VALUES (2, 's16le', "
                   "'int16 LE', 2, 2); DROP TRIGGER audio_immutable; UPDATE audio SET format_id = 2 WHERE id = 2;",
                   0, "channel 2: its audio is in a format the app does not read"},
        DamageCase{"OrdinalBeyond32BitsInAudio",
                   "DROP TRIGGER take_channel_fixed; UPDATE take_channel SET ordinal = 4294967297 WHERE id = 2;", 0,
                   "a stored value is out of range (ordinal)"},
        DamageCase{"OrdinalBeyond32BitsInChannels",
                   "DROP TRIGGER take_channel_fixed; UPDATE take_channel SET ordinal = 4294967297 WHERE id = 2;", 1,
                   "a stored value is out of range (ordinal)"},
        DamageCase{"InputBeyond32Bits",
                   "DROP TRIGGER take_channel_fixed; UPDATE take_channel SET input_channel = 2147483648;", 1,
                   "a stored value is out of range (input_channel)"},
        DamageCase{"UnknownSlot",
                   "DROP TRIGGER take_channel_radius_update; DROP TRIGGER take_channel_aim_update;"
                   "DROP TRIGGER take_channel_angle_update; PRAGMA foreign_keys = OFF;"
                   "UPDATE take_channel SET slot_id = 99 WHERE id = 2; PRAGMA foreign_keys = ON;",
                   1, "a row names an unknown mic_slot"},
        DamageCase{"UnknownDistanceUnit",
                   "PRAGMA foreign_keys = OFF; UPDATE take_channel SET distance_mm = 10, distance_unit_id = 9 "
                   "WHERE id = 1; PRAGMA foreign_keys = ON;",
                   1, "a row names an unknown length_unit"},
        DamageCase{"TakeNumberBeyond32Bits",
                   "DROP TRIGGER take_fixed; UPDATE take SET number = 2147483648;", 2,
                   "a stored value is out of range (number)"},
        DamageCase{"UnknownSource",
                   "DROP TRIGGER take_fixed; PRAGMA foreign_keys = OFF; UPDATE take SET source_id = 7;"
                   "PRAGMA foreign_keys = ON;",
                   2, "a row names an unknown take_source"}),
    [](const auto& info) { return std::string(info.param.name); });
