/*
 * Pins the six microphone places of a scene: their names, the keys that select them, the short
 * token of a place, and a scene before anything is placed. The tests are independent and compare
 * whole values.
 */
#include "scene/ZoneWords.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

namespace tp = tarn::placement;

TEST(Slots, namesOfTheSixPlaces)
{
    EXPECT_EQ(tp::slotNames(), (std::array<std::string, 6>{"Mic A", "Mic B", "Mic C", "Mic D", "Room mic", "Rear mic"}));
    // 5 is the last valid index; 6, -1 and 1000 lie outside the range and must give that same last
    // name.
    for (const int other : {5, 6, -1, 1000})
        EXPECT_EQ(tp::slotName(other), "Rear mic") << other;
}

TEST(Slots, indexOfTakesOnlyExactKeys)
{
    const std::pair<std::string, int> cases[] = {
        {"grille_a", 0}, {"grille_d", 3}, {"room", 4}, {"rear", 5},
        {"Grille_a", -1}, {"rear ", -1}, {"", -1}, {"grille_e", -1}, {"grille", -1}};
    // Matching is by exact text, so a capital, a trailing space or a bare "grille" gives -1.
    for (const auto& [key, index] : cases) {
        EXPECT_EQ(tp::slotIndexOf(key), index) << key;
        EXPECT_EQ(tp::slotIndexOf(std::string_view(key)), index) << key;
    }
}

TEST(Slots, tokenComesFromTheSlotCodeOrElseThePlaceWord)
{
    struct Case
    {
        const char* slot;
        const char* place;
        const char* token;
    };
    // One character after "grille_" becomes the token in upper case, so "grille_ab" gives nothing,
    // and the place word "grille" alone gives nothing either.
    const Case cases[] = {
        {"grille_c", "grille", "C"}, {"grille_7", "", "7"},    {"grille_ab", "grille", ""},
        {"", "room", "Room"},        {"", "rear", "Rear"},      {"", "grille", ""},
        {"room", "", "Room"},        {"grille_B", "", "B"},     {"", "", ""}};
    for (const Case& c : cases) {
        tarn::ZoneWords w;
        w.slot = c.slot;
        w.place = c.place;
        EXPECT_EQ(tp::slotToken(w), c.token) << c.slot << "/" << c.place;
    }
}

TEST(Slots, defaultSceneIsTwelveInchesWithEverySlotOff)
{
    const tp::Scene scene;
    EXPECT_EQ(scene.speakerInches, 12.0);
    EXPECT_EQ(scene.closedBack, 0);
    EXPECT_EQ(scene.pulse, 0.0);
    for (const tp::MicEntry& mic : scene.mics) {
        EXPECT_FALSE(mic.on);
        EXPECT_EQ(mic.kind, tp::MicKind::unknown);
        EXPECT_EQ(mic.address, tp::Address::fromLook);
        EXPECT_EQ(mic.scanEndMm, -1.0);
        EXPECT_EQ(mic.look, nullptr);
    }
}
