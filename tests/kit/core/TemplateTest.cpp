/*
 * Checks the filling of {key} placeholders by two overloads of fill, and the plain replacement
 * done by replaceAll. The juce::String overload goes over the template once and does not look into
 * the values it puts in. The std::string overload works through the pairs in order, so a later
 * pair also sees what an earlier value brought. FillBoth runs each case through both and keeps a
 * separate expected text for each.
 */
#include "kit/core/Template.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using korvex::core::fill;
using korvex::core::replaceAll;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FillCase {
    const char* name;
    std::string text;
    Pairs pairs;
    std::string oneTemplatePass; // the juce::String fill
    std::string pairByPair;      // the std::string fill
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillBoth : public ::testing::TestWithParam<FillCase> {};

} // namespace

TEST_P(FillBoth, SideBySide)
{
    const FillCase& c = GetParam();
    std::vector<korvex::core::FillPair> juced;
    // Only the value is converted to juce::String; the key stays a std::string.
    for (const auto& [key, value] : c.pairs)
        juced.emplace_back(key, juce::String::fromUTF8(value.c_str()));
    EXPECT_EQ(fill(juce::String::fromUTF8(c.text.c_str()), juced).toStdString(), c.oneTemplatePass);
    EXPECT_EQ(fill(c.text, c.pairs), c.pairByPair);
}

// The overloads differ in two cases. With {a} giving "{b}" and {b} giving "x", one pass stops at
// "{b}", while pair by pair goes on to "x". With n given twice, one pass uses the last value, "2",
// while pair by pair the first pair uses up the placeholder and leaves "1". The UTF-8 literals are
// split before "e" because a hex escape would take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Templates, FillBoth,
    ::testing::Values(
        FillCase { "oneKey", "Saved to {folder}.", { { "folder", "D:/irs" } }, "Saved to D:/irs.", "Saved to D:/irs." },
        FillCase { "twice", "{a} and {a}", { { "a", "1" } }, "1 and 1", "1 and 1" },
        FillCase { "unknownStays", "{unknown} {n}", { { "n", "3" } }, "{unknown} 3", "{unknown} 3" },
        FillCase { "noClosingBrace", "{n", { { "n", "3" } }, "{n", "{n" },
        FillCase { "closingAlone", "}", { { "n", "3" } }, "}", "}" },
        FillCase { "valueIsItsOwnPlaceholder", "{n}", { { "n", "{n}" } }, "{n}", "{n}" },
        FillCase { "valueBringsAPlaceholder", "{a}", { { "a", "{b}" }, { "b", "x" } }, "{b}", "x" },
        FillCase { "keyGivenTwice", "{n}", { { "n", "1" }, { "n", "2" } }, "2", "1" },
        FillCase { "placeholderInsideAnUnknownOne", "{a{b}}", { { "b", "V" } }, "{aV}", "{aV}" },
        FillCase { "caseMatters", "{N} {n}", { { "n", "1" } }, "{N} 1", "{N} 1" },
        FillCase { "emptyTemplate", "", { { "n", "1" } }, "", "" },
        FillCase { "noPairs", "x {a}", {}, "x {a}", "x {a}" },
        FillCase { "utf8", "Gr\xC3\xB6\xC3\x9F" "e {n} \xE2\x82\xAC", { { "n", "\xC3\xBC" } },
                   "Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC \xE2\x82\xAC", "Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC \xE2\x82\xAC" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Templates, ReplaceAllResumesAfterEachReplacement)
{
    // The replacement contains the key, so a search that started again inside it would never end.
    EXPECT_EQ(replaceAll("a{n}b{n}", "{n}", "{n}{n}"), "a{n}{n}b{n}{n}");
    EXPECT_EQ(replaceAll("Take {n} copy", "{n}", "12"), "Take 12 copy");
    EXPECT_EQ(replaceAll("{name}{name}", "{name}", ""), "");
    EXPECT_EQ(replaceAll("nothing", "{n}", "x"), "nothing");
    // An empty key would match at every position; the text comes back unchanged.
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
}

TEST(Templates, InitializerListFill)
{
    EXPECT_EQ(fill(juce::String("{n} files exported to {folder}"), { { "n", "3" }, { "folder", "/x" } }),
              juce::String("3 files exported to /x"));
}
