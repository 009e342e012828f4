// Editing takes: copies that equal their source row for row, renames,
// deletion with the rig it alone used, re-capture in place, channel edits and
// the removal of single imported IRs.

#include "CaptureData.h"
#include "LibraryFixture.h"

#include "kit/sql/SqliteApi.h"
#include "library/TakeRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tarn::library;
using detail::Refusal;
using korvex::sql::Statement;
using librarytest::CaptureData;
using librarytest::makeCapture;

namespace {

// Each call is handed the phrase that says what did not happen, and the refusal is checked for it
// together with its reason. Keeping the phrases here makes the call and the check use the same
// words.
constexpr const char* kSave = "The take was not saved";
constexpr const char* kClone = "The take was not cloned";
constexpr const char* kReplace = "The take was not replaced";
constexpr const char* kChange = "The channel was not changed";

// Fills in a whole rig. Two calls with the same back describe equal rigs, which the library stores
// as one row; passing "closed" gives a rig unlike the session's, and so a row of its own.
Rig completeRig(const char* back = "open")
{
    Rig rig;
    rig.instrument = "guitar";
    rig.enclosure = "cabinet";
    rig.cabModel = Id<CabModelTag>(1);
    rig.ampType = "tube";
    rig.back = back;
    rig.speakerCount = 2;
    rig.speakerSize = 12.0;
    rig.tweeter = false;
    return rig;
}

// Moves nearly every part of a strip off its neutral value, so that a column lost or swapped in a
// copy changes the result. Solo keeps its default. The gain is the caller's, to tell strips apart.
// A filter reads on, frequency in Hz, slope in dB: {true, 95.0, 36}.
korvex::blend::Strip shaped(double gain)
{
    korvex::blend::Strip s;
    s.gainDb = gain;
    s.phaseDeg = -45.0;
    s.shiftMs = 1.25;
    s.mute = true;
    s.hpf = {true, 95.0, 36};
    s.lpf = {true, 7000.0, 72};
    return s;
}

// Gives each test a library with one session, and turns the store's results into plain values. The
// helpers use EXPECT and return an empty value on a refusal, since ASSERT cannot leave a function
// that returns something; a test then runs on and may report follow-up failures.
struct TakeEdits : librarytest::LibraryFixture
{
    Id<SessionTag> session;

    void SetUp() override
    {
        // The base set-up runs first because addSession writes into the library it provides.
        LibraryFixture::SetUp();
        session = Id<SessionTag>(addSession());
    }

    NewTake capture(CaptureData& d)
    {
        auto stored = lib().commitCapture(kSave, session, d.capture);
        EXPECT_TRUE(stored.ok()) << stored.refusal().message;
        return stored.ok() ? stored.value() : NewTake{};
    }

    std::vector<TakeChannel> channelsOf(Id<TakeTag> take)
    {
        auto read = lib().channels("The take's channels could not be read", take);
        EXPECT_TRUE(read.ok()) << read.refusal().message;
        return read.ok() ? read.value() : std::vector<TakeChannel>{};
    }

    std::vector<Mix> mixesOf(Id<TakeTag> take)
    {
        auto read = lib().listMixes("The mixes could not be read", take);
        EXPECT_TRUE(read.ok()) << read.refusal().message;
        return read.ok() ? read.value() : std::vector<Mix>{};
    }

