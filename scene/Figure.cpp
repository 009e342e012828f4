/*
 * Builds the placement figure as one SVG string by appending markup, so whatever is appended later
 * paints over what came before. figureSvg opens the document with the layout's view box and the
 * shared definitions, lays down the two drawings of the speaker, and then adds leader lines,
 * microphones, labels, badges and front discs. Points of the side view are written inside groups
 * shifted right by 158, while leader lines and front discs use figure coordinates directly.
 * Positions come from the geometry functions and label places from placeLabels; nothing is kept
 * between calls.
 */
#include "scene/Figure.h"

#include "scene/Html.h"
#include "scene/Arrange.h"
#include "scene/Geometry.h"
#include "scene/SvgText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarn::placement {

namespace {

using report::detail::colourOf;

// The leading space lets calls be chained straight after a tag name or another attribute. The
// value goes in unescaped, so it must not contain a double quote.
std::string quoted(std::string_view name, std::string_view value)
{
    std::string out = " ";
    out += name;
    out += "=\"";
    out += value;
    out += '"';
    return out;
}

// ---- side view ----------------------------------------------------------

double sideX(double x) { return 479.8 + 0.7 * x; }
// The section's axis lies at height 150, the same height frontFigurePoint gives the centre of the
// front view. The scale of 0.7 is fixed here and does not follow the speaker's size.
double sideY(double y) { return 150.0 + 0.7 * y; }
// Scales a line with the section but keeps it from getting too thin: (1, 2) gives 1.4, while (0.8,
// 1.1) would give 0.77 and is held at 0.8.
std::string strokeWidth(double minimum, double nominal) { return num(std::max(minimum, 0.7 * nominal)); }

// The y values may come in either order, because the mirrored half passes negated ones: 141 and
// 192 become -141 and -192, and the top edge is then -192. The x values have no such treatment, so
// x0 must not exceed x1 or the width turns negative.
std::string sectionRect(double x0, double x1, double y0, double y1, std::string_view fill,
                        std::string_view stroke)
{
    return "<rect x=\"" + num(sideX(x0)) + "\" y=\"" + num(sideY(std::min(y0, y1))) + "\" width=\"" +
           num(0.7 * (x1 - x0)) + "\" height=\"" + num(0.7 * std::fabs(y1 - y0)) + "\"" +
           quoted("fill", fill) + quoted("stroke", stroke) + " stroke-width=\"1.2\"/>";
}

std::string pt(double x, double y) { return num(sideX(x)) + " " + num(sideY(y)); }

// Draws one half of the section, with s as 1 for the half below the axis and -1 for the one above.
// It multiplies the y coordinates alone, so both halves share their x positions. Pieces that
// overlap depend on the order here, the later one covering the earlier.
std::string halfSection(double s, std::string_view accentLight, std::string_view secondAccent)
{
    std::string out;
    out += sectionRect(0, 18, 141 * s, 192 * s, "url(#pss-hatch)", "#3a3a45");
    out += "<path d=\"M" + pt(0, 147 * s) + "H" + num(sideX(27)) + "\" stroke=\"#9a9aa8\" stroke-width=\"" +
           strokeWidth(1, 2) + "\"/>";
    out += sectionRect(-4, 0, 143 * s, 151 * s, "#9a9aa8", "#9a9aa8");
    out += sectionRect(23, 27, 143.5 * s, 150.5 * s, "#9a9aa8", "#9a9aa8");
    out += "<path d=\"M" + pt(23, 150 * s) + "L" + pt(88, 70 * s) + "L" + pt(98, 60 * s) + "M" +
           pt(88, 70 * s) + "L" + pt(90, 63 * s) + "\" stroke=\"#9d97b8\" stroke-width=\"" +
           strokeWidth(1.6, 3.2) + "\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>";
    out += sectionRect(18, 23, 138 * s, 154 * s, "#3d3b4c", "#9d97b8");
    std::string spider = "M";
    spider += pt(90, 22 * s);
    // A zigzag around x = 90: odd steps go to 93.2 and even ones to 86.8, each 5.2 further out.
    // The seventh ends at 22 + 36.4 = 58.4, and the line then returns to 90 at 63.
    for (int i = 1; i <= 7; ++i) {
        spider += 'L';
        spider += pt(i % 2 == 1 ? 93.2 : 86.8, (22 + 5.2 * i) * s);
    }
    spider += 'L';
    spider += pt(90, 63 * s);
    out += "<path d=\"" + spider + "\"" + quoted("stroke", accentLight) + " stroke-width=\"" +
           strokeWidth(1, 1.6) + "\" fill=\"none\" stroke-linejoin=\"round\"/>";
    out += sectionRect(104, 122, 30 * s, 62 * s, "#4a4658", "#9d97b8");
    out += sectionRect(98, 104, 25 * s, 60 * s, "#33333e", "#9d97b8");
    out += "<path d=\"M" + pt(88, 22 * s) + "H" + num(sideX(116)) + "\" stroke=\"#9a9aa8\" stroke-width=\"" +
           strokeWidth(0.8, 1.1) + "\" fill=\"none\"/>";
    out += "<path d=\"M" + pt(97, 22.6 * s) + "H" + num(sideX(114)) + "\"" + quoted("stroke", secondAccent) +
           " stroke-width=\"" + strokeWidth(1.6, 3.4) + "\" fill=\"none\"/>";
    out += "<path d=\"M" + pt(23, 140 * s) + "Q" + pt(9, 134 * s) + " " + pt(26, 128 * s) +
           "\" stroke=\"#9a9aa8\" stroke-width=\"" + strokeWidth(1.3, 2) + "\" fill=\"none\" stroke-linecap=\"round\"/>";
    out += "<path d=\"M" + pt(26, 128 * s) + "L" + pt(88, 22 * s) + "\" stroke=\"#d6cff5\" stroke-width=\"" +
           strokeWidth(1.5, 2.6) + "\" fill=\"none\" stroke-linecap=\"round\"/>";
    return out;
}

// ---- labels -------------------------------------------------------------

struct Candidate
{
    LabelSpot spot;
    int kind = 0; // a grille slot for its distance label, 6 + the slot for its angle label
};

// The size of the aim without its direction, limited to 0 to 90, with a value that is not finite
// taken as 0. It decides whether a microphone gets an angle label and a front arrow.
double aimAmount(const MicEntry& mic)
{
    return std::clamp(std::isfinite(mic.aimDeg) ? mic.aimDeg : 0.0, 0.0, 90.0);
}

// Works in two passes: the room and rear labels are drawn at fixed offsets and become obstacles
// together with the handles, then the grille labels are collected, placed together and drawn. The
// points must already be filled for the microphones that are on; entries of the others are not
// read.
std::string labelsSvg(const Scene& scene, const Labels& labels, const std::array<Point, 6>& points)
{
    std::string out;
    std::vector<Box> obstacles;
    const auto& mics = scene.mics;
    if (mics[kRoomSlot].on) {
        const Point p = points[kRoomSlot];
        const std::string& t = labels.mics[kRoomSlot].distance;
        const double tx = (p.x + 360.0) / 2.0;
        out += dimensionLine(p.x, 360, p.y - 28.5, t, tx, p.y - 35.5, "middle");
        obstacles.push_back(textBox(tx, p.y - 35.5, t, 12));
    }
    if (mics[kRearSlot].on) {
        const bool closed = scene.closedBack == 1;
        const std::string& t = labels.mics[kRearSlot].distance;
        const double tx = closed ? 594.1 : 614.1;
        out += dimensionLine(572.1, points[kRearSlot].x, 126, t, tx, 118, closed ? "start" : "middle");
        Box box = textBox(tx, 118, t, 12);
        // Text anchored at its start runs right from tx, so the box has to begin there as well.
        // Otherwise the obstacle would not cover the text that was drawn.
        if (closed)
            box.x = tx;
        obstacles.push_back(box);
    }
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        const Point h = handlePoint(mic, scene.speakerInches);
        // An 18 by 18 square centred on the handle, leaving 3 units around the disc of radius 6
        // that figureSvg draws there.
        obstacles.push_back({h.x - 9, h.y - 9, 18, 18});
    }
    std::vector<Candidate> candidates;
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        const Point p = points[static_cast<std::size_t>(slot)];
        const bool upper = isUpperHalf(mic.angleDeg);
        const Box b = textBox((p.x + 470.0) / 2.0, upper ? p.y - 29 : p.y + 44,
                              labels.mics[static_cast<std::size_t>(slot)].distance, 12);
        // The spot covers the dimension line as well as its text, so it reaches from the
        // microphone or the text, whichever is further left, to 470 or the text's end, with 2
        // spare on both sides. A text box that is not a number falls back to the line's own ends.
        const double x = (std::isnan(b.x) ? p.x : std::min(p.x, b.x)) - 2.0;
        const double end = b.x + b.width;
        const double right = (std::isnan(end) ? 470.0 : std::max(470.0, end)) + 2.0;
        Candidate c;
        c.kind = slot;
        // Above the axis the text sits over its line, below the axis under it, hence two shapes.
        // The offsets 10.2 and 24 from the box top to the baseline are used again when the placed
        // box is turned back into text and line, so both places must change together.
        c.spot.box = upper ? Box{x, b.y, right - x, 21.2} : Box{x, b.y + 10.2 - 24, right - x, 27};
        c.spot.direction = upper ? -1 : 1;
        candidates.push_back(c);
    }
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = mics[static_cast<std::size_t>(slot)];
        // Written as a negated comparison so that an aim of zero gets no label.
        if (!mic.on || !(aimAmount(mic) > 0.0))
            continue;
        const Point p = points[static_cast<std::size_t>(slot)];
        const bool upper = isUpperHalf(mic.angleDeg);
        Candidate c;
        c.kind = 6 + slot;
        c.spot.box = textBox(p.x - 66, upper ? p.y - 10 : p.y + 20, labels.mics[static_cast<std::size_t>(slot)].angle, 13);
        c.spot.direction = upper ? -1 : 1;
        candidates.push_back(c);
    }
    std::vector<LabelSpot> wanted;
    for (const Candidate& c : candidates)
        wanted.push_back(c.spot);
    // The boxes are matched to the candidates by index below, so this relies on one result for
    // each wanted spot, in the same order. Distance labels come first in the list, then angle
    // labels.
    const std::vector<Box> placed = placeLabels(wanted, obstacles, 2, 298);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Box& r = placed[i];
        const int kind = candidates[i].kind;
        if (kind < 6) {
            const MicEntry& mic = mics[static_cast<std::size_t>(kind)];
            const Point p = points[static_cast<std::size_t>(kind)];
            const bool upper = isUpperHalf(mic.angleDeg);
            const std::string& t = labels.mics[static_cast<std::size_t>(kind)].distance;
            // Recovers the baseline and the dimension line from the placed box. With its top at
            // 100, an upper label has its baseline at 110.2 and its line at 117.2; a lower one has
            // them at 124 and 104.
            const double s = upper ? r.y + 10.2 : r.y + 24;
            const double line = upper ? s + 7 : s - 20;
            // Adds a dashed upright when the line has ended up far from its microphone. Starting
            // 10 units off the point on the line's side keeps the dashes clear of the microphone's
            // centre.
            if (std::fabs(line - p.y) > 26)
                out += "<path d=\"M" + num(p.x) + " " + num(p.y > line ? p.y - 10 : p.y + 10) + "V" + num(line) +
                       "\" stroke=\"#9a9aa8\" stroke-width=\"0.8\" stroke-dasharray=\"2 2\" fill=\"none\"/>";
            const double cx = (p.x + 470.0) / 2.0;
            // The backdrop fits the text alone, since the placed box also spans the dimension
            // line. Width is estimated at 0.62 of the font size per code point, so five characters
            // at size 12 take 37.2.
            const double w = static_cast<double>(codePointCount(t)) * 12 * 0.62;
            out += labelBackdrop({cx - w / 2, s - 10.2, w, 13.2}, t);
            out += dimensionLine(p.x, 470, line, t, cx, s, "middle");
        } else {
            const int slot = kind - 6;
            const std::string& t = labels.mics[static_cast<std::size_t>(slot)].angle;
            out += labelBackdrop(r, t);
            out += svgText(r.x + r.width / 2, r.y + 11.05, t, 13, colourOf(mics[static_cast<std::size_t>(slot)].colour),
                           "middle", 700);
        }
    }
    return out;
}

} // namespace

