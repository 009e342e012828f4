/*
 * Draws level curves over a logarithmic frequency axis and turns presses on them into callbacks.
 * hzX and levelY map Hz and dB to pixels; the readout in paint and the pick in mouseDown undo that
 * mapping by hand, so a change of scale has to be made in each of these places. mouseMove and
 * mouseExit store the pointer and ask for a repaint. While painting the legend, paint leaves its
 * boxes in legendAreas, and mouseDown tests those, so a press is matched against what was last
 * painted.
 */
#include "app/pages/SpectrumView.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>

namespace {

// The hover test in paint and the press test in mouseDown spell out this same box as pixel ranges,
// x 5 to 44 and y 3 to 42, so all three must change together.
const juce::Rectangle<int> menuBox { 5, 3, 40, 40 };

constexpr float legendStart = 50.0f; // from the left edge
constexpr float legendRowStep = 18.0f;
constexpr float readoutFlip = 130.0f; // from the right edge

// A path through the curve's points, spread evenly across the bounds.
juce::Path curvePath(juce::Rectangle<float> b, const std::vector<double>& points)
{
    juce::Path path;
    const auto n = points.size();
    for (std::size_t j = 0; j < n; ++j) {
        // Point j sits at j / (n - 1) of the width, so the first and last points touch the edges.
        // A single point goes to the left edge, since the division would be 0 / 0.
        const float x = n > 1 ? b.getX() + b.getWidth() * static_cast<float>(j) / static_cast<float>(n - 1) : b.getX();
        // The limits lie beyond the visible -48 to +6 dB, so a curve out of range leaves the view
        // instead of running flat along its edge. They also turn a level of minus infinity into a
        // drawable -60.
        const juce::Point<float> p { x, SpectrumView::levelY(b, std::clamp(points[j], -60.0, 12.0)) };
        if (j == 0)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
    }
    return path;
}

} // namespace

SpectrumView::SpectrumView()
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
    addAndMakeVisible(overlay);
}

float SpectrumView::hzX(juce::Rectangle<float> b, double hz)
{
    // 1000 is the ratio of 20 kHz to 20 Hz. 200 Hz gives log 10 / log 1000, one third of the
    // width. hz must be above 0.
    return b.getX() + static_cast<float>(b.getWidth() * std::log(hz / 20.0) / std::log(1000.0));
}

float SpectrumView::levelY(juce::Rectangle<float> b, double db)
{
    // The scale spans 54 dB. In bounds 540 px high that is 10 px per dB, so 0 dB lies 480 px above
    // the bottom. Nothing is clamped here; callers with free values do that first.
    return b.getBottom() - static_cast<float>(b.getHeight() * (db + 48.0) / 54.0);
}

void SpectrumView::setIr(const std::vector<float>& ir, double)
{
    // An IR with samples changes nothing. The live curve and the legend survive the clearing, but
    // paint stops at its hint while there are no curves.
    if (!ir.empty())
        return;
    curves.clear();
    summing.clear();
    repaint();
}

void SpectrumView::setLiveCurve(const std::vector<double>& c)
{
    if (c.empty()) {
        if (!liveCurve.empty()) {
            liveCurve.clear();
            repaint();
        }
        return;
    }
    // A new length restarts from -120 dB, so old points are never mixed with points at other
    // frequencies. Towards a steady -20 dB a point then goes to -80, -56 and so on, rising over
    // several calls rather than jumping.
    if (liveCurve.size() != c.size())
        liveCurve.assign(c.size(), -120.0);
    for (std::size_t i = 0; i < c.size(); ++i)
        liveCurve[i] += 0.4 * (c[i] - liveCurve[i]);
    repaint();
}

void SpectrumView::resized()
{
    overlay.setBounds(getLocalBounds());
}

