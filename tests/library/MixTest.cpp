/*
 * Saves, lists, renames and removes mixes through the library, then checks both the returned
 * result and the rows behind it. The fixture prepares a session with one take of three channels
 * and a second take of one channel, so a rule that holds per take can be told from one that holds
 * for the whole library. Where a refused change must leave no trace, a digest of mix, mix_strip
 * and mix_master is taken before the call and compared after it. States that are awkward to reach
 * through saveMix, such as a pack's mix or a mix with no master, are written straight into the
 * tables.
 */
#include "LibraryFixture.h"

#include "library/TakeRows.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace tarn::library;
using detail::Refusal;
using korvex::blend::Master;
using korvex::blend::Strip;
using librarytest::LibraryFixture;

namespace {

// The phrase goes into the call and comes back at the head of the refusal's message, before ": "
// and the reason, so a test passes the same constant to the call and to EXPECT_REFUSED.
constexpr const char* kSave = "The mix was not saved";
constexpr const char* kList = "The mixes could not be read";

Strip strip(double gain, double phase = 0.0)
{
    Strip s;
    s.gainDb = gain;
    s.phaseDeg = phase;
    s.shiftMs = 0.5;
    s.solo = true;
    // The second and third values are hz and slopeDbPerOctave; the two filters differ in both, so
    // comparing whole strips shows a high-pass stored as a low-pass.
    s.hpf = {true, 120.0, 48};
    s.lpf = {true, 9000.0, 6};
    return s;
}

struct MixOperations : LibraryFixture
{
    // Raw row ids, because some tests splice them into SQL; theTake() gives the typed form that
    // the library's calls accept.
    std::int64_t take = 0;
    std::int64_t otherTake = 0;
    std::vector<Id<ChannelTag>> channels;
    std::vector<Id<ChannelTag>> otherChannels;

    void SetUp() override
    {
        LibraryFixture::SetUp();
        const std::int64_t session = addSession();
        channels = addIrTake(session, 3, &take);
        otherChannels = addIrTake(session, 1, &otherTake);
    }

    Id<TakeTag> theTake() const { return Id<TakeTag>(take); }

    // A refused listing marks the test as failed and yields an empty vector, so value() is not
    // read from a refusal.
    std::vector<Mix> mixes(std::int64_t of)
    {
        auto listed = lib().listMixes(kList, Id<TakeTag>(of));
        EXPECT_TRUE(listed.ok()) << listed.refusal().message;
        return listed.ok() ? listed.value() : std::vector<Mix>{};
    }
};

} // namespace

TEST_F(MixOperations, SavingUnderOneNameKeepsTheIdAndReplacesStripsAndMaster)
{
    Master first;
    first.gainDb = -3.0;
    // The tab and the blank around the name must be trimmed before it is stored, or the second
    // save under "Main" would make another mix instead of finding this one.
    auto saved = lib().saveMix(kSave, theTake(), "\tMain ", first,
                               {{channels[1], strip(-6.0)}, {channels[0], strip(2.0, 90.0)}});
    ASSERT_TRUE(saved.ok()) << saved.refusal().message;

    Master second;
    second.gainDb = 4.5;
    second.lpf = {true, 12000.0, 96};
    auto again = lib().saveMix(kSave, theTake(), "Main", second, {{channels[2], strip(-1.5, -180.0)}});
    ASSERT_TRUE(again.ok()) << again.refusal().message;
    EXPECT_EQ(again.value(), saved.value());

    const auto listed = mixes(take);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, saved.value());
    EXPECT_EQ(listed[0].take, theTake());
    EXPECT_EQ(listed[0].name, "Main");
    EXPECT_FALSE(listed[0].fromPack);
    EXPECT_EQ(listed[0].master, second);
    // The first save had strips on channels[0] and channels[1], the second on channels[2] alone.
    // Exactly one strip may remain; a merge would list three.
    EXPECT_EQ(listed[0].strips, (std::vector<ChannelStrip>{{channels[2], strip(-1.5, -180.0)}}));
    // Counted over the whole table, so a master row left behind by the first save would make this
    // 2.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM mix_master"), 1);
}