    // Every value of every row of the statement, :take bound to the take.
    std::string rowsDigest(const char* sql, Id<TakeTag> take)
    {
        // The SQL has to name :take as its one parameter and to sort its rows wherever there can
        // be several, since the digest depends on their order.
        Statement st(db(), sql);
        st.bind(":take", take.value);
        korvex::core::Sha256 h;
        std::int64_t rows = 0;
        while (st.step()) {
            ++rows;
            sqlite3_stmt* raw = st.handle();
            for (int c = 0; c < sqlite3_column_count(raw); ++c) {
                // The type is read before the text is asked for, because sqlite3_column_text may
                // convert the value and SQLite leaves the type undefined after that. Hashing it
                // keeps NULL, the number 1 and the text '1' apart.
                const int type = sqlite3_column_type(raw, c);
                h.put(static_cast<std::uint8_t>(type));
                const auto* bytes = static_cast<const unsigned char*>(
                    type == SQLITE_BLOB ? sqlite3_column_blob(raw, c) : sqlite3_column_text(raw, c));
                // Asked for after the text or blob call, so that for a number it is the length of
                // the converted text. Hashing it ahead of the bytes keeps neighbouring values
                // apart: "ab","c" and "a","bc" would otherwise give the same stream.
                const int n = sqlite3_column_bytes(raw, c);
                h.putBigEndian(static_cast<std::uint64_t>(n));
                // A NULL or an empty blob gives a null pointer with length 0, so there is nothing
                // to add beyond its type and length.
                if (n > 0)
                    h.update(bytes, static_cast<std::size_t>(n));
            }
        }
        // The row count closes the digest, so a statement without rows still has a defined value,
        // the hash of zero.
        h.putBigEndian(static_cast<std::uint64_t>(rows));
        const auto d = h.finish();
        // The raw digest bytes held in a string, meant for comparison and not for printing. Their
        // length is fixed, so several can be joined without separators.
        return std::string(d.begin(), d.end());
    }

    // Describes a take without the ids that differ between a copy and its source: channels appear
    // by ordinal and mixes by name. The take's own name and number and the mixes' pack mark are
    // left out, as a clone may change them. Mixes are sorted by id, so a copy has to insert them
    // in the source's order. A column added to these tables must be added here too, or its loss in
    // a clone goes unnoticed.
    std::string takeContent(Id<TakeTag> take)
    {
        std::string all;
        for (const char* sql : {
                 "SELECT session_id, source_id, captured_at, app_version, interface, rig_id FROM take WHERE id = :take",
                 "SELECT f1_hz, f2_hz, sweep_s, tail_s FROM take_sweep WHERE take_id = :take",
                 "SELECT ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, distance_mm, distance_unit_id, "
                 "input_channel, source_file_name FROM take_channel WHERE take_id = :take ORDER BY ordinal",
                 "SELECT c.ordinal, m.gate_peak_dbfs, m.gate_snr, m.snr_db, m.latency_samples, m.delay_samples, "
                 "m.clip_run, m.ir_len FROM channel_measurement m JOIN take_channel c ON c.id = m.channel_id "
                 "WHERE c.take_id = :take ORDER BY c.ordinal",
                 "SELECT c.ordinal, a.role_id, a.format_id, a.sample_rate, a.frames, d.samples FROM audio a "
                 "JOIN take_channel c ON c.id = a.channel_id JOIN audio_data d ON d.audio_id = a.id "
                 "WHERE c.take_id = :take ORDER BY c.ordinal, a.role_id",
                 "SELECT name FROM mix WHERE take_id = :take ORDER BY id",
                 "SELECT m.name, c.ordinal, s.gain_db, s.phase_deg, s.shift_ms, s.solo, s.mute, s.hpf_on, s.hpf_hz, "
                 "s.hpf_slope_db, s.lpf_on, s.lpf_hz, s.lpf_slope_db FROM mix_strip s JOIN mix m ON m.id = s.mix_id "
                 "JOIN take_channel c ON c.id = s.channel_id WHERE s.take_id = :take ORDER BY m.id, c.ordinal",
                 "SELECT m.name, x.gain_db, x.hpf_on, x.hpf_hz, x.hpf_slope_db, x.lpf_on, x.lpf_hz, x.lpf_slope_db "
                 "FROM mix_master x JOIN mix m ON m.id = x.mix_id WHERE m.take_id = :take ORDER BY m.id"})
            all += rowsDigest(sql, take);
        return all;
    }