// The ids here are referred to by url(#...) in the front view, the section and the handle arrows.
// Those fragments therefore need a document that includes these definitions, and renaming an id
// means changing its uses too.
std::string figureDefinitions()
{
    return "<radialGradient id=\"psf-cone\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0.3\" "
           "stop-color=\"#3b3650\"/><stop offset=\"1\" stop-color=\"#26242f\"/></radialGradient>"
           "<radialGradient id=\"psf-cap\" cx=\"0.4\" cy=\"0.35\" r=\"0.7\"><stop offset=\"0\" "
           "stop-color=\"#5a4f80\"/><stop offset=\"1\" stop-color=\"#332d49\"/></radialGradient>"
           "<pattern id=\"pss-hatch\" width=\"7\" height=\"7\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"7\" height=\"7\" fill=\"#1f1f27\"/><path d=\"M0 0V7\" "
           "stroke=\"#3a3a45\" stroke-width=\"2\"/></pattern>"
           "<marker id=\"pss-ar\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" markerHeight=\"6\" "
           "orient=\"auto-start-reverse\"><path d=\"M0 0L10 5L0 10z\" fill=\"#9a9aa8\"/></marker>";
}

std::string figureRoot(double x, double y, double width, double height, std::string_view label,
                       std::string_view definitions)
{
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + num(x) + " " + num(y) + " " +
                      num(width) + " " + num(height) + "\" role=\"img\" aria-label=\"" + xmlEscape(label) +
                      "\" font-family=\"sans-serif\"><defs>";
    // Inserted as markup without escaping, so the caller has to pass well-formed SVG.
    out += definitions;
    out += "</defs>";
    return out;
}

