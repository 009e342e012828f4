/*
 * Tests foldName and foldText, whose keys decide whether two names clash, and the small functions
 * that turn free text into words for file names. Fixed pairs and exact keys come first, then the
 * tables behind the fold, then seeded random text for the general rules: valid text stays valid,
 * invalid bytes pass through, and a key folds to itself. The helper utf8 encodes by hand, so the
 * random input does not depend on the code under test.
 */
#include "export/Fold.h"
#include "export/FoldTable.h"
#include "export/Names.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace tarn::exportplan;

namespace {

// Encodes one code point in one to four bytes: U+00E9 gives 0xC3 0xA9, from 0xC0 | 3 and 0x80 |
// 0x29. Nothing is checked, so the caller must keep out surrogates and values above 0x10FFFF; the
// ranges used below do.
std::string utf8(std::uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string repeat(const std::string& piece, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += piece;
    return s;
}

} // namespace

TEST(Fold, equalAndUnequalKeys)
{
    struct Case
    {
        std::string a, b;
        bool same;
    };
    // In "\xff" "A" the literal is split because a hex escape takes in all the hex digits that
    // follow it, and A is one.
    const Case cases[] = {
        {"Ab", "aB", true},
        {"Stra\u00dfe", "STRASSE", true},
        {"\u2126mega", "\u03c9mega", true},                   // ohm sign and omega
        {"\u212a", "k", true},                                // kelvin sign
        {"\u00c9", "E\u0301", true},                          // precomposed or not
        {"\u00e9", "e", false},                               // marks are never dropped
        {"\u1e09", "c\u0327\u0301", true},                    // decomposed into class order
        {"c\u0301\u0327", "c\u0327\u0301", true},             // cedilla (202) before acute (230)
        {"a\u0301\u0300", "a\u0300\u0301", false},            // equal classes keep their order
        {"a\u0483\u0327", "a\u0327\u0483", true},             // U+0483 counts as 230
        {"a\u0591\u0301", "a\u0301\u0591", false},            // a Hebrew accent is outside the runs
        {"\u1fb3", "\u03b1\u0345", true},                     // ypogegrammeni
        {"\u03b1\u0345\u0301", "\u03b1\u0301\u03b9", true},  // U+0345 sorts as 240, then is iota
        {"\u10a0", "\u2d00", false},                          // Georgian is not folded
        {"\uac01", "\u1100\u1161\u11a8", true},               // Hangul syllables split into jamo
        {"\xff" "A", "\xff" "a", true},
        {"\xc0\xaf", "/", false},                             // an overlong form stays two bytes
        {"\xc3", "\xc3\x83", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " | " + c.b);
        EXPECT_EQ(foldName(c.a) == foldName(c.b), c.same);
    }

    struct Key
    {
        std::string text, key;
    };
    // These pin the key itself, where the pairs above compare two keys. The string with a zero
    // byte needs its length, or it would end at the zero. The last text has 36 marks: twelve
    // U+0327 (class 202) move ahead, while U+0301 and U+0300, both 230, keep taking turns.
    const Key keys[] = {
        {"Stra\u00dfe", "strasse"},
        {"\u0130", "i\u0307"},
        {"\u00b5", "\u03bc"},
        {"\u1fb3", "\u03b1\u03b9"},
        {"\u1f8a", "\u03b1\u0313\u0300\u03b9"},
        {"\uac00", "\u1100\u1161"},
        {"\uac01", "\u1100\u1161\u11a8"},
        {"\xff\x41", "\xff\x61"},
        {"\xc0\xaf", "\xc0\xaf"},
        {"\xed\xa0\x80", "\xed\xa0\x80"},           // a surrogate's bytes
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},   // above U+10FFFF
        {"\xe2\x82", "\xe2\x82"},                   // cut short
        {"", ""},
        {std::string("A\0B", 3), std::string("a\0b", 3)},
        // A run longer than 32 marks: sorted by class, equal classes in order.
        {std::string("a").append(repeat("\u0301\u0327\u0300", 12)),
         std::string("a").append(repeat("\u0327", 12)).append(repeat("\u0301\u0300", 12))},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(foldName(k.text), k.key);
        EXPECT_EQ(foldText(k.text.data(), k.text.size()), k.key);
    }
}