    // An author's mix from a pack on the take, written as a pack import writes it.
    void authorsMix(Id<TakeTag> take, Id<ChannelTag> channel)
    {
        // The mix row comes first, because the strip and the master refer to its id. These inserts
        // bypass saveMix so that the mix can be marked as coming from a pack, which the clone must
        // then undo.
        const Id<MixTag> mix = detail::insertMix(*store, take, "Author", true);
        detail::insertStrip(*store, mix, take, channel, shaped(-9.0));
        korvex::blend::Master master;
        master.gainDb = -2.0;
        detail::insertMaster(*store, mix, master);
    }
};

} // namespace

TEST_F(TakeEdits, ACloneEqualsItsSourceRowForRowButForIdsAndItsMixesAreTheUsersOwn)
{
    ASSERT_TRUE(lib().setRig("The rig was not saved", session, completeRig()).ok());
    CaptureData d = makeCapture(6);
    d.capture.rig = completeRig();
    const NewTake source = capture(d);
    const auto channels = channelsOf(source.id);
    korvex::blend::Master bright;
    bright.gainDb = 3.0;
    bright.hpf = {true, 60.0, 12};
    // The strips are given out of channel order, the fifth before the first, and leave four
    // channels without one, so the copy has to match strips to channels by ordinal and not by
    // their position in a list.
    ASSERT_TRUE(lib().saveMix("The mix was not saved", source.id, "Bright", bright,
                              {{channels[4].id, shaped(-3.0)}, {channels[0].id, shaped(1.5)}})
                    .ok());
    authorsMix(source.id, channels[2].id);
    // Moves the counter far beyond the single take. The clone must get 8 from the counter;
    // counting the existing takes would give 2.
    db().exec("UPDATE session SET last_take_number = 7");

    auto copy = lib().cloneTake(kClone, source.id, "  Copy of 1\t");
    ASSERT_TRUE(copy.ok()) << copy.refusal().message << " [" << copy.refusal().detail << "]";
    EXPECT_EQ(copy.value().number, 8);
    EXPECT_NE(copy.value().id, source.id);
    // The rig id is part of this content, so the copy shares its source's rig row instead of
    // duplicating it.
    EXPECT_EQ(takeContent(copy.value().id), takeContent(source.id));

    auto takes = lib().listTakes("The takes could not be read", session);
    ASSERT_TRUE(takes.ok());
    ASSERT_EQ(takes.value().size(), 2u);
    EXPECT_EQ(takes.value()[1].name, std::optional<std::string>("Copy of 1"));
    EXPECT_EQ(takes.value()[1].rig, takes.value()[0].rig);

    const auto mixes = mixesOf(copy.value().id);
    // Two were added above, "Bright" and "Author"; the third is the one the capture itself
    // brought. In the copy none of them may still count as coming from a pack, not even the
    // author's.
    ASSERT_EQ(mixes.size(), 3u);
    for (const Mix& mix : mixes)
        EXPECT_FALSE(mix.fromPack) << mix.name;
    // Compares every pair, since a channel id shared in any position would mean that the copy
    // refers to its source's rows.
    for (const TakeChannel& channel : channelsOf(copy.value().id))
        for (const TakeChannel& old : channels)
            EXPECT_NE(channel.id, old.id);
}