TEST_F(MixOperations, StripsListInChannelOrderAndNamesDifferByCase)
{
    // The strips arrive with ordinals 3, 1, 2 and must be listed as 1, 2, 3, so handing back the
    // order of insertion would fail.
    ASSERT_TRUE(lib().saveMix(kSave, theTake(), "Main", Master{},
                              {{channels[2], strip(1.0)}, {channels[0], strip(2.0)}, {channels[1], strip(3.0)}})
                    .ok());
    // Differs from "Main" by case alone and so becomes a second mix; an empty strip list is
    // accepted too.
    auto lower = lib().saveMix(kSave, theTake(), "main", Master{}, {});
    ASSERT_TRUE(lower.ok());

    const auto listed = mixes(take);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Main");
    ASSERT_EQ(listed[0].strips.size(), 3u);
    EXPECT_EQ(listed[0].strips[0].channel, channels[0]);
    EXPECT_EQ(listed[0].strips[1].channel, channels[1]);
    EXPECT_EQ(listed[0].strips[2].channel, channels[2]);
    EXPECT_EQ(listed[1].name, "main");
    EXPECT_TRUE(listed[1].strips.empty());
    EXPECT_TRUE(mixes(otherTake).empty());
}

// One way to break a save that would otherwise succeed: spoil edits the arguments in place, and
// code and reason say which refusal must follow.
struct BadSave
{
    const char* label;
    std::function<void(std::string& name, Master& master, std::vector<ChannelStrip>& strips,
                       const std::vector<Id<ChannelTag>>& other)>
        spoil;
    std::int32_t code;
    const char* reason;

    // GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw
    // bytes of the struct.
    friend void PrintTo(const BadSave& c, std::ostream* os) { *os << c.label; }
};

// Adds WithParamInterface rather than TestWithParam, since MixOperations already derives from
// ::testing::Test and a second such base would be ambiguous.
struct MixSaveRefusals : MixOperations, ::testing::WithParamInterface<BadSave>
{
};

// Every case overwrites a stored mix, so a half-done save would show.
TEST_P(MixSaveRefusals, ChangeNothing)
{
    const std::vector<ChannelStrip> stored{{channels[0], strip(1.0)}, {channels[1], strip(2.0)}};
    ASSERT_TRUE(lib().saveMix(kSave, theTake(), "Main", Master{}, stored).ok());
    // The digest includes the stamps, so even a save that merely touched a row's time would show.
    const std::string before = digestOf({"mix", "mix_strip", "mix_master"});

    std::string name = "Main";
    Master master;
    master.gainDb = 1.0;
    // Differs from the stored mix in the master, in the strip on channels[0] and in the set of
    // channels, so a write of any of these parts changes the digest.
    std::vector<ChannelStrip> strips{{channels[0], strip(-2.0)}, {channels[2], strip(-3.0)}};
    GetParam().spoil(name, master, strips, otherChannels);
    EXPECT_REFUSED(lib().saveMix(kSave, theTake(), name, master, strips), GetParam().code, kSave,
                   GetParam().reason);
    EXPECT_EQ(digestOf({"mix", "mix_strip", "mix_master"}), before);
}

