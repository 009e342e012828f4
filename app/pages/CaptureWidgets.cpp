/*
 * Draws the small widgets of the capture page and turns the mouse on them into callbacks. The
 * readiness line measures its text afresh for each paint and each hit test, through the same font
 * choice and boxes, so what can be clicked is what is drawn. The legend row paints its texts into
 * the width its switch leaves, so its layout has to run before its painting. Much of the state is
 * in plain public fields that trigger nothing when written: the writer must call repaint, or
 * resized where the layout depends on them. Setting a figure, in contrast, repaints by itself.
 */
#include "app/pages/CaptureWidgets.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"

#include <algorithm>
#include <cmath>

namespace palette = tarn::ui::palette;

namespace {

// n from the left of what is left of the row (all of it when less is left).
juce::Rectangle<int> takeLeft(juce::Rectangle<int>& row, int n)
{
    // JUCE cuts no more than the width that is left, so only a negative n needs catching; 30 from
    // a row 20 wide gives a slice of 20 and leaves the row empty.
    return row.removeFromLeft(std::max(0, n));
}

// Rounds down to whole pixels; the callers add 6 px, which covers the lost fraction. The height
// has to be the one the label was styled with.
int wholeTextWidth(const juce::Label& label, float height)
{
    return static_cast<int>(getTextWidth(juce::Font(height), label.getText()));
}

} // namespace

juce::String ReadyLine::stepText(int step) const
{
    const auto i = static_cast<std::size_t>(step);
    return juce::String::fromUTF8(ok[i] ? "\xe2\x9c\x93 " : "\xe2\x9c\x97 ") + names[i];
}

float ReadyLine::stepsWidth(const juce::Font& font) const
{
    // This sum must agree with itemAreas, where the last box ends at exactly this width.
    float width = 3.0f * getTextWidth(font, separator);
    for (int i = 0; i < 4; ++i)
        width += getTextWidth(font, stepText(i));
    return width;
}

juce::Font ReadyLine::fittedFont() const
{
    // Tries 14.5, 14 and so on down to 11.5 and takes the first size that fits; 11 is returned
    // without measuring.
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
        // With widths 50 and 60 and a gap of 10, the first three boxes start at 0, 60 and 130. The
        // separators lie between the boxes, so a click on one hits no step.
        x += width + gap;
    }
    return areas;
}

int ReadyLine::stepAt(juce::Point<float> point) const
{
    if (message.isNotEmpty())
        return -1;
    // This has to be the font that paint picks, or the boxes would shift against the drawn text
    // once the line has shrunk.
    const auto areas = itemAreas(fittedFont());
    for (int i = 0; i < 4; ++i)
        if (!ok[static_cast<std::size_t>(i)] && areas[static_cast<std::size_t>(i)].contains(point))
            return i;
    return -1;
}

void ReadyLine::paint(juce::Graphics& g)
{
    if (message.isNotEmpty()) {
        g.setColour(palette::greyText);
        g.setFont(juce::Font(14.5f));
        g.drawFittedText(message, getLocalBounds(), juce::Justification::centredLeft, 1, 0.8f);
        return;
    }
    const juce::Font font = fittedFont();
    g.setFont(font);
    const auto areas = itemAreas(font);
    const float gap = getTextWidth(font, separator);
    for (int i = 0; i < 4; ++i) {
        const auto& box = areas[static_cast<std::size_t>(i)];
        const bool done = ok[static_cast<std::size_t>(i)];
        g.setColour(done ? palette::green : palette::lightOrange);
        g.drawText(stepText(i), box, juce::Justification::centredLeft, false);
        // A step can get done while the mouse rests on it and hovered still holds its index, so
        // the underline depends on both.
        if (!done && i == hovered)
            g.fillRect(box.getX(), box.getBottom() - 3.0f, box.getWidth(), 1.0f);
        if (i < 3) {
            g.setColour(palette::greyText);
            g.drawText(separator, juce::Rectangle<float>(box.getRight(), 0.0f, gap, box.getHeight()),
                       juce::Justification::centred, false);
        }
    }
}

