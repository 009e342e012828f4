/*
 * Fits the readiness steps to the width of their line, finds the step under the mouse, and passes
 * the figure's mouse events on to callbacks. Hovering and clicking both go through stepAt, which
 * works out font and boxes anew, so no stored layout can go stale. Painting has to use the same
 * fittedFont and itemAreas, or clicks would miss the drawn text.
 */
#include "app/CaptureWidgets.h"

#include "app/Widgets.h"

juce::String ReadyLine::stepText(int step) const
{
    const auto i = static_cast<std::size_t>(step);
    return juce::String::fromUTF8(ok[i] ? "\xe2\x9c\x93 " : "\xe2\x9c\x97 ") + names[i];
}

float ReadyLine::stepsWidth(const juce::Font& font) const
{
    float width = 3.0f * getTextWidth(font, separator);
    for (int i = 0; i < 4; ++i)
        width += getTextWidth(font, stepText(i));
    return width;
}

juce::Font ReadyLine::fittedFont() const
{
    // Tries 14.5 down to 11.5; 11 is returned without a test.
    for (float height = 14.5f; height > 11.0f; height -= 0.5f)
        if (stepsWidth(juce::Font(height)) <= static_cast<float>(getWidth()))
            return juce::Font(height);
    return juce::Font(11.0f);
}

std::array<juce::Rectangle<float>, 4> ReadyLine::itemAreas(const juce::Font& font) const
{
    std::array<juce::Rectangle<float>, 4> areas;
    const float gap = getTextWidth(font, separator);
    float x = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float width = getTextWidth(font, stepText(i));
        areas[static_cast<std::size_t>(i)] = { x, 0.0f, width, static_cast<float>(getHeight()) };
        x += width + gap;
    }
    return areas;
}

int ReadyLine::stepAt(juce::Point<float> point) const
{
    if (message.isNotEmpty())
        return -1;
    const auto areas = itemAreas(fittedFont());
    for (int i = 0; i < 4; ++i)
        if (!ok[static_cast<std::size_t>(i)] && areas[static_cast<std::size_t>(i)].contains(point))
            return i;
    return -1;
}

void ReadyLine::mouseMove(const juce::MouseEvent& event)
{
    const int step = stepAt(event.position);
    // Moves within one step end here, which spares a repaint for each mouse event.
    if (step == hovered)
        return;
    hovered = step;
    setMouseCursor(step >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ReadyLine::mouseUp(const juce::MouseEvent& event)
{
    // A press that turned into a drag doesn't count as a click.
    if (!event.mouseWasClicked())
        return;
    const int step = stepAt(event.position);
    if (step >= 0 && onStepClicked)
        onStepClicked(step);
}

SvgView::SvgView()
{
    setWantsKeyboardFocus(true);
}

void SvgView::mouseDown(const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    if (onDown)
        onDown(event.position);
}

void SvgView::mouseDrag(const juce::MouseEvent& event)
{
    if (onDrag)
        onDrag(event.position);
}

void SvgView::mouseUp(const juce::MouseEvent& event)
{
    if (onUp)
        onUp(event.position);
}

void SvgView::mouseMove(const juce::MouseEvent& event)
{
    if (onMove)
        onMove(event.position);
    // Asked after onMove, so cursorFor can rely on what that callback has just updated.
    setMouseCursor(cursorFor ? cursorFor(event.position) : juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

void SvgView::mouseExit(const juce::MouseEvent&)
{
    if (onExit)
        onExit();
}