// Two kinds of refusal are told apart. Wrong slopes, numbers that are not finite, wrong or doubled
// channels and a blank name are Refusal::invalid, with a reason naming the fault; a finite value
// out of range, such as a strip gain of 7.0 or a master gain of -24.5, is Refusal::rule with one
// common reason. The labels become part of the test names, so they must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Saving, MixSaveRefusals,
    ::testing::Values(
        BadSave{"StripOnAnotherTakesChannel",
                [](auto&, auto&, auto& s, const auto& other) { s.back().channel = other[0]; }, Refusal::invalid,
                "a strip names a channel that is not this take's"},
        BadSave{"UnknownSlope", [](auto&, auto&, auto& s, const auto&) { s.back().strip.hpf.slopeDbPerOctave = 18; },
                Refusal::invalid, "18 dB per octave is not a slope the mixer offers"},
        BadSave{"MasterSlope", [](auto&, auto& m, auto&, const auto&) { m.lpf.slopeDbPerOctave = 0; },
                Refusal::invalid, "0 dB per octave is not a slope the mixer offers"},
        BadSave{"GainOffTheFader", [](auto&, auto&, auto& s, const auto&) { s.back().strip.gainDb = 7.0; },
                Refusal::rule, "a value is outside what the library accepts"},
        BadSave{"MasterGainOffTheFader", [](auto&, auto& m, auto&, const auto&) { m.gainDb = -24.5; },
                Refusal::rule, "a value is outside what the library accepts"},
        BadSave{"HighPassBelowRange", [](auto&, auto&, auto& s, const auto&) { s.back().strip.hpf.hz = 10.0; },
                Refusal::rule, "a value is outside what the library accepts"},
        BadSave{"NaNPhase",
                [](auto&, auto&, auto& s, const auto&) { s.back().strip.phaseDeg = std::nan(""); },
                Refusal::invalid, "a strip's phase is not a finite number"},
        BadSave{"InfiniteLowPass",
                [](auto&, auto& m, auto&, const auto&) { m.lpf.hz = std::numeric_limits<double>::infinity(); },
                Refusal::invalid, "a low-pass frequency is not a finite number"},
        BadSave{"NaNMasterGain", [](auto&, auto& m, auto&, const auto&) { m.gainDb = std::nan(""); },
                Refusal::invalid, "the master gain is not a finite number"},
        BadSave{"TwoStripsOneChannel",
                [](auto&, auto&, auto& s, const auto&) { s.push_back(s.front()); }, Refusal::invalid,
                "two strips name the same channel"},
        BadSave{"BlankName", [](auto& n, auto&, auto&, const auto&) { n = " \t "; }, Refusal::invalid,
                "the mix name is empty"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MixOperations, SavingForAMissingTakeIsRefused)
{
    // The id belonged to a real take until now, so the refusals below depend on the row being
    // there.
    db().exec("DELETE FROM take WHERE id = " + std::to_string(otherTake));
    EXPECT_REFUSED(lib().saveMix(kSave, Id<TakeTag>(otherTake), "Main", Master{}, {}), Refusal::gone, kSave,
                   "the take is not in the library");
    EXPECT_REFUSED(lib().listMixes(kList, Id<TakeTag>(otherTake)), Refusal::gone, kList,
                   "the take is not in the library");
    EXPECT_EQ(integer("SELECT count(*) AS n FROM mix"), 0);
}

TEST_F(MixOperations, AnAuthorsMixFromAPackStaysAsItIs)
{
    const std::int64_t session = integer("SELECT session_id AS n FROM take WHERE id = " + std::to_string(take));
    db().exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
              "made_with_version, made_at, file_name) VALUES (" + std::to_string(session) +
              ", zeroblob(32), zeroblob(16), 1, 'Pack', 'Author', 'CC', '1.0', 1, 'a.ferrowpack')");
    const std::int64_t mixId = [&] {
        // from_pack = 1 is what marks the mix as the author's; the three refusals below hang on
        // it.
        db().exec("INSERT INTO mix (take_id, name, from_pack) VALUES (" + std::to_string(take) + ", 'Author', 1)");
        return detail::lastRowId(db());
    }();
    // The mix needs its master row as well, or the listing at the end would be refused as damaged.
    detail::insertStrip(*store, Id<MixTag>(mixId), theTake(), channels[0], strip(1.0));
    detail::insertMaster(*store, Id<MixTag>(mixId), Master{});
    const std::string before = digestOf({"mix", "mix_strip", "mix_master"});

    constexpr const char* kLocked = "the author's mix from a pack never changes; save the change as a mix of your own";
    EXPECT_REFUSED(lib().saveMix(kSave, theTake(), "Author", Master{}, {}), Refusal::rule, kSave, kLocked);
    EXPECT_REFUSED(lib().renameMix("The mix was not renamed", Id<MixTag>(mixId), "Mine"), Refusal::rule,
                   "The mix was not renamed", kLocked);
    EXPECT_REFUSED(lib().removeMix("The mix was not deleted", Id<MixTag>(mixId)), Refusal::rule,
                   "The mix was not deleted", "the author's mix from a pack goes only with its take");
    EXPECT_EQ(digestOf({"mix", "mix_strip", "mix_master"}), before);

    const auto listed = mixes(take);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].fromPack);
    // A change goes into a mix of the user's own.
    EXPECT_TRUE(lib().saveMix(kSave, theTake(), "Author (mine)", Master{}, {{channels[0], strip(1.0)}}).ok());
}

