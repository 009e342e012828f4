// The filter overlay of the spectrum view: the target strip's high-pass and
// low-pass filters drawn on the spectrum, moved and steepened by mouse.

#include "app/pages/SpectrumView.h"

#include "app/logic/MixModel.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The slopes a filter can take, in dB per octave, gentlest first.
constexpr std::array<int, 7> slopeTable { 6, 12, 24, 36, 48, 72, 96 };

constexpr float grabDistance = 10.0f;  // pixels either side of a line
constexpr float pixelsPerStep = 26.0f; // of vertical drag per slope step
constexpr float wheelStep = 0.3f;      // of wheel movement per slope step

// Positions outside the table give its nearest end: -2 gives 6 and 9 gives 96, so callers can add
// steps without checking.
int slopeAt(int position)
{
    return slopeTable[static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(slopeTable.size()) - 1))];
}

} // namespace

SpectrumView::FilterOverlay::FilterOverlay(SpectrumView& view)
    : owner(view)
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

// Copies both filters, including one that is off: its frequency still limits how far the other can
// be dragged.
void SpectrumView::FilterOverlay::show(const korvex::blend::Filter& hpf, const korvex::blend::Filter& lpf,
                                       juce::Colour targetColour)
{
    shown = true;
    hpfOn = hpf.on;
    hpfHz = hpf.hz;
    hpfSlope = hpf.slopeDbPerOctave;
    lpfOn = lpf.on;
    lpfHz = lpf.hz;
    lpfSlope = lpf.slopeDbPerOctave;
    colour = targetColour;
    repaint();
}

void SpectrumView::FilterOverlay::reset()
{
    show(korvex::blend::kNeutralHpf, korvex::blend::kNeutralLpf, juce::Colour(0xffb9a6ff));
    // show() sets this to true, so it has to be cleared afterwards.
    shown = false;
}

float SpectrumView::FilterOverlay::xForHz(double hz) const
{
    // A logarithmic axis over three decades: in a view 600 px wide, 20 Hz is at 0, 200 Hz at 200
    // and 2 kHz at 400. The clamp also keeps zero and negative values out of the logarithm.
    return static_cast<float>(getWidth() * std::log(std::clamp(hz, 20.0, 20000.0) / 20.0) / std::log(1000.0));
}

// Returns 1 for the high-pass line, 2 for the low-pass line and 0 for neither. A filter that is
// off counts as very far away. With lines at 200 and 212, x = 207 gives 2, while the tie at 206
// goes to the high-pass.
int SpectrumView::FilterOverlay::lineAt(float x) const
{
    if (!shown)
        return 0;
    const float a = hpfOn ? std::abs(x - xForHz(hpfHz)) : 1e9f;
    const float b = lpfOn ? std::abs(x - xForHz(lpfHz)) : 1e9f;
    if (a <= grabDistance && a <= b)
        return 1;
    if (b <= grabDistance)
        return 2;
    return 0;
}

// Away from the lines the overlay lets the mouse through to what lies behind it. The legend areas
// win over a line, and are read in the overlay's own coordinates, here and in paint().
bool SpectrumView::FilterOverlay::hitTest(int x, int y)
{
    if (lineAt(static_cast<float>(x)) == 0)
        return false;
    return std::none_of(owner.legendAreas.begin(), owner.legendAreas.end(),
                        [x, y](const juce::Rectangle<int>& area) { return area.contains(x, y); });
}

void SpectrumView::FilterOverlay::mouseMove(const juce::MouseEvent& e)
{
    hoverX = e.position.x;
    setMouseCursor(lineAt(hoverX) != 0 ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                       : juce::MouseCursor::CrosshairCursor);
    repaint();
}

void SpectrumView::FilterOverlay::mouseExit(const juce::MouseEvent&)
{
    hoverX = -1.0f;
    repaint();
}

void SpectrumView::FilterOverlay::mouseDown(const juce::MouseEvent& e)
{
    // The line is chosen once, at the press, so a drag that crosses the other line keeps moving
    // the first.
    dragLine = lineAt(e.position.x);
    if (dragLine == 0)
        return;
    dragStartY = e.position.y;
    // The start slope is kept because the slope itself changes during the drag; each move is
    // counted from the press, not from the last event.
    dragStartSlope = slopeIndex(dragLine == 1 ? hpfSlope : lpfSlope);
}

