/*
 * Checks the SVG text that the scene code writes, from single views to whole figures. Most tests
 * build a scene, render it with a fresh layout and count or locate fragments, so attribute order
 * and number format are part of what is tested. A separate checker looks for structural problems
 * and returns an empty string when it finds none. The golden tests compare whole figures byte for
 * byte with kept files, and the last tests check the geometry of those scenes and the checker
 * itself.
 */
#include "Fixtures.h"
#include "SvgCheck.h"

#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/Geometry.h"
#include "scene/TakeScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>

namespace tp = tarn::placement;
using scenetest::figureProblems;

namespace {

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches would count as
    // well.
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// The elements of a run of sibling elements without content.
std::vector<std::string> elements(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t pos = 0; pos < text.size();) {
        // The end of an element is found by its "/>" alone, so the text may hold only self-closing
        // elements.
        const std::size_t end = text.find("/>", pos);
        out.push_back(text.substr(pos, end + 2 - pos));
        pos = end + 2;
    }
    return out;
}

std::string figure(const tp::Scene& scene, tp::Focus focus = {})
{
    // Starting from an empty layout keeps the result dependent on scene and focus alone, with no
    // room point carried over.
    return tp::figureSvg(scene, scenetest::labelsFor(scene), focus, tp::layout(scene, {}));
}

std::string overlayOf(const std::string& svg)
{
    // The side view opens with the same group tag, so the last occurrence is the one wanted. The
    // text up to the last closing tag is returned, with nested groups left whole.
    const std::string open = "</g><g transform=\"translate(158 0)\">";
    const std::size_t start = svg.rfind(open);
    return svg.substr(start + open.size(), svg.rfind("</g>") - start - open.size());
}

} // namespace

TEST(FigureViews, frontViewOfAnEmptySceneIsTheSpeakerAlone)
{
    const std::string front = tp::frontViewSvg(tp::Scene{});
    EXPECT_EQ(count(front, "<circle"), 16u);
    // As many "<" as circles means that there is no other element and no closing tag.
    EXPECT_EQ(count(front, "<"), 16u);
    const std::vector<std::string> e = elements(front);
    // Eight of these circles sit 147 units from the centre at 170, 170. The first is 22.5 degrees
    // below the horizontal: 147 times the cosine gives 135.8, and so x 305.8. The eighth mirrors
    // it above.
    EXPECT_EQ(e[1], "<circle cx=\"305.8\" cy=\"226.3\" r=\"3.4\" fill=\"#15151b\" stroke=\"#9a9aa8\" stroke-width=\"1\"/>");
    EXPECT_EQ(e[8], "<circle cx=\"305.8\" cy=\"113.7\" r=\"3.4\" fill=\"#15151b\" stroke=\"#9a9aa8\" stroke-width=\"1\"/>");
    EXPECT_EQ(e[15], "<circle cx=\"170\" cy=\"170\" r=\"42\" fill=\"url(#psf-cap)\" stroke=\"#9d97b8\" stroke-width=\"1.4\"/>");
}