void SpectrumView::paint(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    g.fillAll(juce::Colour(0xff16181d));

    // Where the strips cancel (red) or add up coherently (green) in the mix.
    if (!summing.empty()) {
        const float cw = b.getWidth() / static_cast<float>(summing.size());
        for (std::size_t i = 0; i < summing.size(); ++i) {
            const double v = summing[i];
            // The red deepens with the loss: -4 dB gives alpha 0.05, -9 dB gives 0.3, and deeper
            // losses stay at 0.3. From -3 to 1.5 dB nothing is tinted.
            if (v < -3.0)
                g.setColour(juce::Colour(0xffff0000).withAlpha(static_cast<float>(std::clamp((-v - 3.0) / 20.0, 0.05, 0.3))));
            else if (v > 1.5)
                g.setColour(juce::Colour(0xff32cd32).withAlpha(0.06f));
            else
                continue;
            // The extra half pixel overlaps the next column, which hides seams when the column
            // width is not whole.
            g.fillRect(juce::Rectangle<float>(b.getX() + static_cast<float>(i) * cw, b.getY(), cw + 0.5f, b.getHeight()));
        }
    }

    // The grid.
    g.setFont(9.0f);
    for (const double hz : { 100.0, 1000.0, 10000.0 }) {
        const float x = hzX(b, hz);
        g.setColour(juce::Colours::white.withAlpha(0.08f));
        g.drawLine(x, b.getY(), x, b.getBottom());
        g.setColour(juce::Colour(0xff808080));
        g.drawText(hz >= 1000.0 ? juce::String(juce::roundToInt(hz / 1000.0)) + "k" : juce::String(juce::roundToInt(hz)),
                   juce::Rectangle<float>(x + 2.0f, b.getBottom() - 12.0f, 30.0f, 12.0f),
                   juce::Justification::centredLeft, false);
    }
    for (const double db : { 0.0, -12.0, -24.0, -36.0 }) {
        const float y = levelY(b, db);
        g.setColour(juce::Colours::white.withAlpha(db == 0.0 ? 0.15f : 0.08f));
        g.drawLine(b.getX(), y, b.getRight(), y);
    }

    // With no curves the menu button, legend and readout are left out too. The code below relies
    // on this return, since it takes curves.back().
    if (curves.empty()) {
        g.setColour(tarn::ui::palette::greyText);
        g.setFont(13.0f);
        g.drawText(tarn::tr("Capture or test-run to see the cab's frequency curve"), b, juce::Justification::centred,
                   true);
        return;
    }

    for (const auto& curve : curves) {
        const juce::Path path = curvePath(b, curve.points);
        if (curve.filled) {
            // The area is closed on a copy, so that the stroke below follows just the curve and
            // not the sides and bottom.
            juce::Path area = path;
            area.lineTo(b.getRight(), b.getBottom());
            area.lineTo(b.getX(), b.getBottom());
            area.closeSubPath();
            g.setColour(curve.colour.withAlpha(0.15f));
            g.fillPath(area);
        }
        g.setColour(curve.colour);
        g.strokePath(path, juce::PathStrokeType(curve.thickness));
    }

    if (!liveCurve.empty()) {
        g.setColour(juce::Colour(0xff5ad1ff).withAlpha(0.6f));
        g.strokePath(curvePath(b, liveCurve), juce::PathStrokeType(1.0f));
    }

    // The menu button.
    const bool overMenu = hoverX >= 0.0f && 4 < static_cast<int>(hoverX) && static_cast<int>(hoverX) < 45
        && 2 < static_cast<int>(hoverY) && static_cast<int>(hoverY) < 43;
    // mouseExit resets hoverX alone and hoverY keeps its last value, so the test for hoverX >= 0
    // is what ends the highlight.
    g.setColour(juce::Colours::white.withAlpha(overMenu ? 0.95f : 0.45f));
    g.setFont(34.0f);
    g.drawText(juce::String::fromUTF8("\xe2\x9a\x99"), menuBox, juce::Justification::centred, false);

    // The legend, in rows from left + 50.
    legendAreas.clear();
    // Without a legend the readout still has a place, 7 px below the top edge.
    legendBottom = b.getY() + 4.0f;
    if (!legend.empty()) {
        const juce::Font plain(10.0f);
        const juce::Font bold(10.0f, juce::Font::bold);
        const float rowStart = b.getX() + legendStart;
        float x = rowStart;
        float y = b.getY() + 5.0f;
        for (std::size_t i = 0; i < legend.size(); ++i) {
            const auto& entry = legend[i];
            const bool chosen = static_cast<int>(i) == selectedEntry;
            // Measured in the font it is drawn in, so that the selected
            // entry's bold text is not cut short.
            const float tw = std::ceil(getTextWidth(chosen ? bold : plain, entry.text));
            const float itemWidth = tw + 24.0f;
            // An entry too wide for the view stays where it is when it already starts a row;
            // wrapping it would only leave an empty row above.
            if (x + itemWidth > b.getRight() - 6.0f && x != rowStart) {
                x = rowStart;
                y += legendRowStep;
            }
            const juce::Rectangle<float> item { x, y, itemWidth, 15.0f };
            // Exactly one box is added per entry, in order, because mouseDown reports the box's
            // index as the entry's.
            legendAreas.push_back(item.toNearestInt());
            g.setColour(juce::Colours::black.withAlpha(0.42f));
            g.fillRoundedRectangle(item, 4.0f);
            const float swatchAlpha = entry.dimmed ? 0.3f : chosen ? 1.0f : 0.85f;
            g.setColour(entry.colour.withAlpha(swatchAlpha));
            g.fillRoundedRectangle(x + 6.0f, y + 3.5f, 8.0f, 8.0f, 2.0f);
            if (chosen)
                g.drawRoundedRectangle(x + 4.5f, y + 2.0f, 11.0f, 11.0f, 3.0f, 1.0f);
            g.setColour(juce::Colours::white.withAlpha(entry.dimmed ? 0.35f : chosen ? 1.0f : 0.78f));
            g.setFont(chosen ? bold : plain);
            g.drawText(entry.text, juce::Rectangle<float>(x + 18.0f, y, tw + 4.0f, 15.0f),
                       juce::Justification::centredLeft, true);
            legendBottom = y + 15.0f;
            // This is the item's width plus a gap of 4 px.
            x += tw + 28.0f;
        }
    }

    // The readout under the mouse, on the last curve drawn.
    const auto& last = curves.back().points;
    // The -1 left by mouseExit fails this test and hides the readout.
    if (b.getX() <= hoverX && hoverX <= b.getRight() && !last.empty()) {
        const float frac = (hoverX - b.getX()) / b.getWidth();
        // Inverse of hzX: a quarter of the width gives 20 * 1000^0.25, about 112 Hz. With 256
        // points the index there is 63.75, rounded to 64.
        const double hz = 20.0 * std::pow(1000.0, static_cast<double>(frac));
        const auto n = static_cast<int>(last.size());
        const int index = std::clamp(juce::roundToInt(frac * static_cast<float>(n - 1)), 0, n - 1);
        const double v = last[static_cast<std::size_t>(index)];
        g.setColour(juce::Colours::white.withAlpha(0.35f));
        g.drawLine(hoverX, b.getY(), hoverX, b.getBottom());
        g.setColour(juce::Colour(0xffff8a3d));
        // The dot is held to the curve's drawing limits, while the text below gives the level
        // unclamped.
        g.fillEllipse(hoverX - 3.0f, levelY(b, std::clamp(v, -60.0, 12.0)) - 3.0f, 6.0f, 6.0f);
        // The two texts reach 126 px to the right of the mouse, so within 130 px of the right edge
        // they move to its left.
        const bool flip = hoverX > b.getRight() - readoutFlip;
        const float y = legendBottom + 3.0f;
        g.setColour(juce::Colours::white);
        g.setFont(11.0f);
        g.drawText(frequencyText(hz), juce::Rectangle<float>(flip ? hoverX - 126.0f : hoverX + 6.0f, y, 64.0f, 14.0f),
                   juce::Justification::centredLeft, false);
        g.drawText(juce::String(v, 1) + " dB",
                   juce::Rectangle<float>(flip ? hoverX - 62.0f : hoverX + 70.0f, y, 56.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }
}

void SpectrumView::mouseDown(const juce::MouseEvent& e)
{
    const int x = static_cast<int>(e.position.x);
    const int y = static_cast<int>(e.position.y);
    // The menu comes first, then the legend, then the curves, matching what is painted on top. A
    // press on the menu or an entry ends here even with no callback set, so it never picks a curve
    // behind.
    if (x >= 5 && x <= 44 && y >= 3 && y <= 42) {
        if (onMenuRequest)
            onMenuRequest(localAreaToGlobal(menuBox));
        return;
    }
    for (std::size_t i = 0; i < legendAreas.size(); ++i) {
        if (legendAreas[i].contains(x, y)) {
            if (onLegendPick)
                onLegendPick(static_cast<int>(i));
            return;
        }
    }
    if (!onCurvePick || curves.empty())
        return;
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    const float frac = width > 0.0f ? std::clamp(e.position.x / width, 0.0f, 1.0f) : 0.0f;
    // Picking assumes 256 points across the width. A curve too short to have this index is passed
    // over below.
    const auto index = static_cast<std::size_t>(std::clamp(juce::roundToInt(255.0f * frac), 0, 255));
    // Inverse of levelY: at height 540, y = 60 gives 54 * 480 / 540 - 48 = 0 dB.
    const double level = height > 0.0f ? 54.0 * (height - e.position.y) / height - 48.0 : -48.0;
    const Curve* nearest = nullptr;
    // The reach is in dB, not pixels: a curve must be less than 9 dB away, which is 90 px at
    // height 540. On a tie the earlier curve wins.
    double distance = 9.0;
    for (const auto& curve : curves) {
        if (curve.points.size() <= index)
            continue;
        const double d = std::abs(curve.points[index] - level);
        if (d < distance) {
            distance = d;
            nearest = &curve;
        }
    }
    if (nearest != nullptr)
        onCurvePick(nearest->pickIndex);
}

void SpectrumView::mouseMove(const juce::MouseEvent& e)
{
    hoverX = e.position.x;
    hoverY = e.position.y;
    repaint();
}

void SpectrumView::mouseExit(const juce::MouseEvent&)
{
    hoverX = -1.0f;
    repaint();
}