TEST_F(TakeEdits, AnImportedTakeIsClonedWithItsGapsAndWithoutAName)
{
    const std::vector<float> ir(256, 0.125f);
    Import import;
    import.capturedAt = 1700000000000;
    import.appVersion = "2.4.1";
    import.name = "Imported";
    import.sampleRate = 44100;
    for (const char* file : {"a.wav", "b.wav", "c.wav"})
        import.files.push_back(IrFile{file, {}, ir});
    auto made = lib().importTake("The IRs were not imported", session, import);
    ASSERT_TRUE(made.ok()) << made.refusal().message;
    // Taking out the second of three IRs leaves ordinals 1 and 3. The clone has to keep that gap
    // and not number its channels 1 and 2.
    ASSERT_TRUE(lib().removeTakeChannel("The IR was not removed", channelsOf(made.value().id)[1].id).ok());

    // A name of blanks alone counts as no name. The source is called "Imported", so the one NULL
    // name counted below is the copy's.
    auto copy = lib().cloneTake(kClone, made.value().id, " \t ");
    ASSERT_TRUE(copy.ok()) << copy.refusal().message;
    EXPECT_EQ(copy.value().number, 2);
    EXPECT_EQ(takeContent(copy.value().id), takeContent(made.value().id));
    const auto channels = channelsOf(copy.value().id);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0].ordinal, 1);
    EXPECT_EQ(channels[1].ordinal, 3);
    EXPECT_EQ(integer("SELECT count(*) AS n FROM take WHERE name IS NULL"), 1);
    // An imported take has no sweep, and cloning it must not invent a row for one.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM take_sweep"), 0);
    EXPECT_REFUSED(lib().cloneTake(kClone, Id<TakeTag>(99), "x"), Refusal::gone, kClone,
                   "the take is not in the library");
}

TEST_F(TakeEdits, RenameTrimsClearsAndRefusesWhatItCannot)
{
    constexpr const char* kRename = "The take was not renamed";
    CaptureData d = makeCapture(1);
    const NewTake take = capture(d);
    // Reads the column itself, so that a name stored as an empty string would differ from the NULL
    // that clearing must leave.
    const auto nameOf = [&] {
        Statement st(db(), "SELECT name FROM take WHERE id = :id");
        st.bind(":id", take.id.value);
        st.step();
        return st.optionalText("name");
    };
    ASSERT_TRUE(lib().renameTake(kRename, take.id, "\tGreen back ").ok());
    EXPECT_EQ(nameOf(), std::optional<std::string>("Green back"));
    ASSERT_TRUE(lib().renameTake(kRename, take.id, "").ok());
    EXPECT_EQ(nameOf(), std::nullopt);
    EXPECT_REFUSED(lib().renameTake(kRename, take.id, std::string(201, 'n')), Refusal::rule, kRename,
                   "a value is outside what the library accepts");
    EXPECT_REFUSED(lib().renameTake(kRename, Id<TakeTag>(99), "x"), Refusal::gone, kRename,
                   "the take is not in the library");
}

TEST_F(TakeEdits, RemovingATakeDropsTheRigOnlyItUsedAndItsNumberStaysUsed)
{
    constexpr const char* kRemove = "The take was not deleted";
    ASSERT_TRUE(lib().setRig("The rig was not saved", session, completeRig()).ok());
    CaptureData shared = makeCapture(2);
    shared.capture.rig = completeRig();
    CaptureData snapshot = makeCapture(2);
    // Its back differs from the session's rig, so this take gets a rig row of its own while the
    // first take shares the session's. That makes the two rows counted below.
    snapshot.capture.rig = completeRig("closed");
    const NewTake first = capture(shared);
    const NewTake second = capture(snapshot);
    ASSERT_EQ(integer("SELECT count(*) AS n FROM rig"), 2);

    ASSERT_TRUE(lib().removeTake(kRemove, second.id).ok());
    EXPECT_EQ(integer("SELECT count(*) AS n FROM rig"), 1) << "the snapshot went with its take";
    // No take uses this rig any more, but the session does, so deleting it with the take would
    // break the session's reference.
    ASSERT_TRUE(lib().removeTake(kRemove, first.id).ok());
    EXPECT_EQ(integer("SELECT count(*) AS n FROM rig"), 1) << "the session still points at its rig";
    // Counts cannot be negative, so a sum of 0 proves both tables empty.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM audio_data") + integer("SELECT count(*) AS n FROM mix"), 0);
    EXPECT_REFUSED(lib().removeTake(kRemove, first.id), Refusal::gone, kRemove, "the take is not in the library");

    CaptureData next = makeCapture(1);
    // Numbers 1 and 2 were used and both takes are gone. The next is still 3, so a number once
    // given does not come to mean another take.
    EXPECT_EQ(capture(next).number, 3);
}