TEST(FigureViews, frontViewScansAndTurnArrows)
{
    tp::Scene scene = scenetest::baseScene();
    scene.mics[0] = scenetest::mic("Shure SM57", 10, 0, 0, 20);
    scene.mics[0].colour = "#ff8a3d";
    scene.mics[0].scanOn = true;
    scene.mics[0].scanStepMm = 1;
    scene.mics[0].scanEndMm = 13;
    // At the centre with angle 0, B's aim points straight down, and as y grows downwards in SVG
    // this is a rotation by 90. D sits to the right of the centre and aims back at it, so its
    // rotation is 180.
    scene.mics[1] = scenetest::mic("Shure SM57", 0, 0, 120, 20);
    scene.mics[1].colour = "#4fc3f7";
    scene.mics[2] = scenetest::mic("Shure SM57", 50, 90, -5, 20); // no arrow
    scene.mics[3] = scenetest::mic("Shure SM57", 50, 90, 20, 20);
    // The starting radius gets no dot: from 50 in steps of 20 the first is at 70. In the same way
    // A, going from 10 to 13 in steps of 1, has dots at 11, 12 and 13.
    scene.mics[3].scanOn = true;
    scene.mics[3].scanStepMm = 20;
    const std::string front = tp::frontViewSvg(scene);
    // Slot A: a path to 13 mm and three dots of the smallest size.
    EXPECT_NE(front.find("<path d=\"M170 160L170 157\" stroke=\"#ff8a3d\" stroke-opacity=\"0.35\""), std::string::npos);
    EXPECT_EQ(count(front, "r=\"1.2\""), 3u);
    EXPECT_EQ(count(front, "r=\"4\""), 4u); // D: 70, 90, 110, 130
    // Arrows after every scan, in slot order: B at the centre pointing down, then D.
    const std::size_t lastScan = front.rfind("r=\"4\"");
    // Comparing positions in the text checks the stacking, since SVG paints later elements over
    // earlier ones.
    const std::size_t arrowB = front.find("<g transform=\"translate(170 170) rotate(90)\" fill=\"#4fc3f7\"");
    ASSERT_NE(arrowB, std::string::npos);
    EXPECT_GT(arrowB, lastScan);
    EXPECT_LT(arrowB, front.find("<g transform=\"translate(220 170) rotate(180)\""));
    // Two groups, for B and D; C is aimed slightly away and adds none.
    EXPECT_EQ(count(front, "<g "), 2u);
}

TEST(FigureViews, sideViewIsTheSectionRowByRow)
{
    const std::vector<std::string> e = elements(tp::sideViewSvg("#9d97b8", "#9d97b8"));
    // 14 rows for the upper half, 13 mirrored ones and 3 shared ones. The dashed line in the first
    // row already spans the full height, so it has no mirrored partner.
    ASSERT_EQ(e.size(), 30u);
    // What each element of the upper half and of the three shared rows writes.
    const std::vector<std::string> upper = {
        "<path d=\"M470 15.6V284.4\" stroke=\"#9a9aa8\" stroke-width=\"1.7\" stroke-dasharray=\"2 3\" fill=\"none\"/>",
        "<rect x=\"479.8\" y=\"15.6\" width=\"12.6\" height=\"35.7\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>",
        "<path d=\"M479.8 47.1H498.7\" stroke=\"#9a9aa8\" stroke-width=\"1.4\"/>",
        "<rect x=\"477\" y=\"44.3\" width=\"2.8\" height=\"5.6\" fill=\"#9a9aa8\" stroke=\"#9a9aa8\" stroke-width=\"1.2\"/>",
        "<rect x=\"495.9\" y=\"44.7\" width=\"2.8\" height=\"4.9\" fill=\"#9a9aa8\" stroke=\"#9a9aa8\" stroke-width=\"1.2\"/>",
        "<path d=\"M495.9 45L541.4 101L548.4 108M541.4 101L542.8 105.9\" stroke=\"#9d97b8\" stroke-width=\"2.2\" "
        "fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>",
        "<rect x=\"492.4\" y=\"42.2\" width=\"3.5\" height=\"11.2\" fill=\"#3d3b4c\" stroke=\"#9d97b8\" stroke-width=\"1.2\"/>",
        "<path d=\"M542.8 134.6L545 131L540.6 127.3L545 123.7L540.6 120L545 116.4L540.6 112.8L545 109.1L542.8 105.9\" "
        "stroke=\"#9d97b8\" stroke-width=\"1.1\" fill=\"none\" stroke-linejoin=\"round\"/>",
        "<rect x=\"552.6\" y=\"106.6\" width=\"12.6\" height=\"22.4\" fill=\"#4a4658\" stroke=\"#9d97b8\" stroke-width=\"1.2\"/>",
        "<rect x=\"548.4\" y=\"108\" width=\"4.2\" height=\"24.5\" fill=\"#33333e\" stroke=\"#9d97b8\" stroke-width=\"1.2\"/>",
        "<path d=\"M541.4 134.6H561\" stroke=\"#9a9aa8\" stroke-width=\"0.8\" fill=\"none\"/>",
        "<path d=\"M547.7 134.2H559.6\" stroke=\"#9d97b8\" stroke-width=\"2.4\" fill=\"none\"/>",
        "<path d=\"M495.9 52Q486.1 56.2 498 60.4\" stroke=\"#9a9aa8\" stroke-width=\"1.4\" fill=\"none\" stroke-linecap=\"round\"/>",
        "<path d=\"M498 60.4L541.4 134.6\" stroke=\"#d6cff5\" stroke-width=\"1.8\" fill=\"none\" stroke-linecap=\"round\"/>",
    };
    for (std::size_t i = 0; i < upper.size(); ++i)
        EXPECT_EQ(e[i], upper[i]) << "row " << i + 1;
    // The shared rows lie across the axis at y 150 and are written last: 109.4 plus half of 81.2
    // is 150.
    EXPECT_EQ(e[27], "<rect x=\"565.2\" y=\"109.4\" width=\"4.9\" height=\"81.2\" fill=\"#33333e\" stroke=\"#9d97b8\" stroke-width=\"1.2\"/>");
    EXPECT_EQ(e[28], "<rect x=\"548.4\" y=\"136.4\" width=\"16.8\" height=\"27.3\" fill=\"#33333e\" stroke=\"#9d97b8\" stroke-width=\"1.2\"/>");
    EXPECT_EQ(e[29], "<path d=\"M533.2 120.6Q517.6 150 533.2 179.4\" stroke=\"#9d97b8\" stroke-width=\"1.8\" fill=\"#3a3350\" "
                     "fill-opacity=\"0.6\" stroke-linecap=\"round\"/>");
    // The lower half mirrors the same rows around 150.
    EXPECT_EQ(e[14], "<rect x=\"479.8\" y=\"248.7\" width=\"12.6\" height=\"35.7\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>");
    EXPECT_EQ(e[15], "<path d=\"M479.8 252.9H498.7\" stroke=\"#9a9aa8\" stroke-width=\"1.4\"/>");
    EXPECT_TRUE(e[20].starts_with("<path d=\"M542.8 165.4L")) << e[20];
    EXPECT_NE(e[20].find("L542.8 194.1\""), std::string::npos) << e[20];
    // Only the two colours enter it.
    EXPECT_EQ(tp::sideViewSvg("#111111", "#222222"), tp::sideViewSvg("#111111", "#222222"));
    // The usual colour also occurs in fixed strokes, so two values found nowhere else are needed
    // to count where each argument goes.
    EXPECT_EQ(count(tp::sideViewSvg("#111111", "#222222"), "#111111"), 3u);
    EXPECT_EQ(count(tp::sideViewSvg("#111111", "#222222"), "#222222"), 2u);
}

