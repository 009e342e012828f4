/*
 * Checks how environment settings become a system language and then a supported code, how counts
 * map to plural categories, and how app texts choose their plural form. A system language such as
 * de_AT keeps its region, and uiLanguageCode cuts it to de or falls back to en. The language
 * override is shared by the whole process, so it is set through a guard that empties it at the end
 * of its scope.
 */
#include "kit/core/AppTexts.h"
#include "kit/core/Language.h"

#include <gtest/gtest.h>

#include <string>

using korvex::core::PluralCategory;
using korvex::core::pluralCategory;

namespace {

// Sets the language override for one test and clears it afterwards.
struct LanguageFor {
    // Writes through the returned reference into the shared override. Guards do not nest: the
    // destructor clears the value instead of restoring an earlier one.
    explicit LanguageFor(const char* code) { korvex::core::languageOverride() = code; }
    ~LanguageFor() { korvex::core::languageOverride() = juce::String(); }
};

// The first four fields are the variables in order of precedence, with nullptr for one that is not
// set; the last two are the expected results.
struct EnvironmentCase {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* system;
    const char* code;
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.system; }

class LanguageFromEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

} // namespace

TEST_P(LanguageFromEnvironment, CutAndChecked)
{
    const EnvironmentCase& c = GetParam();
    // An empty variable counts as not set, but C or POSIX is an answer and ends the search: POSIX
    // in lcAll gives en although lang says de_DE. Of a list such as ":uk_UA:de", the first entry
    // that is not empty wins, even with lang at C. The encoding and the @ modifier are cut off.
    const std::string system = korvex::core::systemLanguage(c.language, c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(system, c.system);
    EXPECT_EQ(korvex::core::uiLanguageCode(juce::String(system)).toStdString(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LanguageFromEnvironment,
    ::testing::Values(EnvironmentCase { nullptr, nullptr, nullptr, "de_AT.UTF-8", "de_AT", "de" },
                      EnvironmentCase { nullptr, nullptr, nullptr, "pt_BR", "pt_BR", "pt" },
                      EnvironmentCase { nullptr, nullptr, nullptr, "C", "en", "en" },
                      EnvironmentCase { nullptr, nullptr, nullptr, "C.UTF-8", "en", "en" },
                      EnvironmentCase { nullptr, "POSIX", nullptr, "de_DE", "en", "en" },
                      EnvironmentCase { nullptr, nullptr, nullptr, nullptr, "en", "en" },
                      EnvironmentCase { "", "", "", "", "en", "en" },
                      EnvironmentCase { "fr:de", nullptr, nullptr, "de_DE.UTF-8", "fr", "fr" },
                      EnvironmentCase { ":uk_UA:de", nullptr, nullptr, "C", "uk_UA", "uk" },
                      EnvironmentCase { nullptr, "ru_RU.KOI8-R", "de_DE", "en_US", "ru_RU", "ru" },
                      EnvironmentCase { nullptr, nullptr, "cs_CZ.UTF-8", "en_US", "cs_CZ", "cs" },
                      EnvironmentCase { nullptr, nullptr, nullptr, "sr_RS@latin", "sr_RS", "en" },
                      EnvironmentCase { nullptr, nullptr, nullptr, "tr_TR.UTF-8@euro", "tr_TR", "tr" }));

TEST(UiLanguage, CodesAreCutLowerCasedAndChecked)
{
    // The part before the first separator must be a supported code after trimming and lowering.
    // "-de" has nothing there and "German" is not shortened to a code, so both give en, as do zh
    // and sv.
    for (const auto& [system, code] : std::initializer_list<std::pair<const char*, const char*>> {
             { "de-AT", "de" }, { "pt_BR", "pt" }, { "zh-Hans-CN", "en" }, { "sv-SE", "en" }, { "EN-gb", "en" },
             { " it ", "it" }, { "RO", "ro" }, { "", "en" }, { "German", "en" }, { "de-", "de" }, { "-de", "en" } })
        EXPECT_EQ(korvex::core::uiLanguageCode(juce::String(system)).toStdString(), code) << system;
    const auto code = korvex::core::uiLanguage();
    // The language of the machine running the test is unknown, so the check is that converting the
    // result again leaves it as it is.
    EXPECT_EQ(code, korvex::core::uiLanguageCode(code)) << "the process's own value is one of the codes";
}

TEST(PluralCategories, ByLanguage)
{
    // Codes are matched exactly: "fra", "RU" and the empty string take the plain rule of One for 1
    // and Other for the rest, so 21 in "RU" is Other.
    struct Case {
        const char* language;
        // The sign is ignored, so -21 counts like 21. INT64_MIN is listed because its magnitude
        // does not fit in the type; it ends in 08, which is Many in Russian.
        std::int64_t count;
        PluralCategory category;
    };
    // Russian and Ukrainian go by the last digits: 21 and 101 are One, 22 and 104 Few, but 11, 12
    // and 114 Many. Polish keeps One for exactly 1, so 21 is Many. Czech has Few for 4 but not for
    // 22. Romanian looks at the last two digits: 119 and 101 are Few, 120 is Other. In French,
    // Italian and Portuguese, whole millions are Many, yet 1000001 is Other.
    const Case cases[] = {
        { "ru", 1, PluralCategory::One },     { "ru", 21, PluralCategory::One },    { "ru", 11, PluralCategory::Many },
        { "ru", 22, PluralCategory::Few },    { "ru", 12, PluralCategory::Many },   { "ru", 0, PluralCategory::Many },
        { "uk", 101, PluralCategory::One },   { "uk", 114, PluralCategory::Many },  { "uk", 104, PluralCategory::Few },
        { "pl", 0, PluralCategory::Many },    { "pl", 1, PluralCategory::One },     { "pl", 22, PluralCategory::Few },
        { "pl", 21, PluralCategory::Many },   { "pl", 13, PluralCategory::Many },   { "fr", 0, PluralCategory::One },
        { "fr", 1, PluralCategory::One },     { "fr", 2, PluralCategory::Other },   { "fr", 1000000, PluralCategory::Many },
        { "pt", 2000000, PluralCategory::Many }, { "es", 0, PluralCategory::Other }, { "es", 1, PluralCategory::One },
        { "it", 1000000, PluralCategory::Many }, { "it", 1000001, PluralCategory::Other },
        { "ro", 0, PluralCategory::Few },     { "ro", 1, PluralCategory::One },     { "ro", 119, PluralCategory::Few },
        { "ro", 120, PluralCategory::Other }, { "ro", 101, PluralCategory::Few },   { "ro", 20, PluralCategory::Other },
        { "cs", 1, PluralCategory::One },     { "cs", 4, PluralCategory::Few },     { "cs", 5, PluralCategory::Other },
        { "cs", 0, PluralCategory::Other },   { "cs", 22, PluralCategory::Other },  { "de", 0, PluralCategory::Other },
        { "de", 1, PluralCategory::One },     { "ru", -21, PluralCategory::One },   { "fr", -1, PluralCategory::One },
        { "fra", 0, PluralCategory::Other },  { "RU", 21, PluralCategory::Other },  { "", 1, PluralCategory::One },
        { "ru", INT64_MIN, PluralCategory::Many },
    };
    for (const Case& c : cases)
        EXPECT_EQ(pluralCategory(c.language, c.count), c.category) << c.language << " " << c.count;
}

TEST(AppTexts, ShowAsWrittenAndPluralsFallBackToEnglish)
{
    EXPECT_EQ(tarn::tr("The mix was not saved"), juce::String("The mix was not saved"));
    // A null source gives an empty text.
    EXPECT_EQ(tarn::tr(nullptr), juce::String());
    EXPECT_EQ(tarn::trPlural("{n} takes", 1), juce::String("1 take"));
    EXPECT_EQ(tarn::trPlural("{n} takes", 0), juce::String("0 takes"));
    EXPECT_EQ(tarn::trPlural("{n} takes", 2), juce::String("2 takes"));
    // The number keeps its sign in the text, while the form follows its magnitude.
    EXPECT_EQ(tarn::trPlural("{n} takes", -1), juce::String("-1 take"));
    EXPECT_EQ(tarn::trPlural("{n} sessions", 1), juce::String("1 sessions")) << "no entry: the source is the template";
    // These languages show the English forms, which must then follow the English rule. By their
    // own rules 21 is One in Russian and Ukrainian and 0 is One in French, which would give "21
    // take" and "0 take".
    for (const char* language : { "uk", "ru", "fr", "xx" }) {
        LanguageFor override(language);
        EXPECT_EQ(tarn::trPlural("{n} takes", 1), juce::String("1 take")) << language;
        EXPECT_EQ(tarn::trPlural("{n} takes", 0), juce::String("0 takes")) << language;
        EXPECT_EQ(tarn::trPlural("{n} takes", 21), juce::String("21 takes")) << language;
        // The override is returned as it was set, so even the unsupported "xx" is not turned into
        // en.
        EXPECT_EQ(korvex::core::effectiveLanguage(), juce::String(language));
    }
    // The last guard has emptied the override by now, so the process's own language applies again.
    EXPECT_EQ(korvex::core::effectiveLanguage(), korvex::core::uiLanguage());
}
