/*
 * Checks how takes, channels, rigs and capture times become the words and numbers of a report.
 * Tables pair inputs with exact texts, and each channel row is flattened into one string so that a
 * single comparison covers the listed fields. Missing data must arrive as an empty text, 0 or -1,
 * depending on the field. The time test runs its table once under each of two time zones.
 */
#include "ReportCheck.h"
#include "ReportFixtures.h"

#include "export/ReportRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace rd = tarn::report::detail;
using tarn::library::Id;
using tarn::library::MicModelTag;
using tarn::library::TakeChannel;

namespace {

// The field order here is the order inside the expected strings, so a field added or moved needs
// the same change in each of them. Numbers use the stream's default of six significant digits,
// which shows 48.25 in full.
std::string describe(const tarn::report::ChannelRow& c)
{
    std::ostringstream out;
    out << c.mic << '|' << c.location << '|' << c.position << '|' << c.axis << '|' << c.distance << '|' << c.input
        << '|' << c.peakDbfs << '|' << c.snrDb << '|' << c.delay << '|' << c.radius << '|' << c.slot << '|'
        << c.angle << '|' << c.aim;
    return out.str();
}

TakeChannel channel(std::optional<std::string> slot, std::optional<std::int64_t> model)
{
    TakeChannel c;
    c.slot = std::move(slot);
    if (model)
        c.setup.micModel = Id<MicModelTag>(*model);
    return c;
}

} // namespace

TEST(ReportRows, takeTitles)
{
    struct Case
    {
        std::int32_t number;
        std::optional<std::string> name;
        const char* source;
        const char* title;
    };
    // A name wins over the source: an unnamed take made from files is called an IR mix, an unnamed
    // capture keeps just its number. The explicit length 3 keeps the NUL inside the name; it must
    // come out as U+FFFD, like the invalid byte 0xFF. The expected literal is split before "b"
    // because b is a hex digit and would be read into the escape.
    const Case cases[] = {
        {3, "Bright", "capture", "Take 3 - Bright"},
        {4, std::nullopt, "file_import", "Take 4 - IR mix"},
        {5, std::nullopt, "capture", "Take 5"},
        {6, "Dark", "file_import", "Take 6 - Dark"},
        {7, std::string("a\0b", 3), "capture", "Take 7 - a\xEF\xBF\xBD" "b"},
        {8, "x\xFFy", "capture", "Take 8 - x\xEF\xBF\xBDy"},
    };
    for (const Case& c : cases) {
        tarn::library::Take take;
        take.number = c.number;
        take.name = c.name;
        take.source = c.source;
        EXPECT_EQ(tarn::takeTitle(take).toStdString(), c.title) << c.number;
    }
}

TEST(ReportRows, positionTexts)
{
    // Zero is a real radius and is printed, while a negative value or NaN means there is none and
    // leaves the word alone. With an empty word the number stands without a leading space.
    const std::tuple<const char*, double, const char*> cases[] = {
        {"Cap Edge", 35, "Cap Edge r35"}, {"room", -1, "room"},          {"Center Cap", 0, "Center Cap r0"},
        {"Cone Edge", 12.5, "Cone Edge r12.5"}, {"", 12.25, "r12.25"},  {"", -1, ""},
        {"rear", std::nan(""), "rear"},
    };
    for (const auto& [word, value, text] : cases)
        EXPECT_EQ(rd::prettyNumber(word, value), text) << word << " " << value;
}