TEST(Fold, tableCountAndEntries)
{
    using namespace tarn::exportplan::detail;
    ASSERT_EQ(kFoldTableSize, 1112u);
    const auto inRange = [](std::uint32_t cp) {
        return (cp >= 0x80 && cp <= 0x58F) || (cp >= 0x1E00 && cp <= 0x1FFF) || (cp >= 0x2100 && cp <= 0x214F);
    };
    for (std::size_t i = 0; i < kFoldTableSize; ++i) {
        EXPECT_TRUE(inRange(kFoldTable[i].codePoint)) << i;
        // The lookup below relies on this: with no entry that replaces by nothing, an empty result
        // there can stand for a code point without an entry.
        EXPECT_NE(kFoldTable[i].replacement[0], 0) << i;
        if (i > 0) {
            EXPECT_LT(kFoldTable[i - 1].codePoint, kFoldTable[i].codePoint) << i;
        }
    }
    struct Spot
    {
        std::uint16_t cp;
        std::vector<std::uint16_t> replacement;
    };
    // U+0345 has no entry, and U+1F82 ends in it unchanged. It becomes iota outside this table,
    // after the marks are sorted, which is why the keys of U+1FB3 and U+1F8A above end in U+03B9.
    const Spot spots[] = {
        {0x00C0, {0x61, 0x300}}, {0x00DF, {0x73, 0x73}}, {0x00B5, {0x3BC}},  {0x0130, {0x69, 0x307}},
        {0x212A, {0x6B}},        {0x2126, {0x3C9}},      {0x0345, {}},       {0x00E0, {0x61, 0x300}},
        {0x1F82, {0x3B1, 0x313, 0x300, 0x345}},           {0x00E6, {}},
    };
    for (const Spot& s : spots) {
        const auto* end = kFoldTable + kFoldTableSize;
        const auto* found = std::find_if(kFoldTable, end, [&](const FoldEntry& e) { return e.codePoint == s.cp; });
        std::vector<std::uint16_t> got;
        // Zeros pad a replacement shorter than four units. When nothing is found the loop does not
        // run, so end is not dereferenced.
        for (std::size_t k = 0; found != end && k < 4; ++k) {
            if (found->replacement[k] != 0)
                got.push_back(found->replacement[k]);
        }
        EXPECT_EQ(got, s.replacement) << std::hex << s.cp;
    }
    // The index is the distance from U+0300: 0x27 is the cedilla U+0327 and 0x45 is U+0345.
    EXPECT_EQ(kCombiningClass[0x00], 230);
    EXPECT_EQ(kCombiningClass[0x27], 202);
    EXPECT_EQ(kCombiningClass[0x45], 240);
    EXPECT_EQ(kCombiningClass[0x4F], 0);
    EXPECT_EQ(kCombiningClass[0x34], 1);
}

