// A pack's contents read from the library: the picked takes of an author's
// session with every check a pack's take must pass, the author's card, and
// where an opened pack came from. Every reading leaves the library as it was
// and no transaction open.

#include "OpenStore.h"

#include "kit/sql/SqliteApi.h"
#include "library/PackRepository.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace tarn::library;
using korvex::sql::Statement;
using librarytest::contentDigest;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// These phrases go in as the first argument of the repository calls, and refused() joins phrase
// and reason with ": " before comparing whole messages. A full match therefore reads "The pack
// could not be made: take 1 is picked twice", and changing one word on either side fails the test.
constexpr const char* kMake = "The pack could not be made";
constexpr const char* kReport = "The pack's report could not be made";
constexpr const char* kWhere = "Where the session came from could not be read";
constexpr const char* kCard = "The pack's card could not be read";

// contentDigest() hashes these tables in list order before and after a reading, and equal digests
// show that nothing was written. A write to a table that is not listed would go unnoticed, so a
// table these readings could touch belongs here too.
const std::initializer_list<const char*> kTables = {
    "session", "rig", "take", "take_sweep", "take_channel", "channel_measurement", "audio", "audio_data",
    "mix", "mix_strip", "mix_master", "mic_model", "cab_model", "speaker_model", "amp_model",
    "pack_origin", "pack_card", "pack_mic_spelling", "pack_cab_spelling", "pack_speaker_spelling",
    "pack_amp_spelling"};

// Lookup ids: slots grille_a 1, room 5; units cm 2, in 3; sources capture 1,
// file_import 2; roles raw 1, ir 2; format f32le 1.

std::vector<float> irOf(int seed)
{
    // The seed moves the first sample alone: seed 1 gives 0.51, seed 2 gives 0.52. Channels seeded
    // with their own ids therefore hold different audio, and samples attached to the wrong channel
    // would show. The four values also agree with the ir_len of 4 that channel() stores.
    return {0.5f + 0.01f * static_cast<float>(seed), -0.25f, 0.125f, -0.0625f};
}

// Row ids of one fixture take. The positions carry meaning: index 0 is the grille microphone or
// the mix "Main", index 1 the room microphone or "Grille only", and the tests below pick by these
// indexes.
struct PickedTake
{
    std::int64_t take = 0;
    std::vector<std::int64_t> channels; // grille_a, room
    std::vector<std::int64_t> mixes;    // "Main" (both play), "Grille only" (the room muted)
};

// An author's session in inches with a complete rig and the takes 1 and 3
// captured with it, each with a grille and a room microphone and two mixes;
// take 2 is made from IR files.
struct AuthorSession
{
    OpenStore s;
    // Two of the refusal cases overwrite this id before the reading, so a test has to run its pick
    // first and read the session afterwards.
    Id<SessionTag> session;
    Id<RigTag> rig;
    PickedTake one, three;
    std::int64_t imported = 0;
    std::int64_t sm57 = 0, r121 = 0;
    std::string cabName;

    // The order of the steps matters: the session must exist before its rig, and the rig before
    // captured(), because take() writes rig.value into the take's row.
    AuthorSession()
    {
        // Unit 3 is inches, while card() says "cm"; the difference is what lets a test see that
        // the session's unit wins.
        s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Cab day', 'Ada', 3)");
        // Ids of fresh rows are read back as the greatest id of the table throughout this fixture,
        // which holds as long as the row just inserted has the highest one.
        session = Id<SessionTag>(s.integer("SELECT max(id) AS n FROM session"));
        sm57 = s.integer("SELECT id AS n FROM mic_model WHERE name = 'Shure SM57'");
        r121 = s.integer("SELECT id AS n FROM mic_model WHERE name = 'Royer R-121'");
        const auto cab = s.integer("SELECT min(id) AS n FROM cab_model");
        // The cabinet is whichever catalog entry has the lowest id, so its name is looked up and
        // kept for the expected rig instead of being spelled out in the test.
        cabName = s.texts("SELECT name AS n FROM cab_model WHERE id = " + std::to_string(cab)).at(0);
        // No amplifier model is set here, and the captured takes are still accepted, so a rig
        // counts as complete without one.
        Rig r;
        r.instrument = "guitar";
        r.enclosure = "cabinet";
        r.cabModel = Id<CabModelTag>(cab);
        r.speakerModel = Id<SpeakerModelTag>(s.integer("SELECT id AS n FROM speaker_model WHERE name = 'V30'"));
        r.ampType = "tube";
        r.back = "open";
        r.room = "treated";
        r.speakerCount = 4;
        r.speakerSize = 12.0;
        r.tweeter = false;
        rig = s.lib().setRig("The rig was not saved", session, r).value();
        one = captured(1);
        imported = importedTake(2);
        three = captured(3);
    }