TEST_F(TakeEdits, ReCaptureKeepsNumberNameAndMixesAndMovesTheStripsByOrdinal)
{
    CaptureData d = makeCapture(3);
    d.capture.name = "Keep me";
    d.capture.rig = completeRig("closed"); // a snapshot row the session does not point at
    const NewTake take = capture(d);
    const auto before = channelsOf(take.id);
    ASSERT_TRUE(lib().saveMix("The mix was not saved", take.id, "Bright", korvex::blend::Master{},
                              {{before[0].id, shaped(-4.0)}, {before[2].id, shaped(2.0)}})
                    .ok());
    const auto mixesBefore = mixesOf(take.id);

    // The session now has the open-backed rig that the new capture names as well. Once the take
    // points at that row, nothing uses its former closed rig, which has to go; one rig remains.
    ASSERT_TRUE(lib().setRig("The rig was not saved", session, completeRig()).ok());
    CaptureData again = makeCapture(3, 3000, 900);
    again.capture.sampleRate = 44100; // another rate than the take had
    again.capture.capturedAt = 1800000000000;
    again.capture.interface = "Other box";
    again.capture.rig = completeRig();
    // The first and third recordings change places, so the byte comparison below shows that audio
    // is stored by its position in the new capture.
    std::swap(again.capture.channels[0].raw, again.capture.channels[2].raw);
    auto replaced = lib().replaceTake(kReplace, take.id, again.capture);
    ASSERT_TRUE(replaced.ok()) << replaced.refusal().message << " [" << replaced.refusal().detail << "]";
    // The result is the same take, id and number included, not a new one in its place.
    EXPECT_EQ(replaced.value(), take);
    EXPECT_EQ(integer("SELECT count(*) AS n FROM rig"), 1) << "the former snapshot went";

    const auto after = channelsOf(take.id);
    ASSERT_EQ(after.size(), 3u);
    // The channels are new rows with new ids under the old ordinals. Whatever holds a channel id
    // from before the re-capture has to look it up again.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].ordinal, static_cast<int>(i) + 1);
        for (const TakeChannel& old : before)
            EXPECT_NE(after[i].id, old.id);
    }
    const auto mixes = mixesOf(take.id);
    ASSERT_EQ(mixes.size(), 2u);
    for (std::size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(mixes[m].id, mixesBefore[m].id);
        EXPECT_EQ(mixes[m].master, mixesBefore[m].master);
        ASSERT_EQ(mixes[m].strips.size(), mixesBefore[m].strips.size());
        // Compares the settings alone; the channel a strip belongs to has a new id and is checked
        // separately below.
        for (std::size_t s = 0; s < mixes[m].strips.size(); ++s)
            EXPECT_EQ(mixes[m].strips[s].strip, mixesBefore[m].strips[s].strip);
    }
    // "Bright" had strips on ordinals 1 and 3, so they must now hang on the new channels with
    // those ordinals, and the second channel stays without one.
    EXPECT_EQ(mixes[1].strips[0].channel, after[0].id);
    EXPECT_EQ(mixes[1].strips[1].channel, after[2].id);

    auto takes = lib().listTakes("The takes could not be read", session);
    ASSERT_TRUE(takes.ok());
    const Take& t = takes.value()[0];
    EXPECT_EQ(t.number, take.number);
    EXPECT_EQ(t.name, std::optional<std::string>("Keep me"));
    EXPECT_EQ(t.capturedAt, 1800000000000);
    EXPECT_EQ(t.interface, std::optional<std::string>("Other box"));
    auto raw = lib().loadTakeAudio("The take's audio could not be loaded", take.id, AudioRole::raw);
    ASSERT_TRUE(raw.ok()) << raw.refusal().message;
    EXPECT_EQ(raw.value().sampleRate, 44100);
    EXPECT_EQ(raw.value().channels[0].samples.size(), 3000u);
    // Compares 3000 floats of 4 bytes bit by bit, so even a rounding on the way through the store
    // would show.
    EXPECT_EQ(std::memcmp(raw.value().channels[0].samples.data(), again.capture.channels[0].raw.data(), 3000 * 4), 0);
    EXPECT_EQ(t.rig, std::optional<Id<RigTag>>(Id<RigTag>(integer("SELECT rig_id AS n FROM session"))));
    EXPECT_EQ(integer("SELECT count(*) AS n FROM channel_measurement"), 3);
    // Three channels with raw audio and an IR each make 6 rows. If the former audio had been left
    // behind, there would be 12.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM audio"), 6);
}

