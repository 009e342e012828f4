#include "scene/UnitText.h"

#include "kit/core/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Fixed-point text with `digits` decimals, independent of any locale.
std::string fixedText(double v, int digits)
{
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, digits);
    if (result.ec != std::errc{})
        return "0";
    return std::string(buffer, result.ptr);
}

} // namespace

std::string distanceText(double mm, bool inches)
{
    double v = inches ? mm / 25.4 : mm / 10.0;
    v = std::round(v * 10.0) / 10.0;
    if (!(v > 0.0) || !std::isfinite(v))
        v = 0.0;
    std::string text = fixedText(v, 1);
    if (text.size() > 2 && text.ends_with(".0"))
        text.resize(text.size() - 2);
    return text;
}

std::string distanceWithUnit(double mm, bool inches)
{
    return distanceText(mm, inches) + (inches ? " in" : " cm");
}

std::string numberText(double x)
{
    // The core's two-decimal text without its leading "r".
    if (!(x > 0.0) || !std::isfinite(x))
        return "0";
    return korvex::core::numberText2(x).substr(1);
}

std::string angleText(double degrees)
{
    if (!std::isfinite(degrees))
        degrees = 0.0;
    const double r = std::round(degrees);
    std::int64_t whole = 0;
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        whole = static_cast<std::int64_t>(r);
    return std::to_string(whole) + "\u00b0";
}

std::string tenthsText(double x)
{
    if (!(x > 0.0))
        x = 0.0;
    x = std::min(x, 3600.0);
    // The default rounding mode rounds ties to even.
    const auto n = static_cast<std::int64_t>(std::nearbyint(x * 10.0));
    std::string text = std::to_string(n / 10);
    if (n % 10 != 0)
        text += '.' + std::to_string(n % 10);
    return text;
}