    // Inserts the take's row alone; channels, sweep and mixes are added by the callers. With
    // capture false the name, interface and rig are bound as NULL and the source becomes 2, the
    // file import.
    std::int64_t take(std::int64_t number, bool capture)
    {
        Statement st(s.db(), "INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, "
                             "interface, rig_id) VALUES (:s, :n, :name, :src, 1700000000123, '1.2.3', :iface, :rig)");
        st.bind(":s", session.value).bind(":n", number).bind(":src", capture ? 1 : 2);
        st.bind(":name", capture ? std::optional<std::string>("Take " + std::to_string(number)) : std::nullopt);
        st.bind(":iface", capture ? std::optional<std::string>("Box 6") : std::nullopt);
        st.bind(":rig", capture ? std::optional<std::int64_t>(rig.value) : std::nullopt);
        st.run();
        return s.integer("SELECT max(id) AS n FROM take");
    }

    // Adds a channel with its measurement and its IR audio. The grille microphone gets a radius,
    // aim, angle and signal-to-noise value; the room microphone leaves these four NULL, so both
    // the filled and the empty form of each column are read back.
    std::int64_t channel(std::int64_t takeId, int ordinal, bool grille, std::int64_t mic, int rate)
    {
        Statement st(s.db(), "INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, "
                             "aim_deg, angle_deg, distance_mm, distance_unit_id, input_channel) VALUES (:t, :o, "
                             ":slot, :mic, :radius, :aim, :angle, :dist, :unit, :input)");
        st.bind(":t", takeId).bind(":o", ordinal).bind(":slot", grille ? 1 : 5).bind(":mic", mic);
        st.bind(":radius", grille ? std::optional<double>(25.5) : std::nullopt);
        st.bind(":aim", grille ? std::optional<double>(15.0) : std::nullopt);
        st.bind(":angle", grille ? std::optional<double>(90.0) : std::nullopt);
        // Distances are stored in millimetres whatever the unit: 12.7 with unit 3 is half an inch,
        // 1000 with unit 2 is 100 cm. The input is the ordinal plus 2, so ordinal 1 sits on input
        // 3 and a mix-up of the two numbers would show.
        st.bind(":dist", grille ? 12.7 : 1000.0).bind(":unit", grille ? 3 : 2).bind(":input", ordinal + 2);
        st.run();
        const auto id = s.integer("SELECT max(id) AS n FROM take_channel");
        Statement m(s.db(), "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, "
                            "latency_samples, delay_samples, clip_run, ir_len) VALUES (:c, -6.5, 41.25, :snr, -3, "
                            "17, 2, 4)");
        m.bind(":c", id).bind(":snr", grille ? std::optional<double>(52.5) : std::nullopt);
        m.run();
        // Role 2 is the IR. The channel's id serves as the seed, which lets a test rebuild the
        // expected samples from the id alone.
        audio(id, 2, rate, irOf(static_cast<int>(id)));
        return id;
    }

    // Writes the audio row first and its samples second, tied together by last_insert_rowid(). No
    // other insert may run on this connection between the two statements, or the samples would be
    // attached to the wrong id.
    void audio(std::int64_t channelId, int role, std::int64_t rate, const std::vector<float>& samples)
    {
        Statement row(s.db(), "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
                              "VALUES (:c, :role, 1, :rate, :frames)");
        row.bind(":c", channelId).bind(":role", role).bind(":rate", rate);
        // The frame count is taken from the vector, so it agrees with the length of the samples
        // stored below.
        row.bind(":frames", static_cast<std::int64_t>(samples.size()));
        row.run();
        Statement data(s.db(), "INSERT INTO audio_data (audio_id, samples) VALUES (last_insert_rowid(), :b)");
        data.bind(":b", std::span<const float>(samples));
        data.run();
    }