TEST_F(TakeEdits, ReCaptureRefusalsLeaveTheTakeAsItWas)
{
    CaptureData d = makeCapture(4);
    const NewTake take = capture(d);
    // Covers the tables a re-capture may touch, rig included, so a refusal that comes after a
    // partial write shows up as a changed digest.
    const auto digest = [&] {
        return digestOf({"take", "take_sweep", "take_channel", "channel_measurement", "audio", "audio_data", "mix",
                         "mix_strip", "mix_master", "rig"});
    };
    const std::string before = digest();

    CaptureData three = makeCapture(3);
    // A rig the library does not hold yet: if it were stored before the channel count is checked,
    // the rig table would differ afterwards.
    three.capture.rig = completeRig();
    EXPECT_REFUSED(lib().replaceTake(kReplace, take.id, three.capture), Refusal::invalid, kReplace,
                   "the take has 4 channels and the new capture 3: a re-capture keeps the take's microphones");
    CaptureData nanSweep = makeCapture(4);
    nanSweep.capture.sweepSeconds = std::nan("");
    EXPECT_REFUSED(lib().replaceTake(kReplace, take.id, nanSweep.capture), Refusal::invalid, kReplace,
                   "the sweep's length is not a finite number");
    // Zero channels also differ from the take's four, yet the reason expected is the missing
    // channel, so that check has to come before the comparison of counts.
    CaptureData none = makeCapture(0);
    EXPECT_REFUSED(lib().replaceTake(kReplace, take.id, none.capture), Refusal::invalid, kReplace,
                   "a take has at least one channel");
    EXPECT_REFUSED(lib().replaceTake(kReplace, Id<TakeTag>(99), d.capture), Refusal::gone, kReplace,
                   "the take is not in the library");
    // One comparison after the four refusals is enough, since a change made by an earlier one
    // would still be there.
    EXPECT_EQ(digest(), before);

    Import import;
    import.appVersion = "2.4.1";
    import.capturedAt = 1;
    // An import without files is accepted and gives a take with no channels. Re-capturing it is
    // refused for being imported and not for having 0 channels against 4, so the kind of take is
    // checked first.
    auto imported = lib().importTake("The IRs were not imported", session, import);
    ASSERT_TRUE(imported.ok());
    EXPECT_REFUSED(lib().replaceTake(kReplace, imported.value().id, d.capture), Refusal::invalid, kReplace,
                   "only a captured take is re-captured");
}

// One case of the table below. The setup function edits a copy of the channel's present setup, so
// a case states just what it changes; a slot of nullopt asks to keep the present one.
struct ChannelChange
{
    const char* label;
    std::optional<std::string> slot;
    std::function<void(ChannelSetup&)> setup;
    std::int32_t code; // -1: it succeeds
    const char* reason;

    // GoogleTest finds this by argument-dependent lookup and prints the label in place of the
    // object's raw bytes.
    friend void PrintTo(const ChannelChange& c, std::ostream* os) { *os << c.label; }
};

