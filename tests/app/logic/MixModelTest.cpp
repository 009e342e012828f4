// The rules of a take's mixes: which one shows, the names a mix may have, and
// what counts as a change of an author's mix.

#include "app/logic/MixModel.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tarn::library::Id;
using tarn::library::MixTag;
using Item = tarn::mixes::TakeMixes::Item;

// The last field marks whose mix it is: false for the user's own, true for an author's.
Item own(std::int64_t id, std::string name) { return {Id<MixTag>(id), std::move(name), false}; }
Item authors(std::int64_t id, const char* name) { return {Id<MixTag>(id), name, true}; }

TEST(MixModel, TheMixShownIsTheWantedOneElseTheUsersOwnElseMainElseTheFirst)
{
    struct Row {
        const char* what;
        std::vector<Item> items;
        std::optional<std::int64_t> wanted;
        int shown;
    };
    // The expected value is an index into the items, not an id: wanting id 3 gives 2. The last own
    // mix is preferred only when an author's mix is in the list too. With own mixes alone the name
    // "Main" decides, which is why "main", "Main", "Main" gives 1 and not 2, and B, C gives 0.
    const Row rows[] = {
        {"the wanted one", {own(1, "Main"), own(2, "B"), own(3, "C")}, 3, 2},
        {"a wanted one gone: Main", {own(1, "A"), own(2, "Main")}, 9, 1},
        {"the wanted author's mix beside own ones", {authors(1, "Main"), own(2, "Main (mine)")}, 1, 0},
        {"the last own one wins over the author's first", {authors(1, "Main"), own(2, "Main (mine)"), own(3, "X")},
         std::nullopt, 2},
        {"the own one before the author's", {own(4, "Mine"), authors(5, "Main")}, std::nullopt, 0},
        {"only the author's: Main", {authors(1, "Other"), authors(2, "Main")}, std::nullopt, 1},
        {"Main byte for byte, the first such", {own(1, "main"), own(2, "Main"), own(3, "Main")}, std::nullopt, 1},
        {"no Main: the first", {own(1, "B"), own(2, "C")}, std::nullopt, 0},
        {"none", {}, std::nullopt, -1},
        {"none, even when one is wanted", {}, 1, -1},
    };
    for (const auto& row : rows) {
        const auto wanted = row.wanted ? std::optional(Id<MixTag>(*row.wanted)) : std::nullopt;
        // The call needs no namespace because the item type brings tarn::mixes into the lookup.
        EXPECT_EQ(indexToShow(row.items, wanted, "Main"), row.shown) << row.what;
    }
}

// The number is added only when the plain name is taken, starts at 2 and goes up until a name is
// free. A blank base with a pattern that adds only blanks gives an empty name, so callers can get
// one back.
TEST(MixModel, UniqueNamesCountUpAndCutTheBaseNeverThePattern)
{
    const std::vector<Item> taken {own(1, "Main (mine)"), own(2, "Main (mine) 2")};
    EXPECT_EQ(tarn::composeUniqueName({}, "Main", "{name} (mine)"), "Main (mine)");
    EXPECT_EQ(tarn::composeUniqueName({own(1, "Main (mine)")}, "Main", "{name} (mine)"), "Main (mine) 2");
    EXPECT_EQ(tarn::composeUniqueName(taken, "Main", "{name} (mine)"), "Main (mine) 3");
    EXPECT_EQ(tarn::composeUniqueName({}, "  ", "{name}  "), "");

    // 200 three-byte characters: 600 bytes, too many code points with the
    // pattern's tail.
    std::string base;
    for (int i = 0; i < 200; ++i)
        base += "\xe2\x82\xac"; // €
    // The tail " (mine)" takes 7 code points, so 193 of the 200 characters stay: 193 * 3 + 7 = 586
    // bytes.
    const std::string first = tarn::composeUniqueName({}, base, "{name} (mine)");
    // With the first name taken, " 2" needs two more code points, so at most 191 characters of the
    // base can stay. Adding the number to the finished name would make 202.
    const std::string second = tarn::composeUniqueName({own(1, first)}, base, "{name} (mine)");
    for (const std::string& name : std::vector<std::string>{first, second}) {
        const auto count = korvex::platform::utf8CodePoints(name);
        // The count is empty for invalid UTF-8, so this also catches a cut inside a character. It
        // must be an ASSERT, as the next check reads the value.
        ASSERT_TRUE(count.has_value()) << "not valid UTF-8";
        EXPECT_LE(*count, 200u);
        EXPECT_LE(name.size(), 800u);
    }
    EXPECT_EQ(korvex::platform::utf8CodePoints(first), 200u);
    EXPECT_TRUE(first.ends_with("\xe2\x82\xac (mine)")) << first;
    EXPECT_TRUE(second.ends_with("\xe2\x82\xac (mine) 2")) << second;

    // Over 800 bytes before 200 code points: four-byte characters.
    std::string wide;
    for (int i = 0; i < 199; ++i)
        wide += "\xf0\x9f\x8e\xb8"; // 🎸
    const auto cut = tarn::composeUniqueName({}, wide, "{name} (mine)");
    EXPECT_LE(cut.size(), 800u);
    EXPECT_TRUE(korvex::platform::utf8CodePoints(cut).has_value());
    // \xb8 is the last byte of the four-byte character, so the cut fell between two characters and
    // the tail is whole.
    EXPECT_TRUE(cut.ends_with("\xb8 (mine)"));
}

