// The legend row's two rows, the big button's fills, and what the readiness
// line paints and answers with and without a message.

#include "app/pages/CaptureWidgets.h"
#include "app/widgets/Widgets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using R = juce::Rectangle<int>;

// Builds an event whose position and press position are both in c's own coordinates, with c as the
// receiver, so a test can call a widget's mouse handler directly without a window.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, 1, dragged);
}

// Calls paint() alone, so child components are not drawn and c needs no window. The image starts
// fully transparent, and c must already have a size.
juce::Image paintOf(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paint(g);
    return image;
}

// Counts exact matches, alpha included, so blended pixels at the edges of glyphs are not counted.
// Callers therefore ask for a modest minimum such as 10 for text, not a full area.
int countOf(const juce::Image& image, juce::Colour colour, R area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y) == colour)
                ++n;
    return n;
}

} // namespace

TEST(LegendRow, ExpandedItLaysOutTheScanRowElseOnlyItsToggle)
{
    LegendRow row;
    row.stepLabel.setText("step", juce::dontSendNotification);
    row.toLabel.setText("to", juce::dontSendNotification);
    // Bounds that no layout here produces, so a control still holding them was not moved.
    const R marker(1, 2, 3, 4);
    for (juce::Component* c :
         std::initializer_list<juce::Component*> { &row.stepLabel, &row.stepEditor, &row.position })
        c->setBounds(marker);
    row.setSize(609, 26);
    // The toggle keeps to the right end: 609 - 78 = 531, and the height is 26 less 2 above and
    // below.
    EXPECT_EQ(row.scan.getBounds(), R(531, 2, 78, 22));
    EXPECT_EQ(row.stepLabel.getBounds(), marker) << "not expanded: the scan controls stay where they were";
    EXPECT_EQ(row.position.getBounds(), marker);

    row.expanded = true;
    // The new height makes setSize run the layout again; an unchanged size would not, and the new
    // flag would go unseen.
    row.setSize(609, 54);
    // Text widths depend on the fonts installed, so the expected slice is computed from the same
    // font, with 30 as its floor.
    const int step = std::max(30, static_cast<int>(getTextWidth(juce::Font(13.0f), "step")) + 6);
    const int to = std::max(20, static_cast<int>(getTextWidth(juce::Font(13.0f), "to")) + 6);
    int x = 22;
    // Each call moves x on, so the checks below must stay in left-to-right order. The units trim 4
    // from a slice of 30: they are 26 wide, but the next control still starts 30 further on.
    const auto next = [&x](int width) {
        const R r(x, 28, width, 22);
        x += width;
        return r;
    };
    EXPECT_EQ(row.stepLabel.getBounds(), next(step));
    EXPECT_EQ(row.stepEditor.getBounds(), next(46));
    EXPECT_EQ(row.firstUnit.getBounds(), next(30).withTrimmedLeft(4));
    EXPECT_EQ(row.toLabel.getBounds(), next(to));
    EXPECT_EQ(row.edgeEditor.getBounds(), next(52));
    EXPECT_EQ(row.secondUnit.getBounds(), next(30).withTrimmedLeft(4));
    EXPECT_EQ(row.position.getBounds(), R(x + 10, 28, 609 - x - 10, 22));

    // Squeezed, every slice takes what is left and nothing goes negative.
    row.setSize(100, 40);
    for (auto* child : row.getChildren()) {
        EXPECT_GE(child->getWidth(), 0);
        EXPECT_GE(child->getHeight(), 0);
        if (child->getWidth() > 0) {
            EXPECT_LE(child->getRight(), 100) << "only what has no width lies beyond the row";
        }
    }
    EXPECT_EQ(row.stepEditor.getHeight(), 10) << "the second row has 14 left, less 4";
}

