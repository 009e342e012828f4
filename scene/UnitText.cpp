/*
 * Turns measured values into short texts, and typed values back into millimetres. Lengths are held
 * in millimetres and converted only for display; inches move in steps of a tenth. Limits are
 * rounded down to a step while values are rounded to the nearest, so a shown or entered value does
 * not pass its limit by rounding. Comparisons are often written negated, as in !(x > 0.0), because
 * NaN then takes the same path as zero and negative input.
 */
#include "scene/UnitText.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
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
    // The largest double has 309 digits before the point, so with a sign and the few decimals used
    // here the text fits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, digits);
    if (result.ec != std::errc{})
        return "0";
    return std::string(buffer, result.ptr);
}

// The largest value the frequency and rate texts take: whole numbers of it
// still fit a 64-bit integer.
constexpr double kLargestHz = 1e12;

// The guard of the distance numbers: not finite or not above 0 counts as 0.
double positiveOrZero(double mm)
{
    return std::isfinite(mm) && mm > 0.0 ? mm : 0.0;
}

// Halves to even (the default rounding mode).
std::int64_t roundEven(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// q, then "." and the digits of r (of `width` digits, leading zeros kept)
// without their trailing zeros, when any is left.
std::string withDecimals(std::int64_t q, std::int64_t r, int width)
{
    // The width keeps the zeros that r lost as a number: 1, 5 and 2 give "1.05", while 1, 50 and 2
    // give "1.5".
    std::string text = std::to_string(q);
    if (r == 0)
        return text;
    std::string digits = std::to_string(r);
    if (digits.size() < static_cast<std::size_t>(width))
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    while (digits.ends_with('0'))
        digits.pop_back();
    return text + "." + digits;
}

} // namespace

std::string distanceText(double mm, bool inches)
{
    double v = inches ? mm / 25.4 : mm / 10.0;
    // Rounding comes before the test for 0, so a tiny distance that rounds to nothing is written
    // "0".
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
    // Converting a double that does not fit the integer type is undefined, so the range is tested
    // before the cast.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        r <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        whole = static_cast<std::int64_t>(r);
    return std::to_string(whole) + "\u00b0";
}

std::string tenthsText(double x)
{
    if (!(x > 0.0))
        x = 0.0;
    // The upper clamp also takes infinity, so the cast below gets at most 36000.
    x = std::min(x, 3600.0);
    // The default rounding mode rounds ties to even.
    const auto n = static_cast<std::int64_t>(std::nearbyint(x * 10.0));
    std::string text = std::to_string(n / 10);
    if (n % 10 != 0)
        text += '.' + std::to_string(n % 10);
    return text;
}

double distanceInUnit(double mm, bool inches)
{
    mm = positiveOrZero(mm);
    return inches ? std::round(mm / 25.4 * 10.0) / 10.0 : std::round(mm);
}

double distanceFloorInUnit(double mm, bool inches)
{
    mm = positiveOrZero(mm);
    // The slack matters when a division lands just under a step: 29.9999999 mm counts as 30, not
    // 29.
    return inches ? std::floor(mm / 25.4 * 10.0 + 1e-6) / 10.0 : std::floor(mm + 1e-6);
}

std::string distanceLimitText(double valueMm, bool inches, double limitMm)
{
    // With a value and a limit of 299.6 mm, rounding gives 300 but the floored limit is 299, so
    // "299" is shown.
    const double v = std::min(distanceInUnit(valueMm, inches), distanceFloorInUnit(limitMm, inches));
    return fixedText(v, inches ? 1 : 0);
}

double cleanMm(double mm)
{
    if (!std::isfinite(mm) || mm < 0.0 || mm > 10000.0)
        return -1.0;
    return std::round(mm * 100.0) / 100.0;
}

bool isValidScanStep(double stepMm)
{
    // Hundredths are mostly not exact in binary, hence a tolerance rather than equality: 2.25
    // passes and 2.255 does not.
    return std::isfinite(stepMm) && stepMm >= 1.0 && stepMm <= 50.0
        && std::abs(std::round(stepMm * 100.0) / 100.0 - stepMm) < 1e-9;
}

std::optional<double> toMillimetres(double value, bool inches, double limitMm)
{
    if (!std::isfinite(value))
        return std::nullopt;
    value = inches ? std::round(value * 10.0) / 10.0 : std::round(value);
    // The floored limit is never negative, which std::clamp needs, and it lies on the step grid,
    // so clamping does not undo the rounding.
    value = std::clamp(value, 0.0, distanceFloorInUnit(limitMm, inches));
    // Rounding again recovers the whole number of tenths before scaling: 11.8 in becomes 118, then
    // 299.72 mm.
    return inches ? std::round(value * 10.0) * 2.54 : value;
}

HzNumber hzNumberText(double hz)
{
    if (!(hz > 0.0))
        return {"0", false};
    hz = std::min(hz, kLargestHz);
    const std::int64_t n = roundEven(hz);
    // The unit is chosen from the rounded number, so 999.6 Hz becomes "1" kHz rather than "1000"
    // Hz.
    if (n <= 999)
        return {std::to_string(n), false};
    if (n <= 9999) {
        // This rounds the original value again, not n, to avoid rounding twice. 1250 Hz gives 125,
        // split into 1 and 25, hence "1.25".
        const std::int64_t m = roundEven(hz / 10.0);
        return {withDecimals(m / 100, m % 100, 2), true};
    }
    const std::int64_t m = roundEven(hz / 100.0);
    return {withDecimals(m / 10, m % 10, 1), true};
}

juce::String frequencyText(double hz)
{
    const HzNumber number = hzNumberText(hz);
    return korvex::core::fill(tarn::tr(number.kHz ? "{number} kHz" : "{number} Hz"),
                              {{"number", juce::String(number.text)}});
}

std::string kHzText(double rate)
{
    if (!(rate > 0.0))
        return "0";
    // Counted in tenths of a kilohertz: 44100 gives 441, hence "44.1", and 48000 gives 480, hence
    // "48". The cap keeps the cast in range.
    const auto a = static_cast<std::int64_t>(std::round(std::min(rate, kLargestHz) / 100.0));
    return withDecimals(a / 10, a % 10, 1);
}