// Joins the fixture with the parameter, so that each case runs on a library of its own.
struct ChannelUpdates : TakeEdits, ::testing::WithParamInterface<ChannelChange>
{
};

// The first channel stands at grille_a, the second at grille_b.
TEST_P(ChannelUpdates, WriteTheSetupOrChangeNothing)
{
    // Two channels are needed so that one case can ask for a slot that is already taken.
    CaptureData d = makeCapture(2);
    const NewTake take = capture(d);
    const TakeChannel first = channelsOf(take.id)[0];
    const std::string before = digestOf({"take_channel"});

    ChannelSetup setup = first.setup;
    GetParam().setup(setup);
    const auto result = lib().updateChannel(kChange, first.id, GetParam().slot, setup);
    if (GetParam().code < 0) {
        ASSERT_TRUE(result.ok()) << result.refusal().message;
        const TakeChannel now = channelsOf(take.id)[0];
        EXPECT_EQ(now.slot, GetParam().slot ? GetParam().slot : first.slot);
        // The whole setup is compared, including fields a case has cleared: these must be stored
        // as empty and not keep their former value. The input is no part of the setup and has to
        // stay as recorded.
        EXPECT_EQ(now.setup, setup);
        EXPECT_EQ(now.input, first.input);
        return;
    }
    EXPECT_REFUSED(result, GetParam().code, kChange, GetParam().reason);
    // A refused change must leave both channels as they were, with neither the slot nor the setup
    // half written.
    EXPECT_EQ(digestOf({"take_channel"}), before);
}

