/*
 * Follows a stored take through the placement code: its channels become a scene and labels, these
 * become a figure, and the figure is wrapped in HTML with hover areas and fact cards. The tests
 * check each stage alone and then the finished markup, using the XML checks from SvgCheck and the
 * colours and sample take from the fixtures. Slots that are not one of the six places must drop
 * out without disturbing the others. The last test sends markup and non-finite numbers through the
 * whole path.
 */
#include "Fixtures.h"
#include "SvgCheck.h"

#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/Geometry.h"
#include "scene/MicLooks.h"
#include "scene/TakeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tp = tarn::placement;
using tarn::pack::ChannelEntry;
using tarn::pack::TakeEntry;

namespace {

// An omitted radius, angle or aim stays unset, which the code under test treats differently from 0
// in places; the distance has no unset state here and defaults to 0.
ChannelEntry channel(const char* slot, const char* model, std::optional<double> radius = std::nullopt,
                     std::optional<double> angle = std::nullopt, std::optional<double> aim = std::nullopt,
                     double distance = 0)
{
    ChannelEntry c;
    c.slot = slot;
    c.micModel = model;
    c.radiusMm = radius;
    c.angleDeg = angle;
    c.aimDeg = aim;
    c.distanceMm = distance;
    return c;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search moves on by one character, so overlapping matches count too.
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

} // namespace

TEST(TakeScene, sceneOfATakeTurnsOnTheSlotsOfItsChannels)
{
    TakeEntry take;
    take.rig.speakerSizeIn = 10;
    take.rig.cabBack = "open";
    // Slot A appears twice with different models and grille_e is not a place, so four channels
    // turn on just two slots.
    take.channels = {channel("grille_a", "Shure SM57", 42, 50, 10, 20), channel("room", "Royer R-121", {}, {}, {}, 900),
                     channel("grille_e", "Shure SM58", 10, 10, 0, 5), channel("grille_a", "Neumann U87 Ai", 30, 0, 0, 15)};
    const tp::Scene scene = tp::sceneOfTake(take, scenetest::sceneColours());
    EXPECT_EQ(scene.speakerInches, 10);
    EXPECT_EQ(scene.closedBack, 0);
    EXPECT_EQ(scene.accent, "#9778FF");
    EXPECT_EQ(scene.accentLight, "#B9A6FF");
    EXPECT_EQ(scene.secondAccent, "#FF8A3D");
    const std::array<bool, 6> on{true, false, false, false, true, false};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(scene.mics[i].on, on[i]) << i;
    // The later channel of slot A wins; the fifth grille letter is skipped.
    EXPECT_EQ(scene.mics[0].look, tp::findMicLook("u87"));
    // Kind, address, radius and colour must all come from the U87 channel; a value left from the
    // SM57, such as radius 42, would mean the two were mixed.
    EXPECT_EQ(scene.mics[0].kind, tp::MicKind::condenser);
    EXPECT_EQ(scene.mics[0].address, tp::Address::side);
    EXPECT_EQ(scene.mics[0].radiusMm, 30);
    EXPECT_EQ(scene.mics[0].colour, "#FF8A3D");
    EXPECT_EQ(scene.mics[4].address, tp::Address::side);
    // The room channel has no radius, and the scene stores that as 0.
    EXPECT_EQ(scene.mics[4].radiusMm, 0);
    EXPECT_EQ(scene.mics[4].distanceMm, 900);
    EXPECT_EQ(scene.mics[4].colour, "#B9A6FF");
    EXPECT_EQ(scene.mics[4].level, tp::Level::none);
    EXPECT_FALSE(scene.mics[4].problem);

    // Only the exact word "open" opens the cabinet. Another spelling or an empty word counts as
    // closed.
    for (const char* back : {"Open", "closed", ""}) {
        take.rig.cabBack = back;
        EXPECT_EQ(tp::sceneOfTake(take, scenetest::sceneColours()).closedBack, 1) << back;
    }
    // Without a model there is no look to take the address from, so the entry keeps the default.
    take.channels = {channel("grille_a", "")};
    EXPECT_EQ(tp::sceneOfTake(take, scenetest::sceneColours()).mics[0].address, tp::Address::fromLook);
}

TEST(TakeScene, labelsOfATake)
{
    TakeEntry take;
    // The third number of a grille channel is its aim, and that is what the angle label shows, not
    // the position angle. 17.5 becomes 18 and -2.5 becomes -3, so halves go away from zero.
    take.channels = {channel("grille_b", "m", 10, 0, 17.5, 20), channel("grille_d", "m", 10, 0, -2.5, 25),
                     channel("rear", "m", {}, {}, {}, 254), channel("nowhere", "m", {}, {}, 40, 1)};
    const tp::Labels labels = tp::labelsOfTake(take, {"front", "side", false});
    EXPECT_EQ(labels.frontTitle, "front");
    EXPECT_EQ(labels.sideTitle, "side");
    EXPECT_EQ(labels.mics[1].name, "B");
    EXPECT_EQ(labels.mics[1].distance, "2 cm");
    EXPECT_EQ(labels.mics[1].angle, "18\xc2\xb0");
    EXPECT_EQ(labels.mics[3].angle, "-3\xc2\xb0");
    EXPECT_EQ(labels.mics[3].distance, "2.5 cm");
    EXPECT_EQ(labels.mics[5].name, "F");
    // The rear channel has no aim and reads 0. The 40 of the unknown slot must not leak into it.
    EXPECT_EQ(labels.mics[5].angle, "0\xc2\xb0");
    EXPECT_EQ(tp::labelsOfTake(take, {"", "", true}).mics[5].distance, "10 in");
    for (const std::size_t empty : {0u, 2u, 4u}) {
        EXPECT_EQ(labels.mics[empty].name, "");
        EXPECT_EQ(labels.mics[empty].distance, "");
    }
}

TEST(TakeScene, factsOfAChannel)
{
    using V = std::vector<std::string>;
    // The seven texts stand in the order of columnTitles: place, model, zone, radius, angle, aim,
    // distance. The radius keeps its half millimetre, while 45.4 and 12.5 degrees become 45 and
    // 13.
    EXPECT_EQ(tp::facts(channel("grille_a", "Shure SM57", 35.5, 45.4, 12.5, 20), 12, false),
              (V{"A \xc2\xb7 Grille", "Shure SM57", "Cap Edge", "35.5 mm", "45\xc2\xb0", "13\xc2\xb0", "2 cm"}));
    // An unset angle or aim leaves its text empty instead of reading as zero degrees.
    EXPECT_EQ(tp::facts(channel("grille_c", "x", 20, {}, {}, 25.4), 8, true),
              (V{"C \xc2\xb7 Grille", "x", "Cap Edge", "20 mm", "", "", "1 in"}));
    // Zone, radius, angle and aim belong to grille places, so the numbers stored for the room are
    // ignored.
    EXPECT_EQ(tp::facts(channel("room", "R", 50, 10, 10, 1000), 12, false),
              (V{"E \xc2\xb7 Room", "R", "", "", "", "", "100 cm"}));
    EXPECT_EQ(tp::facts(channel("rear", "", {}, {}, {}, 300), 12, false), (V{"F \xc2\xb7 Rear", "", "", "", "", "", "30 cm"}));
    // An unknown slot shows its raw key as the place and leaves the grille texts empty, though a
    // radius is stored.
    EXPECT_EQ(tp::facts(channel("grille_e", "y", 50, 10, 10, 10), 12, false), (V{"grille_e", "y", "", "", "", "", "1 cm"}));
    // A place being set up reads the same as a stored channel.
    EXPECT_EQ(tp::facts(tp::PlaceRecord{"grille_b", "e906", 80, 90, 0, 12.7}, 12, true),
              (V{"B \xc2\xb7 Grille", "e906", "Cone", "80 mm", "90\xc2\xb0", "0\xc2\xb0", "0.5 in"}));
    EXPECT_EQ(tp::facts(tp::PlaceRecord{"rear", "R", 50, 10, 10, 20}, 12, false),
              (V{"F \xc2\xb7 Rear", "R", "", "", "", "", "2 cm"}));
    EXPECT_EQ(tp::columnTitles(), (V{"place", "mic", "zone", "radius", "angle", "aim", "distance"}));
}

TEST(TakeScene, titlesFileNamesAndPercentages)
{
    tarn::pack::Card card;
    card.unit = "in";
    EXPECT_TRUE(tp::figureTitles(card).inches);
    EXPECT_EQ(tp::figureTitles(card).frontTitle, "The speaker from the front");
    EXPECT_EQ(tp::figureTitles(card).sideTitle, "The speaker from the side");
    // The unit is compared exactly, so "IN" falls back to metric.
    card.unit = "IN";
    EXPECT_FALSE(tp::figureTitles(card).inches);

    // Numbers are padded to two characters and not cut. -5 already fills two, hence the double
    // hyphen.
    const std::pair<int, const char*> names[] = {
        {5, "take-05.svg"}, {12, "take-12.svg"}, {123, "take-123.svg"}, {0, "take-00.svg"}, {-5, "take--5.svg"}};
    for (const auto& [number, name] : names)
        EXPECT_EQ(tp::figureFileName(number), name);

    // A total of zero or less gives 0% instead of a division. Otherwise three decimals are kept at
    // most and trailing zeros go, so 379.05 of 758.1 is plain "50%".
    EXPECT_EQ(tp::percentText(1, 0), "0%");
    EXPECT_EQ(tp::percentText(1, -3), "0%");
    EXPECT_EQ(tp::percentText(1, 3), "33.333%");
    EXPECT_EQ(tp::percentText(379.05, 758.1), "50%");
}

TEST(TakeScene, packFiguresOnePerTakeInOrder)
{
    tarn::pack::Contents contents;
    contents.card.unit = "in";
    TakeEntry first = scenetest::packTake();
    TakeEntry second = first;
    second.number = 12;
    // Cutting the second take to one channel makes its figure differ from the first, apart from
    // the file name.
    second.channels.resize(1);
    contents.takes = {first, second};
    const auto figures = tp::packFigures(contents, scenetest::sceneColours());
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].first, "placement/take-03.svg");
    EXPECT_EQ(figures[1].first, "placement/take-12.svg");
    // A figure in the pack must be byte for byte what takeFigure gives with the titles from the
    // card.
    EXPECT_EQ(figures[0].second, tp::takeFigure(first, scenetest::sceneColours(), tp::figureTitles(contents.card)));
    for (const auto& [path, svg] : figures)
        EXPECT_EQ(scenetest::figureProblems(svg), "") << path;
    EXPECT_TRUE(tp::packFigures({}, scenetest::sceneColours()).empty());
}

