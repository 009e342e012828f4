/*
 * Pins the exact text and numbers of the helpers that write SVG pieces and of those that turn
 * millimetres, angles and frequencies into display text. Most cases sit on a rounding tie, a limit
 * or a non-finite input, since the helpers do not all round the same way. Expected strings are
 * compared byte for byte, so a change of attribute order or number format shows up here. The last
 * test swaps the global locale and must restore it for the tests that follow.
 */
#include "scene/SvgText.h"
#include "scene/UnitText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <locale>
#include <optional>

namespace tp = tarn::placement;

TEST(SvgText, escapeDropsControlBytesAndKeepsUtf8)
{
    EXPECT_EQ(tp::xmlEscape("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&apos;");
    // The carriage return and the \x01 byte vanish, while line feed and tab stay.
    EXPECT_EQ(tp::xmlEscape("x\ry\nz\tw\x01"), "xy\nz\tw");
    EXPECT_EQ(tp::xmlEscape("12\xc2\xb0"), "12\xc2\xb0");
}

TEST(SvgText, textLeavesOutDefaultAnchorAndWeight)
{
    // 1.25 is a tie and goes up to 1.3, and -0.04 must come out as "0" without a minus sign. The
    // anchor "start" and weight 0 write no attribute.
    EXPECT_EQ(tp::svgText(1.25, -0.04, "A&B", 12.5, "#0b0b11", "start", 0),
              "<text x=\"1.3\" y=\"0\" font-size=\"12.5\" fill=\"#0b0b11\">A&amp;B</text>");
    EXPECT_EQ(tp::svgText(10, 20, "", 11, "#fff", "middle", 700),
              "<text x=\"10\" y=\"20\" font-size=\"11\" fill=\"#fff\" text-anchor=\"middle\" "
              "font-weight=\"700\"></text>");
    EXPECT_EQ(tp::svgCircle(1, 2.06, 3, "fill=\"none\""), "<circle cx=\"1\" cy=\"2.1\" r=\"3\" fill=\"none\"/>");
}

TEST(SvgText, textBoxCountsCodePoints)
{
    EXPECT_EQ(tp::textBox(10, 20, "", 12).width, 0.0);
    // The width is 0.62 of the font size per code point: 3 * 12 * 0.62 = 22.32. Counting bytes
    // would double it.
    const tp::Box box = tp::textBox(100, 50, "\xc3\xa9\xc3\xa9\xc3\xa9", 12); // three code points, six bytes
    EXPECT_NEAR(box.width, 22.32, 1e-9);
    EXPECT_NEAR(box.x, 100 - 11.16, 1e-9);
    // y is the baseline, not the top: the box starts 0.85 * 12 = 10.2 above it and is 1.1 * 12 =
    // 13.2 high, so it reaches 3 below.
    EXPECT_NEAR(box.y, 50 - 10.2, 1e-9);
    EXPECT_NEAR(box.height, 13.2, 1e-9);
}

TEST(SvgText, backdropAndDimensionLine)
{
    EXPECT_EQ(tp::labelBackdrop({1, 2, 3, 4}, ""), "");
    // The backdrop grows the box by 2 on the left and right and by 1 above and below: x 10 - 2 =
    // 8, width 30 + 4 = 34, height 12 + 2 = 14.
    EXPECT_EQ(tp::labelBackdrop({10, 20, 30, 12}, "x"),
              "<rect x=\"8\" y=\"19\" width=\"34\" height=\"14\" rx=\"3\" fill=\"#1f1f27\" fill-opacity=\"0.8\"/>");
    const std::string full = tp::dimensionLine(100, 200, 50, "2 cm", 150, 45, "middle");
    EXPECT_EQ(full,
              "<path d=\"M100 50H200\" stroke=\"#9a9aa8\" stroke-width=\"1\" marker-start=\"url(#pss-ar)\" "
              "marker-end=\"url(#pss-ar)\"/><path d=\"M100 46v8M200 46v8\" stroke=\"#9a9aa8\" "
              "stroke-width=\"1\"/><text x=\"150\" y=\"45\" font-size=\"12\" fill=\"#eef0f6\" "
              "text-anchor=\"middle\" font-weight=\"600\">2 cm</text>");
    // A span of 1.9 and a backward one of -10 lose the arrowheads but keep the end ticks.
    for (const double x2 : {101.9, 90.0}) {
        const std::string shortLine = tp::dimensionLine(100, x2, 50, "t", 0, 0, "start");
        EXPECT_EQ(shortLine.find("marker-start"), std::string::npos) << x2;
        EXPECT_NE(shortLine.find("v8"), std::string::npos) << x2;
    }
}

TEST(SvgText, badgeAndGenericMicrophone)
{
    EXPECT_EQ(tp::slotBadge({10, 20}, "#ff8a3d", "A"),
              "<circle cx=\"10\" cy=\"20\" r=\"8.5\" fill=\"#ff8a3d\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>"
              "<text x=\"10\" y=\"23.8\" font-size=\"11\" fill=\"#0b0b11\" text-anchor=\"middle\" "
              "font-weight=\"700\">A</text>");
    // A last argument of -1 mirrors the drawing through a negative x scale, and an angle of 0
    // writes no rotate.
    const std::string rear = tp::genericMicSvg({628.1, 150}, "#ffd54f", 0, -1);
    EXPECT_EQ(rear.substr(0, rear.find("<path")),
              "<g transform=\"translate(628.1 150) scale(-0.9 0.9)\" fill=\"#ffd54f\" stroke=\"#ffd54f\" "
              "stroke-width=\"1.4\" stroke-linejoin=\"round\" stroke-linecap=\"round\">");
    EXPECT_TRUE(rear.ends_with("stroke-dasharray=\"4 3\"/></g>"));
    // The order matters: SVG applies the list from the right, so the drawing is scaled, then
    // turned about its own origin, then moved.
    EXPECT_NE(tp::genericMicSvg({1, 2}, "#fff", -12.5, 1).find("translate(1 2) rotate(-12.5) scale(0.9 0.9)"),
              std::string::npos);
}

TEST(SvgText, segmentMeetsTheClosedBox)
{
    const tp::Box box{10, 10, 10, 10};
    struct Case
    {
        tp::Point a, b;
        bool meets;
        const char* what;
    };
    // The box covers 10 to 20 on both axes, edges included. The segment from (22, 18) to (18, 22)
    // touches it only at (20, 20). The one from (0, 19) to (19, 40) has a bounding box that
    // overlaps, yet at x = 10 it is already at about y = 30, so comparing bounds alone would give
    // a wrong answer.
    const Case cases[] = {
        {{0, 15}, {10, 15}, true, "ends on the left edge"},
        {{0, 0}, {10, 10}, true, "ends on a corner"},
        {{0, 20}, {20, 0}, true, "crosses"},
        {{5, 5}, {25, 5}, false, "passes above"},
        {{9.999, 0}, {9.999, 30}, false, "vertical just left"},
        {{10, 0}, {10, 30}, true, "runs along the left edge"},
        {{0, 19}, {19, 40}, false, "passes the lower left corner outside"},
        {{0, 21}, {21, 0}, true, "cuts a corner"},
        {{15, 15}, {15, 15}, true, "a point inside"},
        {{25, 15}, {25, 15}, false, "a point outside"},
        {{22, 18}, {18, 22}, true, "touches the lower right corner"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tp::segmentMeetsBox(c.a, c.b, box), c.meets) << c.what;
        // Swapping the ends must not change the answer.
        EXPECT_EQ(tp::segmentMeetsBox(c.b, c.a, box), c.meets) << c.what << " (reversed)";
    }
}

TEST(SvgText, clampTakesNonFiniteAsLow)
{
    EXPECT_EQ(tp::clampTo(std::nan(""), 0, 1), 0);
    // Infinity goes to the low end, not the high one, unlike the finite 1.5 below.
    EXPECT_EQ(tp::clampTo(INFINITY, 0, 1), 0);
    EXPECT_EQ(tp::clampTo(1.5, 0, 1), 1);
    EXPECT_EQ(tp::clampTo(0.25, 0, 1), 0.25);
}

TEST(UnitText, distanceNumberAndAngleTexts)
{
    EXPECT_EQ(distanceText(20, false), "2");
    EXPECT_EQ(distanceText(25, false), "2.5");
    EXPECT_EQ(distanceText(127, true), "5");
    EXPECT_EQ(distanceText(1000, true), "39.4");
    // 99.996 cm rounds to 100.0 first and loses its ".0" afterwards. Negative and non-finite
    // distances read as "0".
    EXPECT_EQ(distanceText(999.96, false), "100");
    EXPECT_EQ(distanceText(0.04, false), "0");
    EXPECT_EQ(distanceText(-3, false), "0");
    EXPECT_EQ(distanceText(std::nan(""), true), "0");
    EXPECT_EQ(distanceWithUnit(15, false), "1.5 cm");
    EXPECT_EQ(numberText(100), "100");
    EXPECT_EQ(numberText(12.5), "12.5");
    EXPECT_EQ(numberText(-1), "0");
    EXPECT_EQ(numberText(0.004), "0");
    EXPECT_EQ(angleText(-12.5), "-13\xc2\xb0");
    // -12.5 goes away from zero to -13, but an absurdly large angle reads as zero.
    EXPECT_EQ(angleText(1e12), "0\xc2\xb0");
    EXPECT_EQ(tenthsText(2.5), "2.5");
    EXPECT_EQ(tenthsText(3), "3");
    EXPECT_EQ(tenthsText(0.04), "0");
    // 0.25 and 0.75 are exact in binary, so these are true ties: 2.5 tenths goes to 2 and 7.5
    // tenths to 8. Large values stop at 3600.
    EXPECT_EQ(tenthsText(0.25), "0.2") << "ties to even";
    EXPECT_EQ(tenthsText(0.75), "0.8");
    EXPECT_EQ(tenthsText(5000), "3600");
    EXPECT_EQ(tenthsText(-2), "0");
    EXPECT_EQ(tenthsText(std::nan("")), "0");
}

TEST(UnitText, distancesInTheUnitAndTheirLimits)
{
    const double nan = std::nan("");
    struct Row {
        double mm;
        bool inches;
        double rounded, floored;
    };
    // The step is a tenth in inches and a whole number in millimetres. 30.4 mm is 1.19685 in,
    // which rounds to 1.2 and floors to 1.1. The floor forgives a tiny error, or 29.9999999 would
    // show as 29.
    for (const Row& r : std::initializer_list<Row>{
             {127, true, 5, 5},          // 5 in exactly
             {30.4, true, 1.2, 1.1},     // 1.19685 in
             {12.5, false, 13, 12},      // halves away from zero
             {29.9999999, false, 30, 30}, // a rounding error short of 30
             {-4, false, 0, 0},
             {nan, true, 0, 0},
             {INFINITY, false, 0, 0},
         }) {
        EXPECT_EQ(distanceInUnit(r.mm, r.inches), r.rounded) << r.mm;
        EXPECT_EQ(distanceFloorInUnit(r.mm, r.inches), r.floored) << r.mm;
    }
    EXPECT_EQ(distanceLimitText(30.0, false, 29.9999999), "30");
    EXPECT_EQ(distanceLimitText(40.0, false, 35.7), "35") << "the limit floors";
    EXPECT_EQ(distanceLimitText(12.0, false, 35.7), "12");
    // Here the inch text keeps its decimal, while distanceText gives "5" for the same 127 mm.
    EXPECT_EQ(distanceLimitText(127, true, 1000), "5.0") << "no \".0\" is dropped";
    EXPECT_EQ(distanceLimitText(nan, true, 1000), "0.0");
}

TEST(UnitText, typedValuesBecomeMillimetresOnTheUnitsStepWithinTheLimit)
{
    struct Row {
        double value;
        bool inches;
        double limitMm;
        std::optional<double> mm;
    };
    // The value is rounded to the unit's step and held to the limit floored on that same step. For
    // 12.34 in with 300 mm, the limit is 11.81 in, floored to 11.8, and 11.8 * 25.4 = 299.72. A
    // negative value becomes 0, but a non-finite one gives no value at all.
    for (const Row& r : std::initializer_list<Row>{
             {12.34, false, 300, 12},        // a grille distance in millimetres
             {12.34, true, 300, 299.72},     // 11.8 in, the limit floored to a tenth
             {12.3, true, 5000, 312.42},     // the room's distance in inches
             {0.25, true, 5000, 7.62},       // a half tenth goes away from zero
             {12.5, false, 300, 13},
             {200, false, 141, 141},         // a radius past the cone stops at it
             {7, true, 141, 139.7},          // 5.5 in: 141 mm floored to tenths
             {-3, false, 300, 0},
             {std::nan(""), false, 300, std::nullopt},
             {INFINITY, true, 300, std::nullopt},
         }) {
        const std::optional<double> got = toMillimetres(r.value, r.inches, r.limitMm);
        // This has to stop the test on a mismatch, because the comparison below reads r.mm and
        // would otherwise read an empty optional.
        ASSERT_EQ(got.has_value(), r.mm.has_value()) << r.value;
        if (got) {
            EXPECT_NEAR(*got, *r.mm, 1e-9) << r.value << (r.inches ? " in" : " mm");
        }
    }
}

TEST(UnitText, theHundredthGridAndTheScanStep)
{
    struct Grid {
        double mm, clean;
    };
    // -1 marks a refused value. The range of 0 to 10000 applies before rounding: 10000.004 is
    // refused although it would round to 10000.
    for (const Grid& g : std::initializer_list<Grid>{
             {12.3456, 12.35}, {0.005, 0.01}, {10000, 10000}, {10000.004, -1}, {-0.001, -1},
             {std::nan(""), -1}, {INFINITY, -1}}) {
        EXPECT_EQ(cleanMm(g.mm), g.clean) << g.mm;
    }
    struct Step {
        double mm;
        bool valid;
    };
    // A step must lie from 1 to 50 and also on the hundredth grid, so 2.35 passes and 2.345 does
    // not.
    for (const Step& s : std::initializer_list<Step>{
             {1, true}, {50, true}, {2.35, true}, {0.99, false}, {50.01, false}, {2.345, false},
             {std::nan(""), false}, {INFINITY, false}}) {
        EXPECT_EQ(isValidScanStep(s.mm), s.valid) << s.mm;
    }
}

TEST(UnitText, frequenciesAndRates)
{
    struct Row {
        double hz;
        const char* text;
        bool kHz;
    };
    // The unit is chosen after rounding: 999.6 becomes 1000 and so reads "1" in kHz, while 999.4
    // stays at 999 Hz. In kHz three significant digits remain, with ties to even: 1015 is 101.5
    // hundredths and gives 1.02.
    for (const Row& r : std::initializer_list<Row>{
             {80, "80", false},
             {999.4, "999", false},
             {999.6, "1", true},
             {1005, "1", true}, // 100.5 rounds to even
             {1015, "1.02", true},
             {1250, "1.25", true},
             {1060, "1.06", true},
             {2000, "2", true},
             {9999.6, "10", true},
             {12500, "12.5", true},
             {12250, "12.2", true}, // 122.5 rounds to even
             {20000, "20", true},
             {0, "0", false},
             {-5, "0", false},
             {std::nan(""), "0", false},
         })
        EXPECT_EQ(hzNumberText(r.hz), (HzNumber{r.text, r.kHz})) << r.hz;
    EXPECT_EQ(frequencyText(80), "80 Hz");
    EXPECT_EQ(frequencyText(1250), "1.25 kHz");

    struct Rate {
        double rate;
        const char* text;
    };
    // Ties go up here, so 22050 gives 22.1, whereas hzNumberText rounds its ties to even.
    for (const Rate& r : std::initializer_list<Rate>{
             {44100, "44.1"}, {48000, "48"}, {88200, "88.2"}, {96000, "96"}, {22050, "22.1"}, // 220.5 rounds up
             {0, "0"}, {std::nan(""), "0"}})
        EXPECT_EQ(kHzText(r.rate), r.text) << r.rate;
}

namespace {
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds the byte value 3, meaning groups of three digits, not the character "3".
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST(UnitText, aDecimalCommaLocaleChangesNothing)
{
    // The locale takes ownership of the facet, so nothing deletes it here. The texts are made
    // while the comma locale is global, and it is put back before any check runs.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    const std::string texts[] = {distanceText(25, false), numberText(1234.5), tp::num(1234.56),
                                 tp::svgCircle(0.5, 1.25, 2, "")};
    std::locale::global(previous);
    EXPECT_EQ(texts[0], "2.5");
    EXPECT_EQ(texts[1], "1234.5");
    EXPECT_EQ(texts[2], "1234.6");
    EXPECT_EQ(texts[3], "<circle cx=\"0.5\" cy=\"1.3\" r=\"2\" />");
}