    // Builds a complete take that passes the pack's checks: two channels at one sample rate, a
    // sweep and two mixes. The refusal cases start from such a take and break one thing in it.
    PickedTake captured(std::int64_t number)
    {
        PickedTake t;
        t.take = take(number, true);
        // Elements of a braced list are evaluated from left to right, so the grille channel is
        // inserted before the room channel and the indexes match PickedTake.
        t.channels = {channel(t.take, 1, true, sm57, 48000), channel(t.take, 2, false, r121, 48000)};
        s.exec("INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES (" + std::to_string(t.take)
               + ", 20.0, 20000.0, 10.0, 2.0)");
        // Gain, phase, shift and the two filters all have different values here, so a field
        // dropped or swapped on the way to the pack changes the comparison.
        const korvex::blend::Strip loud{-3.0, 90.0, 0.5, false, false, {true, 100.0, 12}, {true, 6000.0, 24}};
        korvex::blend::Strip muted;
        muted.mute = true;
        const korvex::blend::Master master{-1.5, {true, 60.0, 6}, {false, 9000.0, 48}};
        const Id<TakeTag> id(t.take);
        const Id<ChannelTag> a(t.channels[0]), r(t.channels[1]);
        // "Main" plays the grille with a default strip and the room with the loud one, so it needs
        // both microphones. "Grille only" mutes the room, so that microphone may be left out when
        // this is the one mix picked.
        t.mixes = {s.lib().saveMix("x", id, "Main", master, {{a, {}}, {r, loud}}).value().value,
                   s.lib().saveMix("x", id, "Grille only", {}, {{a, loud}, {r, muted}}).value().value};
        return t;
    }

    // A take from a file: one channel with a file name but no slot, microphone or measurement, and
    // no sweep or mix on the take.
    std::int64_t importedTake(std::int64_t number)
    {
        const auto id = take(number, false);
        s.exec("INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (" + std::to_string(id)
               + ", 1, 'a.wav')");
        audio(s.integer("SELECT max(id) AS n FROM take_channel"), 2, 48000, irOf(0));
        return id;
    }

    // Picks the whole take, with its channels and mixes in fixture order. It returns a fresh
    // value, so a case can remove or repeat entries without touching the fixture.
    static PackTakeIds ids(const PickedTake& t)
    {
        PackTakeIds p;
        p.take = Id<TakeTag>(t.take);
        for (auto c : t.channels)
            p.channels.emplace_back(c);
        for (auto m : t.mixes)
            p.mixes.emplace_back(m);
        return p;
    }

    // The card as a caller would hand it in. Its unit is deliberately not the session's: the
    // reading must return "in" in its place and leave the other fields as they are.
    tarn::pack::Card card() const
    {
        tarn::pack::Card c;
        c.uid = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
        c.revision = 4;
        c.title = "Blue Room";
        c.author = "Ada";
        c.unit = "cm";
        c.licence = "Free for any use";
        c.notes = "Shot at noon";
        c.madeWithVersion = "1.4.0";
        c.madeAt = 1700000100000;
        return c;
    }

    // Uses the session id as it stands at the time of the call, along with the unchanged card.
    Result<tarn::pack::Contents> contents(std::vector<PackTakeIds> picked)
    {
        return s.store->packs.contentsForPack(kMake, session, card(), picked);
    }

    // SQLite reports autocommit as 0 while an explicit transaction is open, so zero here means
    // that a reading left one behind.
    bool inTransaction() const { return sqlite3_get_autocommit(s.db().handle()) == 0; }
};

} // namespace

