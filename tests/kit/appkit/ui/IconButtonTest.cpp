/*
 * Checks the icon shapes as paths on a 24 by 24 grid, and the button by its pixels and clicks. The
 * shape tests need no window: they read the lines and the filled part of a symbol and compare
 * points or bounds. The button test renders one icon enabled and disabled, then clicks it on the
 * screen in both states.
 */
#include "kit/appkit/ui/IconButton.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <vector>

using korvex::appkit::IconButton;

namespace {

std::vector<juce::Point<float>> pointsOf(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i(path); i.next();) {
        // The control points of curves are taken along with the end points, so a curve bent the
        // wrong way is noticed too.
        points.emplace_back(i.x1, i.y1);
        if (i.elementType == juce::Path::Iterator::quadraticTo || i.elementType == juce::Path::Iterator::cubicTo)
            points.emplace_back(i.x2, i.y2);
        if (i.elementType == juce::Path::Iterator::cubicTo)
            points.emplace_back(i.x3, i.y3);
    }
    return points;
}

void expectMirrored(const juce::Path& a, const juce::Path& b)
{
    const auto pa = pointsOf(a), pb = pointsOf(b);
    ASSERT_EQ(pa.size(), pb.size());
    // Mirroring at the middle of the grid turns x into 24 - x, so 5 pairs with 19, while y stays.
    // Points are paired by position, so both paths must be built in the same order.
    for (std::size_t i = 0; i < pa.size(); ++i) {
        EXPECT_NEAR(pa[i].x, 24.0f - pb[i].x, 1e-4f) << i;
        EXPECT_NEAR(pa[i].y, pb[i].y, 1e-4f) << i;
    }
}

} // namespace

TEST(IconButton, KindTwoIsKindThreeMirrored)
{
    const auto undo = IconButton::symbol(2), redo = IconButton::symbol(3);
    // Two empty paths would pass as mirrored.
    ASSERT_FALSE(redo.lines.isEmpty());
    ASSERT_FALSE(redo.filled.isEmpty());
    expectMirrored(undo.lines, redo.lines);
    expectMirrored(undo.filled, redo.filled);
    // If kind 3 were symmetric, an unmirrored copy would pass the checks above.
    EXPECT_GT(std::abs(redo.filled.getBounds().getCentreX() - 12.0f), 1.0f) << "kind 3 is not symmetric itself";
}

TEST(IconButton, EveryKindStaysOnItsGrid)
{
    for (int kind = 0; kind <= 9; ++kind) {
        const auto s = IconButton::symbol(kind);
        // getUnion leaves out an empty rectangle, so a symbol may consist of lines alone or of a
        // filled part alone.
        auto bounds = s.lines.getBounds().getUnion(s.filled.getBounds());
        EXPECT_FALSE(bounds.isEmpty()) << kind;
        EXPECT_TRUE(juce::Rectangle<float>(0, 0, 24, 24).contains(bounds)) << kind << ": " << bounds.toString();
    }
    EXPECT_TRUE(IconButton::symbol(10).lines.isEmpty());
    EXPECT_TRUE(IconButton::symbol(-1).filled.isEmpty());
}

TEST(IconButton, ADisabledButtonDrawsDimmerAndIgnoresClicks)
{
    IconButton button("icon");
    button.kind = 4;
    button.iconColour = juce::Colours::white;
    button.setSize(48, 48);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // A point on the gear's ring, between its hole and its teeth (6 grid
    // units above the centre, at 1.2 px a unit).
    const auto enabled = test::ui::picture(button).getPixelAt(24, 24 - 7);
    button.setEnabled(false);
    const auto disabled = test::ui::picture(button).getPixelAt(24, 24 - 7);
    // Makes sure that the pixel lies on the icon; on a blank one both alphas would be 0 and the
    // next check would pass.
    ASSERT_GT(enabled.getAlpha(), 150);
    // An alpha of 209 when enabled, which is 0.82 * 255, should drop to about 89.
    EXPECT_NEAR(disabled.getAlpha(), enabled.getAlpha() * 0.35f / 0.82f, 3.0f);

    test::ui::OnScreen shown(button);
    test::ui::Mouse mouse;
    mouse.click(button, test::ui::Mouse::centreOf(button));
    EXPECT_EQ(clicks, 0);
    // The same click now counts, which shows that the earlier one was aimed right and refused only
    // because the button was disabled.
    button.setEnabled(true);
    mouse.click(button, test::ui::Mouse::centreOf(button));
    EXPECT_EQ(clicks, 1);
}