void SpectrumView::FilterOverlay::mouseDrag(const juce::MouseEvent& e)
{
    if (dragLine == 0)
        return;
    const float width = static_cast<float>(getWidth());
    const double c = width > 0.0f ? std::clamp(static_cast<double>(e.position.x / width), 0.0, 1.0) : 0.0;
    const double f = 20.0 * std::pow(1000.0, c);
    // Dragging down steepens: 60 px is 2.3 steps, rounded to 2, so a filter that started at 12 dB
    // per octave gets 36.
    const int d = static_cast<int>(std::lround((e.position.y - dragStartY) / pixelsPerStep)) + dragStartSlope;
    // With the low-pass at 3 kHz the high-pass stops at 1.5 kHz, and at 8 kHz the fixed 2 kHz
    // limit applies. In the other direction, a high-pass at 400 Hz holds the low-pass at 800 Hz or
    // above.
    if (dragLine == 1) {
        // At least an octave below the low-pass, and at most 2 kHz.
        hpfHz = f < 20.0 ? 20.0 : std::min({ f, lpfHz * 0.5, 2000.0 });
        hpfSlope = slopeAt(d);
    } else {
        // At least an octave above the high-pass, and at least 500 Hz.
        lpfHz = std::max(std::max(hpfHz * 2.0, 500.0), std::min(f, 20000.0));
        lpfSlope = slopeAt(d);
    }
    // The main component's answer repaints.
    changed();
}

void SpectrumView::FilterOverlay::mouseUp(const juce::MouseEvent&)
{
    if (dragLine == 0)
        return;
    // Cleared before the callback, so the drag is already over when the owner reacts. A drag
    // reports many changes but one commit, and a press without movement commits too.
    dragLine = 0;
    if (owner.onFilterCommit)
        owner.onFilterCommit();
}

// Puts the line under the mouse back to fixed values and leaves the other filter alone. This is a
// complete edit, so it reports the change and the commit together.
void SpectrumView::FilterOverlay::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int line = lineAt(e.position.x);
    if (line == 1) {
        hpfSlope = 24;
        hpfHz = 80.0;
    } else if (line == 2) {
        lpfSlope = 12;
        lpfHz = 8000.0;
    } else {
        return;
    }
    changed();
    committed();
    repaint();
}

void SpectrumView::FilterOverlay::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!shown || !(hpfOn || lpfOn) || wheel.deltaY == 0.0f)
        return;
    // Small movements add up until they make a step: two of 0.2 give one step and leave 0.1. The
    // sign is flipped back for reversed scrolling, so the direction does not depend on that system
    // setting.
    wheelRest += wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    if (std::abs(wheelRest) < wheelStep)
        return;
    const int step = wheelRest > 0.0f ? 1 : -1;
    // An event makes one step at most, and the remainder stays for the next: a movement of 1.0
    // steps once and keeps 0.7.
    wheelRest -= static_cast<float>(step) * wheelStep;

    const float x = e.position.x;
    // With both filters on, the nearer line is meant, and a tie goes to the high-pass. If this is
    // false the low-pass is on, because the check at the top returns when both are off.
    const bool highPass = hpfOn && (!lpfOn || std::abs(x - xForHz(hpfHz)) <= std::abs(x - xForHz(lpfHz)));
    int& slope = highPass ? hpfSlope : lpfSlope;
    slope = slopeAt(slopeIndex(slope) + step);
    changed();
    committed();
    repaint();
}

void SpectrumView::FilterOverlay::changed()
{
    // Both filters are sent each time, so the receiver gets a full set of values whichever line
    // was moved.
    if (owner.onFilterChange)
        owner.onFilterChange(hpfHz, hpfSlope, lpfHz, lpfSlope);
}

void SpectrumView::FilterOverlay::committed()
{
    if (owner.onFilterCommit)
        owner.onFilterCommit();
}

