/*
 * Compares the HTML helpers with exact text: a colour is normalised, text is escaped, and a hover
 * area and its card are placed in percentages of the view.
 */
#include "scene/Html.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace rd = tarn::report::detail;

TEST(Html, colourOfNormalisesOrFallsBack)
{
    // Six hex digits with at most one leading # are accepted and come out in lower case; the short
    // form #fff or a trailing space gives the fallback colour.
    const std::pair<const char*, const char*> cases[] = {
        {"#FF8A3D", "#ff8a3d"}, {"ff8a3d", "#ff8a3d"}, {"AbCdEf", "#abcdef"}, {"#fff", "#9d97b8"},
        {"##ff8a3d", "#9d97b8"}, {"ff8a3g", "#9d97b8"}, {"", "#9d97b8"},       {"#", "#9d97b8"},
        {"ff8a3d ", "#9d97b8"}};
    for (const auto& [text, colour] : cases)
        EXPECT_EQ(rd::colourOf(text), colour) << text;
}

TEST(Html, escapeInBothTextTypes)
{
    EXPECT_EQ(rd::htmlEscaped(std::string_view("<b>&\"'x")), "&lt;b&gt;&amp;&quot;&#39;x");
    // An ampersand that already begins an entity is escaped again, so text should be escaped once.
    EXPECT_EQ(rd::htmlEscape(juce::String("a&amp;")), juce::String("a&amp;amp;"));
    EXPECT_EQ(rd::htmlEscaped(std::string_view("\xc2\xb0 cm")), "\xc2\xb0 cm");
}

TEST(Html, hoverAreaOpensItsCardAwayFromTheEdges)
{
    // In the 200 by 100 view, 86/200 gives left:43%. The anchor (100, 50) is exactly the middle
    // and still opens right and down.
    rd::HitArea spot{86, 36, 28, 28, 0, 100, 50, "spot"};
    EXPECT_EQ(rd::hitSpan(spot, 0, 0, 200, 100, "#ff8a3d", "A: SM57", "<b>A</b>"),
              "<span class=\"hit\" style=\"--c:#ff8a3d\"><i class=\"spot\" tabindex=\"0\" role=\"img\" "
              "aria-label=\"A: SM57\" style=\"left:43%;top:36%;width:14%;height:28%\"></i><span class=\"card\" "
              "style=\"left:50%;margin-left:18px;top:50%;margin-top:10px\"><b>A</b></span></span>");

    // Past the middle the card hangs from the far edges: (200 - 150)/200 = 25% and (100 - 60)/100
    // = 40%.
    rd::HitArea body{150, 80, 60, 10, 12.5, 150, 60, "body"};
    const std::string right = rd::hitSpan(body, 0, 0, 200, 100, "#4fc3f7", "l", "c");
    EXPECT_NE(right.find(";transform:rotate(12.5deg)\"></i>"), std::string::npos);
    EXPECT_NE(right.find("style=\"right:25%;margin-right:18px;bottom:40%;margin-bottom:10px\""), std::string::npos);
    body.angle = 30;
    EXPECT_NE(rd::hitSpan(body, 0, 0, 200, 100, "#fff", "l", "c").find("rotate(30deg)"), std::string::npos);
    // NaN must not reach the style, so it turns into zero degrees.
    body.angle = std::nan("");
    EXPECT_NE(rd::hitSpan(body, 0, 0, 200, 100, "#fff", "l", "c").find("rotate(0deg)"), std::string::npos);
    // A view without size gives zero percentages.
    EXPECT_NE(rd::hitSpan(spot, 0, 0, 0, 0, "#fff", "l", "c").find("left:0%;top:0%;width:0%;height:0%"),
              std::string::npos);
}
