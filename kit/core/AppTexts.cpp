/*
 * Gives each English source text the wording for the effective language, which is asked for again
 * on every call. Plain texts go through lookUp over kTable. Counted texts pick a row and then a
 * form by plural category, falling back to the first row and at last to the source itself before
 * the count is filled in.
 */
#include "kit/core/AppTexts.h"

#include "kit/core/Language.h"
#include "kit/core/Template.h"

#include <cstring>
#include <iterator>
#include <string>

namespace tarn {

namespace {

using korvex::core::LanguageTexts;
using korvex::core::PluralCategory;
using korvex::core::PluralText;

// Keyed by the plural wording whatever the count: 1 turns "{n} takes" into "1 take".
constexpr PluralText kEnglishPlurals[] = {
    { "{n} takes", PluralCategory::One, "{n} take" },
    { "{n} takes", PluralCategory::Other, "{n} takes" },
};

constexpr LanguageTexts kTable[] = {
    { "en", nullptr, 0, kEnglishPlurals, std::size(kEnglishPlurals) },
};

const char* pluralForm(const LanguageTexts& row, std::string_view language, const char* source, std::int64_t count)
{
    const PluralCategory category = korvex::core::pluralCategory(language, count);
    for (std::size_t i = 0; i < row.pluralCount; ++i)
        if (row.plurals[i].category == category && std::strcmp(row.plurals[i].source, source) == 0)
            return row.plurals[i].text;
    return nullptr;
}

} // namespace

juce::String tr(const char* source)
{
    const std::string language = korvex::core::effectiveLanguage().toStdString();
    return juce::String::fromUTF8(korvex::core::lookUp(kTable, language, source));
}

juce::String trPlural(const char* source, std::int64_t count)
{
    if (source == nullptr)
        source = "";
    const std::string language = korvex::core::effectiveLanguage().toStdString();
    const char* form = nullptr;
    for (const LanguageTexts& row : kTable) {
        if (row.language == language) {
            form = pluralForm(row, language, source, count);
            break;
        }
    }
    // The fallback uses row 0 with that row's own plural rule, so English must stay first.
    if (form == nullptr)
        form = pluralForm(kTable[0], kTable[0].language, source, count);
    if (form == nullptr)
        form = source;
    return korvex::core::fill(juce::String::fromUTF8(form), { { "n", juce::String(count) } });
}

} // namespace tarn
