#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvex::core {

enum class PluralCategory : std::int32_t { One = 0, Few = 1, Many = 2, Other = 3 };

struct TextPair {
    const char* source; // the English text
    const char* text;   // its translation
};

struct PluralText {
    const char* source;
    PluralCategory category;
    const char* text; // the form for that category
};

// One row of a translation table: static data, nothing loaded at run time.
struct LanguageTexts {
    std::string_view language; // a lower-case code such as "de"
    const TextPair* pairs;
    std::size_t pairCount;
    const PluralText* plurals;
    std::size_t pluralCount;
};

// The languages the texts exist in, in table order.
inline constexpr std::string_view kUiLanguages[] = { "en", "de", "uk", "ru", "cs", "es",
                                                     "fr", "it", "pl", "pt", "ro", "tr" };

// The UI language code, computed once from the environment (the first entry
// of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG) and kept for the process.
juce::String uiLanguage();

// The system's language as the environment names it ("de_AT", "pt_BR"), or
// "en": codeset and modifier cut off; "C", "POSIX" or nothing mean English.
std::string systemLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang);

// A system language text cut to its code: trimmed, cut before the first "-"
// and then before the first "_", lower-cased; one of kUiLanguages, else "en".
juce::String uiLanguageCode(const juce::String& system);

// When not empty, the language of every lookup. This program never sets it.
juce::String& languageOverride();

// The override when it is not empty, else uiLanguage().
juce::String effectiveLanguage();

// The plural category of a count (its absolute value) for a two-letter code.
PluralCategory pluralCategory(std::string_view language, std::int64_t count);

// The text for `source` in the row of `language`, or `source` as written.
const char* lookUp(std::span<const LanguageTexts> table, std::string_view language, const char* source);

} // namespace korvex::core