// Any selection outside 0 to 5, such as -1 for none, leaves the default order unchanged.
std::array<int, 6> layerOrder(int selected)
{
    std::array<int, 6> order = hitOrder;
    if (selected >= 0 && selected <= 5) {
        const auto it = std::find(order.begin(), order.end(), selected);
        // Moves the selected slot to the end and closes the gap, so the others keep their relative
        // order: 1, 2, 3, 4 with 2 selected becomes 1, 3, 4, 2. It needs hitOrder to contain the
        // slot, because it + 1 is not valid at the end of the array.
        std::rotate(it, it + 1, order.end());
    }
    return order;
}

// Draws the speaker at one fixed size whatever its diameter; frontPoint scales the microphones'
// radii to match. The filled circles go from the outside in, since a larger one drawn later would
// hide those within it.
std::string frontViewSvg(const Scene& scene)
{
    std::string out;
    out += svgCircle(170, 170, 154, "fill=\"#2c2c37\" stroke=\"#9d97b8\" stroke-width=\"1.4\"");
    for (int k = 0; k < 8; ++k) {
        // Starting at 22.5 degrees puts the small circles between the horizontal and vertical
        // axes. At radius 147 with their own 3.4 they stay within the ring from 141 to 154.
        const double phi = (22.5 + k * 45.0) * kDegree;
        out += svgCircle(170 + 147 * std::cos(phi), 170 + 147 * std::sin(phi), 3.4,
                         "fill=\"#15151b\" stroke=\"#9a9aa8\" stroke-width=\"1\"");
    }
    out += svgCircle(170, 170, 141, "fill=\"#1b1b22\" stroke=\"#8a8a99\" stroke-width=\"1\"");
    out += svgCircle(170, 170, 134.5, "fill=\"none\" stroke=\"#4a4a58\" stroke-width=\"5\"");
    out += svgCircle(170, 170, 128, "fill=\"url(#psf-cone)\" stroke=\"#8a8a99\" stroke-width=\"1\"");
    for (const double r : {108.0, 88.0, 66.0})
        out += svgCircle(170, 170, r, "fill=\"none\" stroke=\"#4b4660\" stroke-width=\"0.8\"");
    out += svgCircle(170, 170, 42,
                     "fill=\"url(#psf-cap)\" stroke=\"" + colourOf(scene.accentLight) + "\" stroke-width=\"1.4\"");

    const double inches = scene.speakerInches;
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        // An empty list means that scanning is off or that no further step fits. Skipping it here
        // is also what makes radii.back() below valid.
        const std::vector<double> radii = scanRadii(mic, inches);
        if (radii.empty())
            continue;
        const std::string c = colourOf(mic.colour);
        const Point a = frontPoint(mic.radiusMm, mic.angleDeg, inches);
        const Point b = frontPoint(radii.back(), mic.angleDeg, inches);
        out += "<path d=\"M" + num(a.x) + " " + num(a.y) + "L" + num(b.x) + " " + num(b.y) + "\"" +
               quoted("stroke", c) + " stroke-opacity=\"0.35\" stroke-width=\"1.5\" stroke-dasharray=\"2 3\" fill=\"none\"/>";
        // Dots grow with the step as seen at twelve inches: a step of 5 gives 2.0 on a 12 inch
        // speaker and 4.0 on a 6 inch one. The limits keep small steps visible and large ones from
        // swelling.
        double dot = mic.scanStepMm * 12.0 / clampedInches(inches) * 0.4;
        dot = std::isfinite(dot) ? std::clamp(dot, 1.2, 4.0) : 1.2;
        for (const double r : radii) {
            const Point p = frontPoint(r, mic.angleDeg, inches);
            out += svgCircle(p.x, p.y, dot,
                             "fill=\"" + c + "\" fill-opacity=\"0.4\" stroke=\"#ffffff\" stroke-opacity=\"0.35\" stroke-width=\"1\"");
        }
    }
    for (int slot = 0; slot < 4; ++slot) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on || !(aimAmount(mic) > 0.0))
            continue;
        const std::string c = colourOf(mic.colour);
        const Point m = frontPoint(mic.radiusMm, mic.angleDeg, inches);
        // Placement angles run clockwise from the top, while the arrow is drawn pointing right.
        // Adding 90 turns it towards the centre: a microphone at the top, angle 0, gets an arrow
        // pointing down, and one at 90 on the right gets 180, pointing left. The arrow's length
        // does not depend on the aim.
        const double rotation = normalisedAngle(normalisedAngle(mic.angleDeg) + 90.0);
        out += "<g transform=\"translate(" + num(m.x) + " " + num(m.y) + ") rotate(" + num(rotation) + ")\"" +
               quoted("fill", c) + quoted("stroke", c) +
               "><path d=\"M0 0H49\" stroke-width=\"2.8\" fill=\"none\"/><path d=\"M47 -7L59.5 0L47 7Z\" "
               "stroke=\"none\"/></g>";
    }
    return out;
}