TEST(Figure, emptySceneHasOnlyItsFrame)
{
    const tp::Scene scene;
    const std::string svg = figure(scene);
    EXPECT_EQ(figureProblems(svg), "");
    const tp::FigureLayout l = tp::layout(scene, {});
    // Built from the same public pieces the figure uses, so this checks how they are joined.
    // Scaling by 0.7 and moving by 31 brings the front view's centre from y 170 to 150, level with
    // the axis of the side view.
    const std::string expected =
        tp::figureRoot(l.x, l.y, l.width, l.height, "The speaker from the front / The speaker from the side",
                       tp::figureDefinitions()) +
        "<g transform=\"translate(-3 31) scale(0.7)\">" + tp::frontViewSvg(scene) + "</g><g transform=\"translate(158 0)\">" +
        tp::sideViewSvg("#9d97b8", "#9d97b8") +
        "<rect x=\"582.1\" y=\"15.6\" width=\"8\" height=\"36.4\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>"
        "<rect x=\"582.1\" y=\"248\" width=\"8\" height=\"36.4\" fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>"
        "</g><g transform=\"translate(158 0)\"></g></svg>\n";
    EXPECT_EQ(svg, expected);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 758.1 300\" role=\"img\" "
                                "aria-label=\"The speaker from the front / The speaker from the side\" "
                                "font-family=\"sans-serif\"><defs><radialGradient id=\"psf-cone\""));
    tp::Scene closed;
    closed.closedBack = 1;
    const std::string closedSvg = figure(closed);
    // Two hatched pieces belong to the side view itself; the closed back adds a single panel,
    // where an open one adds two.
    EXPECT_EQ(count(closedSvg, "fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\""), 2u + 1u);
    // The panel runs from 15.6 to 284.4, the whole height of the section.
    EXPECT_NE(closedSvg.find("<rect x=\"582.1\" y=\"15.6\" width=\"8\" height=\"268.8\""), std::string::npos);
    closed.closedBack = 2; // anything but 1 is open
    EXPECT_EQ(count(figure(closed), "height=\"36.4\""), 2u);
}

