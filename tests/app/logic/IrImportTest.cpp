// The import's rules without a window: the cut and onset shift of an IR, and
// the microphone model a file's name points to.

#include "app/logic/IrImport.h"

#include "audio/IrHelpers.h"
#include "tests/app/ImportFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarn::irimport::alnumWords;
using tarn::irimport::fitIrToOnset;
using tarn::irimport::guessMicModel;
using test::import::irWithOnset;

constexpr double kRate = 48000.0;

TEST(IrImport, AnIrIsCutToTwoSecondsAndMovedOntoTheReferenceOnset)
{
    const auto reference = irWithOnset(48000, 1000);
    const auto refOnset = static_cast<std::int64_t>(tq::onsetOf(reference, kRate));
    ASSERT_GT(refOnset, 900);

    // No reference (the first file): only the cut, whatever the onset.
    const auto five = irWithOnset(5 * 48000, 3000);
    const auto cut = fitIrToOnset(five, kRate, -1, 2.0);
    ASSERT_EQ(cut.size(), 96000u);
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), five.begin()));
    EXPECT_EQ(fitIrToOnset(reference, kRate, -1, 2.0), reference);
    // On the reference already: unchanged.
    EXPECT_EQ(fitIrToOnset(reference, kRate, refOnset, 2.0), reference);
    EXPECT_TRUE(fitIrToOnset({}, kRate, refOnset, 2.0).empty());

    // 100 samples late: 100 earlier, the same length, zeros at the end.
    const auto late = fitIrToOnset(irWithOnset(48000, 1100), kRate, refOnset, 2.0);
    ASSERT_EQ(late.size(), 48000u);
    EXPECT_TRUE(std::equal(late.begin(), late.end() - 100, reference.begin()));
    EXPECT_TRUE(std::all_of(late.end() - 100, late.end(), [](double s) { return s == 0.0; }));

    // 100 samples early: 100 zeros in front, 100 samples longer.
    const auto early = fitIrToOnset(irWithOnset(48000, 900), kRate, refOnset, 2.0);
    ASSERT_EQ(early.size(), 48100u);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), early.begin()));

    // Moved later but never past the cut.
    const auto full = fitIrToOnset(irWithOnset(96000, 900), kRate, refOnset, 2.0);
    ASSERT_EQ(full.size(), 96000u);
    EXPECT_EQ(full[1000], reference[1000]);

    // The cut follows the rate: 44.1 kHz keeps 88,200 samples.
    EXPECT_EQ(fitIrToOnset(five, 44100.0, -1, 2.0).size(), 88200u);
}

TEST(IrImport, WordsAreRunsOfAsciiLettersAndDigits)
{
    EXPECT_EQ(alnumWords("Cab_SM57--cap 2"), (std::vector<std::string> { "cab", "sm57", "cap", "2" }));
    // Each byte of a non-ASCII character ends a word.
    EXPECT_EQ(alnumWords("sm57\xc3\xa9" "906"), (std::vector<std::string> { "sm57", "906" }));
    EXPECT_TRUE(alnumWords(" _-.\xe2\x82\xac").empty());
}

TEST(IrImport, TheFileNameNamesOneModelByItsLastWordElseByItsNumber)
{
    const std::vector<std::string> catalog { "Shure SM57", "Sennheiser e906", "Sennheiser MD421" };
    struct Case {
        const char* file;
        std::vector<std::string> models;
        const char* guess;
    };
    const std::vector<Case> cases {
        { "cab_sm57_cap", catalog, "Shure SM57" },
        { "CAB-SM57", catalog, "Shure SM57" },
        { "906 edge", catalog, "Sennheiser e906" },  // by its number
        { "57 cap", catalog, "" },                   // a number of two digits is no match
        { "sm57", { "Shure SM57", "Beyer SM57" }, "" }, // two exact candidates
        { "e906 421", catalog, "Sennheiser e906" },  // the exact match wins over a number match
        { "421", { "A md421", "B xx421" }, "" },     // two number candidates
        { "sm57\xc3\xa9" "906", catalog, "Shure SM57" },
        { "sm57", { "--", "Shure SM57" }, "Shure SM57" }, // a name without words is passed over
        { "room", catalog, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(guessMicModel(c.file, c.models), c.guess) << c.file;
}

} // namespace
