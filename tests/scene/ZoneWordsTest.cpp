/*
 * Checks the words and numbers that describe a microphone position, made by zoneWords from a
 * stored channel and by zoneWordsAt from a place being set up. Both accept the local structs
 * below, so only the member names and types matter. The cases cover unset fields, units,
 * out-of-range values and slots that are not known.
 */
#include "scene/ZoneWords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

// The fields of a stored take channel that the words read.
struct Setup
{
    std::optional<double> radiusMm, aimDeg, distanceMm;
    std::optional<std::string> distanceUnit;
    std::optional<double> angleDeg;
};
struct Channel
{
    // The ordinal counts from one and gives the slot index when the slot does not.
    std::int32_t ordinal = 1;
    std::optional<std::string> slot;
    std::optional<int> input;
    Setup setup;
};

struct Place
{
    std::string model;
    double radiusMm = 0, angleDeg = 0, aimDeg = 0, distanceMm = 0;
};

} // namespace

TEST(ZoneWords, ofAStoredGrilleChannel)
{
    Channel c;
    c.slot = "grille_b";
    c.input = 3;
    c.setup.radiusMm = 40;
    c.setup.aimDeg = 15;
    const tarn::ZoneWords w = tarn::zoneWords(c, "Shure SM57", 12, false);
    EXPECT_EQ(w.model, "Shure SM57");
    EXPECT_EQ(w.place, "grille");
    EXPECT_EQ(w.zone, "Cap Edge");
    EXPECT_EQ(w.axis, "Off-axis");
    EXPECT_EQ(w.slotIndex, 1);
    EXPECT_EQ(w.slot, "grille_b");
    EXPECT_EQ(w.input, 3);
    // An unset angle is reported as -1, whereas an unset aim or radius reads as 0 further down.
    EXPECT_EQ(w.angleDeg, -1);
    EXPECT_EQ(w.distance, "");
    EXPECT_EQ(w.unit, "");
    EXPECT_EQ(w.distanceMm, 0);

    c.setup.aimDeg.reset();
    c.setup.radiusMm.reset();
    const tarn::ZoneWords plain = tarn::zoneWords(c, "", 12, false);
    EXPECT_EQ(plain.axis, "On-axis");
    EXPECT_EQ(plain.aimDeg, 0);
    EXPECT_EQ(plain.radiusMm, 0);
    EXPECT_EQ(plain.zone, "Center Cap");
}

TEST(ZoneWords, distancesInTheChannelsUnit)
{
    struct Case
    {
        std::optional<std::string> unit;
        bool inchesByDefault;
        const char* distance;
        const char* unitWord;
    };
    // The channel's own unit wins over the default, and "mm" is still shown in centimetres. 1000
    // mm is 100 cm or 39.4 in.
    const Case cases[] = {{"in", false, "39.4", "in"}, {"cm", true, "100", "cm"}, {"mm", true, "100", "cm"},
                          {std::nullopt, true, "39.4", "in"}, {std::nullopt, false, "100", "cm"}};
    for (const Case& k : cases) {
        Channel c;
        c.slot = "room";
        c.setup.distanceMm = 1000;
        c.setup.distanceUnit = k.unit;
        c.setup.radiusMm = 50; // a room place has no zone whatever is stored
        const tarn::ZoneWords w = tarn::zoneWords(c, "m", 12, k.inchesByDefault);
        EXPECT_EQ(w.place, "room");
        EXPECT_EQ(w.zone, "");
        EXPECT_EQ(w.radiusMm, 0);
        EXPECT_EQ(w.distance, k.distance);
        EXPECT_EQ(w.unit, k.unitWord);
        EXPECT_EQ(w.distanceMm, 1000);
    }
}

TEST(ZoneWords, ofAnImportedIr)
{
    Channel c;
    // Ordinal 10 wraps round to index 1.
    c.ordinal = 10;
    const tarn::ZoneWords w = tarn::zoneWords(c, "file", 12, false);
    EXPECT_EQ(w.place, "");
    EXPECT_EQ(w.zone, "");
    EXPECT_EQ(w.axis, "On-axis");
    EXPECT_EQ(w.slotIndex, 1);
    EXPECT_EQ(w.slot, "");
    // A negative ordinal gives the first index.
    c.ordinal = -4;
    EXPECT_EQ(tarn::zoneWords(c, "", 12, false).slotIndex, 0);
    // An unknown slot falls back to the ordinal as well, so 3 gives index 2.
    c.slot = "grille_e";
    c.ordinal = 3;
    EXPECT_EQ(tarn::zoneWords(c, "", 12, false).slotIndex, 2);
}

TEST(ZoneWords, ofAPlaceBeingSetUp)
{
    // Each value is out of range or needs rounding: radius 500 stops at the 141 mm of a 12 inch
    // speaker, -30.4 degrees becomes -30 and then 330, and aim 120 stops at 90.
    Place p{"Shure SM57", 500, -30.4, 120, 25};
    const tarn::ZoneWords w = tarn::zoneWordsAt(p, 2, 0, false, 12);
    EXPECT_EQ(w.place, "grille");
    EXPECT_EQ(w.slot, "grille_c");
    EXPECT_EQ(w.zone, "Cone Edge");
    EXPECT_EQ(w.radiusMm, 141);
    EXPECT_EQ(w.angleDeg, 330);
    EXPECT_EQ(w.aimDeg, 90);
    EXPECT_EQ(w.axis, "Off-axis");
    EXPECT_EQ(w.distance, "2.5");
    EXPECT_EQ(w.unit, "cm");
    EXPECT_EQ(w.distanceMm, 25);
    // The input argument counts from zero and the result from one, so 0 gives 1.
    EXPECT_EQ(w.input, 1);
    EXPECT_EQ(w.slotIndex, 2);

    // Index 7 is past the last place and is treated as the rear, which has no slot key here.
    const tarn::ZoneWords far = tarn::zoneWordsAt(p, 7, 4, true, 12);
    EXPECT_EQ(far.place, "rear");
    EXPECT_EQ(far.slot, "");
    EXPECT_EQ(far.unit, "in");
    EXPECT_EQ(far.input, 5);

    Place odd{"", std::nan(""), std::nan(""), std::nan(""), -5};
    const tarn::ZoneWords none = tarn::zoneWordsAt(odd, 0, -1, false, 12);
    // A radius that is not a number gives -1, but angle and aim give 0. The negative distance also
    // becomes 0, and input -1 comes out as 0.
    EXPECT_EQ(none.radiusMm, -1);
    EXPECT_EQ(none.angleDeg, 0);
    EXPECT_EQ(none.aimDeg, 0);
    EXPECT_EQ(none.distanceMm, 0);
    EXPECT_EQ(none.input, 0);
}
