// The artwork of the microphone pictures: every grille or mesh line stays
// inside the outline it is drawn on, and the capsule lies inside the head.
//
// An outline is a closed shape filled with the ink (circle, ellipse, rect with
// or without rounded corners, closed path). A mesh line is a straight stroke
// ("M x y H x2" or "M x y V y2") in the ink with a stroke opacity. The outline a
// line is drawn on is the last outline before it that holds its middle.

#include "scene/MicLooks.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tp = tarn::placement;

namespace {

struct Pt
{
    double x = 0, y = 0;
};
using Polygon = std::vector<Pt>;

// A missing attribute reads as empty text, which the callers use as their test for absence. The
// copy from xmlGetProp has to be freed here.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The fallback serves a missing or empty attribute; text that does not begin with a number reads
// as 0.
double number(xmlNode* node, const char* name, double fallback = 0)
{
    const std::string text = attribute(node, name);
    return text.empty() ? fallback : std::strtod(text.c_str(), nullptr);
}

// Appends points along an arc but leaves out its start, which the caller must already have added.
// Angles are in radians, and since y grows downwards a positive sweep runs clockwise on the
// screen.
void addArc(Polygon& out, Pt centre, double rx, double ry, double from, double sweep)
{
    // One step covers at most two degrees, and short arcs still get eight: a sweep of 0.1 would
    // need 3 steps and is drawn with 8.
    const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 90))));
    for (int i = 1; i <= steps; ++i) {
        const double a = from + sweep * i / steps;
        out.push_back({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
}

Polygon ellipsePolygon(double cx, double cy, double rx, double ry)
{
    Polygon out;
    // A full turn ends where it began, so the start point that addArc leaves out is there as the
    // last one.
    addArc(out, {cx, cy}, rx, ry, 0, 2 * std::numbers::pi);
    return out;
}

// Walks clockwise from the left end of the top edge, with a quarter turn at each corner. Without
// radii the arcs collapse into repeated corner points, which do not disturb inside(), because an
// edge without height is never crossed.
Polygon rectPolygon(double x, double y, double w, double h, double rx, double ry)
{
    // A radius can't exceed half the side. With width 20 and rx 10 the top edge shrinks to a
    // single point.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    const double q = std::numbers::pi / 2;
    Polygon out{{x + rx, y}, {x + w - rx, y}};
    addArc(out, {x + w - rx, y + ry}, rx, ry, -q, q);
    out.push_back({x + w, y + h - ry});
    addArc(out, {x + w - rx, y + h - ry}, rx, ry, 0, q);
    out.push_back({x + rx, y + h});
    addArc(out, {x + rx, y + h - ry}, rx, ry, q, q);
    out.push_back({x, y + ry});
    addArc(out, {x + rx, y + ry}, rx, ry, 2 * q, q);
    return out;
}

// An elliptical arc in endpoint form (without rotation) appended as points.
void addEndpointArc(Polygon& out, Pt p0, double rx, double ry, bool large, bool sweep, Pt p1)
{
    // Finds the centre from the two end points and the flags, then hands over to addArc, so p0
    // must already be the last point in out. The radii must not be zero and the end points must
    // differ, because the formulas divide by both.
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
    const double lambda = dx * dx / (rx * rx) + dy * dy / (ry * ry);
    // Radii too small to span the end points grow until they just reach. For points 20 apart and a
    // radius of 5, lambda is 100/25 = 4, and the radius doubles to 10.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * dy * dy - ry * ry * dx * dx;
    const double den = rx * rx * dy * dy + ry * ry * dx * dx;
    // Rounding can push the quotient just below zero when the centre lies midway between the
    // points; the square root would then be NaN.
    double k = std::sqrt(std::max(0.0, num / den));
    // Two centres fit the same radii and end points, and the flags choose between them.
    if (large == sweep)
        k = -k;
    const double cxp = k * rx * dy / ry, cyp = -k * ry * dx / rx;
    const Pt centre{cxp + (p0.x + p1.x) / 2, cyp + (p0.y + p1.y) / 2};
    const double from = std::atan2((dy - cyp) / ry, (dx - cxp) / rx);
    // atan2 gives the angle between the end points only up to a full turn, so delta is shifted
    // until its sign agrees with the sweep flag. From (28, 70) to (8, 70) with radius 10, sweep 1
    // passes through y = 80 and sweep 0 through y = 60.
    double delta = std::atan2((-dy - cyp) / ry, (-dx - cxp) / rx) - from;
    if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    addArc(out, centre, rx, ry, from, delta);
}

// The commands and numbers of a path's data: letters as they are, numbers as
// their text.
std::vector<std::string> pathTokens(const std::string& d)
{
    std::vector<std::string> tokens;
    // Spaces and commas merely separate. "M10 70H26" gives the five tokens M, 10, 70, H and 26,
    // and a minus sign also starts a new number, so "5-3" gives 5 and -3.
    for (std::size_t i = 0; i < d.size();) {
        if (std::isalpha(static_cast<unsigned char>(d[i]))) {
            tokens.emplace_back(1, d[i++]);
        } else if (d[i] == '-' || d[i] == '.' || std::isdigit(static_cast<unsigned char>(d[i]))) {
            char* end = nullptr;
            std::strtod(d.c_str() + i, &end);
            const auto length = static_cast<std::size_t>(end - (d.c_str() + i));
            // A lone "-" or "." is no number and strtod consumes nothing. Taking at least one
            // character keeps the loop moving.
            tokens.push_back(d.substr(i, std::max<std::size_t>(length, 1)));
            i += std::max<std::size_t>(length, 1);
        } else {
            ++i;
        }
    }
    return tokens;
}

// The absolute commands M, L, H, V, C, Q, A and Z, one closed figure; none for
// anything else.
std::optional<Polygon> pathPolygon(const std::string& d)
{
    const std::vector<std::string> tokens = pathTokens(d);
    Polygon out;
    Pt at;
    bool closed = false;
    std::size_t i = 0;
    // Takes the next token as a number, and 0 once the tokens have run out.
    const auto next = [&]() { return i < tokens.size() ? std::strtod(tokens[i++].c_str(), nullptr) : 0.0; };
    while (i < tokens.size()) {
        const std::string command = tokens[i++];
        if (command == "M" || command == "L") {
            // A second M would begin another figure, and a polygon here holds just one.
            if (command == "M" && !out.empty())
                return std::nullopt;
            at.x = next();
            at.y = next();
            out.push_back(at);
        } else if (command == "H") {
            at.x = next();
            out.push_back(at);
        } else if (command == "V") {
            at.y = next();
            out.push_back(at);
        } else if (command == "C" || command == "Q") {
            const int n = command == "C" ? 3 : 2;
            Pt p[4] = {at};
            // The braces guarantee that x is read before y, which function arguments would not.
            for (int k = 1; k <= n; ++k)
                p[k] = {next(), next()};
            // Curves become 32 straight pieces. Counting starts at 1 because the current point is
            // in the polygon already.
            for (int s = 1; s <= 32; ++s) {
                const double t = s / 32.0, u = 1 - t;
                // Bernstein weights of the control points.
                const double w3[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
                const double w2[3] = {u * u, 2 * u * t, t * t};
                Pt q;
                for (int k = 0; k <= n; ++k) {
                    const double w = n == 3 ? w3[k] : w2[k];
                    q.x += w * p[k].x;
                    q.y += w * p[k].y;
                }
                out.push_back(q);
            }
            at = p[n];
        } else if (command == "A") {
            const double rx = next(), ry = next(), rotation = next();
            const bool large = next() != 0, sweep = next() != 0;
            const Pt to{next(), next()};
            // addEndpointArc knows nothing of rotation, so a rotated ellipse makes the whole path
            // unreadable instead of slightly wrong.
            if (rotation != 0)
                return std::nullopt;
            addEndpointArc(out, at, rx, ry, large, sweep, to);
            at = to;
        } else if (command == "Z") {
            // The first point is not repeated, since inside() joins the last point to the first by
            // itself.
            closed = true;
        } else {
            // Relative commands end up here, and so do further coordinates without a new letter,
            // because a number then stands where a command is expected.
            return std::nullopt;
        }
    }
    // The caller reports a path without a result as unread, so an open outline fails the test and
    // is not passed over.
    if (!closed || out.size() < 3)
        return std::nullopt;
    return out;
}

// Counts the edges that a ray towards greater x crosses; an odd number means inside. On a box from
// x = 8 to 28, a point at x = 8 counts as inside and one at x = 28 as outside. An empty polygon
// holds nothing.
bool inside(const Polygon& polygon, Pt p)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Pt a = polygon[i], b = polygon[j];
        // The strict comparison on both ends counts a shared corner once and skips horizontal
        // edges, so the division never meets b.y equal to a.y.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

struct Outline
{
    // The element written out as text, for the failure message.
    std::string what;
    Polygon polygon;
};

struct MeshLine
{
    std::string what;
    Pt from, to;
};

struct Drawing
{
    // In drawing order, so a higher index lies on top of a lower one.
    std::vector<Outline> outlines;
    // Each line with the outlines drawn before it.
    std::vector<std::pair<MeshLine, std::size_t>> lines;
    std::optional<Pt> capsule;
    // Filled elements that gave no polygon, or a note that the document did not parse. Each entry
    // becomes a problem.
    std::vector<std::string> unread;
};

std::string describe(xmlNode* n)
{
    std::string text = "<";
    text += reinterpret_cast<const char*>(n->name);
    for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
        const char* name = reinterpret_cast<const char*>(a->name);
        text.append(" ").append(name).append("=\"").append(attribute(n, name)).append("\"");
    }
    return text.append("/>");
}

// Sorts the root's direct children into capsule, outlines and mesh lines, in document order. The
// order of the checks matters, because each one that applies ends the work on that element.
Drawing read(std::string_view picture)
{
    Drawing drawing;
    xmlDoc* doc = xmlReadMemory(picture.data(), static_cast<int>(picture.size()), "mic.svg", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) {
        drawing.unread.push_back("the picture does not parse");
        return drawing;
    }
    for (xmlNode* n = xmlDocGetRootElement(doc)->children; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(n->name);
        if (attribute(n, "id") == "capsule") {
            drawing.capsule = Pt{number(n, "cx"), number(n, "cy")};
            continue;
        }
        // Other elements with an id are reference marks such as the aim path and not part of the
        // artwork.
        if (!attribute(n, "id").empty())
            continue;
        if (attribute(n, "fill") == "#000000") {
            std::optional<Polygon> polygon;
            if (name == "circle")
                polygon = ellipsePolygon(number(n, "cx"), number(n, "cy"), number(n, "r"), number(n, "r"));
            else if (name == "ellipse")
                polygon = ellipsePolygon(number(n, "cx"), number(n, "cy"), number(n, "rx"), number(n, "ry"));
            else if (name == "rect") {
                // In SVG a missing corner radius takes the value of the other one: a rect with
                // just rx="10" also gets ry 10, and with neither the corners are square.
                const double rx = number(n, "rx", number(n, "ry"));
                polygon = rectPolygon(number(n, "x"), number(n, "y"), number(n, "width"), number(n, "height"), rx,
                                      number(n, "ry", rx));
            } else if (name == "path")
                polygon = pathPolygon(attribute(n, "d"));
            if (polygon)
                drawing.outlines.push_back({describe(n), *polygon});
            else
                drawing.unread.push_back(describe(n));
            continue;
        }
        const std::vector<std::string> t = pathTokens(attribute(n, "d"));
        // Elements without path data give no tokens and fail this test, so the numbers below are
        // read from a full set of five.
        const bool straight = t.size() == 5 && t[0] == "M" && (t[3] == "H" || t[3] == "V");
        // A line without its own stroke takes that of the root and counts as ink, so it is an
        // explicit white that is excluded.
        if (name == "path" && straight && !attribute(n, "stroke-opacity").empty() &&
            attribute(n, "stroke") != "#ffffff") {
            MeshLine line{describe(n), {std::stod(t[1]), std::stod(t[2])}, {}};
            line.to = t[3] == "H" ? Pt{std::stod(t[4]), line.from.y} : Pt{line.from.x, std::stod(t[4])};
            // The count taken now marks which outlines lie beneath this line; those added later
            // must not be considered.
            drawing.lines.push_back({line, drawing.outlines.size()});
        }
    }
    xmlFreeDoc(doc);
    return drawing;
}

// The outline among the first `count` that a point lies on top of: the last
// one that holds it.
const Outline* outlineUnder(const Drawing& drawing, std::size_t count, Pt p)
{
    // Goes from count - 1 down to 0. Decreasing inside the test keeps the unsigned index from
    // wrapping before it is used. The returned pointer points into the drawing and lasts no longer
    // than it.
    for (std::size_t i = count; i-- > 0;)
        if (inside(drawing.outlines[i].polygon, p))
            return &drawing.outlines[i];
    return nullptr;
}

// Empty when every mesh line lies inside its outline and the capsule inside
// the head (the outline of the mesh when there is one); else what is wrong.
std::string pictureProblems(std::string_view picture)
{
    const Drawing drawing = read(picture);
    std::string problems;
    for (const std::string& unread : drawing.unread)
        problems += "unread outline " + unread + "\n";
    const Outline* head = nullptr;
    for (const auto& [line, before] : drawing.lines) {
        // The middle decides which outline a line belongs to, since its ends may be the very parts
        // that stick out.
        const Pt middle{(line.from.x + line.to.x) / 2, (line.from.y + line.to.y) / 2};
        const Outline* outline = outlineUnder(drawing, before, middle);
        if (outline == nullptr) {
            problems += "mesh line on no outline " + line.what + "\n";
            continue;
        }
        // The first mesh line that lies on an outline settles which one is the head; later lines
        // do not change it.
        head = head != nullptr ? head : outline;
        for (const Pt end : {line.from, line.to})
            if (!inside(outline->polygon, end))
                problems += "mesh line " + line.what + " leaves " + outline->what + "\n";
    }
    // With a mesh the capsule must lie in that same head. Without one, lying on any outline is
    // enough.
    if (!drawing.capsule)
        problems += "no capsule\n";
    else if (head != nullptr ? !inside(head->polygon, *drawing.capsule)
                             : outlineUnder(drawing, drawing.outlines.size(), *drawing.capsule) == nullptr)
        problems += "the capsule lies outside the head\n";
    return problems;
}

} // namespace

TEST(MicPictureShapes, checksCatchALineOutOfItsHeadAndALostCapsule)
{
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 36 96\" fill=\"none\">";
    // The capsule at (18, 72) lies inside the circle, the rounded head and the correct dome used
    // below, so the good cases depend on their line alone.
    const std::string capsule = "<circle cx=\"18\" cy=\"72\" r=\"0.6\" id=\"capsule\" stroke=\"none\"/>";
    // Begins with the quote that closes the path data, so each body can end with its bare
    // coordinates.
    const std::string line = "\" stroke-width=\"0.6\" stroke-opacity=\"0.7\"/>";
    const std::string circle = "<circle cx=\"18\" cy=\"70\" r=\"10\" fill=\"#000000\"/>";
    // The corners take up the whole width of this head: at y = 62 it reaches just from x = 12 to
    // 24, although the rect runs from 8 to 28.
    const std::string head = "<rect x=\"8\" y=\"60\" width=\"20\" height=\"30\" rx=\"10\" fill=\"#000000\"/>";
    struct Case
    {
        const char* what;
        std::string body;
        bool good;
    };
    // The circle spans x 8 to 28, so a line from 7.5 to 28.5 leaves it at both ends. On the body
    // the line at y = 62 would fit the wide rect, but its middle lies on the head drawn later, and
    // there both ends stick out. The dome with sweep 1 reaches down to y = 80 and holds the line
    // at y = 75; with sweep 0 it bends up to y = 60 and leaves the line on no outline.
    const Case cases[] = {
        {"line across a circle", circle + "<path d=\"M10 70H26" + line, true},
        {"line past a circle", circle + "<path d=\"M7.5 70H28.5" + line, false},
        {"line in a rounded corner", head + "<path d=\"M9 61H27" + line, false},
        {"line on the body, not the head",
         "<rect x=\"6\" y=\"20\" width=\"24\" height=\"45\" fill=\"#000000\"/>" + head +
             "<path d=\"M8.5 62H27.5" + line,
         false},
        {"line drawn before its outline", "<path d=\"M10 70H26" + line + circle, false},
        {"dome arc the right way",
         "<path d=\"M8 60H28V70A10 10 0 0 1 8 70Z\" fill=\"#000000\"/><path d=\"M10.5 75H25.5" + line, true},
        {"dome arc bulging into the body",
         "<path d=\"M8 60H28V70A10 10 0 0 0 8 70Z\" fill=\"#000000\"/><path d=\"M10.5 75H25.5" + line, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureProblems(open + c.body + capsule + "</svg>\n").empty(), c.good) << c.what;
    // A capsule outside every outline.
    const std::string farAway = "<circle cx=\"18\" cy=\"20\" r=\"5\" fill=\"#000000\"/>";
    // The circle reaches from y = 15 to 25, far from the capsule at 72. There is no mesh line, so
    // this takes the branch that accepts any outline.
    EXPECT_NE(pictureProblems(open + farAway + capsule + "</svg>\n"), "");
}

TEST(MicPictureShapes, meshStaysInsideTheHeadAndTheCapsuleInsideIt)
{
    for (const tp::MicLook& look : tp::knownMics()) {
        // Comparing with empty text makes a failure print the list of problems.
        EXPECT_EQ(pictureProblems(look.sidePicture), "") << look.id << " side";
        // A drawing shared by both views has been checked already.
        if (look.cardPicture != look.sidePicture) {
            EXPECT_EQ(pictureProblems(look.cardPicture), "") << look.id << " card";
        }
    }
}
