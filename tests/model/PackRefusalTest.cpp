#include "model/PackReason.h"
#include "model/PackRefusal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarn::pack::detail::Refused;

TEST(PackRefusal, RefuseThrowsByValue)
{
    try {
        tarn::pack::detail::refuse(2, "the file is larger than a pack can be", "more than 268435456 bytes");
        FAIL() << "refuse returned";
    } catch (const Refused& r) {
        EXPECT_EQ(r, (Refused{2, "the file is larger than a pack can be", "more than 268435456 bytes", 0}));
    }
}

TEST(PackRefusal, MakeRefusedPrefixesTheMessage)
{
    const Refused r = tarn::pack::makeRefused("The pack could not be opened", 2,
                                              "the file is larger than a pack can be", "take 3, channel 2", 4);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.message, "The pack could not be opened: the file is larger than a pack can be");
    EXPECT_EQ(r.detail, "take 3, channel 2");
    EXPECT_EQ(r.formatStep, 4);
}

TEST(PackRefusal, ResultHoldsOneSide)
{
    tarn::pack::Result<std::vector<int>> good(std::vector<int>{1, 2, 3});
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value().size(), 3u);
    const std::vector<int> taken = std::move(good).value();
    EXPECT_EQ(taken.back(), 3);

    const tarn::pack::Result<std::vector<int>> bad(Refused{10, "it was cancelled", "", 0});
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.refused().code, 10);
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);
}

struct ReasonCase
{
    int kind;
    int code;
    int formatStep;
    const char* text;
};

class PackReasonText : public testing::TestWithParam<ReasonCase> {};

TEST_P(PackReasonText, ShowsTheFixedReason)
{
    const ReasonCase& c = GetParam();
    const Refused refused{c.code, "message", "detail", c.formatStep};
    EXPECT_EQ(tarn::packopen::reasonText(c.kind, refused).toStdString(), std::string(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndCodes, PackReasonText,
    testing::Values(
        ReasonCase{0, 8, 0, ""},
        ReasonCase{2, 8, 0, "it is the library in use, not a pack"},
        ReasonCase{3, 8, 0, "the zip could not be read"},
        ReasonCase{4, 8, 0, "the zip holds no pack (a .ferrowpack file)"},
        ReasonCase{5, 8, 0, "the zip holds more than one pack: unzip it and open them one by one"},
        ReasonCase{1, 0, 0, "it breaks one of a pack's rules"},
        ReasonCase{1, 1, 0, "the file could not be read, or the app's temporary folder could not be written"},
        ReasonCase{1, 2, 0, "it is larger than a pack can be"},
        ReasonCase{1, 3, 0, "it is not a Ferrow pack"},
        ReasonCase{1, 4, 0, "it is a Ferrow library, not a pack: open it with Open another library in the gear's menu"},
        ReasonCase{1, 5, 0, "a newer version of the app made it: update the app to open it"},
        ReasonCase{1, 6, 3, "it was made with a pack format this version does not know (format step 3)"},
        ReasonCase{6, 7, 0, "it is not a pack as the app writes one: its settings or its layout were changed"},
        ReasonCase{1, 8, 0, "the file is damaged or incomplete"},
        ReasonCase{1, 9, 0, "its contents do not match its seal: it was damaged or changed after it was made"},
        ReasonCase{1, 10, 0, "the opening was cancelled"},
        ReasonCase{1, 11, 0, "an error in the program"},
        ReasonCase{1, 12, 0, "an error in the program"},
        ReasonCase{1, -1, 0, "an error in the program"}));