// The takes are picked as 3, then 1, and must come back as 1, then 3: the order follows the take
// number, not the pick.
TEST(ContentsForPack, PickedTakesInNumberOrderFieldByField)
{
    AuthorSession a;
    // Taken once the fixture is complete, so a later difference can come from the reading alone.
    const auto before = contentDigest(a.s, kTables);
    auto got = a.contents({AuthorSession::ids(a.three), AuthorSession::ids(a.one)});
    ASSERT_TRUE(succeeded(got));
    EXPECT_EQ(contentDigest(a.s, kTables), before);
    EXPECT_FALSE(a.inTransaction());

    const tarn::pack::Contents& c = got.value();
    tarn::pack::Card card = a.card();
    card.unit = "in"; // the session's unit, whatever the card said
    EXPECT_EQ(c.card, card);
    ASSERT_EQ(c.takes.size(), 2u);
    EXPECT_EQ(c.takes[0].number, 1);
    EXPECT_EQ(c.takes[1].number, 3);

    const tarn::pack::TakeEntry& t = c.takes[0];
    EXPECT_EQ(t.name, "Take 1");
    EXPECT_EQ(t.capturedAt, 1700000000123);
    EXPECT_EQ(t.appVersion, "1.2.3");
    EXPECT_EQ(t.interface, "Box 6");
    // The stored ids come back as names. The empty value after "V30" is the amplifier model that
    // the rig left unset.
    EXPECT_EQ(t.rig, (tarn::pack::RigEntry{"guitar", "cabinet", a.cabName, "V30", std::nullopt, "tube", "open",
                                           "treated", 4, 12.0, false}));
    EXPECT_EQ(t.f1Hz, 20.0);
    EXPECT_EQ(t.f2Hz, 20000.0);
    EXPECT_EQ(t.sweepS, 10.0);
    EXPECT_EQ(t.tailS, 2.0);
    // The take's row holds no rate; it comes from the audio of its channels, which is why these
    // have to agree.
    EXPECT_EQ(t.sampleRate, 48000);

    ASSERT_EQ(t.channels.size(), 2u);
    tarn::pack::ChannelEntry grille;
    grille.ordinal = 1;
    grille.slot = "grille_a";
    grille.micModel = "Shure SM57";
    grille.radiusMm = 25.5;
    grille.angleDeg = 90.0;
    grille.aimDeg = 15.0;
    grille.distanceMm = 12.7;
    // This is the unit of the channel's own distance, not the session's: the room microphone below
    // reads "cm" in the same inch session.
    grille.unit = "in";
    grille.inputChannel = 3;
    grille.gatePeakDbfs = -6.5;
    grille.gateSnr = 41.25;
    grille.snrDb = 52.5;
    grille.latencySamples = -3;
    grille.delaySamples = 17;
    grille.clipRun = 2;
    grille.irLen = 4;
    // Rebuilt from the same seed that channel() used, so the floats can be compared for exact
    // equality.
    grille.samples = irOf(static_cast<int>(a.one.channels[0]));
    EXPECT_EQ(t.channels[0], grille);
    EXPECT_EQ(t.channels[1].slot, "room");
    EXPECT_EQ(t.channels[1].micModel, "Royer R-121");
    // NULL columns must arrive as empty optionals. A zero put in their place would hold a value
    // and fail here.
    EXPECT_FALSE(t.channels[1].radiusMm || t.channels[1].angleDeg || t.channels[1].aimDeg || t.channels[1].snrDb);
    EXPECT_EQ(t.channels[1].unit, "cm");

    ASSERT_EQ(t.mixes.size(), 2u);
    const korvex::blend::Strip loud{-3.0, 90.0, 0.5, false, false, {true, 100.0, 12}, {true, 6000.0, 24}};
    // Strips name their microphone by its ordinal in the take, 1 and 2, and not by the library's
    // channel id, which would mean nothing outside this file.
    EXPECT_EQ(t.mixes[0], (tarn::pack::MixEntry{"Main", {-1.5, {true, 60.0, 6}, {false, 9000.0, 48}},
                                                {{1, {}}, {2, loud}}}));
    EXPECT_EQ(t.mixes[1].name, "Grille only");
}

