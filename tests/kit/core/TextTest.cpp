/*
 * Checks the text helpers: numbers written with few decimals, decimals parsed from input, sizes,
 * names cleaned of characters, control characters dropped or escaped, and UTF-8 text cut and
 * validated. Most tests are tables of input and expected output, where the edge rows set the rule.
 * Lengths are counted in bytes by cutBytes and in code points by firstCodePoints and utf8Ok, so
 * the multibyte rows tell the two apart.
 */
#include "kit/core/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvex::core;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
    double x;
    const char* text;
};

} // namespace

TEST(NumberText1, RoundsToTenthsWithoutNegativeZero)
{
    // Halves go away from zero: 0.05 gives 0.1 and -12.25 gives -12.3. A value that rounds to zero
    // loses its sign, so -0.04 gives "0". NaN and both infinities give "0", and 1e12 is held to
    // 100000000000 with its sign kept.
    const NumberCase cases[] = {
        { 0.0, "0" },   { 12.0, "12" },  { 12.5, "12.5" },  { -0.1, "-0.1" },
        { 0.05, "0.1" }, { 1.45, "1.5" }, { -0.04, "0" },    { 2.96, "3" },
        { -0.0, "0" },  { kNaN, "0" },   { kInf, "0" },     { -kInf, "0" },
        { 1e12, "100000000000" }, { -1e12, "-100000000000" }, { -12.25, "-12.3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText1(c.x), c.text) << c.x;
}

TEST(NumberText3, RoundsToThousandthsAndCutsZeros)
{
    // Up to three decimals stay and trailing zeros go, so 2.5 is not "2.500". The limit is lower
    // than in numberText1: 5e9 comes out as 1000000000.
    const NumberCase cases[] = {
        { 2.0, "2" },       { 2.5, "2.5" },     { 0.125, "0.125" }, { 0.001, "0.001" },
        { 1.2345, "1.235" }, { 1.0005, "1.001" }, { 0.0004, "0" },    { -1.5, "-1.5" },
        { 5e9, "1000000000" }, { kNaN, "0" },    { -0.0004, "0" },   { 0.1, "0.1" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText3(c.x), c.text) << c.x;
}

TEST(NumberText2, PrefixesAnRAndCutsZeros)
{
    // Negative numbers and NaN give an empty text instead of "0". Positive infinity is not held to
    // a limit and gives "rinf".
    const NumberCase cases[] = {
        { 10.0, "r10" }, { 0.004, "r0" }, { -1.0, "" }, { 2.5, "r2.5" }, { 3.25, "r3.25" },
        { 0.0, "r0" },   { kNaN, "" },    { kInf, "rinf" }, { -kInf, "" }, { 3.0, "r3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText2(c.x), c.text) << c.x;
}

TEST(RoundScaled, ClearsNegativeForZero)
{
    // Starts as true so that a function which sets the flag but never clears it would fail: -0.04
    // times 10 is -0.4, which rounds to 0 and must clear it.
    bool negative = true;
    EXPECT_EQ(roundScaled(-0.04, 10, negative), 0u);
    EXPECT_FALSE(negative);
    EXPECT_EQ(roundScaled(-1.45, 10, negative), 15u);
    EXPECT_TRUE(negative);
    EXPECT_EQ(roundScaled(-kInf, 10, negative), 0u);
    EXPECT_FALSE(negative);
    // 1e33 does not fit in 64 bits, and converting such a double to an integer is undefined in
    // C++, so the result has to be held at the maximum first.
    EXPECT_EQ(roundScaled(1e30, 1000, negative), std::numeric_limits<std::uint64_t>::max());
}

TEST(ParseDecimal, AcceptsOnlyPlainDecimals)
{
    struct Case {
        const char* text;
        bool allowNegative;
        std::optional<double> value;
    };
    // At least one digit is needed, on either side of the point, and a minus sign counts as valid
    // only when allowed. The limit is twelve digits, with leading zeros and decimals counted and
    // the point left out: eleven zeros, a point and a 5 pass, while twelve zeros, a point and a 5
    // are refused.
    const Case cases[] = {
        { "12.5", false, 12.5 },
        { "5.", false, 5.0 },
        { ".5", false, 0.5 },
        { "5", false, 5.0 },
        { "-3", true, -3.0 },
        { "-3", false, std::nullopt },
        { "1,5", false, std::nullopt },
        { "1e3", false, std::nullopt },
        { "+1", false, std::nullopt },
        { "1.2.3", false, std::nullopt },
        { ".", false, std::nullopt },
        { "", false, std::nullopt },
        { "-", true, std::nullopt },
        { " 1", false, std::nullopt },
        { "1 ", false, std::nullopt },
        { "123456789012", false, 123456789012.0 },
        { "1234567890123", false, std::nullopt },
        { "000000000000.5", false, std::nullopt },
        { "00000000000.5", false, 0.5 },
        { "1234567.89012", false, 1234567.89012 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDecimal(c.text, c.allowNegative), c.value) << '"' << c.text << '"';
}

TEST(SizeText, RoundsDownToKibOrMib)
{
    EXPECT_EQ(sizeText(0), "0 KiB");
    EXPECT_EQ(sizeText(1023), "0 KiB");
    // One byte below 1 MiB is still shown in KiB and rounded down, 1023 and not 1024.
    EXPECT_EQ(sizeText(1048575), "1023 KiB");
    EXPECT_EQ(sizeText(1048576), "1 MiB");
    EXPECT_EQ(sizeText(5 * 1048576 + 1), "5 MiB");
}

TEST(SanitizeName, RemovesForbiddenCharactersAndTrims)
{
    EXPECT_EQ(sanitizeName("  My: Cab?  "), "My Cab");
    EXPECT_EQ(sanitizeName(" /\\:*?\"<>| \t"), "");
    EXPECT_EQ(sanitizeName("\tCaf\xC3\xA9\n"), "Caf\xC3\xA9");
    // Blanks inside a name stay as they are, so removing the colon leaves two in a row.
    // sanitizeToken drops inner blanks too.
    EXPECT_EQ(sanitizeName("a : b"), "a  b");
    EXPECT_EQ(sanitizeToken(" a b/c "), "abc");
    EXPECT_EQ(sanitizeToken("x\ty\x01z"), "xyz");
}

TEST(Controls, DroppedFromNamesAndEscapedForShowing)
{
    const struct
    {
        std::string text;
        std::string without;
        std::string escaped;
    } cases[] = {
        {"plain \xC3\xA9", "plain \xC3\xA9", "plain \xC3\xA9"},
        {std::string("a\0b\x1b\x7f", 5), "ab", "a\\x00b\\x1B\\x7F"},
        {"SM57\xE2\x80\xAEgnp.exe", "SM57gnp.exe", "SM57\\u202Egnp.exe"},
        {"\xC2\x85\xC2\x9F\xC2\xA0", "\xC2\xA0", "\\u0085\\u009F\xC2\xA0"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "",
         "\\u200E\\u200F\\u2028\\u2029\\u202A\\u202B\\u202C\\u202D"},
        {"\xE2\x81\xA6x\xE2\x81\xA9\xD8\x9C", "x", "\\u2066x\\u2069\\u061C"},
        {"\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"}, // neighbours of the controls stay
        {"\xE2\x80", "\xE2\x80", "\xE2\x80"},             // a cut sequence is no control
        {"a\\b", "a\\b", "a\\\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(withoutControls(c.text), c.without);
        EXPECT_EQ(escapeControls(c.text), c.escaped);
    }
    EXPECT_EQ(sanitizeToken(" SM57\xE2\x80\xAE gnp\xC2\x85 "), "SM57gnp");
    // The tab inside the name goes as a control character, while the plain blank stays.
    EXPECT_EQ(sanitizeName("a\xE2\x81\xA7 b\tc"), "a bc");
}

TEST(CutBytes, EndsOnACharacterBoundary)
{
    EXPECT_EQ(cutBytes("abc", 3), "abc");
    EXPECT_EQ(cutBytes("abc", 2), "ab");
    EXPECT_EQ(cutBytes("a\xD0\x96", 2), "a");
    // The fifth byte lies inside the second three-byte character, so the cut falls back to byte 3.
    EXPECT_EQ(cutBytes("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
    // The first character needs four bytes; with three allowed nothing is left.
    EXPECT_EQ(cutBytes("\xF0\x9F\x8E\xB8x", 3), "");
    EXPECT_EQ(cutBytes("\xF0\x9F\x8E\xB8x", 4), "\xF0\x9F\x8E\xB8");
    EXPECT_EQ(cutBytes("", 0), "");
}

TEST(FirstCodePoints, CutsBeforeALeadByteOnly)
{
    std::string twoByte;
    for (int i = 0; i < 250; ++i)
        twoByte += "\xC3\xA9";
    const std::string_view cut = firstCodePoints(twoByte, 200);
    // 200 characters of two bytes each make 400 bytes.
    EXPECT_EQ(cut.size(), 400u);
    EXPECT_TRUE(utf8Ok(cut, 200));
    EXPECT_EQ(firstCodePoints("a\xE2\x82\xAC" "b", 2), "a\xE2\x82\xAC");
    EXPECT_EQ(firstCodePoints("a\xF0\x9F\x8E\xB8", 1), "a");
    EXPECT_EQ(firstCodePoints("abc", 3), "abc");
    EXPECT_EQ(firstCodePoints("abc", 0), "");
}

TEST(TextValidity, NamesShortAndLongTexts)
{
    // The refused forms are an overlong NUL, a surrogate, U+110000 just above the last code point,
    // and a continuation byte with no lead.
    EXPECT_FALSE(utf8Ok("\xC0\x80", 10));
    EXPECT_FALSE(utf8Ok("\xED\xA0\x80", 10));
    EXPECT_FALSE(utf8Ok("\xF4\x90\x80\x80", 10));
    EXPECT_FALSE(utf8Ok("\x80", 10));
    EXPECT_TRUE(utf8Ok("\xE2\x82\xAC", 1));
    EXPECT_FALSE(utf8Ok("\xE2\x82\xAC\xE2\x82\xAC", 1));

    const std::string long201(201, 'a');
    EXPECT_FALSE(nameOk(long201));
    EXPECT_TRUE(textOk(long201));
    EXPECT_TRUE(nameOk(std::string(200, 'a')));
    // All 400 NUL bytes are replaced by 200 two-byte characters, which shows that the limit of 200
    // counts characters and not bytes.
    EXPECT_TRUE(nameOk(std::string(200 * 2, '\0').replace(0, 400, [] {
        std::string s;
        for (int i = 0; i < 200; ++i)
            s += "\xC3\xA9";
        return s;
    }())));

    EXPECT_FALSE(nameOk(""));
    EXPECT_FALSE(nameOk(" a"));
    EXPECT_FALSE(nameOk("a "));
    EXPECT_TRUE(nameOk("a b"));
    EXPECT_FALSE(shortTextOk(""));
    EXPECT_TRUE(shortTextOk(" a "));
    // textOk refuses a text of blanks alone but takes a single tab; shortTextOk accepts blanks at
    // both ends, where nameOk refuses them.
    EXPECT_FALSE(textOk("   "));
    EXPECT_TRUE(textOk("\t"));
    EXPECT_FALSE(textOk(""));
    EXPECT_TRUE(textOk(std::string(20000, 'x')));
    EXPECT_FALSE(textOk(std::string(20001, 'x')));
}

TEST(FieldChanged, IgnoresSurroundingBlanks)
{
    EXPECT_EQ(trimBlanks(" \t\r\na b\n\r\t "), "a b");
    EXPECT_EQ(trimBlanks("\r\n"), "");
    // Both sides are compared after trimBlanks, so a field of blanks equals an empty one, while a
    // blank between letters still counts as a change.
    EXPECT_FALSE(fieldChanged("abc", " abc\n"));
    EXPECT_FALSE(fieldChanged("", "  "));
    EXPECT_FALSE(fieldChanged("\t\r\n", ""));
    EXPECT_TRUE(fieldChanged("a", "b"));
    EXPECT_TRUE(fieldChanged("a b", "ab"));
}
