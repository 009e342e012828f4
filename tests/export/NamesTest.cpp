/*
 * Tests the steps by which a take's files get their names. stem joins the author's initials or
 * export code with the cabinet word, channelTokens gives a token for each channel along with the
 * parts that can set it apart, and uniqueNames uses those parts, then numbers, to separate names
 * that clash with each other or with names already taken. Names clash when their foldName keys are
 * equal. The tests start from a few ready-made channels and name parts and vary them.
 */
#include "export/Fold.h"
#include "export/Names.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tarn::exportplan;
using tarn::library::TakeChannel;

namespace {

TakeChannel grille(const char* slot, double radiusMm)
{
    TakeChannel c;
    c.ordinal = 1;
    c.slot = slot;
    c.setup.radiusMm = radiusMm;
    return c;
}

// No slot is set, so without a model name the token has to come from the file name, or from the
// index when that gives nothing.
TakeChannel imported(std::optional<std::string> file)
{
    TakeChannel c;
    c.ordinal = 1;
    c.sourceFileName = std::move(file);
    return c;
}

NameParts blueSky()
{
    NameParts p;
    p.author = "Blue Sky";
    p.cabModel = "Orange PPC412";
    p.cabName = "OR412";
    return p;
}

} // namespace

TEST(Names, stems)
{
    NameParts withCode = blueSky();
    withCode.exportCode = "x_1-y";
    NameParts emptyCode = blueSky();
    emptyCode.exportCode = "";
    NameParts modelCab = blueSky();
    modelCab.cabName = "";
    NameParts nobody = blueSky();
    nobody.author = "\u00c6r\u00f8";
    struct Case
    {
        // A reference member: in a braced aggregate such as this table, a temporary from blueSky()
        // lives as long as the table does. Giving Case a constructor would end that and leave the
        // reference dangling.
        const NameParts& parts;
        const char* stem;
    };
    // A code replaces the initials even when it is empty: emptyCode has no prefix, not "BS". An
    // author without usable initials gives none either, and the dash goes with it.
    const Case cases[] = {
        {blueSky(), "BS-OR412"}, {withCode, "x1y-OR412"}, {emptyCode, "OR412"},
        {modelCab, "BS-OrangePPC412"}, {nobody, "OR412"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stem(c.parts), c.stem);

    NameParts parts = blueSky();
    parts.names.tokens = {"SM57-C-Cone"};
    EXPECT_EQ(channelStem(parts, 0), "BS-OR412-SM57-C-Cone");
    EXPECT_EQ(mixStem(parts), "BS-OR412-MIX");
}

TEST(Names, channelTokens)
{
    TakeChannel cone = grille("grille_c", 100);
    TakeChannel edge = grille("grille_a", 40);
    TakeChannel room;
    room.slot = "room";
    TakeChannel unknownSlot = grille("grille_z9", 10);
    struct Case
    {
        TakeChannel channel;
        const char* model;
        std::size_t index;
        const char* token;
    };
    // The number in "mic2" is the index plus one; the ordinal of edge is 1. A model name comes
    // before the file name and loses its maker, so "Neumann U87" gives U87. A file name loses its
    // last extension alone: "Cab 1.final.wav" keeps ".final".
    const Case cases[] = {
        {cone, "Shure SM57", 0, "SM57-C-Cone"},
        {edge, "Shure SM57", 0, "SM57-A-CapEdge"},
        {edge, "", 1, "mic2-A-CapEdge"},
        {room, "", 3, "mic4-Room"},
        {room, "Royer R-121 Live", 0, "R-121Live-Room"},
        {unknownSlot, "U87", 0, "U87"},
        {imported("Cab 1.final.wav"), "", 0, "Cab1.final"},
        {imported(".wav"), "", 0, "mic1"},
        {imported(std::nullopt), "", 2, "mic3"},
        {imported("Cab 1.final.wav"), "Neumann U87", 0, "U87"},
        {imported("Cab 1.final.wav"), " ?? ", 0, "Cab1.final"}, // a model that leaves no token
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelToken(c.channel, c.model, 12, false, c.index), c.token) << c.token;

    // The first four zone words have tokens of their own. " center cap " does not match one
    // exactly, so it is merely joined and capitalised to "CenterCap".
    const struct
    {
        const char* word;
        const char* token;
    } zones[] = {{"Center Cap", "Cap"}, {"Cap Edge", "CapEdge"}, {"Center Cone", "Cone"},
                 {"Cone Edge", "ConeEdge"}, {" center cap ", "CenterCap"}, {"Center ", "Center"}};
    for (const auto& z : zones)
        EXPECT_EQ(zoneToken(z.word), z.token) << z.word;

    // The tokens of a take with their parts; without names every model is unnamed.
    TakeChannel aimed = edge;
    aimed.ordinal = 2;
    aimed.setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(7);
    aimed.setup.aimDeg = 15;
    aimed.setup.angleDeg = 90;
    const std::vector<TakeChannel> channels{cone, aimed};
    // cone has no mic model, so its id is empty and has to be tested before the value is read.
    const ModelNameOf names = [](const auto& id) { return id && id->value == 7 ? "Shure SM57" : ""; };
    const Names named = channelTokens(channels, names, 12, false, 4);
    EXPECT_EQ(named.tokens, (std::vector<std::string>{"mic1-C-Cone", "SM57-A-CapEdge"}));
    ASSERT_EQ(named.parts.size(), 2u);
    EXPECT_EQ(named.parts[0].aimDeg, -1);
    EXPECT_EQ(named.parts[0].angleDeg, -1);
    EXPECT_EQ(named.parts[1].aimDeg, 15);
    EXPECT_EQ(named.parts[1].angleDeg, 90);
    EXPECT_EQ(named.parts[1].takeNumber, 4);
    EXPECT_EQ(channelTokens(channels, {}, 12, false, 4).tokens[1], "mic2-A-CapEdge");
}

TEST(Names, distinguishingParts)
{
    // One decimal is kept: 0.04 becomes 0, and an aim of 0 adds nothing while an angle of 0 still
    // gives "@0". The exact halves 2.25 and 12.25 go to the even digit, 2.2 and 12.2. Values stop
    // at 3600, and a take number must be above 0 to show.
    const struct
    {
        NamePart part;
        const char *aim, *angle, *take;
    } cases[] = {
        {{-1, -1, 0}, "", "", ""},
        {{0.04, 0, 7}, "", "@0", "t07"},
        {{7.5, 270, 12}, "off7.5", "@270", "t12"},
        {{2.25, 12.25, -3}, "off2.2", "@12.2", ""},
        {{9000, 9000, 10}, "off3600", "@3600", "t10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aimPart(c.part), c.aim);
        EXPECT_EQ(anglePart(c.part), c.angle);
        EXPECT_EQ(takePart(c.part), c.take);
    }
}

TEST(Names, uniqueNames)
{
    const NamePart none{-1, -1, 0};
    struct Case
    {
        std::vector<std::string> names;
        std::vector<NamePart> parts;
        std::vector<std::string> taken;
        std::vector<std::string> want;
    };
    const std::string edge = "SM57-A-CapEdge";
    // A part is used when it helps to tell names apart: equal aims of 15 are left out, and the
    // angles @90 and @270 are added. Names still equal get a number. "X" cannot become "X-2",
    // whose key is that of the lone "x-2", so it comes out as "X-2-2".
    const Case cases[] = {
        {{edge, edge}, {{0, -1, 0}, {15, -1, 0}}, {}, {edge, edge + "-off15"}},
        {{edge, edge}, {{15, 90, 0}, {15, 270, 0}}, {}, {edge + "-@90", edge + "-@270"}},
        {{edge, edge}, {{15, -1, 0}, {15, -1, 0}}, {}, {edge, edge + "-2"}},
        {{"x", "x", "x"}, {{0, -1, 0}, {0, -1, 0}, {7.5, -1, 0}}, {}, {"x", "x-2", "x-off7.5"}},
        {{"Mix", "mix"}, {{-1, -1, 5}, {-1, -1, 5}}, {"MIX"}, {"Mix-t05", "mix-t05-2"}},
        {{"MIX"}, {{-1, -1, 5}}, {"MIX"}, {"MIX-t05"}},
        {{"MIX"}, {}, {"MIX"}, {"MIX-2"}}, // a name without a part
        {{"a", "A"}, {none, none}, {}, {"a", "A-2"}},
        {{"\u00c9", "E\u0301"}, {none, none}, {}, {"\u00c9", "E\u0301-2"}},
        {{"x", "X", "x-2"}, {none, none, none}, {}, {"x", "X-2-2", "x-2"}},
        {{"b", "a"}, {none, none}, {}, {"b", "a"}},
        {{}, {}, {"MIX"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.empty() ? std::string("(none)") : c.names[0]);
        EXPECT_EQ(uniqueNames(c.names, c.parts, c.taken), c.want);
    }
}

TEST(Names, seededUniqueNamesAreDistinctAndLeaveLoneNamesAlone)
{
    // Several entries share a key, such as "Straße" and "STRASSE", and "x-2", "a-2" and "A-off15"
    // look like names that the suffixes could produce.
    const std::vector<std::string> pool = {"a", "A", "mix", "MIX", "Mix", "x-2", "x", "\u00c9", "E\u0301",
                                           "Stra\u00dfe", "STRASSE", "a-2", "A-off15", "SM57"};
    const double aims[] = {-1, 0, 15, 7.5};
    const double angles[] = {-1, 90, 270};
    const std::int32_t takes[] = {0, 5, 12};
    std::mt19937 rng(7);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> names(pick(7));
        std::vector<NamePart> parts;
        for (auto& name : names) {
            name = pool[pick(pool.size())];
            parts.push_back({aims[pick(4)], angles[pick(3)], takes[pick(3)]});
        }
        if (!parts.empty() && pick(4) == 0)
            parts.pop_back(); // a name may come without its part
        const std::vector<std::string> taken = pick(2) ? std::vector<std::string>{"MIX"} : std::vector<std::string>{};
        const auto got = uniqueNames(names, parts, taken);
        ASSERT_EQ(got.size(), names.size());

        std::set<std::string> keys;
        // With the taken names in the set first, one insert catches a clash with them as well as
        // one between results.
        for (const auto& t : taken)
            keys.insert(foldName(t));
        for (const auto& g : got)
            EXPECT_TRUE(keys.insert(foldName(g)).second) << "round " << round << ": " << g;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::size_t clashes = 0;
            // The count takes in the name itself, so 1 means that nothing else shares its key.
            for (const auto& other : names)
                clashes += foldName(other) == foldName(names[i]);
            for (const auto& t : taken)
                clashes += foldName(t) == foldName(names[i]);
            if (clashes == 1) {
                EXPECT_EQ(got[i], names[i]) << "round " << round;
            }
        }
    }
}
