/*
 * Decides which language the texts appear in and which plural form a count takes. Environment
 * values are cut to a locale name and then to a code from kUiLanguages, and effectiveLanguage puts
 * the override ahead of that result. The code then selects the rule in pluralCategory and the row
 * in lookUp, both of which depend on nothing but their arguments.
 */
#include "kit/core/Language.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace korvex::core {

namespace {

// A locale name without its codeset (".UTF-8") and modifier ("@euro").
std::string localeLanguage(std::string_view name)
{
    // With neither mark present, cut is npos and the whole name is kept.
    const auto cut = name.find_first_of(".@");
    return std::string(name.substr(0, cut));
}

bool meaningful(const char* value)
{
    return value != nullptr && *value != '\0';
}

} // namespace

std::string systemLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang)
{
    std::string found;
    if (meaningful(language)) {
        std::string_view list(language);
        // Entries that come out empty are passed over: ":de:fr" yields an empty text first, then
        // "de".
        while (!list.empty() && found.empty()) {
            const auto colon = list.find(':');
            found = localeLanguage(list.substr(0, colon));
            list = colon == std::string_view::npos ? std::string_view {} : list.substr(colon + 1);
        }
    }
    if (found.empty()) {
        for (const char* value : { lcAll, lcMessages, lang }) {
            if (meaningful(value)) {
                found = localeLanguage(value);
                // The first non-empty variable decides, even if the cut leaves nothing of it: an
                // LC_ALL of ".UTF-8" ends as "en" without a look at LANG.
                break;
            }
        }
    }
    if (found.empty() || found == "C" || found == "POSIX")
        return "en";
    return found;
}

juce::String uiLanguageCode(const juce::String& system)
{
    juce::String code = system.trim();
    code = code.upToFirstOccurrenceOf("-", false, false);
    code = code.upToFirstOccurrenceOf("_", false, false);
    code = code.toLowerCase();
    for (const std::string_view known : kUiLanguages)
        if (code == juce::String(known.data(), known.size()))
            return code;
    return "en";
}

juce::String uiLanguage()
{
    static const juce::String language = uiLanguageCode(juce::String::fromUTF8(
        systemLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                       std::getenv("LANG"))
            .c_str()));
    return language;
}

juce::String& languageOverride()
{
    static juce::String language;
    return language;
}

juce::String effectiveLanguage()
{
    const juce::String& chosen = languageOverride();
    return chosen.isNotEmpty() ? chosen : uiLanguage();
}

PluralCategory pluralCategory(std::string_view language, std::int64_t count)
{
    // Negated as unsigned, because -count would overflow for the smallest int64; n is then 2^63.
    const std::uint64_t n = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::uint64_t mod10 = n % 10;
    const std::uint64_t mod100 = n % 100;
    // 22 and 104 qualify; 12 and 112 do not.
    const bool fewEnding = mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14);
    if (language == "fr" || language == "pt") {
        // 0 is One here, but Other in Spanish and Italian.
        if (n <= 1)
            return PluralCategory::One;
        return n % 1000000 == 0 ? PluralCategory::Many : PluralCategory::Other;
    }
    if (language == "es" || language == "it") {
        if (n == 1)
            return PluralCategory::One;
        // 0 is also divisible by a million, so it has to be ruled out before Many.
        return n != 0 && n % 1000000 == 0 ? PluralCategory::Many : PluralCategory::Other;
    }
    if (language == "ro") {
        if (n == 1)
            return PluralCategory::One;
        // 0, 2 to 19 and 101 to 119 are Few; 20 and 100 are Other.
        return n == 0 || (mod100 >= 1 && mod100 <= 19) ? PluralCategory::Few : PluralCategory::Other;
    }
    if (language == "cs") {
        if (n == 1)
            return PluralCategory::One;
        return n >= 2 && n <= 4 ? PluralCategory::Few : PluralCategory::Other;
    }
    if (language == "pl") {
        if (n == 1)
            return PluralCategory::One;
        return fewEnding ? PluralCategory::Few : PluralCategory::Many;
    }
    if (language == "ru" || language == "uk") {
        // 21 and 101 are One but 11 is Many, whereas Polish gives One to 1 alone.
        if (mod10 == 1 && mod100 != 11)
            return PluralCategory::One;
        return fewEnding ? PluralCategory::Few : PluralCategory::Many;
    }
    return n == 1 ? PluralCategory::One : PluralCategory::Other;
}

const char* lookUp(std::span<const LanguageTexts> table, std::string_view language, const char* source)
{
    if (source == nullptr)
        source = "";
    for (const LanguageTexts& row : table) {
        if (row.language != language)
            continue;
        for (std::size_t i = 0; i < row.pairCount; ++i)
            if (std::strcmp(row.pairs[i].source, source) == 0)
                return row.pairs[i].text;
        // The matching row ends the search. The result points either into the table or at the
        // caller's own source, so it lives only as long as that does.
        return source;
    }
    return source;
}

} // namespace korvex::core