TEST(Fold, seededTextsKeepValidityAndInvalidBytes)
{
    std::mt19937 rng(20240611);
    // Code points where the fold does something, and some where it does not.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {
        {0x20, 0x7E},     {0x80, 0x58F},     {0x300, 0x36F},   {0x483, 0x487}, {0x1E00, 0x1FFF},
        {0x2100, 0x214F}, {0xAC00, 0xD7A3},  {0x10A0, 0x10FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    const auto randomValid = [&](int maxChars) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(0, maxChars)(rng);
        for (int i = 0; i < n; ++i) {
            // The range is drawn before the code point, so the range of five marks from U+0483 is
            // as likely as the one of a million values from U+10000.
            const auto& r = ranges[std::uniform_int_distribution<std::size_t>(0, ranges.size() - 1)(rng)];
            s += utf8(std::uniform_int_distribution<std::uint32_t>(r.first, r.second)(rng));
        }
        return s;
    };
    // An empty valid piece lets two of these meet: E2 82 then 80 is U+2080, which has no fold, so
    // the comparison still holds. A bare C3 added here would break it, since C3 80 is U+00C0 and
    // folds to "a" and U+0300.
    const std::string bad[] = {"\x80", "\xbf", "\xc0\xaf", "\xc1\x81", "\xe0\x80\xaf", "\xed\xa0\x80",
                               "\xf4\x90\x80\x80", "\xf5", "\xff", "\xe2\x82", "\xf0\x9f\x98"};
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomValid(12);
        const std::string key = foldName(text);
        ASSERT_TRUE(text.empty() || korvex::platform::utf8CodePoints(key)) << round;
        EXPECT_EQ(foldName(key), key) << "a key folds to itself, round " << round;

        // Invalid bytes between valid pieces come out as they went in, and the
        // pieces around them fold as they would alone.
        std::string joined, folded;
        // The invalid bytes also keep the pieces apart. Joined directly, a mark that opens one
        // piece could be sorted in among the marks that end the piece before.
        for (int piece = 0; piece < 4; ++piece) {
            const std::string b = bad[std::uniform_int_distribution<std::size_t>(0, std::size(bad) - 1)(rng)];
            const std::string v = randomValid(4);
            joined += b + v;
            folded += b + foldName(v);
        }
        ASSERT_EQ(foldName(joined), folded) << round;

        // Any bytes at all, in a buffer of their exact size: nothing is read
        // beyond it, and the key is stable.
        std::vector<char> noise(std::uniform_int_distribution<std::size_t>(0, 24)(rng));
        for (char& c : noise)
            c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        const std::string noiseKey = foldText(noise.data(), noise.size());
        EXPECT_EQ(foldName(noiseKey), noiseKey) << round;
    }
}

TEST(Fold, cabWordsCodesAndInitials)
{
    // 80 bytes against a limit of 32: sixteen two-byte letters fill it exactly. With "a" in front,
    // fifteen make 31 bytes and the next would end at 33, so it is dropped whole.
    const std::string twoByte40 = repeat("\u00e9", 40);
    const std::string letters40 = repeat("abcd", 10);
    struct Case
    {
        const char* what;
        std::string got, want;
    };
    // cabWord takes the filtered cabinet name, then the word from the model, then "Cab". cabName
    // filters too, but returns nothing when the result equals the model's word, as "OrangePPC412"
    // does. initials takes a word's first character if it is an ASCII letter or digit: "Ærø" gives
    // nothing, not "R". Initials and codes both stop at eight characters.
    const Case cases[] = {
        {"cabFilter", cabFilter("OR 412 (2x12)"), "OR4122x12"},
        {"cabFilter", cabFilter(letters40), letters40.substr(0, 32)},
        {"cabFilter", cabFilter("\u00e4-9_Z"), "-9Z"},
        {"defaultCab", defaultCab("Orange PPC412 / 4x12"), "OrangePPC4124x12"},
        {"defaultCab", defaultCab(twoByte40), repeat("\u00e9", 16)},
        {"defaultCab", defaultCab(std::string("a").append(twoByte40)), std::string("a").append(repeat("\u00e9", 15))}, // never half a character
        {"defaultCab", defaultCab("  ? ?? "), "Cab"},
        {"defaultCab", defaultCab(""), "Cab"},
        {"cabWord", cabWord("OR412", "Orange PPC412"), "OR412"},
        {"cabWord", cabWord("\u00e4", "Orange PPC412"), "OrangePPC412"},
        {"cabWord", cabWord("", "?"), "Cab"},
        {"cabName", cabName("  or412 ", "Orange PPC412"), "or412"},
        {"cabName", cabName("OrangePPC412", "Orange PPC412"), ""},
        {"cabName", cabName("\u00e4", "Orange PPC412"), ""},
        {"cabName", cabName(" \t\n", "Orange PPC412"), ""},
        {"cabName", cabName("OR 412 (2x12)", ""), "OR4122x12"},
        {"initials", initials("Blue Sky"), "BS"},
        {"initials", initials("north-east wind"), "NEW"},
        {"initials", initials("\u00c6r\u00f8 Island"), "I"},
        {"initials", initials("a b c d e f g h i j k l"), "ABCDEFGH"},
        {"initials", initials(" \tjo__ann-9 'x"), "JA9"},
        {"codeOf", codeOf("x_1-y"), "x1y"},
        {"codeOf", codeOf("abcdefghijk"), "abcdefgh"},
        {"codeOf", codeOf("\u00e9!"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}