// What decides is whether a microphone is heard in a picked mix: without a solo, an unmuted strip
// plays; once a strip is soloed, the strips without solo are silent.
TEST(ContentsForPack, AMicrophoneMayBeLeftOutOnlyWhenNoPickedMixPlaysIt)
{
    AuthorSession a;
    const Id<TakeTag> take(a.one.take);
    const Id<ChannelTag> grille(a.one.channels[0]), room(a.one.channels[1]);
    korvex::blend::Strip soloed;
    soloed.solo = true;
    korvex::blend::Strip mutedAndSoloed = soloed;
    mutedAndSoloed.mute = true;
    // The room strip is unmuted, yet silent because the grille is soloed. The grille is muted as
    // well, which tests that solo outranks mute.
    const auto soloGrille =
        a.s.lib().saveMix("x", take, "Solo grille", {}, {{grille, mutedAndSoloed}, {room, {}}}).value();
    // The reverse case: the room is soloed, so the grille is silent with a default strip and the
    // room cannot be left out.
    const auto soloRoom = a.s.lib().saveMix("x", take, "Solo room", {}, {{grille, {}}, {room, soloed}}).value();

    // Picks from take 1 with a chosen set of microphones and mixes, so the checks below differ in
    // these two lists alone.
    auto pick = [&](std::vector<Id<ChannelTag>> channels, std::vector<Id<MixTag>> mixes) {
        return a.contents({PackTakeIds{take, std::move(channels), std::move(mixes)}});
    };

    // Muted in the mix: left out, and its strip is not carried.
    auto muted = pick({grille}, {Id<MixTag>(a.one.mixes[1])});
    ASSERT_TRUE(succeeded(muted));
    ASSERT_EQ(muted.value().takes.at(0).channels.size(), 1u);
    // The stored mix has two strips. The room's is dropped together with its microphone, as it
    // would otherwise point at an ordinal the pack does not hold.
    ASSERT_EQ(muted.value().takes[0].mixes.at(0).strips.size(), 1u);
    EXPECT_EQ(muted.value().takes[0].mixes[0].strips[0].ordinal, 1);

    // Unmuted but silent beside a soloed strip (a soloed strip plays even when muted).
    EXPECT_TRUE(succeeded(pick({grille}, {soloGrille})));
    // The grille is muted in this mix but also soloed, so it still plays and leaving it out is
    // refused.
    EXPECT_TRUE(refused(pick({room}, {soloGrille}), 2, kMake,
                        "take 1, mix 'Solo grille': microphone 1 is left out but the mix plays it"));
    EXPECT_TRUE(refused(pick({grille}, {soloRoom}), 2, kMake,
                        "take 1, mix 'Solo room': microphone 2 is left out but the mix plays it"));
    EXPECT_FALSE(a.inTransaction());
}

// One broken pick: what is done to the author's session first, what is
// picked, and the refusal it must give.
struct BrokenPick
{
    const char* name;
    // Runs on a fresh AuthorSession and may change its rows or its session id before returning the
    // picks.
    std::function<std::vector<PackTakeIds>(AuthorSession&)> pick;
    // In the cases below, 1 stands for something not found where it was looked for, 2 for a pick
    // that cannot be packed, 3 for a session that came from a pack, and 6 for stored data that
    // does not hold together.
    std::int32_t code;
    const char* reason;
};

// GoogleTest finds this overload by the argument's type and prints the case's name when a test
// fails, in place of the raw bytes of the struct.
void PrintTo(const BrokenPick& pick, std::ostream* os)
{
    *os << pick.name;
}

class ContentsForPackRefuses : public ::testing::TestWithParam<BrokenPick>
{
};

TEST_P(ContentsForPackRefuses, WithItsTextAndChangesNothing)
{
    AuthorSession a;
    // The pick must run before the digest is taken, because several picks write to the library
    // themselves. Taken earlier, the digest would blame the reading for the fixture's own changes.
    auto picked = GetParam().pick(a);
    const auto before = contentDigest(a.s, kTables);
    // Reads a.session after the pick, so a case that replaced the id is tested with the new one.
    EXPECT_TRUE(refused(a.s.store->packs.contentsForPack(kMake, a.session, a.card(), picked), GetParam().code,
                        kMake, GetParam().reason));
    EXPECT_EQ(contentDigest(a.s, kTables), before);
    EXPECT_FALSE(a.inTransaction());
}

PackTakeIds one(AuthorSession& a) { return AuthorSession::ids(a.one); }