void ReadyLine::mouseMove(const juce::MouseEvent& event)
{
    const int step = stepAt(event.position);
    // Moves within one step end here, so the cursor and the drawing change only when the step
    // under the mouse does.
    if (step == hovered)
        return;
    hovered = step;
    setMouseCursor(step >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void ReadyLine::mouseUp(const juce::MouseEvent& event)
{
    // A drag that ends on a step is not a click. The step is then looked up again instead of taken
    // from hovered, as its state may have changed since the last move.
    if (!event.mouseWasClicked())
        return;
    const int step = stepAt(event.position);
    if (step >= 0 && onStepClicked)
        onStepClicked(step);
}

void ReadyLine::mouseExit(const juce::MouseEvent&)
{
    if (hovered < 0)
        return;
    hovered = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

LegendRow::LegendRow()
{
    scan.setColour(juce::ToggleButton::textColourId, palette::lightGrey);
    scan.setColour(juce::ToggleButton::tickColourId, palette::accent);
    scan.setColour(juce::ToggleButton::tickDisabledColourId, palette::greyText);
    addAndMakeVisible(scan);
    firstUnit.setText("mm", juce::dontSendNotification);
    secondUnit.setText("mm", juce::dontSendNotification);
    // The casts give the list one pointer type. These labels and the two editors are added hidden,
    // and setting expanded does not show them: it only makes resized place them.
    for (juce::Label* label : { &stepLabel, static_cast<juce::Label*>(&firstUnit), &toLabel,
                                static_cast<juce::Label*>(&secondUnit), &position }) {
        styleLabel(*label, 13.0f, palette::greyText);
        addChildComponent(*label);
    }
    for (auto* editor : { &stepEditor, &edgeEditor }) {
        styleEditor(*editor);
        addChildComponent(*editor);
    }
}

void LegendRow::paint(juce::Graphics& g)
{
    const int header = std::min(getHeight(), 26);
    // The switch keeps 8 px free before it: a row 400 wide with a switch of 78 leaves 314 for the
    // texts.
    int d = std::max(0, getWidth() - (scan.getWidth() + 8));
    g.setColour(colour);
    g.fillEllipse(0.0f, 7.0f, 12.0f, 12.0f);

    juce::Rectangle<int> row(0, 0, d, header);
    takeLeft(row, std::min(d, 22));
    const juce::Font headFont(16.0f, juce::Font::bold);
    // Rounding up and adding 2 keeps a head that fits from being cut to an ellipsis by its own
    // slice.
    const auto headArea = takeLeft(row, static_cast<int>(std::ceil(getTextWidth(headFont, head))) + 2);
    g.setColour(palette::nearWhite);
    g.setFont(headFont);
    g.drawText(head, headArea, juce::Justification::centredLeft, true);

    takeLeft(row, 10);
    g.setColour(palette::greyText);
    g.setFont(juce::Font(15.0f));
    g.drawText(detail, row, juce::Justification::centredLeft, true);
}

void LegendRow::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop(26);
    const int toggle = getWidth() > 0 ? std::min(getWidth(), 78) : 0;
    const auto toggleSlice = header.removeFromRight(toggle);
    scan.setBounds(toggleSlice.getX(), toggleSlice.getY() + 2, toggleSlice.getWidth(),
                   std::max(0, toggleSlice.getHeight() - 4));
    // A collapsed row leaves the bounds of the second row's children as they were.
    if (!expanded)
        return;

    const auto second = area.removeFromTop(26);
    const int y = second.getY() + 2;
    const int h = std::max(0, second.getHeight() - 4);
    // Starts at 22, in line with the head text above. In a row 52 high the fields sit at y 28 and
    // are 22 high; position gets whatever width the others leave, possibly none.
    juce::Rectangle<int> row(22, y, std::max(0, getWidth() - 22), h);
    stepLabel.setBounds(takeLeft(row, std::max(30, wholeTextWidth(stepLabel, 13.0f) + 6)));
    stepEditor.setBounds(takeLeft(row, 46));
    // A unit sits 4 into its slice.
    const auto unitIn = [](juce::Rectangle<int> slice) { return slice.withTrimmedLeft(4); };
    firstUnit.setBounds(unitIn(takeLeft(row, 30)));
    toLabel.setBounds(takeLeft(row, std::max(20, wholeTextWidth(toLabel, 13.0f) + 6)));
    edgeEditor.setBounds(takeLeft(row, 52));
    secondUnit.setBounds(unitIn(takeLeft(row, 30)));
    takeLeft(row, 10);
    position.setBounds(row);
}

BigButton::BigButton()
    : juce::Button({})
{
}

void BigButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    // Pressed is tested before highlighted because both can hold at once. It brightens less than
    // hovering does, so a press shows as a small step darker.
    juce::Colour fill = enabled ? fillOn : fillOff;
    if (enabled && down)
        fill = fill.brighter(0.05f);
    else if (enabled && highlighted)
        fill = fill.brighter(0.12f);
    g.setColour(fill);
    g.fillRoundedRectangle(getLocalBounds().toFloat(), corner);
    g.setColour(enabled ? textOn : textOff);
    g.setFont(juce::Font(fontHeight, juce::Font::bold));
    // Leaves 12 px free on both sides; a button narrower than 24 gets a text area of width 0.
    const auto area = getLocalBounds().withTrimmedLeft(12).withWidth(std::max(0, getWidth() - 24));
    g.drawFittedText(getButtonText(), area, juce::Justification::centred, 1, 0.8f);
}

SvgView::SvgView()
{
    // Lets the focus grab in mouseDown land on this view.
    setWantsKeyboardFocus(true);
}

bool SvgView::setFigure(std::string_view svg, juce::Rectangle<double> viewBox)
{
    const bool boxChanged = viewBox != box;
    box = viewBox;
    // setText stands first so that the || cannot skip it: the other way round, a changed box would
    // leave the old SVG text in place.
    const bool changed = figure.setText(svg) || boxChanged;
    if (changed)
        repaint();
    return changed;
}

double SvgView::zoomFor(double viewWidth, double figureWidth)
{
    // Written as a negation so that NaN gives 1 as well. A view 442 wide and a figure 884 wide
    // give 0.5.
    if (!(viewWidth > 0.0))
        return 1.0;
    const double width = std::isfinite(figureWidth) && figureWidth > 0.0 ? figureWidth : 884.0;
    return viewWidth / width;
}

juce::AffineTransform SvgView::figureToView() const
{
    const double zoom = zoomFor(getWidth(), box.getWidth());
    // The shift comes before the scaling and so is in figure units: with the box at x 10 and a
    // zoom of 0.5, figure x 30 lands on (30 - 10) * 0.5 = 10. The zoom follows the width alone and
    // serves both axes.
    return juce::AffineTransform::translation(static_cast<float>(-box.getX()), static_cast<float>(-box.getY()))
        .scaled(static_cast<float>(zoom));
}

void SvgView::paint(juce::Graphics& g)
{
    figure.draw(g, getLocalBounds(), figureToView());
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
    // Asked after onMove, so the cursor can follow what that callback has just changed.
    setMouseCursor(cursorFor ? cursorFor(event.position) : juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

void SvgView::mouseExit(const juce::MouseEvent&)
{
    if (onExit)
        onExit();
}