TEST(MixModel, ANameIsRefusedWhenBlankTooLongOrTakenByAnotherMix)
{
    const std::vector<Item> items {own(1, "Main"), own(2, "Bright")};
    const std::string longest(200, 'x');
    struct Row {
        const char* what;
        std::string name;
        int leaveOut;
        const char* problem;
    };
    // An empty problem means the name is accepted. The number is the index of the mix being
    // renamed, which is left out of the search for duplicates, and -1 leaves none out: "Bright"
    // passes for index 1, its own position, while "Main" at index 0 still collides. Names are
    // trimmed before they are compared, but case is kept.
    const Row rows[] = {
        {"blank", " \t\r\n\v\f", -1, "a mix needs a name"},
        {"200 characters", longest, -1, ""},
        {"201 characters", longest + "x", -1, "the name is too long"},
        {"taken", "Main", -1, "the take already has a mix by that name"},
        {"taken once trimmed", "  Bright\t", -1, "the take already has a mix by that name"},
        {"case counts", "main", -1, ""},
        {"its own name on rename", "Bright", 1, ""},
        {"another's name on rename", "Main", 1, "the take already has a mix by that name"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(tarn::mixes::mixNameProblem(items, row.name, row.leaveOut), row.problem) << row.what;
}

TEST(MixModel, ASaveGoesIntoTheUsersMixOrForksTheAuthorsOrMakesTheFirst)
{
    const std::vector<Item> items {authors(1, "Main"), own(2, "Main (mine)"), own(3, "Bright")};
    struct Row {
        const char* what;
        std::vector<Item> items;
        int shown;
        bool allowFork;
        bool fromPack;
        std::optional<std::string> name;
        bool fromAuthor;
    };
    // Saving into an own mix returns that mix's name as it is. A fork needs a free name, and "Main
    // (mine)" is taken by the second item, so it becomes "Main (mine) 2". Forbidding forks blocks
    // only a save over an author's mix: with index 7 no mix is shown, and a first one is still
    // made. In a pack's session that first mix is named by the pattern instead of plain "Main".
    const Row rows[] = {
        {"the user's own mix", items, 2, true, true, "Bright", false},
        {"the author's: a fork", items, 0, true, true, "Main (mine) 2", true},
        {"the author's without a fork: nothing", items, 0, false, true, std::nullopt, false},
        {"none shown: Main", {}, -1, true, false, "Main", false},
        {"none shown in a pack's session", {}, -1, true, true, "Main (mine)", false},
        {"out of range counts as none", items, 7, false, false, "Main", false},
    };
    for (const auto& row : rows) {
        const auto target = chooseSaveTarget(row.items, row.shown, row.allowFork, "Main", "{name} (mine)", row.fromPack);
        // Both must be present or both absent. Stopping here on a mismatch keeps the name below
        // from being read when the row has none.
        ASSERT_EQ(target.has_value(), row.name.has_value()) << row.what;
        if (target) {
            EXPECT_EQ(target->name, *row.name) << row.what;
            EXPECT_EQ(target->fromAuthor, row.fromAuthor) << row.what;
        }
    }
}

// Solo and mute are left out of the comparison, so listening to single channels does not make a
// mix count as edited.
TEST(MixModel, SoloAndMuteAloneAreNoChangeOfAMix)
{
    using tarn::library::ChannelTag;
    tarn::mixes::MixState applied;
    applied.strips = {{Id<ChannelTag>(1), {}}, {Id<ChannelTag>(2), {}}};
    auto current = applied;
    current.strips[0].strip.solo = true;
    current.strips[1].strip.mute = true;
    EXPECT_FALSE(mixChanged(applied, current));

    // Each call changes a fresh copy of the applied state, so one change cannot hide behind an
    // earlier one.
    const auto changed = [&](auto change) {
        auto state = applied;
        change(state);
        return mixChanged(applied, state);
    };
    EXPECT_TRUE(changed([](auto& s) { s.strips[1].strip.gainDb = -0.1; }));
    EXPECT_TRUE(changed([](auto& s) { s.strips[0].strip.lpf.slopeDbPerOctave = 24; }));
    EXPECT_TRUE(changed([](auto& s) { s.master.hpf.on = true; }));
    // The set of strips counts as well as their values: a strip fewer, or the same strip on
    // another channel, is a change.
    EXPECT_TRUE(changed([](auto& s) { s.strips.pop_back(); }));
    EXPECT_TRUE(changed([](auto& s) { s.strips[1].channel = Id<ChannelTag>(7); }));
}

} // namespace