TEST(TakeScene, sceneHtmlHasAHoverAreaPerPlace)
{
    const tp::SceneColours colours = scenetest::sceneColours();
    // "imported" is not a place, so the HTML is just the figure in its wrapper, without hover
    // areas.
    TakeEntry take;
    take.channels = {channel("imported", "file.wav")};
    const std::string figure = tp::takeFigure(take, colours, {});
    EXPECT_EQ(tp::sceneHtml(take, figure, colours, false), "<div class=\"scene\">" + figure + "</div>");

    take.channels = {channel("grille_a", "Shure SM57", 42, 50, 0, 20), channel("room", "Royer R-121", {}, {}, {}, 1000)};
    const std::string html = tp::sceneHtml(take, tp::takeFigure(take, colours, {}), colours, false);
    EXPECT_EQ(scenetest::xmlProblems(html), "");
    // Slot A has a spot and a body; the room has only a body.
    EXPECT_EQ(count(html, "<i class=\"spot\""), 1u);
    EXPECT_EQ(count(html, "<i class=\"body\""), 2u);
    // The room comes first, then A with its spot before its body.
    const std::size_t room = html.find("aria-label=\"E \xc2\xb7 Room: Royer R-121\"");
    const std::size_t spot = html.find("<i class=\"spot\"");
    ASSERT_NE(room, std::string::npos);
    EXPECT_LT(room, spot);
    // rfind finds the last body, which is A's because the room is written before it.
    EXPECT_LT(spot, html.rfind("<i class=\"body\""));
    // The colour comes out in lower case although the scene holds "#B9A6FF".
    EXPECT_NE(html.find("style=\"--c:#b9a6ff\""), std::string::npos);
    // The room's card has only its distance besides the bold place and the model.
    EXPECT_NE(html.find("<b>E \xc2\xb7 Room</b><span class=\"m\">Royer R-121</span><span><i>distance</i>100 cm</span></span>"),
              std::string::npos);
    EXPECT_NE(html.find("<span><i>zone</i>Cap Edge</span><span><i>radius</i>42 mm</span><span><i>angle</i>50\xc2\xb0</span>"
                        "<span><i>aim</i>0\xc2\xb0</span><span><i>distance</i>2 cm</span>"),
              std::string::npos);

    // The spot of A sits on its front mark, measured from the view box's origin.
    const tp::Scene scene = tp::sceneOfTake(take, colours);
    const tp::FigureLayout box = tp::layout(scene, {});
    const tp::Point front = tp::frontFigurePoint(tp::frontPoint(42, 50, 12), box.frontX);
    // The area's left edge lies 14 figure units before the mark. Subtracting box.x is needed
    // because the view box need not start at zero, and the result is a share of the width, so the
    // area scales with the figure.
    const std::string left = tp::percentText(front.x - box.x - 14, box.width);
    EXPECT_NE(html.find("<i class=\"spot\" tabindex=\"0\" role=\"img\" aria-label=\"A \xc2\xb7 Grille: Shure SM57\" style=\"left:" + left + ";"),
              std::string::npos);
}