// The dashed line at -14 lands on x = 479.8 - 9.8 = 470, the same x from which sidePoint measures
// distances and at which the dimension lines end. The parts crossing the axis come after both
// halves so that they cover the seam.
std::string sideViewSvg(std::string_view accentLight, std::string_view secondAccent)
{
    std::string out = "<path d=\"M" + pt(-14, -192) + "V" + num(sideY(192)) + "\" stroke=\"#9a9aa8\" stroke-width=\"" +
                      strokeWidth(1.6, 2.4) + "\" stroke-dasharray=\"2 3\" fill=\"none\"/>";
    out += halfSection(-1, accentLight, secondAccent);
    out += halfSection(1, accentLight, secondAccent);
    out += sectionRect(122, 129, -58, 58, "#33333e", "#9d97b8");
    out += sectionRect(98, 122, -19.5, 19.5, "#33333e", "#9d97b8");
    out += "<path d=\"M" + pt(76.3, -42) + "Q" + pt(54, 0) + " " + pt(76.3, 42) + "\"" + quoted("stroke", accentLight) +
           " stroke-width=\"" + strokeWidth(1.5, 2.6) +
           "\" fill=\"#3a3350\" fill-opacity=\"0.6\" stroke-linecap=\"round\"/>";
    return out;
}

