/*
 * Builds SVG fragments as strings and does the small box geometry that goes with them. Numbers go
 * through num and visible text through xmlEscape, while styles and colours are finished attribute
 * text that goes in as it stands. A Box such as textBox estimates can be handed to labelBackdrop
 * or tested with segmentMeetsBox. No function keeps state; SVG paints later elements over earlier
 * ones, so callers must append a backdrop before its text.
 */
#include "scene/SvgText.h"

#include "kit/core/Text.h"
#include "scene/MicLooks.h"

#include <cmath>

namespace tarn::placement {

std::string num(double v) { return korvex::core::numberText1(v); }

std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // XML 1.0 does not allow most control characters even when escaped, so they are dropped,
        // carriage return included. The unsigned value keeps UTF-8 bytes above 127 from counting
        // as negative and being dropped too.
        if (c < 32 && c != '\t' && c != '\n')
            continue;
        switch (ch) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

std::string svgCircle(double cx, double cy, double r, std::string_view style)
{
    std::string out = "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\" ";
    out += style;
    out += "/>";
    return out;
}

std::string svgText(double x, double y, std::string_view text, double fontSize,
                    std::string_view fill, std::string_view anchor, int weight)
{
    std::string out = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-size=\"" +
                      num(fontSize) + "\" fill=\"";
    out += fill;
    out += '"';
    // "start" is SVG's default anchor, so it is left out.
    if (anchor != "start") {
        out += " text-anchor=\"";
        out += anchor;
        out += '"';
    }
    if (weight > 0)
        out += " font-weight=\"" + std::to_string(weight) + "\"";
    out += '>';
    out += xmlEscape(text);
    out += "</text>";
    return out;
}

std::size_t codePointCount(std::string_view text)
{
    std::size_t n = 0;
    for (const char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

Box textBox(double x, double y, std::string_view text, double fontSize)
{
    // The width is an estimate of 0.62 of the font size per code point, not a measurement. Three
    // characters at size 12 give a box 22.32 wide and 13.2 high whose top lies 10.2 above the
    // baseline.
    const double width = static_cast<double>(codePointCount(text)) * fontSize * 0.62;
    return {x - width / 2.0, y - 0.85 * fontSize, width, 1.1 * fontSize};
}

std::string labelBackdrop(const Box& box, std::string_view text)
{
    if (text.empty())
        return {};
    return "<rect x=\"" + num(box.x - 2) + "\" y=\"" + num(box.y - 1) + "\" width=\"" +
           num(box.width + 4) + "\" height=\"" + num(box.height + 2) +
           "\" rx=\"3\" fill=\"#1f1f27\" fill-opacity=\"0.8\"/>";
}

std::string dimensionLine(double x1, double x2, double y, std::string_view text, double textX,
                          double textY, std::string_view anchor)
{
    std::string out;
    // Below 2 units, or when x2 lies left of x1, there is no room for the arrows; the end ticks
    // and the text are still written. The markers refer to the id pss-ar, which the enclosing SVG
    // must define.
    if (x2 - x1 >= 2.0)
        out += "<path d=\"M" + num(x1) + " " + num(y) + "H" + num(x2) +
               "\" stroke=\"#9a9aa8\" stroke-width=\"1\" marker-start=\"url(#pss-ar)\" "
               "marker-end=\"url(#pss-ar)\"/>";
    out += "<path d=\"M" + num(x1) + " " + num(y - 4) + "v8M" + num(x2) + " " + num(y - 4) +
           "v8\" stroke=\"#9a9aa8\" stroke-width=\"1\"/>";
    out += svgText(textX, textY, text, 12, "#eef0f6", anchor, 600);
    return out;
}

std::string slotBadge(Point point, std::string_view colour, std::string_view name)
{
    std::string style = "fill=\"";
    style += colour;
    style += "\" stroke=\"#ffffff\" stroke-width=\"1.5\"";
    // The circle comes first so that the name is painted on top of it.
    return svgCircle(point.x, point.y, 8.5, style) +
           svgText(point.x, point.y + 3.8, name, 11, "#0b0b11", "middle", 700);
}

std::string genericMicSvg(Point point, std::string_view colour, double aimAngle, int mirror)
{
    std::string transform = "translate(" + num(point.x) + " " + num(point.y) + ")";
    if (aimAngle != 0.0)
        transform += " rotate(" + num(aimAngle) + ")";
    // A mirror of -1 flips the picture left to right. The scale stands last in the list, so it
    // acts first, and the flip happens before the turn and the move.
    transform += " scale(" + num(mirror * 0.9) + " " + num(0.9) + ")";
    return genericGroup(transform, colour, 0.9) + genericMicPath() + "</g>";
}

bool segmentMeetsBox(Point start, Point end, const Box& box)
{
    const double dx = end.x - start.x;
    const double dy = end.y - start.y;
    double entry = 0.0;
    double exit = 1.0;
    // Each pair p, q is one box side: left, right, top, bottom. Entry and exit bound the part of
    // the segment, from 0 to 1, that is inside all sides seen so far. From (0,5) to (10,5) with a
    // box from x 4 to 6 and y 0 to 10, entry becomes 0.4 and exit 0.6, so they meet.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {start.x - box.x, box.x + box.width - start.x, start.y - box.y,
                         box.y + box.height - start.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the segment is either wholly outside it or not limited by it, and
        // dividing by zero is avoided.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (std::isnan(t))
            continue;
        if (p[i] < 0.0) {
            if (t > entry)
                entry = t;
        } else if (t < exit) {
            exit = t;
        }
        // Equal values pass, so touching a corner or an edge counts as meeting.
        if (entry > exit)
            return false;
    }
    return true;
}

double clampTo(double value, double low, double high)
{
    // Infinity of either sign and NaN give the low end, so positive infinity does not give the
    // high end.
    if (!std::isfinite(value))
        value = low;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace tarn::placement