void SpectrumView::FilterOverlay::paint(juce::Graphics& g)
{
    if (!shown || !(hpfOn || lpfOn))
        return;
    for (const auto& area : owner.legendAreas)
        g.excludeClipRegion(area);

    const auto b = getLocalBounds().toFloat();
    const float xH = xForHz(hpfHz);
    const float xL = xForHz(lpfHz);

    // The cut bands.
    g.setColour(juce::Colours::black.withAlpha(0.28f));
    if (hpfOn)
        g.fillRect(juce::Rectangle<float>(b.getX(), b.getY(), xH - b.getX(), b.getHeight()));
    if (lpfOn)
        g.fillRect(juce::Rectangle<float>(xL, b.getY(), b.getRight() - xL, b.getHeight()));

    // The combined power response of Butterworth filters of order slope / 6.
    constexpr int steps = 240;
    juce::Path response;
    // The frequency grows by a constant factor per step, which spaces the 241 points evenly in x
    // on the logarithmic axis.
    for (int i = 0; i <= steps; ++i) {
        const double f = 20.0 * std::pow(1000.0, static_cast<double>(i) / steps);
        double gain = 1.0;
        // The power exponent is twice the order, hence slope / 3. At the cutoff the gain is 1/2,
        // about -3 dB, for every slope; a high-pass at 80 Hz with 12 dB per octave gives 1 / (1 +
        // 2^4) at 40 Hz, about -12.3 dB.
        if (hpfOn)
            gain = 1.0 / (1.0 + std::pow(hpfHz / f, hpfSlope / 3.0));
        if (lpfOn)
            gain *= 1.0 / (1.0 + std::pow(f / lpfHz, lpfSlope / 3.0));
        // The tiny addend keeps the logarithm finite when a steep filter's gain approaches zero,
        // and so limits the curve to about -120 dB.
        const double level = std::clamp(10.0 * std::log10(gain + 1e-12), -200.0, 6.0);
        const juce::Point<float> p { b.getX() + b.getWidth() * static_cast<float>(i) / steps, levelY(b, level) };
        if (i == 0)
            response.startNewSubPath(p);
        else
            response.lineTo(p);
    }
    g.setColour(colour.withAlpha(0.85f));
    g.strokePath(response, juce::PathStrokeType(1.6f));

    // The handles.
    const int hovered = lineAt(hoverX);
    const auto handle = [&](int line, float x, int slope) {
        const bool hot = hovered == line;
        g.setColour(colour.withAlpha(hot ? 1.0f : 0.85f));
        g.drawVerticalLine(juce::roundToInt(x), b.getY(), b.getBottom());
        const juce::Rectangle<float> pill { x - 13.0f, b.getY() + b.getHeight() / 2.0f - 20.0f, 26.0f, 40.0f };
        g.setColour(colour.withAlpha(hot ? 1.0f : 0.9f));
        g.fillRoundedRectangle(pill, 5.0f);
        const float p = pill.getY();
        juce::Path arrows;
        arrows.addTriangle(x - 3.2f, p + 8.24f, x + 3.2f, p + 8.24f, x, p + 3.76f);
        arrows.addTriangle(x - 3.2f, p + 31.76f, x + 3.2f, p + 31.76f, x, p + 36.24f);
        g.setColour(juce::Colours::black.withAlpha(0.9f));
        g.fillPath(arrows);
        g.setFont(juce::Font(11.0f, juce::Font::bold));
        g.drawText(juce::String(slope), pill, juce::Justification::centred, false);
    };
    if (hpfOn)
        handle(1, xH, hpfSlope);
    if (lpfOn)
        handle(2, xL, lpfSlope);

    // The labels, each beside its line and kept inside the view.
    const juce::Font font(10.0f, juce::Font::bold);
    const auto text = [](const char* filter, double hz, int slope) {
        return korvex::core::fill(tarn::tr("{filter} {frequency} · {slope} dB/oct"),
                                  { { "filter", tarn::tr(filter) },
                                    { "frequency", frequencyText(hz) },
                                    { "slope", juce::String(slope) } });
    };
    const auto widthOf = [&font](const juce::String& label) { return std::ceil(getTextWidth(font, label)) + 2.0f; };
    // At the preferred x, else the fallback, kept inside the view.
    const auto place = [&b](float width, float preferred, float fallback) {
        // In a view 600 px wide, a 100 px label may start between 2 and 498. For a high-pass line
        // at 550 the preferred 556 is too far right, so the label goes left of the line, at 444.
        const float lo = b.getX() + 2.0f;
        // Never below `lo`, because std::clamp needs an ordered range even when the label is wider
        // than the view.
        const float hi = std::max(b.getRight() - 2.0f - width, lo);
        const float x = preferred < lo || preferred > hi ? fallback : preferred;
        return juce::Rectangle<float>(std::clamp(x, lo, hi), b.getBottom() - 30.0f, width, 12.0f);
    };
    // Each on a backing of the view's ground, so that no curve runs through
    // its text.
    const auto drawLabel = [&](const juce::String& label, juce::Rectangle<float> area) {
        g.setColour(juce::Colour(0xff16181d).withAlpha(0.85f));
        g.fillRoundedRectangle(area.expanded(2.0f, 1.0f), 3.0f);
        g.setColour(colour);
        g.drawText(label, area, juce::Justification::centredLeft, false);
    };
    // Must follow the handles, which set a larger font of their own.
    g.setFont(font);
    juce::Rectangle<float> highArea;
    if (hpfOn) {
        const auto label = text("HPF", hpfHz, hpfSlope);
        const float width = widthOf(label);
        highArea = place(width, xH + 6.0f, xH - 6.0f - width);
        drawLabel(label, highArea);
    }
    if (lpfOn) {
        const auto label = text("LPF", lpfHz, lpfSlope);
        const float width = widthOf(label);
        auto area = place(width, xL - 6.0f - width, xL + 6.0f);
        // The labels are 12 px high and their backings add 1 px above and below, so a lift of 14
        // px sets the low-pass label directly above the other.
        if (hpfOn && area.intersects(highArea))
            area.translate(0.0f, -14.0f);
        drawLabel(label, area);
    }
}