std::string figureSvg(const Scene& scene, const Labels& labels, const Focus& focus, const FigureLayout& layout)
{
    const std::string accent = colourOf(scene.accent);
    const std::string accentLight = colourOf(scene.accentLight);
    const std::string secondAccent = colourOf(scene.secondAccent);
    // Turns a slot that is out of range or switched off into -1. After this, a value of 0 or more
    // can index the scene, and marks for a microphone that is not drawn do not appear.
    const auto counts = [&](int slot) {
        return slot >= 0 && slot <= 5 && scene.mics[static_cast<std::size_t>(slot)].on ? slot : -1;
    };
    const int selected = counts(focus.selected);
    const int pointed = counts(focus.pointed);
    const double b = clampTo(scene.pulse, 0, 1);
    const std::array<int, 6> order = layerOrder(selected);
    // A layout that is not valid still gets a room position, worked out without a preferred one.
    // Its view box values are used below either way.
    const Point room = layout.valid ? layout.roomPoint : roomPoint(scene, std::nullopt);
    const double inches = scene.speakerInches;
    const auto colour = [&](int slot) { return colourOf(scene.mics[static_cast<std::size_t>(slot)].colour); };
    const auto front = [&](int slot) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        return frontFigurePoint(frontPoint(mic.radiusMm, mic.angleDeg, inches), layout.frontX);
    };

    std::string out = figureRoot(layout.x, layout.y, layout.width, layout.height,
                                 labels.frontTitle + " / " + labels.sideTitle, figureDefinitions());
    // The front view's centre of 170 shrinks to 119 at scale 0.7, so this shift brings it to
    // (frontX + 116, 150). frontFigurePoint maps to the same centre, which keeps the discs drawn
    // later in line with this drawing.
    out += "<g transform=\"translate(" + num(layout.frontX + 116 - 119) + " 31) scale(0.7)\">";
    out += frontViewSvg(scene);
    out += "</g><g transform=\"translate(158 0)\">";
    out += sideViewSvg(accentLight, secondAccent);
    const std::string panel = "fill=\"url(#pss-hatch)\" stroke=\"#3a3a45\" stroke-width=\"1.2\"/>";
    // A closed back is one strip from 15.6 to 284.4; otherwise two strips of 36.4 leave the span
    // from 52 to 248 open.
    if (scene.closedBack == 1)
        out += "<rect x=\"582.1\" y=\"15.6\" width=\"8\" height=\"268.8\" " + panel;
    else
        out += "<rect x=\"582.1\" y=\"15.6\" width=\"8\" height=\"36.4\" " + panel +
               "<rect x=\"582.1\" y=\"248\" width=\"8\" height=\"36.4\" " + panel;
    out += "</g>";

    for (const int slot : order) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!isGrilleSlot(slot) || !mic.on)
            continue;
        const Point f = front(slot);
        const Point s = sidePoint(mic, inches);
        // One horizontal stroke is enough because frontFigurePoint and sidePoint derive the same
        // height from the same front point. It starts at the rim of the front disc, whose radius
        // is 12, and 158 converts the side point to figure coordinates.
        out += "<path d=\"M" + num(f.x + 12) + " " + num(f.y) + "H" + num(s.x + 158) + "\"" + quoted("stroke", colour(slot)) +
               " stroke-opacity=\"" + (slot == selected ? "0.85" : "0.4") +
               "\" stroke-width=\"1\" stroke-dasharray=\"3 4\" fill=\"none\"/>";
    }

    out += "<g transform=\"translate(158 0)\">";
    std::array<Point, 6> points{};
    for (const int slot : order) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!mic.on)
            continue;
        const std::string c = colour(slot);
        const Point p = slotPoint(scene, slot, room);
        // Kept for the labels, the selection ring and the badges, which are drawn after this loop.
        // Slots that are off keep (0, 0) and must not be used.
        points[static_cast<std::size_t>(slot)] = p;
        if (mic.problem && b > 0)
            out += svgCircle(p.x, p.y, 6 * b + 13, "fill=\"" + c + "\" fill-opacity=\"" + num(0.5 * b) + "\"");
        if (slot == selected || slot == pointed)
            out += svgCircle(p.x, p.y, 15, "fill=\"" + c + "\" fill-opacity=\"0.28\"");
        out += micIcon(mic, slot, c, inches, p);
        if (!isGrilleSlot(slot))
            continue;
        const Point h = handlePoint(mic, inches);
        const bool upper = isUpperHalf(mic.angleDeg);
        const double a = signedAim(mic);
        const char* flag = upper ? "1" : "0";
        // The dashed line shows the direction of zero aim and the arc opens from it towards the
        // handle. For 30 degrees in the upper half, the arc ends 38.1 left of the point and 22
        // above it; in the lower half it ends 22 below, with the sweep flag reversed so that it
        // bends the right way.
        if (a != 0.0) {
            out += "<path d=\"M" + num(p.x) + " " + num(p.y) + "H" + num(p.x - 70) +
                   "\" stroke=\"#9a9aa8\" stroke-width=\"1\" stroke-dasharray=\"3 3\" fill=\"none\"/>";
            const double theta = std::fabs(a) * kDegree;
            const double k = upper ? -1.0 : 1.0;
            out += "<path d=\"M" + num(p.x - 44) + " " + num(p.y) + "A44 44 0 0 " + flag + " " +
                   num(p.x - 44 * std::cos(theta)) + " " + num(p.y + k * 44 * std::sin(theta)) + "\"" + quoted("stroke", c) +
                   " stroke-width=\"1.6\" fill=\"none\"/>";
        }
        // The body of a side-addressed microphone is turned a quarter from the line to its handle,
        // so this line shows which handle belongs to it.
        if (isSideAddress(mic))
            out += "<path d=\"M" + num(p.x) + " " + num(p.y) + "L" + num(h.x) + " " + num(h.y) + "\"" +
                   quoted("stroke", accent) + " stroke-width=\"1\" stroke-opacity=\"0.6\" stroke-dasharray=\"2 2\" fill=\"none\"/>";
        // The small arrow bends round the left of the handle, upwards in the upper half and
        // downwards in the lower, which is the way the handle moves as the aim grows.
        const double j = upper ? 9 : -9;
        const double m = upper ? -12 : 12;
        out += "<path d=\"M" + num(h.x - 13) + " " + num(h.y + j) + "A16 16 0 0 " + flag + " " + num(h.x - 11) + " " +
               num(h.y + m) + "\"" + quoted("stroke", accent) +
               " stroke-width=\"1.4\" fill=\"none\" marker-end=\"url(#pss-ar)\"/>";
        out += svgCircle(h.x, h.y, 6, "fill=\"" + accent + "\" stroke=\"#ffffff\" stroke-width=\"1.5\"");
    }
    out += labelsSvg(scene, labels, points);
    // Drawn after the labels so that their backdrops cannot cover the selection ring.
    if (selected >= 0) {
        const Point p = points[static_cast<std::size_t>(selected)];
        out += svgCircle(p.x, p.y, 15, "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"");
    }
    std::vector<Point> badges;
    for (const int slot : order) {
        if (slot != selected && slot != pointed)
            continue;
        const Point p = points[static_cast<std::size_t>(slot)];
        const bool above = !isGrilleSlot(slot) || isUpperHalf(scene.mics[static_cast<std::size_t>(slot)].angleDeg);
        Point badge{p.x - 14, above ? p.y - 17 : p.y + 17};
        // If two badges would come closer than 18, the later one moves to 20 left of the earlier.
        // With both microphones at (300, 100) and badges above, the first sits at (286, 83) and
        // the second at (266, 83). The selected slot comes last in the order, so it is the one
        // that moves.
        for (const Point& earlier : badges)
            if (std::hypot(earlier.x - badge.x, earlier.y - badge.y) < 18)
                badge.x = earlier.x - 20;
        badges.push_back(badge);
        out += slotBadge(badge, colour(slot), labels.mics[static_cast<std::size_t>(slot)].name);
    }
    out += "</g>";

    for (const int slot : order) {
        const MicEntry& mic = scene.mics[static_cast<std::size_t>(slot)];
        if (!isGrilleSlot(slot) || !mic.on)
            continue;
        const Point f = front(slot);
        const std::string c = colour(slot);
        // The level shows as a rim of 5.5 around the disc of radius 12 drawn over it below. Other
        // levels add no rim.
        switch (mic.level) {
        case Level::low: out += svgCircle(f.x, f.y, 17.5, "fill=\"#5a5a66\" fill-opacity=\"0.5\""); break;
        case Level::inRange: out += svgCircle(f.x, f.y, 17.5, "fill=\"#81c784\" fill-opacity=\"0.55\""); break;
        case Level::hot: out += svgCircle(f.x, f.y, 17.5, "fill=\"#ef5350\" fill-opacity=\"0.6\""); break;
        default: break;
        }
        // The halo grows from radius 16 to 22 and gains opacity as the pulse goes from 0 to 1; at
        // 0 nothing is drawn.
        if (mic.problem && b > 0) {
            out += svgCircle(f.x, f.y, 6 * b + 16, "fill=\"" + c + "\" fill-opacity=\"" + num(0.6 * b) + "\"");
            out += svgCircle(f.x, f.y, 15.5,
                             "fill=\"none\" stroke=\"" + c + "\" stroke-opacity=\"" + num(b) + "\" stroke-width=\"3\"");
        }
        if (slot == pointed && slot != selected)
            out += svgCircle(f.x, f.y, 18, "fill=\"" + c + "\" fill-opacity=\"0.35\"");
        if (!scanRadii(mic, inches).empty())
            out += svgCircle(f.x, f.y, 15.5, "fill=\"none\" stroke=\"" + c + "\" stroke-width=\"2\"");
        out += svgCircle(f.x, f.y, 12, "fill=\"" + c + "\" stroke=\"#ffffff\" stroke-width=\"2.2\"");
        out += svgText(f.x, f.y + 4.3, labels.mics[static_cast<std::size_t>(slot)].name, 12.5, "#0b0b11", "middle", 700);
        if (slot == selected)
            out += svgCircle(f.x, f.y, 19, "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.2\"");
    }
    out += "</svg>\n";
    return out;
}

} // namespace tarn::placement
