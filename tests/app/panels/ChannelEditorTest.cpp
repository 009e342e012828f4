// The channel editor's fields read into a channel setup, and the texts they
// first show.

#include "app/panels/ChannelEditor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tarn::channeledit::parseChannelEdits;
using tarn::channeledit::shownTexts;
using tarn::channeledit::Texts;
using tarn::library::ChannelSetup;

// The radius and distance have more digits than their fields show. Reading the shown text back
// would give 42 and 123 mm, so a lost digit reveals a field that was parsed although nobody
// changed it.
ChannelSetup stored()
{
    ChannelSetup s;
    s.micModel = tarn::library::Id<tarn::library::MicModelTag>(7);
    s.radiusMm = 42.004; // shown as "42"
    s.aimDeg = 30.0;
    s.distanceMm = 123.456; // shown as "12.3" cm, "4.9" in
    s.distanceUnit = "cm";
    s.angleDeg = 15.0;
    return s;
}

// A typed text that equals the shown one apart from blanks keeps the stored value. Code 0 means
// success; 1, 2 and 3 name the first wrong field, from centre, aim or distance, and the setup then
// comes back unchanged.
TEST(ChannelEditor, TypedFieldsChangeTheSetupAndUntouchedOnesKeepTheirValuesExactly)
{
    struct Case {
        const char* name;
        // No value leaves the shown text in place, while an empty string clears the field.
        // Clearing means something different for each: an error for from centre, 0 degrees for the
        // aim, and neither distance nor unit for the distance.
        std::vector<std::optional<std::string>> typed; // from centre, aim, distance; none: as shown
        bool grille;
        bool inches;
        int code;
        std::optional<double> radius;
        std::optional<double> aim;
        std::optional<double> distance;
        std::optional<std::string> unit;
    };
    const auto s = stored();
    // Distances are stored in millimetres: 25.4 in becomes 25.4 * 25.4 = 645.16, and 12 cm becomes
    // 120. The room channel ignores "abc" and "999", which would be errors for a grille.
    const std::vector<Case> cases {
        { "nothing typed", { {}, {}, {} }, true, false, 0, s.radiusMm, s.aimDeg, s.distanceMm, s.distanceUnit },
        { "blanks around the shown text", { " 42\t", "30\r\n", " 12.3 " }, true, false, 0, s.radiusMm, s.aimDeg,
          s.distanceMm, s.distanceUnit },
        { "from centre on the 0.01 mm grid", { "42.257", {}, {} }, true, false, 0, 42.26, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "from centre too far", { "10001", {}, {} }, true, false, 1, s.radiusMm, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "from centre cleared", { "", {}, {} }, true, false, 1, s.radiusMm, s.aimDeg, s.distanceMm, s.distanceUnit },
        { "from centre no number", { "4.2.1", {}, {} }, true, false, 1, s.radiusMm, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "from centre wrong first", { "10001", "91", "x" }, true, false, 1, s.radiusMm, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "aim above 90", { {}, "91", {} }, true, false, 2, s.radiusMm, s.aimDeg, s.distanceMm, s.distanceUnit },
        { "aim 90", { {}, "90", {} }, true, false, 0, s.radiusMm, 90.0, s.distanceMm, s.distanceUnit },
        { "aim empty is on axis", { {}, "", {} }, true, false, 0, s.radiusMm, 0.0, s.distanceMm, s.distanceUnit },
        { "aim no number", { {}, "..", {} }, true, false, 2, s.radiusMm, s.aimDeg, s.distanceMm, s.distanceUnit },
        { "distance in inches", { {}, {}, "25.4" }, true, true, 0, s.radiusMm, s.aimDeg, 645.16, "in" },
        { "distance in centimetres", { {}, {}, "12" }, true, false, 0, s.radiusMm, s.aimDeg, 120.0, "cm" },
        { "distance cleared", { {}, {}, "" }, true, false, 0, s.radiusMm, s.aimDeg, std::nullopt, std::nullopt },
        { "distance no number", { {}, {}, "1.2.3" }, true, false, 3, s.radiusMm, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "distance of 13 digits", { {}, {}, "1234567890123" }, true, false, 3, s.radiusMm, s.aimDeg, s.distanceMm,
          s.distanceUnit },
        { "a room channel reads only the distance", { "abc", "999", "50" }, false, false, 0, s.radiusMm, s.aimDeg,
          500.0, "cm" },
    };
    for (const auto& c : cases) {
        // The shown texts must use the same unit as the parsing, since the stored distance reads
        // "12.3" in centimetres and "4.9" in inches.
        const Texts shown = shownTexts(s, c.inches);
        Texts typed = shown;
        for (std::size_t f = 0; f < 3; ++f)
            if (c.typed[f]) {
                typed[f] = *c.typed[f];
            }
        const auto parsed = parseChannelEdits(s, shown, typed, c.grille, c.inches);
        EXPECT_EQ(parsed.code, c.code) << c.name;
        // This compares exactly, so an untouched radius has to return as 42.004, while a typed
        // 42.257 is rounded to 42.26.
        EXPECT_EQ(parsed.setup.radiusMm, c.radius) << c.name;
        EXPECT_EQ(parsed.setup.aimDeg, c.aim) << c.name;
        // It has to be an ASSERT, as the comparison below dereferences the parsed distance.
        ASSERT_EQ(parsed.setup.distanceMm.has_value(), c.distance.has_value()) << c.name;
        if (c.distance) {
            // Converting units may round the last bits, so a few units in the last place are
            // allowed here.
            EXPECT_DOUBLE_EQ(*parsed.setup.distanceMm, *c.distance) << c.name;
        }
        EXPECT_EQ(parsed.setup.distanceUnit, c.unit) << c.name;
        // The model and the angle are not among the three texts and have to pass through
        // untouched, whatever the code.
        EXPECT_EQ(parsed.setup.micModel, s.micModel) << c.name;
        EXPECT_EQ(parsed.setup.angleDeg, s.angleDeg) << c.name;
    }
}

TEST(ChannelEditor, FieldsShowTheRadiusAimAndDistanceShortly)
{
    ChannelSetup s;
    // Values that are not set show as empty fields, not as zeros.
    EXPECT_EQ(shownTexts(s, false), (Texts { "", "", "" }));
    s.radiusMm = 42.25;
    s.aimDeg = 22.5;
    s.distanceMm = 645.16;
    // 645.16 mm is 25.4 in, and below 64.516 cm is cut to "64.5". The radius keeps up to two
    // decimals and drops trailing zeros, so 42.5 does not become "42.50".
    EXPECT_EQ(shownTexts(s, true), (Texts { "42.25", "22.5", "25.4" }));
    s.radiusMm = 42.5;
    s.aimDeg = 30.0;
    EXPECT_EQ(shownTexts(s, false), (Texts { "42.5", "30", "64.5" }));
    s.radiusMm = 42.0;
    EXPECT_EQ(shownTexts(s, false)[0], "42");
}

} // namespace
