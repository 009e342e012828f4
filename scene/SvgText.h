#pragma once

// The small writers shared by the placement figure's views and labels. Every
// element is appended without white space; numbers have at most one decimal.

#include "scene/Scene.h"

#include <string>
#include <string_view>

namespace tarn::placement {

struct Box
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

// A number as the figure writes it: at most one decimal, never "-0".
std::string num(double v);

std::string xmlEscape(std::string_view text);
std::string svgCircle(double cx, double cy, double r, std::string_view style);
std::string svgText(double x, double y, std::string_view text, double fontSize,
                    std::string_view fill, std::string_view anchor, int weight);

// The box of a text line centred on x with its baseline at y.
Box textBox(double x, double y, std::string_view text, double fontSize);

// The code points of a UTF-8 text: bytes that do not continue a sequence.
std::size_t codePointCount(std::string_view text);

std::string labelBackdrop(const Box& box, std::string_view text);
std::string dimensionLine(double x1, double x2, double y, std::string_view text, double textX,
                          double textY, std::string_view anchor);
std::string slotBadge(Point point, std::string_view colour, std::string_view name);
std::string genericMicSvg(Point point, std::string_view colour, double aimAngle, int mirror);

// Whether the segment touches the closed box (Liang-Barsky).
bool segmentMeetsBox(Point start, Point end, const Box& box);

double clampTo(double value, double low, double high);

} // namespace tarn::placement
