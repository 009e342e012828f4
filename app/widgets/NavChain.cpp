/*
 * Lays out, draws and handles the mouse for a row of four steps whose spacing shrinks with the
 * width available. Name widths go through metrics, which picks the sizes, to stepBoxes, which
 * turns them into whole-pixel boxes; painting, clicks and tooltips all use those boxes, so what is
 * drawn and what reacts agree. Nothing is cached except the hovered step, so a new name or width
 * counts at the next call, but a change to the public arrays needs a repaint from whoever makes
 * it.
 */
#include "app/widgets/NavChain.h"

#include "app/widgets/Widgets.h"

#include <algorithm>
#include <cmath>

namespace tarn::ui {

namespace {

const juce::Colour kAccent { 0xff9778ff };
const juce::Colour kHoverFill { 0xff1f1f27 };
const juce::Colour kOutline { 0xff3a3a45 };
const juce::Colour kCircle { 0xff26262f };
const juce::Colour kNumberOnCurrent { 0xff0b0b11 };
const juce::Colour kDimText { 0xff9a9aa8 };
const juce::Colour kBrightText { 0xffeef0f6 };

// The circle, 24 px at (6, 3) in its box, and the box's fixed part beside the name.
constexpr float kCircleLeft = 6.0f, kCircleTop = 3.0f, kCircleSize = 24.0f, kFixed = 30.0f;

// Three spacings and four boxes: with names of 50, 60, 40 and 50 px the full sizes need 36 + 224 +
// 200 = 460, the compact ones 18 + 184 + 200 = 402.
float need(const std::array<int, 4>& widths, NavChain::Sizes s)
{
    float total = 3.0f * s.spacing;
    for (int w : widths)
        total += s.gap + kFixed + static_cast<float>(w) + s.rightMargin;
    return total;
}

} // namespace

std::array<int, 4> NavChain::nameWidths() const
{
    std::array<int, 4> widths {};
    for (std::size_t i = 0; i < names.size(); ++i)
        widths[i] = static_cast<int>(std::ceil(getTextWidth(nameFont(), names[i])));
    return widths;
}

int NavChain::neededWidth(Sizes sizes) const
{
    return static_cast<int>(std::ceil(need(nameWidths(), sizes)));
}

NavChain::Metrics NavChain::metrics() const
{
    Metrics m;
    m.nameWidths = nameWidths();
    const float width = static_cast<float>(getWidth());
    const float full = need(m.nameWidths, fullSizes);
    if (full <= width) {
        m.sizes = fullSizes;
        return m;
    }
    const float compact = need(m.nameWidths, compactSizes);
    // Here the compact sizes are used whether or not they fit; only an exact match still counts as
    // fitting.
    if (compact >= width) {
        m.sizes = compactSizes;
        m.fits = compact == width;
        return m;
    }
    // The width lies strictly between the two needs here, so the divisor is positive and t is
    // between 0 and 1. For needs of 402 and 460, a width of 431 gives t = 0.5 and sizes 8, 13 and
    // 9.
    const float t = (width - compact) / (full - compact);
    // These numbers are compactSizes plus t times the distance to fullSizes, written out: a change
    // to either constant must be made here too.
    m.sizes = { 6.0f + 4.0f * t, 10.0f + 6.0f * t, 6.0f + 6.0f * t };
    return m;
}

std::array<juce::Rectangle<int>, 4> NavChain::stepBoxes() const
{
    const auto m = metrics();
    std::array<juce::Rectangle<int>, 4> boxes;
    const int y = (getHeight() - kStepHeight) / 2;
    float x = 0.0f;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Rounding down, here and for the next x, keeps the row from growing past the width that
        // metrics worked with.
        const int w = static_cast<int>(std::floor(m.sizes.gap + kFixed + static_cast<float>(m.nameWidths[i]) + m.sizes.rightMargin));
        boxes[i] = { static_cast<int>(x), y, w, kStepHeight };
        x = std::floor(x + static_cast<float>(w) + m.sizes.spacing);
    }
    return boxes;
}