TEST(Figure, selectedSlotIsDrawnLastInEveryLayer)
{
    // Room and rear come first, then the grille slots; a selected slot moves to the end and the
    // rest keep their order. Neither -1 nor 9 names a slot, so the plain order stays.
    EXPECT_EQ(tp::layerOrder(-1), (std::array<int, 6>{4, 5, 0, 1, 2, 3}));
    EXPECT_EQ(tp::layerOrder(1), (std::array<int, 6>{4, 5, 0, 2, 3, 1}));
    EXPECT_EQ(tp::layerOrder(4), (std::array<int, 6>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(tp::layerOrder(9), (std::array<int, 6>{4, 5, 0, 1, 2, 3}));

    const tp::Scene scene = scenetest::fullScene();
    // The first focus number is the selected slot, the second the one pointed at; -1 means none.
    const std::string svg = figure(scene, {1, -1});
    EXPECT_EQ(figureProblems(svg), "");
    std::vector<std::string> leaders;
    for (std::size_t pos = svg.find("stroke-dasharray=\"3 4\""); pos != std::string::npos;
         pos = svg.find("stroke-dasharray=\"3 4\"", pos + 1)) {
        const std::size_t start = svg.rfind("<path", pos);
        const std::string element = svg.substr(start, pos - start);
        // Skips the 8 characters of the attribute's opening and takes the 7 of a colour such as
        // "#ff8a3d". The dash pattern ends the searched piece, so the stroke colour has to come
        // before it.
        leaders.push_back(element.substr(element.find("stroke=\"") + 8, 7));
    }
    // The colours stand for A, C, D and B: slot 1 is selected and comes last. Room and rear have
    // no leader line.
    EXPECT_EQ(leaders, (std::vector<std::string>{"#ff8a3d", "#f06292", "#81c784", "#4fc3f7"}));
    EXPECT_EQ(count(svg, "stroke-opacity=\"0.85\""), 1u);
    // The letters of the front marks come in the same order.
    const std::size_t a = svg.find(">A</text>"), c = svg.find(">C</text>"), d = svg.find(">D</text>");
    const std::size_t b = svg.rfind(">B</text>");
    EXPECT_LT(a, c);
    EXPECT_LT(c, d);
    EXPECT_LT(d, b);
}

TEST(Figure, focusCountsOnlyForSlotsThatAreOn)
{
    tp::Scene scene = scenetest::defaultScene();
    // No focus, slots that are off, and numbers outside 0 to 5 must all behave alike.
    for (const tp::Focus focus : {tp::Focus{-1, -1}, tp::Focus{2, 3}, tp::Focus{6, -7}}) {
        const std::string svg = figure(scene, focus);
        EXPECT_EQ(count(svg, "fill-opacity=\"0.28\""), 0u);
        EXPECT_EQ(count(svg, "r=\"8.5\""), 0u);
        EXPECT_EQ(count(svg, "stroke=\"#ffffff\" stroke-width=\"2\"/>"), 0u);
        // The whole text is compared, so a trace that the counts above do not look for would also
        // be noticed.
        EXPECT_EQ(svg, figure(scene));
    }
    const std::string selected = figure(scene, {0, 0});
    EXPECT_EQ(count(selected, "fill-opacity=\"0.28\""), 1u);
    EXPECT_EQ(count(selected, "r=\"8.5\""), 1u); // selected and pointed the same: one badge
    // When one slot is both selected and pointed at, the halo of the selection, with radius 19,
    // replaces the one of radius 18.
    EXPECT_EQ(count(selected, "r=\"19\""), 1u);
    EXPECT_EQ(count(selected, "r=\"18\""), 0u);
    const std::string pointed = figure(scene, {-1, 0});
    EXPECT_EQ(count(pointed, "r=\"18\" fill=\"#ff8a3d\" fill-opacity=\"0.35\""), 1u);
}

TEST(Figure, badgesStepAsideFromEachOther)
{
    tp::Scene scene = scenetest::baseScene();
    scene.mics[0] = scenetest::mic("Shure SM57", 10, 0, 0, 20);
    // Only 2 mm away from A in both radius and distance, so that the badges must collide.
    scene.mics[1] = scenetest::mic("Shure SM57", 12, 0, 0, 22);
    scene.mics[0].colour = "#ff8a3d";
    scene.mics[1].colour = "#4fc3f7";
    const std::string overlay = overlayOf(figure(scene, {1, 0}));
    const tp::Point a = tp::sidePoint(scene.mics[0], 12);
    // A is visited first (B is selected and comes last); B's badge would land within 18 of A's.
    const std::string badgeA = "<circle cx=\"" + tp::num(a.x - 14) + "\" cy=\"" + tp::num(a.y - 17) + "\" r=\"8.5\"";
    // The expected place is counted from A's badge, 20 to its left, and not from B's own anchor.
    const std::string badgeB = "<circle cx=\"" + tp::num(a.x - 14 - 20) + "\"";
    EXPECT_NE(overlay.find(badgeA), std::string::npos) << overlay;
    EXPECT_NE(overlay.find(badgeB), std::string::npos);
    EXPECT_LT(overlay.find(badgeA), overlay.find(badgeB));
}

TEST(Figure, pulseAndProblems)
{
    tp::Scene scene = scenetest::problemScene();
    // Zero, negative and NaN all mean that no pulse is drawn, though the problems themselves
    // remain in the scene.
    for (const double pulse : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        scene.pulse = pulse;
        const std::string svg = figure(scene);
        EXPECT_EQ(count(svg, "stroke-width=\"3\""), 0u) << pulse;
        EXPECT_EQ(figureProblems(svg), "");
    }
    scene.pulse = 1.5;
    const std::string full = figure(scene);
    scene.pulse = 1;
    // Values above 1 are limited to 1, so both figures are the same text.
    EXPECT_EQ(full, figure(scene));
    EXPECT_EQ(count(full, "r=\"19\" fill=\"#ff8a3d\" fill-opacity=\"0.5\""), 1u); // halo of A in the side view
    EXPECT_EQ(count(full, "r=\"22\" fill=\"#ff8a3d\" fill-opacity=\"0.6\""), 1u); // and at its front mark
    EXPECT_EQ(count(full, "stroke-opacity=\"1\" stroke-width=\"3\""), 2u);           // A and B, not the room
    scene.pulse = 0.5;
    // At half strength the halo is smaller and fainter than the full one; the room has a halo but
    // no ring.
    EXPECT_EQ(count(figure(scene), "r=\"16\" fill=\"#b9a6ff\" fill-opacity=\"0.3\""), 1u); // the room's halo
}

TEST(Figure, grilleMicrophoneAimedStraightHasArrowAndHandleOnly)
{
    tp::Scene scene = scenetest::defaultScene();
    std::string overlay = overlayOf(figure(scene));
    // The dashed line and the arc of radius 44 show a turned aim, so at 0 degrees both are absent,
    // while the small arc and the handle remain.
    EXPECT_EQ(count(overlay, "stroke-dasharray=\"3 3\""), 0u);
    EXPECT_EQ(count(overlay, "A44 44"), 0u);
    EXPECT_EQ(count(overlay, "A16 16 0 0 1"), 1u);
    EXPECT_EQ(count(overlay, "r=\"6\" fill=\"#9778ff\" stroke=\"#ffffff\" stroke-width=\"1.5\""), 1u);
    scene.mics[0].aimDeg = 30;
    overlay = overlayOf(figure(scene));
    EXPECT_EQ(count(overlay, "stroke-dasharray=\"3 3\""), 1u);
    EXPECT_EQ(count(overlay, "A44 44 0 0 1 "), 1u);
    scene.mics[0].angleDeg = 180; // the lower half turns the other way
    overlay = overlayOf(figure(scene));
    // The last flag before the end point is the arc's sweep direction, 1 for clockwise on screen.
    // At angle 180 the microphone sits below the axis, so both arcs turn the other way.
    EXPECT_EQ(count(overlay, "A44 44 0 0 0 "), 1u);
    EXPECT_EQ(count(overlay, "A16 16 0 0 0 "), 1u);
}

TEST(Figure, roomAndRearHaveNoLeaderLineAndNoFrontMark)
{
    tp::Scene scene = scenetest::baseScene();
    scene.mics[4] = scenetest::mic("Shure SM57", 0, 0, 0, 1000);
    scene.mics[5] = scenetest::mic("Shure SM57", 0, 0, 0, 300);
    scene.mics[4].colour = "#b9a6ff";
    scene.mics[5].colour = "#ffd54f";
    const std::string svg = figure(scene);
    EXPECT_EQ(figureProblems(svg), "");
    // This dash pattern belongs to the leader lines, which only grille microphones have.
    EXPECT_EQ(count(svg, "stroke-dasharray=\"3 4\""), 0u);
    EXPECT_EQ(count(svg, "stroke-width=\"2.2\"/><text"), 0u);
    // Dimension lines for both, the open-back rear label centred on 614.1.
    EXPECT_NE(svg.find("<text x=\"614.1\" y=\"118\" font-size=\"12\" fill=\"#eef0f6\" text-anchor=\"middle\" font-weight=\"600\">30 cm</text>"),
              std::string::npos);
    // With a closed back the label is no longer centred; it starts at 594.1, 4 units right of the
    // panel's edge at 582.1 + 8.
    scene.closedBack = 1;
    EXPECT_NE(figure(scene).find("<text x=\"594.1\" y=\"118\" font-size=\"12\" fill=\"#eef0f6\" font-weight=\"600\">30 cm</text>"),
              std::string::npos);
}

TEST(Figure, titlesAreEscapedInTheLabel)
{
    tp::Scene scene;
    tp::Labels labels;
    labels.frontTitle = "Front & \"centre\"";
    labels.sideTitle = "<side>";
    const std::string svg = tp::figureSvg(scene, labels, {}, tp::layout(scene, {}));
    // The titles go into an attribute, where a bare quote would end the value early and a bare "&"
    // or "<" would make the XML malformed.
    EXPECT_NE(svg.find("aria-label=\"Front &amp; &quot;centre&quot; / &lt;side&gt;\""), std::string::npos);
    EXPECT_EQ(figureProblems(svg), "");
}

TEST(Figure, distanceLabelsAndTheirLeaders)
{
    tp::Scene scene = scenetest::baseScene();
    scene.mics[0] = scenetest::mic("Shure SM57", 10, 0, 0, 20);
    scene.mics[1] = scenetest::mic("Shure SM57", 12, 0, 0, 20); // the same spot: its label is pushed up
    scene.mics[0].colour = "#ff8a3d";
    scene.mics[1].colour = "#4fc3f7";
    tp::Labels labels = scenetest::labelsFor(scene);
    // Clearing the text after the labels are made keeps the slot on, so its label still takes part
    // in the placement and can still be moved.
    labels.mics[1].distance.clear();
    const std::string overlay = overlayOf(tp::figureSvg(scene, labels, {}, tp::layout(scene, {})));
    EXPECT_EQ(count(overlay, "stroke-dasharray=\"2 2\" fill=\"none\""), 1u); // one dotted leader: B's label moved
    EXPECT_EQ(count(overlay, "rx=\"3\""), 1u);                               // an empty text has no backdrop
    EXPECT_EQ(count(overlay, "font-weight=\"600\"></text>"), 1u);            // but still its text element
    // Both microphones keep their dimension line, whether or not there is text for it.
    EXPECT_EQ(count(overlay, "marker-start=\"url(#pss-ar)\""), 2u);
}

TEST(Figure, sameSceneSameBytesInAnyLocale)
{
    // Number formatting that followed the global locale would turn 758.1 into "758,1" and 1000
    // into "1.000", and so break the SVG.
    struct DecimalComma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const tp::Scene scene = scenetest::fullScene();
    const std::string first = figure(scene, {3, 4});
    EXPECT_EQ(first, figure(scene, {3, 4}));
    // The locale takes ownership of the facet and deletes it, so the bare new does not leak.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    const std::string comma = figure(scene, {3, 4});
    const std::string take = tp::takeFigure(scenetest::packTake(), scenetest::sceneColours(), {"F", "S", true});
    // Restored before the comparisons, so that the second take figure below is made in the usual
    // locale and other tests are unaffected.
    std::locale::global(previous);
    EXPECT_EQ(comma, first);
    EXPECT_EQ(take, tp::takeFigure(scenetest::packTake(), scenetest::sceneColours(), {"F", "S", true}));
}

TEST(Figure, nonFiniteValuesStillGiveValidSvg)
{
    // 1e300 is finite and so passes a plain check for NaN or infinity, but squaring it overflows.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (const double v : bad) {
        tp::Scene scene = scenetest::fullScene();
        scene.pulse = v;
        scene.speakerInches = v;
        for (tp::MicEntry& m : scene.mics) {
            m.radiusMm = v;
            m.angleDeg = v;
            m.aimDeg = v;
            m.distanceMm = v;
            m.scanStepMm = v;
            m.scanEndMm = v;
            m.problem = true;
        }
        tp::FigureLayout previous;
        // Marked valid so that the bad room point is really offered to the new layout and not
        // skipped as unset.
        previous.valid = true;
        previous.roomPoint = {v, v};
        const std::string svg = tp::figureSvg(scene, scenetest::labelsFor(scene), {3, 4}, tp::layout(scene, previous));
        EXPECT_EQ(figureProblems(svg), "") << v;
    }
}

namespace {

// The folder comes from a macro that the build must define.
std::filesystem::path goldenPath(const char* name) { return std::filesystem::path(FERROW_GOLDEN_DIR) / name; }

// Compares with the kept file; FERROW_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const char* name, const std::string& svg)
{
    EXPECT_EQ(figureProblems(svg), "") << name;
    const std::filesystem::path path = goldenPath(name);
    // Only the exact value "1" switches to writing. That path returns before the comparison, so
    // such a run cannot reveal a changed figure.
    if (const char* update = std::getenv("FERROW_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << svg;
        return;
    }
    // Binary mode on both sides keeps line ends untranslated, as the comparison is by bytes.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden file " << path;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(svg, kept.str()) << name;
}

} // namespace

TEST(FigureGolden, defaultScene) { expectGolden("default.svg", figure(scenetest::defaultScene())); }

TEST(FigureGolden, allSixOnWithAnOpenBackAndASelection)
{
    // Slot 3 is selected and the room microphone is pointed at, so both kinds of highlighting are
    // in the kept file.
    expectGolden("all-six-open-back.svg", figure(scenetest::fullScene(), {3, 4}));
}

TEST(FigureGolden, closedBackWithProblemsAndPulse)
{
    expectGolden("closed-back-problems.svg", figure(scenetest::problemScene()));
}

TEST(FigureGolden, packTake)
{
    tarn::pack::Card card;
    card.unit = "in";
    expectGolden("pack-take.svg",
                 tp::takeFigure(scenetest::packTake(), scenetest::sceneColours(), tp::figureTitles(card)));
}

namespace {

using Quad = std::array<tp::Point, 4>;

// The rectangle a microphone's body covers in the side view.
Quad bodyOf(const tp::MicPose& pose)
{
    // The corners lie half a width to each side of the line from tip to back. With tip (0, 0),
    // back (10, 0) and half width 2 the offset is (0, 2), giving (0, 2), (10, 2), (10, -2) and (0,
    // -2).
    const double dx = pose.back.x - pose.tip.x, dy = pose.back.y - pose.tip.y;
    const double length = std::hypot(dx, dy);
    const double nx = length > 0 ? -dy / length * pose.halfWidth : 0;
    // With tip and back at the same point there is no direction to divide by, so a fixed vertical
    // offset is used instead.
    const double ny = length > 0 ? dx / length * pose.halfWidth : pose.halfWidth;
    return {tp::Point{pose.tip.x + nx, pose.tip.y + ny}, tp::Point{pose.back.x + nx, pose.back.y + ny},
            tp::Point{pose.back.x - nx, pose.back.y - ny}, tp::Point{pose.tip.x - nx, pose.tip.y - ny}};
}

// Two convex quadrilaterals overlap unless an edge of one separates them.
bool overlap(const Quad& a, const Quad& b)
{
    for (const Quad* q : {&a, &b}) {
        for (std::size_t i = 0; i < 4; ++i) {
            const tp::Point p = (*q)[i], r = (*q)[(i + 1) % 4];
            // The axis is perpendicular to the edge. It need not have length 1, since both shapes
            // are projected on the same axis and only compared with each other.
            const double ax = -(r.y - p.y), ay = r.x - p.x;
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (const tp::Point c : a) {
                minA = std::min(minA, c.x * ax + c.y * ay);
                maxA = std::max(maxA, c.x * ax + c.y * ay);
            }
            for (const tp::Point c : b) {
                minB = std::min(minB, c.x * ax + c.y * ay);
                maxB = std::max(maxB, c.x * ax + c.y * ay);
            }
            // One axis with a gap is proof enough. Shapes that only touch count as apart, because
            // equal bounds pass.
            if (maxA <= minB || maxB <= minA)
                return false;
        }
    }
    // For convex shapes, no gap along any of the eight edge normals means that they overlap; a
    // concave shape would break this conclusion.
    return true;
}

void expectBodiesApartAndInView(const tp::Scene& scene)
{
    const tp::FigureLayout box = tp::layout(scene, {});
    std::vector<std::pair<int, Quad>> bodies;
    for (int slot = 0; slot < 6; ++slot) {
        const tp::MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        // The room point comes from the same layout as the box, so the bodies are tested where the
        // figure draws them.
        const tp::Point anchor = tp::slotPoint(scene, slot, box.roomPoint);
        bodies.emplace_back(slot, bodyOf(tp::micPose(mic, slot, scene.speakerInches, anchor)));
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        for (const tp::Point c : bodies[i].second) {
            // The corners are side-view points; adding 158 moves them into the coordinates of the
            // view box. The y values need no shift.
            EXPECT_GE(c.x + 158, box.x) << "slot " << bodies[i].first;
            EXPECT_LE(c.x + 158, box.x + box.width) << "slot " << bodies[i].first;
            EXPECT_GE(c.y, box.y) << "slot " << bodies[i].first;
            EXPECT_LE(c.y, box.y + box.height) << "slot " << bodies[i].first;
        }
        // Starting after i tests each pair once and never a body against itself.
        for (std::size_t j = i + 1; j < bodies.size(); ++j)
            EXPECT_FALSE(overlap(bodies[i].second, bodies[j].second))
                << "slots " << bodies[i].first << " and " << bodies[j].first;
    }
}

} // namespace

TEST(FigureGolden, bodiesOfTheGoldenScenesKeepApartAndInsideTheViewBox)
{
    expectBodiesApartAndInView(scenetest::fullScene());
    expectBodiesApartAndInView(tp::sceneOfTake(scenetest::packTake(), scenetest::sceneColours()));
}

TEST(FigureCheck, brokenFiguresAreCaught)
{
    const std::string good = figure(scenetest::defaultScene());
    ASSERT_EQ(figureProblems(good), "");
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        // Only the first match is replaced. If the text is not found, replace throws, so an
        // outdated pattern fails the test instead of passing an unchanged figure.
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each entry breaks one thing: the final newline, blanks between tags, lower-case colours,
    // plain numbers, a required attribute, a reference to an existing id or the closing of a
    // group.
    const std::string broken[] = {
        replaced("</svg>\n", "</svg>"),
        replaced("</svg>\n", "</svg>\n\n"),
        replaced("<defs>", "<defs> "),
        replaced("fill=\"#2c2c37\"", "fill=\"#2C2C37\""),
        replaced("r=\"154\"", "r=\"nan\""),
        replaced("r=\"154\"", "r=\"1.5e2\""),
        replaced("role=\"img\" ", ""),
        replaced("id=\"psf-cap\"", "id=\"psf-cap2\""),
        replaced("<defs>", "<defs><g>"),
    };
    for (const std::string& svg : broken)
        EXPECT_NE(figureProblems(svg), "");
}
