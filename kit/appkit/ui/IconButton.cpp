/*
 * Paints vector symbols on buttons. A symbol is built afresh at each paint as two paths on a 24 by
 * 24 grid with y pointing down, one to be stroked and one to be filled as it stands. The helpers
 * append to the path they are given, and symbol combines them by number. paintButton lays down the
 * background first, then maps both paths into the inset area with one shared transform, so they
 * stay aligned at any button size.
 */
#include "kit/appkit/ui/IconButton.h"

#include <cmath>
#include <initializer_list>

namespace korvex::appkit {

namespace {

using P = juce::Point<float>;

// Each call opens its own subpath, so several calls on one path give separate strokes with no line
// joining them.
void polyline(juce::Path& path, std::initializer_list<P> points, bool closed = false)
{
    bool first = true;
    for (const auto& p : points) {
        if (first)
            path.startNewSubPath(p);
        else
            path.lineTo(p);
        first = false;
    }
    if (closed)
        path.closeSubPath();
}

void tray(juce::Path& lines)
{
    polyline(lines, { { 5, 14 }, { 5, 21 }, { 19, 21 }, { 19, 14 } });
}

void diskOutline(juce::Path& lines)
{
    polyline(lines, { { 4, 4 }, { 15, 4 }, { 20, 9 }, { 20, 20 }, { 4, 20 } }, true);
    polyline(lines, { { 8, 4 }, { 8, 8.5f }, { 14, 8.5f }, { 14, 4 } });
}

// The turning arrow clockwise: an arc of radius 6.6 round the centre (angles
// clockwise from twelve o'clock) and a head 3.3 beyond its end, 3.6 to each
// side and 2.7 back.
IconButton::Symbol turningArrow()
{
    // The arc runs from 60 to 345 degrees, leaving a gap of 75 degrees at the upper right. It ends
    // near (10.3, 5.6), and the head's tip lands near (13.5, 4.8), inside that gap.
    IconButton::Symbol s;
    const float r = 6.6f, from = 1.0472f, to = 6.0214f;
    s.lines.addCentredArc(12, 12, r, r, 0, from, to, true);
    const P end(12 + r * std::sin(to), 12 - r * std::cos(to));
    // The unit vector of clockwise travel at the arc's end; out is the unit vector from the centre
    // through that end. Both follow from the angle, so the head turns with the arc when to
    // changes.
    const P along(std::cos(to), std::sin(to));
    const P out(std::sin(to), -std::cos(to));
    s.filled.addTriangle(end + along * 3.3f, end - along * 2.7f + out * 3.6f, end - along * 2.7f - out * 3.6f);
    return s;
}

} // namespace

IconButton::IconButton(const juce::String& name)
    : juce::Button(name)
{
}

IconButton::Symbol IconButton::symbol(int kind)
{
    Symbol s;
    // The reference stays bound to s.lines even where a case assigns a whole new symbol to s.
    auto& l = s.lines;
    switch (kind) {
    case 0:
        tray(l);
        polyline(l, { { 12, 16 }, { 12, 4 } });
        polyline(l, { { 8, 8 }, { 12, 4 }, { 16, 8 } });
        break;
    case 1:
        tray(l);
        polyline(l, { { 12, 4 }, { 12, 16 } });
        polyline(l, { { 8, 12 }, { 12, 16 }, { 16, 12 } });
        break;
    case 2: {
        s = turningArrow();
        // Maps x to 24 - x, which flips the arrow about the grid's centre line. Lines and head
        // need the same transform, or the head would leave the arc's end.
        const auto mirror = juce::AffineTransform::scale(-1.0f, 1.0f).translated(24.0f, 0.0f);
        s.lines.applyTransform(mirror);
        s.filled.applyTransform(mirror);
        break;
    }
    case 3:
        s = turningArrow();
        break;
    case 4: {
        auto& gear = s.filled;
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * juce::MathConstants<float>::twoPi / 16.0f;
            // Even points lie on radius 10.5 and odd ones on 8, which gives eight teeth; the first
            // tip is at (12, 1.5).
            const float r = i % 2 == 0 ? 10.5f : 8.0f;
            const P p(12 + r * std::sin(a), 12 - r * std::cos(a));
            if (i == 0)
                gear.startNewSubPath(p);
            else
                gear.lineTo(p);
        }
        gear.closeSubPath();
        gear.addEllipse(8.3f, 8.3f, 7.4f, 7.4f);
        // With even-odd filling the circle of radius 3.7 inside the outline becomes the gear's
        // hole, whichever way the two subpaths wind.
        gear.setUsingNonZeroWinding(false);
        break;
    }
    case 5:
        polyline(l, { { 4, 7 }, { 20, 7 } });
        polyline(l, { { 9.5f, 7 }, { 9.5f, 4.5f }, { 14.5f, 4.5f }, { 14.5f, 7 } });
        polyline(l, { { 6.5f, 7 }, { 7.6f, 21 }, { 16.4f, 21 }, { 17.5f, 7 } });
        for (float x : { 10.0f, 12.0f, 14.0f })
            polyline(l, { { x, 10 }, { x, 18 } });
        break;
    case 6:
        diskOutline(l);
        // The box is left open at the bottom because its ends rest on the disk's lower edge at y =
        // 20.
        polyline(l, { { 7, 20 }, { 7, 13 }, { 17, 13 }, { 17, 20 } });
        break;
    case 7:
        diskOutline(l);
        polyline(l, { { 12, 12.5f }, { 12, 18.5f } });
        polyline(l, { { 9, 15.5f }, { 15, 15.5f } });
        break;
    case 8:
        polyline(l, { { 4, 8.5f }, { 4, 4 }, { 8.5f, 4 } });
        polyline(l, { { 15.5f, 4 }, { 20, 4 }, { 20, 8.5f } });
        polyline(l, { { 20, 15.5f }, { 20, 20 }, { 15.5f, 20 } });
        polyline(l, { { 8.5f, 20 }, { 4, 20 }, { 4, 15.5f } });
        break;
    case 9:
        polyline(l, { { 8.5f, 4 }, { 8.5f, 8.5f }, { 4, 8.5f } });
        polyline(l, { { 15.5f, 4 }, { 15.5f, 8.5f }, { 20, 8.5f } });
        polyline(l, { { 20, 15.5f }, { 15.5f, 15.5f }, { 15.5f, 20 } });
        polyline(l, { { 4, 15.5f }, { 8.5f, 15.5f }, { 8.5f, 20 } });
        break;
    default:
        break;
    }
    return s;
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto overlay = juce::Colours::white.withAlpha(static_cast<juce::uint8>(highlighted ? 0x1e : 0x14));
    if (framed) {
        const auto frame = bounds.reduced(0.5f);
        g.setColour(fillColour);
        g.fillRoundedRectangle(frame, 4.0f);
        if (highlighted || down) {
            g.setColour(overlay);
            g.fillRoundedRectangle(frame, 4.0f);
        }
        g.setColour(iconColour.withMultipliedAlpha(isEnabled() ? 0.85f : 0.4f));
        g.drawRoundedRectangle(frame, 4.0f, 1.0f);
    } else if (highlighted || down) {
        g.setColour(overlay);
        g.fillRoundedRectangle(bounds.reduced(1.0f), 4.0f);
    }

    // The inset is a share of the shorter side: an unframed 40 x 40 button loses 8 at each edge
    // and draws the grid at scale 1. A framed one gives up more, to keep the symbol clear of the
    // border.
    const float inset = (framed ? 0.28f : 0.2f) * std::min(bounds.getWidth(), bounds.getHeight());
    const auto area = bounds.reduced(inset);
    // A side of zero length leaves nothing to fit the grid into, so this returns before a
    // transform is made.
    if (area.isEmpty())
        return;
    const auto toArea = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                            .getTransformToFit({ 0.0f, 0.0f, 24.0f, 24.0f }, area);
    const auto s = symbol(kind);
    juce::Path shape;
    // The stroke is made in grid units before the transform, so its width scales too: 2 px at
    // scale 1, 4 px at scale 2.
    juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath(shape, s.lines);
    g.setColour(iconColour.withMultipliedAlpha(!isEnabled() ? 0.35f : highlighted ? 1.0f : 0.82f));
    g.fillPath(shape, toArea);
    g.fillPath(s.filled, toArea);
}

} // namespace korvex::appkit