TEST_F(MixOperations, RenameRefusesAnotherMixsNameOnTheSameTakeOnly)
{
    constexpr const char* kRename = "The mix was not renamed";
    auto main = lib().saveMix(kSave, theTake(), "Main", Master{}, {});
    auto bright = lib().saveMix(kSave, theTake(), "Bright", Master{}, {});
    // "Dark" exists on the other take, which must not stop a mix of this take from getting that
    // name below.
    ASSERT_TRUE(lib().saveMix(kSave, Id<TakeTag>(otherTake), "Dark", Master{}, {}).ok());
    ASSERT_TRUE(main.ok() && bright.ok());

    // The name is trimmed before it is compared, so " Main" collides, and the message quotes the
    // trimmed form.
    EXPECT_REFUSED(lib().renameMix(kRename, bright.value(), " Main"), Refusal::nameTaken, kRename,
                   "the take already has a mix called 'Main'");
    // A mix may be renamed to the name it already has: its own row does not count as a clash.
    EXPECT_TRUE(lib().renameMix(kRename, bright.value(), "Bright").ok());
    EXPECT_TRUE(lib().renameMix(kRename, bright.value(), "Dark\t").ok());
    // "Main" was saved first and keeps index 0 although "Dark" sorts before it, so the list does
    // not follow the names.
    EXPECT_EQ(mixes(take)[1].name, "Dark");
    EXPECT_REFUSED(lib().renameMix(kRename, main.value(), ""), Refusal::invalid, kRename, "the mix name is empty");
    EXPECT_REFUSED(lib().renameMix(kRename, Id<MixTag>(999), "Lost"), Refusal::gone, kRename,
                   "the mix is not in the library");
}

TEST_F(MixOperations, RemoveTakesStripsAndMasterAndIsRefusedTheSecondTime)
{
    constexpr const char* kRemove = "The mix was not deleted";
    auto saved = lib().saveMix(kSave, theTake(), "Main", Master{}, {{channels[0], strip(1.0)}});
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(lib().removeMix(kRemove, saved.value()).ok());
    // Neither count can be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM mix_strip") + integer("SELECT count(*) AS n FROM mix_master"), 0);
    EXPECT_REFUSED(lib().removeMix(kRemove, saved.value()), Refusal::gone, kRemove, "the mix is not in the library");
}

TEST_F(MixOperations, AMixWithoutItsMasterFailsTheWholeList)
{
    ASSERT_TRUE(lib().saveMix(kSave, theTake(), "Main", Master{}, {}).ok());
    // The take now has one complete mix and one without a master; the list must be refused as a
    // whole, not returned without the bare one.
    db().exec("INSERT INTO mix (take_id, name, from_pack) VALUES (" + std::to_string(take) + ", 'Bare', 0)");
    EXPECT_REFUSED(lib().listMixes(kList, theTake()), Refusal::damaged, kList, "the mix 'Bare' has no master");
}