// Each case breaks one thing in an otherwise acceptable pick, so the expected reason can be traced
// to it. The last argument turns the case's name into the test's name, which has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Picks, ContentsForPackRefuses,
    ::testing::Values(
        BrokenPick{"TakePickedTwice",
                   [](AuthorSession& a) { return std::vector{one(a), AuthorSession::ids(a.three), one(a)}; }, 2,
                   "take 1 is picked twice"},
        BrokenPick{"ImportedIrTake",
                   [](AuthorSession& a) {
                       // Both lists are empty, yet the refusal speaks of the IR mix: the take's
                       // source is checked before the rule of at least one microphone and one mix.
                       return std::vector{PackTakeIds{Id<TakeTag>(a.imported), {}, {}}};
                   },
                   2, "take 2 is an IR mix: a pack carries captured takes only"},
        BrokenPick{"TakeOfAnotherSession",
                   [](AuthorSession& a) {
                       a.s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Other', 'B', 2)");
                       // The fixture now points at the new, empty session, while the picked take
                       // still belongs to the first.
                       a.session = Id<SessionTag>(a.s.integer("SELECT max(id) AS n FROM session"));
                       return std::vector{one(a)};
                   },
                   1, "a picked take is not in the session"},
        BrokenPick{"NoSweep",
                   [](AuthorSession& a) {
                       a.s.exec("DELETE FROM take_sweep WHERE take_id = " + std::to_string(a.one.take));
                       return std::vector{one(a)};
                   },
                   6, "take 1: its sweep or its interface is missing"},
        BrokenPick{"IncompleteRig",
                   [](AuthorSession& a) {
                       // This rig states an instrument and nothing else. It is written with SQL,
                       // and take 3 is then moved to it.
                       a.s.exec("INSERT INTO rig (session_id, instrument_id) VALUES (" + std::to_string(a.session.value)
                                + ", 1)");
                       a.s.exec("UPDATE take SET rig_id = (SELECT max(id) FROM rig) WHERE id = "
                                + std::to_string(a.three.take));
                       // Take 1 is picked too and keeps its complete rig, so the message must name
                       // take 3 and not just the first take.
                       return std::vector{one(a), AuthorSession::ids(a.three)};
                   },
                   2, "take 3: its rig does not state every fact it needs"},
        BrokenPick{"NoMicrophone",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       p.channels.clear();
                       return std::vector{p};
                   },
                   2, "take 1: a take ships at least one microphone and one mix"},
        BrokenPick{"NoMix",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       p.mixes.clear();
                       return std::vector{p};
                   },
                   2, "take 1: a take ships at least one microphone and one mix"},
        BrokenPick{"MicrophonePickedTwice",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       // The list becomes grille, room, grille; the repeat is caught though its
                       // first entry is valid.
                       p.channels.push_back(p.channels[0]);
                       return std::vector{p};
                   },
                   2, "take 1: a microphone is picked twice"},
        BrokenPick{"NoModel",
                   [](AuthorSession& a) {
                       a.s.exec("UPDATE take_channel SET mic_model_id = NULL WHERE id = "
                                + std::to_string(a.one.channels[1]));
                       return std::vector{one(a)};
                   },
                   2, "take 1, microphone 2 names no model"},
        BrokenPick{"NoDistance",
                   [](AuthorSession& a) {
                       // Distance and unit are cleared together, leaving a channel that states
                       // neither.
                       a.s.exec("UPDATE take_channel SET distance_mm = NULL, distance_unit_id = NULL WHERE id = "
                                + std::to_string(a.one.channels[0]));
                       return std::vector{one(a)};
                   },
                   2, "take 1, microphone 1 states no distance"},
        BrokenPick{"MixedRates",
                   [](AuthorSession& a) {
                       // Written past the schema's one-rate rule, as a damaged file could hold it.
                       a.s.exec("DROP TRIGGER audio_one_rate_per_take");
                       const auto take = a.take(4, true);
                       a.s.exec("INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) VALUES ("
                                + std::to_string(take) + ", 20, 20000, 10, 2)");
                       // The channels are created in list order, so the room microphone has
                       // ordinal 2 and the 44100 rate. The first channel sets the take's rate at
                       // 48000, and the second is the one reported.
                       PackTakeIds p{Id<TakeTag>(take),
                                     {Id<ChannelTag>(a.channel(take, 1, true, a.sm57, 48000)),
                                      Id<ChannelTag>(a.channel(take, 2, false, a.r121, 44100))},
                                     {}};
                       // The mix is there to satisfy the rule of at least one mix, so that the
                       // reading gets as far as the sample rates.
                       p.mixes.push_back(a.s.lib().saveMix("x", p.take, "Main", {}, {}).value());
                       return std::vector{p};
                   },
                   6, "take 4, microphone 2: its sample rate differs from the take's"},
        BrokenPick{"MicrophoneOfAnotherTake",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       // The count stays at two and the replacement is a valid room microphone,
                       // but of take 3; it is the ownership that is refused.
                       p.channels[1] = Id<ChannelTag>(a.three.channels[1]);
                       return std::vector{p};
                   },
                   1, "take 1: a picked microphone is not the take's"},
        BrokenPick{"MixPickedTwice",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       p.mixes.push_back(p.mixes[0]);
                       return std::vector{p};
                   },
                   2, "take 1: a mix is picked twice"},
        BrokenPick{"MixOfAnotherTake",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       // Take 3 has a mix of the same name, "Grille only", so a check by name
                       // would let this through; the id has to belong to the take.
                       p.mixes[1] = Id<MixTag>(a.three.mixes[1]);
                       return std::vector{p};
                   },
                   1, "take 1: a picked mix is not the take's"},
        BrokenPick{"LeftOutMicrophoneTheMixPlays",
                   [](AuthorSession& a) {
                       auto p = one(a);
                       // Drops the room microphone while both mixes stay picked. "Grille only"
                       // mutes it and could do without it, but "Main" plays it and is the mix
                       // named in the refusal.
                       p.channels.pop_back();
                       return std::vector{p};
                   },
                   2, "take 1, mix 'Main': microphone 2 is left out but the mix plays it"},
        BrokenPick{"SessionOpenedFromAPack",
                   [](AuthorSession& a) {
                       // A row in pack_origin is what marks a session as opened from a pack; the
                       // takes themselves are unchanged and would otherwise be accepted.
                       a.s.exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, "
                                "author, licence, made_with_version, made_at, file_name) VALUES ("
                                + std::to_string(a.session.value)
                                + ", zeroblob(32), zeroblob(16), 1, 'P', 'A', 'L', '1', 1, 'p.ferrowpack')");
                       return std::vector{one(a)};
                   },
                   3, "a session opened from a pack is not packed again"},
        BrokenPick{"NoSuchSession",
                   [](AuthorSession& a) {
                       a.session = Id<SessionTag>(999);
                       return std::vector{one(a)};
                   },
                   1, "the session is not in the library"}),
    [](const ::testing::TestParamInfo<BrokenPick>& info) { return std::string(info.param.name); });