TEST(BigButton, BrightensForHoverAndPressOnlyWhileEnabled)
{
    BigButton button;
    button.setSize(200, 48);
    struct Row {
        bool enabled, over, down;
        juce::Colour fill;
    };
    // Hover and press together take the press's 0.05, not the hover's 0.12, and a disabled button
    // ignores both flags.
    const Row rows[] = {
        { true, false, false, button.fillOn },
        { true, true, false, button.fillOn.brighter(0.12f) },
        { true, true, true, button.fillOn.brighter(0.05f) },
        { false, false, false, button.fillOff },
        { false, true, false, button.fillOff },
        { false, true, true, button.fillOff },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.enabled) + std::to_string(row.over) + std::to_string(row.down));
        button.setEnabled(row.enabled);
        juce::Image image(juce::Image::ARGB, 200, 48, true);
        juce::Graphics g(image);
        button.paintButton(g, row.over, row.down);
        // Half-way down the left side, clear of the rounded corners; the corner pixel below must
        // keep the image's initial transparency.
        EXPECT_EQ(image.getPixelAt(6, 24), row.fill);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "rounded";
    }
}

namespace {

// Steps 0 and 2 done, 1 and 3 not yet.
void fill(ReadyLine& line)
{
    line.names = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
    line.ok = { true, false, true, false };
    line.setSize(900, 24);
}

const juce::Colour green(0xff81c784), orange(0xffffb27a);

} // namespace

TEST(ReadyLine, OnlyTheHoveredFailingStepIsUnderlined)
{
    ReadyLine line;
    fill(line);
    const auto areas = line.itemAreas(line.fittedFont());
    // Paints afresh on each call, so it sees the current hover state, and counts orange in the
    // single pixel row at y 21. A count of 0 also needs the glyphs to stay out of that row.
    const auto underline = [&](int step) {
        const auto box = areas[static_cast<std::size_t>(step)].toNearestInt();
        return countOf(paintOf(line), orange, { box.getX(), 21, box.getWidth(), 1 });
    };
    EXPECT_EQ(underline(1), 0);
    line.mouseMove(mouseAt(line, areas[1].getCentre()));
    ASSERT_EQ(line.hovered, 1);
    // The area has fractional edges, so up to two columns may be lost to rounding and blending.
    EXPECT_GE(underline(1), areas[1].toNearestInt().getWidth() - 2);
    EXPECT_EQ(underline(3), 0);

    const auto image = paintOf(line);
    EXPECT_GT(countOf(image, green, areas[0].toNearestInt()), 10) << "done steps in green";
    EXPECT_GT(countOf(image, orange, areas[3].toNearestInt()), 10) << "failing ones in orange";

    line.mouseExit(mouseAt(line, { 899, 12 }));
    EXPECT_EQ(line.hovered, -1);
    EXPECT_EQ(line.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_EQ(underline(1), 0);
}

TEST(ReadyLine, AMessageHidesTheStepsAndNothingReacts)
{
    ReadyLine line;
    fill(line);
    line.message = juce::String::fromUTF8("Capture unavailable \xe2\x80\x94 start your own session");
    std::vector<int> clicked;
    line.onStepClicked = [&clicked](int step) { clicked.push_back(step); };
    // The areas are still asked for with the message set, so the mouse lands where step 1 would
    // otherwise be.
    const auto areas = line.itemAreas(line.fittedFont());
    line.mouseMove(mouseAt(line, areas[1].getCentre()));
    line.mouseUp(mouseAt(line, areas[1].getCentre()));
    EXPECT_EQ(line.hovered, -1);
    EXPECT_EQ(line.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    EXPECT_TRUE(clicked.empty());

    const auto image = paintOf(line);
    EXPECT_EQ(countOf(image, green, line.getLocalBounds()), 0);
    EXPECT_EQ(countOf(image, orange, line.getLocalBounds()), 0);
    EXPECT_GT(countOf(image, juce::Colour(0xff9a9aa8), line.getLocalBounds()), 10) << "the message in grey";
}