TEST(ReportRows, channelRowsFromTheirPlacementsAndMeasurements)
{
    std::vector<TakeChannel> channels;
    // Grille A with everything stated.
    channels.push_back(channel("grille_a", 1));
    channels.back().input = 1;
    channels.back().setup.radiusMm = 35;
    channels.back().setup.angleDeg = 30;
    channels.back().setup.aimDeg = 0;
    channels.back().setup.distanceMm = 20;
    channels.back().setup.distanceUnit = "cm";
    // The first value is the peak, the third the SNR and the fifth the delay; the row shows -6.5,
    // 48.25 and 112.
    channels.back().measurements = tarn::library::ChannelMeasurements{-6.5, 40, 48.25, 0, 112, 0, 0};
    // Grille B with nothing stated, an unlisted model, SNR not measurable and a negative delay.
    channels.push_back(channel("grille_b", 9));
    channels.back().input = 2;
    channels.back().measurements = tarn::library::ChannelMeasurements{-3.5, 0, std::nullopt, 0, -7, 0, 0};
    // Grille D off-axis at the cone's edge; a distance without a unit takes the default unit.
    channels.push_back(channel("grille_d", 2));
    channels.back().setup.radiusMm = 120;
    channels.back().setup.aimDeg = 20;
    channels.back().setup.distanceMm = 25.4;
    // The room and the rear: an angle or aim they state is not theirs to have.
    channels.push_back(channel("room", 3));
    channels.back().input = 5;
    channels.back().setup.radiusMm = 40;
    channels.back().setup.angleDeg = 50;
    channels.back().setup.aimDeg = 10;
    channels.back().setup.distanceMm = 1000;
    channels.back().setup.distanceUnit = "in";
    channels.push_back(channel("rear", std::nullopt));
    // An imported IR, and a slot code that names no place.
    channels.push_back(channel(std::nullopt, 2));
    channels.back().sourceFileName = "cab.wav";
    channels.push_back(channel("grille_e", 1));

    // Distances are stored in millimetres and shown in the channel's unit: 20 mm in cm gives "2
    // cm", 1000 mm in inches 39.37, shown as "39.4 in". On a grille an unstated radius or aim
    // counts as 0 and an unstated angle as -1; elsewhere all three are -1, even when stated. The
    // unmeasurable SNR and the delay of -7 both become 0. An absent distance leaves a single
    // space.
    const char* expected[] = {
        "Shure SM57|grille|Cap Edge|On-axis|2 cm|1|-6.5|48.25|112|35|grille_a|30|0",
        "|grille|Center Cap|On-axis| |2|-3.5|0|0|0|grille_b|-1|0",
        "Sennheiser e906|grille|Cone Edge|Off-axis|1 in|0|0|0|0|120|grille_d|-1|20",
        "Royer R-121|room|room|On-axis|39.4 in|5|0|0|0|-1|room|-1|-1",
        "|rear|rear|On-axis| |0|0|0|0|-1|rear|-1|-1",
        "Sennheiser e906|||On-axis| |0|0|0|0|-1||-1|-1",
        "Shure SM57|||On-axis| |0|0|0|0|-1|grille_e|-1|-1",
    };
    const tarn::library::Take take = reporttest::capturedTake();
    const tarn::report::TakeRow row =
        tarn::report::takeRow("Take 3", take, channels, reporttest::micNames(), 12, true, std::nullopt);
    ASSERT_EQ(row.channels.size(), std::size(expected));
    for (std::size_t i = 0; i < row.channels.size(); ++i)
        EXPECT_EQ(describe(row.channels[i]), expected[i]) << i;
    EXPECT_EQ(row.title, "Take 3");
    EXPECT_EQ(row.name, "Bright");
    EXPECT_EQ(row.interface, "Scarlett 18i20");

    // The zone follows the speaker size; without a name function no model is named.
    const tarn::report::TakeRow small = tarn::report::takeRow("", take, {channels[0]}, {}, 6.5, false, std::nullopt);
    // The radius of 35 mm that is "Cap Edge" on a 12 inch speaker lies in "Center Cone" on a 6.5
    // inch one.
    EXPECT_EQ(small.channels[0].position, "Center Cone");
    EXPECT_EQ(small.channels[0].mic, "");
}