// The three readings treat absence differently: card() succeeds with an empty value even for an
// unknown session, origin() is empty for a known session but refuses an unknown one, and packOf()
// refuses when there is no origin.
TEST(PackCardAndOrigin, EmptyWhereThereIsNoneAndAsStoredWhereThereIsOne)
{
    AuthorSession a;
    auto& packs = a.s.store->packs;
    EXPECT_FALSE(packs.card(kCard, a.session).value());
    EXPECT_FALSE(packs.card(kCard, Id<SessionTag>(999)).value()) << "no session is no card, not a refusal";
    EXPECT_FALSE(packs.origin(kWhere, a.session).value());
    EXPECT_TRUE(refused(packs.origin(kWhere, Id<SessionTag>(999)), 1, kWhere, "the session is not in the library"));
    EXPECT_TRUE(refused(packs.packOf(kReport, a.session), 1, kReport, "the session was not opened from a pack"));

    // The credits column is left out and stays NULL, which the expected card shows as an empty
    // optional between the licence and the notes.
    a.s.exec("INSERT INTO pack_card (session_id, pack_uid, title, licence, notes, last_revision) VALUES ("
             + std::to_string(a.session.value) + ", x'000102030405060708090a0b0c0d0e0f', 'Blue', 'Free', 'n', 3)");
    const auto card = packs.card(kCard, a.session).value();
    ASSERT_TRUE(card);
    EXPECT_EQ(*card, (PackCard{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "Blue", "Free", std::nullopt,
                               "n", 3}));
}