TEST(TakeScene, hostilePackTextIsEscapedAndUnknownSlotsSkipped)
{
    // Valid and broken colours are mixed, so the test can tell the fallback colour from one that
    // is passed through.
    const tp::SceneColours colours = {"<script>", "#4FC3F7", "#F06292", "#81C784", "\"onload", "#FFD54F",
                                      "javascript:", "#B9A6FF", "&amp;"};
    TakeEntry take;
    take.rig.speakerSizeIn = std::numeric_limits<double>::quiet_NaN();
    take.rig.cabBack = "<open>";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    take.channels = {channel("grille_e", "<b>&\"'", 10, 10, 10, 10), channel("grille_a", "<b>&\"'", nan, inf, -inf, nan),
                     channel("room", "</div><script>", {}, {}, {}, inf), channel("rear", "'\"", {}, {}, {}, -inf)};
    tarn::pack::Card card;
    card.unit = "<in>";
    const std::string figure = tp::takeFigure(take, colours, tp::figureTitles(card));
    // Even with a speaker size of NaN and infinite positions, the figure has to keep its full
    // fixed form.
    EXPECT_EQ(scenetest::figureProblems(figure), "");
    const std::string html = tp::sceneHtml(take, figure, colours, false);
    EXPECT_EQ(scenetest::xmlProblems(html), "");
    // The page has its own <b> elements around the place names, so the search includes the "&"
    // that only the raw model text would put there.
    EXPECT_EQ(html.find("<b>&"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    // The apostrophe is written as &#39; in the HTML, while xmlEscape writes &apos;, so the two
    // must not be mixed up in expected strings.
    EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;&#39;"), std::string::npos);
    EXPECT_EQ(count(html, "class=\"hit\""), 4u); // A: spot and body; room; rear. Not the fifth grille letter.
    EXPECT_EQ(count(html, "--c:#9d97b8"), 3u);   // A twice and the room: their colours are not colours
    EXPECT_EQ(html.find("nan"), std::string::npos);
    EXPECT_EQ(html.find("inf"), std::string::npos);
}