// The cases differ in who objects to them: Refusal::invalid for a slot or number that makes no
// sense by itself or is taken, Refusal::rule for a placement that does not fit its slot or rig.
// Labels become part of the test names, so they have to be unique and use letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    TakeEdits, ChannelUpdates,
    ::testing::Values(
        ChannelChange{"ToAFreeGrilleSlot", "grille_c",
                      [](ChannelSetup& s) {
                          s.radiusMm = 80.0;
                          s.aimDeg = 30.0;
                          s.angleDeg = 270.0;
                      },
                      -1, ""},
        ChannelChange{"NoSlotKeepsItAndClearsTheModel", std::nullopt,
                      [](ChannelSetup& s) {
                          s.micModel.reset();
                          s.radiusMm = 5.0;
                      },
                      -1, ""},
        ChannelChange{"ToTheRoom", "room",
                      [](ChannelSetup& s) { s = {Id<MicModelTag>(3), {}, {}, 2500.0, "in", {}}; }, -1, ""},
        ChannelChange{"ToATakenSlot", "grille_b", [](ChannelSetup&) {}, Refusal::invalid,
                      "another channel of the take stands in that slot"},
        ChannelChange{"UnknownSlot", "grille_q", [](ChannelSetup&) {}, Refusal::invalid,
                      "unknown mic_slot 'grille_q'"},
        ChannelChange{"NaNAim", std::nullopt, [](ChannelSetup& s) { s.aimDeg = std::nan(""); }, Refusal::invalid,
                      "the aim is not a finite number"},
        ChannelChange{"RoomWithARadius", "room",
                      [](ChannelSetup& s) {
                          // Aim and angle are cleared and a distance with its unit is given, so
                          // the radius left over from the grille slot is the one thing that does
                          // not fit a room mic.
                          s.aimDeg.reset();
                          s.angleDeg.reset();
                          s.distanceMm = 900.0;
                          s.distanceUnit = "cm";
                      },
                      Refusal::rule, "a grille slot has a radius, any other placement has none"},
        ChannelChange{"RearWithoutAnOpenBack", "rear",
                      [](ChannelSetup& s) { s = {{}, {}, {}, 300.0, "cm", {}}; }, Refusal::rule,
                      "a rear mic needs an open back, and the take's rig does not say it is open"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TakeEdits, ChannelsThatAreNotThereOrImportedAreRefusedTheirSlot)
{
    EXPECT_REFUSED(lib().updateChannel(kChange, Id<ChannelTag>(99), std::nullopt, {}), Refusal::gone, kChange,
                   "the channel is not in the library");
    const std::vector<float> ir(64, 0.5f);
    Import import;
    import.appVersion = "2.4.1";
    import.capturedAt = 1;
    import.sampleRate = 48000;
    import.files.push_back(IrFile{"a.wav", {}, ir});
    auto imported = lib().importTake("The IRs were not imported", session, import);
    ASSERT_TRUE(imported.ok());
    const Id<ChannelTag> irChannel = channelsOf(imported.value().id)[0].id;
    // Refused for the slot alone; the empty setup passed along is not what the reason names.
    EXPECT_REFUSED(lib().updateChannel(kChange, irChannel, "grille_a", {}), Refusal::invalid, kChange,
                   "an imported IR has no slot");
    ChannelSetup aimed;
    aimed.aimDeg = 10.0;
    aimed.micModel = Id<MicModelTag>(2);
    // Without a slot the same channel accepts a microphone and an aim, so an imported IR can be
    // described although it has no place at the cabinet.
    EXPECT_TRUE(lib().updateChannel(kChange, irChannel, std::nullopt, aimed).ok());
    EXPECT_EQ(channelsOf(imported.value().id)[0].setup, aimed);
}

TEST_F(TakeEdits, RemovingAnImportedIrLeavesAGapAndTheOtherStrips)
{
    constexpr const char* kRemove = "The IR was not removed";
    const std::vector<float> ir(64, 0.5f);
    Import import;
    import.appVersion = "2.4.1";
    import.capturedAt = 1;
    import.sampleRate = 48000;
    for (const char* file : {"a.wav", "b.wav", "c.wav"})
        import.files.push_back(IrFile{file, {}, ir});
    auto imported = lib().importTake("The IRs were not imported", session, import);
    ASSERT_TRUE(imported.ok());
    const Id<TakeTag> take = imported.value().id;
    const auto channels = channelsOf(take);
    // A strip on every channel with a gain of its own, so the removal has one strip to drop and
    // two to leave where they are.
    ASSERT_TRUE(lib().saveMix("The mix was not saved", take, "Mine", korvex::blend::Master{},
                              {{channels[0].id, shaped(1.0)}, {channels[1].id, shaped(2.0)},
                               {channels[2].id, shaped(3.0)}})
                    .ok());

    ASSERT_TRUE(lib().removeTakeChannel(kRemove, channels[1].id).ok());
    const auto left = channelsOf(take);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].ordinal, 1);
    EXPECT_EQ(left[1].ordinal, 3);
    for (const Mix& mix : mixesOf(take)) {
        // Asserted before indexing. The strip of the removed channel has to be gone from each mix
        // of the take, and the others keep their channels, whose ids have not changed.
        ASSERT_EQ(mix.strips.size(), 2u) << mix.name;
        EXPECT_EQ(mix.strips[0].channel, channels[0].id);
        EXPECT_EQ(mix.strips[1].channel, channels[2].id);
    }
    // Removing the same channel again is refused as gone and does not pass silently as done.
    EXPECT_REFUSED(lib().removeTakeChannel(kRemove, channels[1].id), Refusal::gone, kRemove,
                   "the channel is not in the library");

    // The same call on a captured take is refused for what the take is, although the channel
    // exists. This fits re-capture, which relies on the number of channels staying as recorded.
    CaptureData d = makeCapture(2);
    const NewTake captured = capture(d);
    EXPECT_REFUSED(lib().removeTakeChannel(kRemove, channelsOf(captured.id)[0].id), Refusal::invalid, kRemove,
                   "a captured take keeps every channel it recorded");
}