// A session opened from a pack, made row by row: the author's session given
// an origin, its microphone spelled by the pack, an author's mix, a mix of
// the guitarist's own and a take made from IR files.
TEST(PackOf, RebuildsTheCapturedTakesWithTheAuthorsMixesInThePacksSpellings)
{
    AuthorSession a;
    const std::string sid = std::to_string(a.session.value);
    // The blobs are chosen so that byte order can be checked: the 32-byte seal ends in 07, read
    // back as seal[31] == 7, and the uid starts with 0f, read back as 15. The notes are left NULL.
    a.s.exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
             "credits, made_with_version, made_at, file_name) VALUES (" + sid + ", "
             "x'0000000000000000000000000000000000000000000000000000000000000007', "
             "x'0f0e0d0c0b0a09080706050403020100', 2, 'Blue Room', 'Ada', 'Free', 'Thanks', '1.4.0', 1700000100000, "
             "'blue.ferrowpack')");
    // One of the two microphones gets a spelling of the pack's own; the other has none, so its
    // catalog name must be used.
    a.s.exec("INSERT INTO pack_mic_spelling (session_id, mic_model_id, name) VALUES (" + sid + ", "
             + std::to_string(a.sm57) + ", 'SHURE SM57')");
    for (const PickedTake* t : {&a.one, &a.three}) {
        const std::string take = std::to_string(t->take);
        // The from_pack mark is what separates this mix from "Main" and "Grille only", which the
        // fixture saved without it and which count here as the guitarist's own.
        a.s.exec("INSERT INTO mix (take_id, name, from_pack) VALUES (" + take + ", 'Author', 1)");
        const std::string mix = std::to_string(a.s.integer("SELECT max(id) AS n FROM mix"));
        // The mix has a strip for the room microphone alone. The grille has none, yet both
        // microphones must still appear in the rebuilt take.
        a.s.exec("INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, "
                 "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (" + mix + ", "
                 + std::to_string(t->channels[1]) + ", " + take + ", -2, 0, 0, 0, 0, 0, 80, 24, 0, 8000, 12)");
        a.s.exec("INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, "
                 "lpf_slope_db) VALUES (" + mix + ", 1.5, 0, 80, 24, 0, 8000, 12)");
    }

    auto origin = a.s.store->packs.origin(kWhere, a.session);
    ASSERT_TRUE(succeeded(origin));
    ASSERT_TRUE(origin.value());
    EXPECT_EQ(origin.value()->seal[31], 7);
    EXPECT_EQ(origin.value()->card.uid[0], 15);
    // The origin row stores no unit, so this one comes from the session, which is in inches.
    EXPECT_EQ(origin.value()->card.unit, "in");
    EXPECT_EQ(origin.value()->card.credits, "Thanks");
    EXPECT_FALSE(origin.value()->card.notes);
    EXPECT_EQ(origin.value()->fileName, "blue.ferrowpack");

    // The catalog entry's new name does not reach the pack's report.
    a.s.exec("UPDATE mic_model SET name = 'Shure SM57 (mine)' WHERE id = " + std::to_string(a.sm57));
    // Taken after the renaming, which itself writes to mic_model, one of the digested tables.
    const auto before = contentDigest(a.s, kTables);
    auto got = a.s.store->packs.packOf(kReport, a.session);
    EXPECT_EQ(contentDigest(a.s, kTables), before);
    EXPECT_FALSE(a.inTransaction());
    // The digest and transaction checks come first, so they are still reported when the reading
    // was refused and this assertion ends the test.
    ASSERT_TRUE(succeeded(got));
    const tarn::pack::Contents& c = got.value();
    // The rebuilt pack carries the card kept with the origin, the same one that origin() returned
    // above.
    EXPECT_EQ(c.card, origin.value()->card);
    ASSERT_EQ(c.takes.size(), 2u) << "the take made from IR files is left out";
    EXPECT_EQ(c.takes[0].number, 1);
    EXPECT_EQ(c.takes[1].number, 3);
    for (const auto& t : c.takes) {
        ASSERT_EQ(t.channels.size(), 2u);
        EXPECT_EQ(t.channels[0].micModel, "SHURE SM57");
        EXPECT_EQ(t.channels[1].micModel, "Royer R-121");
        ASSERT_EQ(t.mixes.size(), 1u) << "the guitarist's own mixes are left out";
        EXPECT_EQ(t.mixes[0].name, "Author");
        EXPECT_EQ(t.mixes[0].master.gainDb, 1.5);
        ASSERT_EQ(t.mixes[0].strips.size(), 1u);
        // The strip was stored by channel id and comes back as ordinal 2, the room microphone's
        // place in its take.
        EXPECT_EQ(t.mixes[0].strips[0].ordinal, 2);
    }
}
