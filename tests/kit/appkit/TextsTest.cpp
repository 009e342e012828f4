/*
 * Looks up kit texts in chosen languages and checks that the translation table has no gaps. One
 * test sets the language override for a scope and compares what the lookup gives with the expected
 * translation or, where there is none, the source text. The other walks the table itself, row by
 * row, with the German row as the model for the rest.
 */
#include "kit/appkit/Texts.h"
#include "kit/core/Language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Sets the global language override for one scope. The destructor clears it instead of restoring
// the former value, so two of these must not overlap: the inner one would leave the outer without
// its language.
struct LanguageFor {
    explicit LanguageFor(const char* code) { korvex::core::languageOverride() = code; }
    ~LanguageFor() { korvex::core::languageOverride() = juce::String(); }
};

// Collects the {name} parts of a text. A multiset ignores their order, which a translation may
// change, but still counts repeats. "Update available: v{version}, download" gives one entry,
// "{version}"; a brace that is not closed adds nothing.
std::multiset<std::string> placeholders(const char* text)
{
    std::multiset<std::string> found;
    const std::string s(text);
    for (auto open = s.find('{'); open != std::string::npos; open = s.find('{', open + 1)) {
        const auto close = s.find('}', open);
        if (close != std::string::npos)
            found.insert(s.substr(open, close - open + 1));
    }
    return found;
}

} // namespace

TEST(KitTexts, LookedUpInTheEffectiveLanguage)
{
    {
        LanguageFor de("de");
        EXPECT_EQ(korvex::appkit::tr("Check for updates"), juce::String::fromUTF8("Nach Updates suchen"));
        EXPECT_EQ(korvex::appkit::tr("Close"), juce::String::fromUTF8("Schlie\xC3\x9F" "en"));
        EXPECT_EQ(korvex::appkit::tr("Check  for updates"), juce::String("Check  for updates"))
            << "a source with one more space is not in the table";
        EXPECT_EQ(korvex::appkit::tr("Not a kit text"), juce::String("Not a kit text"));
        EXPECT_EQ(korvex::appkit::tr(nullptr), juce::String());
    }
    {
        LanguageFor uk("uk");
        EXPECT_EQ(korvex::appkit::tr("Update available: v{version}, download"),
                  juce::String::fromUTF8("\xD0\x84 \xD0\xBE\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBB\xD0\xB5\xD0\xBD\xD0\xBD"
                                         "\xD1\x8F: v{version}, \xD0\xB7\xD0\xB0\xD0\xB2\xD0\xB0\xD0\xBD\xD1\x82\xD0\xB0"
                                         "\xD0\xB6\xD0\xB8\xD1\x82\xD0\xB8"));
    }
    // Codes that bring no translation leave the source as written. "DE" belongs here although "de"
    // above is translated.
    for (const char* asWritten : { "en", "sv", "DE" }) {
        LanguageFor other(asWritten);
        EXPECT_EQ(korvex::appkit::tr("Check for updates"), juce::String("Check for updates")) << asWritten;
    }
}

TEST(KitTexts, EveryLanguageHasEverySourceWithItsPlaceholders)
{
    const auto table = korvex::appkit::textTable();
    ASSERT_EQ(table.size(), 12u);
    // The rows follow the order of kUiLanguages; the checks below rely on it when they take row 0
    // as English and row 1 as German.
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].language, korvex::core::kUiLanguages[i]);
    EXPECT_EQ(table[0].pairCount, 0u) << "English is shown as written";

    const auto& german = table[1];
    ASSERT_EQ(german.pairCount, 15u);
    for (std::size_t row = 1; row < table.size(); ++row) {
        const auto& texts = table[row];
        // Stops the test on a mismatch, because the loop below uses one index for both this row
        // and the German one.
        ASSERT_EQ(texts.pairCount, german.pairCount) << texts.language;
        for (std::size_t i = 0; i < texts.pairCount; ++i) {
            EXPECT_STREQ(texts.pairs[i].source, german.pairs[i].source) << texts.language;
            EXPECT_GT(std::strlen(texts.pairs[i].text), 0u);
            // A text equal to its source counts as not translated.
            EXPECT_STRNE(texts.pairs[i].text, texts.pairs[i].source) << texts.language;
            EXPECT_EQ(placeholders(texts.pairs[i].text), placeholders(texts.pairs[i].source))
                << texts.language << ": " << texts.pairs[i].text;
        }
    }
}