TEST(ReportRows, onlyCapturedTakesKeepRigWords)
{
    tarn::library::Take take = reporttest::capturedTake();
    EXPECT_TRUE(tarn::report::takeRow("", take, {}, {}, 12, false, reporttest::capturedWords()).rig);
    take.source = "file_import";
    take.interface.reset();
    take.name.reset();
    // The same rig words are passed as before, so their absence from the row comes from the take
    // and not from the argument.
    const tarn::report::TakeRow row = tarn::report::takeRow("", take, {}, {}, 12, false, reporttest::capturedWords());
    EXPECT_FALSE(row.rig);
    EXPECT_EQ(row.interface, "");
    EXPECT_EQ(row.name, "");
    EXPECT_TRUE(row.channels.empty());
}

TEST(ReportRows, rigWordsOfAPackRig)
{
    tarn::pack::RigEntry rig{"guitar", "cabinet", "Orange PPC412", "Celestion Vintage 30", std::nullopt, "tube",
                             "closed", "live_room", 4, 6.5, false};
    const auto fields = [](const tarn::SessionMeta& m) {
        return std::vector<std::string>{m.instrument, m.enclosure, m.cabinet, m.speaker, m.speakerCount,
                                        m.speakerSize, m.tweeter, m.back, m.amp, m.ampType, m.room, m.author, m.unit};
    };
    using V = std::vector<std::string>;
    // The look turns codes into display words, "live_room" into "Live room". Author and unit stay
    // empty because a pack's rig carries neither.
    EXPECT_EQ(fields(tarn::packreport::detail::rigWords(rig, reporttest::look())),
              (V{"Guitar", "Cabinet", "Orange PPC412", "Celestion Vintage 30", "4", "6.5", "no tweeter", "Closed", "",
                 "Tube", "Live room", "", ""}));

    rig.roomKind.reset();
    rig.ampModel = "Marshall JCM800";
    rig.speakerModel.reset();
    rig.speakerCount = -1;
    rig.speakerSizeIn = 12;
    rig.hasTweeter = true;
    // Without display words the codes pass through unchanged. Absent values become empty texts,
    // but a count of -1 is still printed as a number.
    EXPECT_EQ(fields(tarn::packreport::detail::rigWords(rig, reporttest::look(false))),
              (V{"guitar", "cabinet", "Orange PPC412", "", "-1", "12", "tweeter", "closed", "Marshall JCM800", "tube",
                 "", "", ""}));
}

TEST(ReportRows, capturedTimesInTwoZones)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        std::int64_t ms;
        const char* utc;
        const char* india;
    };
    // Milliseconds round down to whole seconds, also before 1970: -1 ms is 23:59:59 on 31 December
    // 1969, where cutting towards zero would give midnight. The rows around 2147483647 cross the
    // 32-bit limit once in milliseconds and once in seconds, and the two extremes need years of
    // nine digits.
    const Case cases[] = {
        {1, "19700101-000000", "19700101-053000"},
        {0, "19700101-000000", "19700101-053000"},
        {-1, "19691231-235959", "19700101-052959"},
        {2147483647, "19700125-203123", "19700126-020123"},
        {2147483648, "19700125-203123", "19700126-020123"},
        {2147483647000, "20380119-031407", "20380119-084407"},
        {2147483648000, "20380119-031408", "20380119-084408"},
        {1738333435999, "20250131-142355", "20250131-195355"},
        {kMax, "2922789940817-071255", "2922789940817-124255"},
        {kMin, "-2922750550516-164704", "-2922750550516-221704"},
    };
    // POSIX zone strings count westwards, so "-5:30" lies east of UTC and 14:23:55 becomes
    // 19:53:55. The conversion gets no zone argument and follows the one in effect.
    for (const auto& [zone, column] : {std::pair{"UTC0", &Case::utc}, std::pair{"<+0530>-5:30", &Case::india}}) {
        const reporttest::TimeZone tz(zone);
        for (const Case& c : cases)
            EXPECT_EQ(rd::capturedText(c.ms), c.*column) << zone << " " << c.ms;
    }
}