// A point in the spacing between two boxes belongs to no step.
int NavChain::stepAt(juce::Point<int> point) const
{
    const auto boxes = stepBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

void NavChain::setHover(int step)
{
    // Mouse moves within one step end here, without a repaint each time.
    if (step == hovered_)
        return;
    hovered_ = step;
    // The range check also covers -1. A closed step can be the hovered one, but it keeps the
    // normal cursor and paint gives it no highlight.
    const bool open = step >= 0 && step < static_cast<int>(steps.size()) && steps[static_cast<std::size_t>(step)].open;
    setMouseCursor(open ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void NavChain::paint(juce::Graphics& g)
{
    const auto m = metrics();
    const auto boxes = stepBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto& step = steps[i];
        const auto box = boxes[i].toFloat();
        juce::Graphics::ScopedSaveState state(g);
        // The layer fades the whole closed step as one picture, so overlapping parts do not show
        // through each other. It has to be ended below, before the saved state is restored.
        if (!step.open)
            g.beginTransparencyLayer(0.35f);

        const bool hover = static_cast<int>(i) == hovered_ && step.open && !step.current;
        // Moved in by half a pixel, so the 1 px outline falls on whole pixels inside the box.
        const juce::Rectangle<float> outline { box.getX() + 0.5f, box.getY() + 0.5f, std::max(box.getWidth() - 1.0f, 0.0f),
                                               std::max(box.getHeight() - 1.0f, 0.0f) };
        if (step.current) {
            g.setColour(kAccent.withAlpha(0.16f));
            g.fillRoundedRectangle(box, 15.0f);
            g.setColour(kAccent);
        } else if (hover) {
            g.setColour(kHoverFill);
            g.fillRoundedRectangle(box, 15.0f);
            g.setColour(kOutline.brighter(0.4f));
        } else {
            g.setColour(kOutline);
        }
        g.drawRoundedRectangle(outline, 15.0f, 1.0f);

        const juce::Rectangle<float> circle { box.getX() + kCircleLeft, box.getY() + kCircleTop, kCircleSize, kCircleSize };
        g.setColour(step.current ? kAccent : kCircle);
        g.fillEllipse(circle);
        g.setColour(step.current ? kNumberOnCurrent : kDimText);
        g.setFont(juce::Font(13.0f, juce::Font::bold));
        g.drawText(juce::String(static_cast<int>(i) + 1), circle, juce::Justification::centred, false);

        // The fixed part is the circle's left offset plus its size, 6 + 24, so the gap starts at
        // the circle's right edge.
        const float nameX = box.getX() + m.sizes.gap + kFixed;
        g.setColour(step.current || hover ? kBrightText : kDimText);
        g.setFont(nameFont());
        g.drawText(names[i], juce::Rectangle<float>(nameX, box.getY(), std::max(box.getRight() - nameX, 0.0f), box.getHeight()),
                   juce::Justification::centredLeft, true);

        if (!step.open)
            g.endTransparencyLayer();
    }
}

void NavChain::mouseMove(const juce::MouseEvent& e)
{
    setHover(isEnabled() ? stepAt(e.getPosition()) : -1);
}

void NavChain::mouseExit(const juce::MouseEvent&)
{
    if (hovered_ < 0)
        return;
    hovered_ = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void NavChain::mouseUp(const juce::MouseEvent& e)
{
    // A press that turned into a drag is not a click, even if it ends on a step.
    if (!isEnabled() || e.mouseWasDraggedSinceMouseDown())
        return;
    const int step = stepAt(e.getPosition());
    // The current step also fires when it is open, so onStep can be called with the step already
    // shown.
    if (step >= 0 && steps[static_cast<std::size_t>(step)].open && onStep)
        onStep(step);
}

void NavChain::enablementChanged()
{
    // The hover is cleared directly because setHover returns early when nothing is hovered, and
    // the repaint is wanted either way.
    setAlpha(isEnabled() ? 1.0f : 0.45f);
    hovered_ = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

juce::String NavChain::getTooltip()
{
    // Uses the mouse's present position, not hovered_, which stays -1 on mouse moves while the
    // chain is disabled.
    const int step = stepAt(getMouseXYRelative());
    if (step < 0)
        return {};
    const auto i = static_cast<std::size_t>(step);
    return steps[i].open || reasons[i].isEmpty() ? tooltips[i] : reasons[i];
}

} // namespace tarn::ui
