/*
 * Formats and parses numbers independently of the locale, and cleans, checks and cuts UTF-8 text.
 * numberText1 and numberText3 share scaledText, which clamps, lets roundScaled round and then
 * builds the digits from integers. controlAt alone decides what withoutControls removes and
 * escapeControls rewrites. The name and text checks rest on utf8Ok, while the sanitizers do not
 * validate the encoding. Functions returning a string_view point into the caller's text, which
 * must outlive the result.
 */
#include "kit/core/Text.h"

#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace korvex::core {

std::uint64_t roundScaled(double x, std::uint64_t scale, bool& negative)
{
    negative = x < 0.0;
    // Callers clamp first; a value that is not finite or does not fit counts as 0
    // or saturates rather than overflowing.
    if (!std::isfinite(x) || scale == 0) {
        negative = false;
        return 0;
    }
    // Only the fraction is scaled in floating point, first to millionths and then to units. At
    // scale 100, 1.005 is stored slightly low, yet its fraction rounds to 500000 millionths and
    // then up to 1, giving 101.
    double whole = 0.0;
    const double fraction = std::modf(std::fabs(x), &whole);
    const double scaledFraction = fraction * static_cast<double>(scale) * 1'000'000.0;
    const auto millionths = static_cast<std::uint64_t>(std::llround(scaledFraction));
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Tested before the cast, since converting a double too large for the integer type is
    // undefined. The margin of 1 leaves room for a fraction that rounds up to a full scale.
    if (whole >= static_cast<double>(kMax / scale) - 1.0)
        return kMax;
    const std::uint64_t result =
        static_cast<std::uint64_t>(whole) * scale + (millionths + 500'000) / 1'000'000;
    // -0.04 at scale 10 rounds to 0 and must not be written as "-0".
    if (result == 0)
        negative = false;
    return result;
}

namespace {

// x rounded to 1/scale, written with up to `digits` decimals and trailing zeros cut.
std::string scaledText(double x, double limit, std::uint64_t scale, int digits)
{
    // Clamping would let NaN through and turn an infinity into the limit, so both become 0 first.
    if (!std::isfinite(x))
        x = 0.0;
    x = std::clamp(x, -limit, limit);
    bool negative = false;
    const std::uint64_t value = roundScaled(x, scale, negative);
    std::string out;
    if (negative)
        out += '-';
    out += std::to_string(value / scale);
    std::uint64_t decimals = value % scale;
    if (decimals != 0) {
        // Filled from the last digit so that inner zeros survive: 1005 at scale 1000 leaves 5,
        // hence "005" and "1.005". The scale must therefore be 10 to the power of digits.
        std::string tail(static_cast<std::size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i) {
            tail[static_cast<std::size_t>(i)] = static_cast<char>('0' + decimals % 10);
            decimals /= 10;
        }
        while (!tail.empty() && tail.back() == '0')
            tail.pop_back();
        out += '.';
        out += tail;
    }
    return out;
}

// Takes an unsigned byte, because bytes from 0x80 up would be negative as signed char and UTF-8
// letters would be trimmed away.
bool isTrimmedByte(unsigned char c) { return c <= 0x20; }

std::string_view trimControl(std::string_view text)
{
    while (!text.empty() && isTrimmedByte(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmedByte(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string numberText1(double x) { return scaledText(x, 1e11, 10, 1); }

std::string numberText3(double x) { return scaledText(x, 1e9, 1000, 3); }

std::string numberText2(double x)
{
    if (std::isnan(x) || x < 0.0)
        return {};
    if (std::isinf(x))
        return "rinf";
    // The largest double takes 309 digits, a point and two decimals, so the conversion fits and
    // its error code needs no test.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    // The point stops this loop, so "100.00" becomes "100." and then "100", keeping its whole
    // zeros.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return "r" + text;
}

std::optional<double> parseDecimal(std::string_view text, bool allowNegative)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        if (!allowNegative)
            return std::nullopt;
        negative = true;
        text.remove_prefix(1);
    }
    std::uint64_t digitsValue = 0;
    int digitCount = 0;
    int decimals = 0;
    bool seenPoint = false;
    for (const char c : text) {
        if (c == '.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            // Leading zeros count too. Twelve digits fit the integer and are exact as a double, so
            // "-3.50" is 350 divided once by 100, then negated.
            if (++digitCount > 12)
                return std::nullopt;
            digitsValue = digitsValue * 10 + static_cast<std::uint64_t>(c - '0');
            if (seenPoint)
                ++decimals;
        } else {
            return std::nullopt;
        }
    }
    if (digitCount == 0)
        return std::nullopt;
    double value = static_cast<double>(digitsValue);
    if (decimals > 0)
        value /= std::pow(10.0, decimals);
    return negative ? -value : value;
}

std::string sizeText(std::uint64_t bytes)
{
    // 1023 bytes give "0 KiB" and 1048575 give "1023 KiB".
    if (bytes < 1048576)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes >> 20) + " MiB";
}

std::size_t controlAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned char c = byte(0);
    // Past the end the lambda yields 0, which would pass for a NUL control, so the position is
    // tested before the value.
    if (at >= text.size())
        return 0;
    if (c < 0x20 || c == 0x7F)
        return 1;
    // U+00A0, the no-break space, is C2 A0 and stays outside this range.
    if (c == 0xC2 && at + 1 < text.size() && byte(1) >= 0x80 && byte(1) <= 0x9F)
        return 2; // C1
    if (c == 0xD8 && at + 1 < text.size() && byte(1) == 0x9C)
        return 2; // U+061C
    if (at + 2 >= text.size() || c != 0xE2 || (byte(2) & 0xC0) != 0x80)
        return 0;
    const unsigned char b1 = byte(1);
    const unsigned char b2 = byte(2);
    if (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xA8 && b2 <= 0xAE)))
        return 3; // U+200E, U+200F, U+2028-U+202E
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)
        return 3; // U+2066-U+2069
    return 0;
}

std::string withoutControls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = controlAt(text, i); length > 0) {
            i += length;
            continue;
        }
        kept += text[i++];
    }
    return kept;
}

std::string escapeControls(std::string_view text)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlAt(text, i);
        if (length == 0) {
            // Doubled so that a backslash already in the text cannot be mistaken for the start of
            // an escape.
            if (text[i] == '\\')
                out += '\\';
            out += text[i++];
            continue;
        }
        const auto code = platform::utf8At(text, i);
        const char32_t value = code ? code->code : static_cast<unsigned char>(text[i]);
        // Two hex digits suffice below 0x80 and four for the rest, as controlAt accepts nothing
        // above U+2069.
        if (value < 0x80) {
            out.append("\\x").append(1, kHex[value >> 4]).append(1, kHex[value & 0xF]);
        } else {
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(value >> shift) & 0xF];
        }
        i += length;
    }
    return out;
}

std::string_view cutBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t cut = maxBytes;
    // text[cut] is the first byte left out; if it is a continuation byte, the cut would split a
    // sequence. "Zü" cut to 2 bytes steps back to "Z".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

std::string sanitizeName(std::string_view text)
{
    constexpr std::string_view forbidden = "/\\:*?\"<>|";
    std::string kept;
    for (const char c : withoutControls(trimControl(text))) {
        if (forbidden.find(c) == std::string_view::npos)
            kept += c;
    }
    // Removing characters can bring blanks to the ends: "? a" leaves " a".
    return std::string(trimControl(kept));
}

std::string sanitizeToken(std::string_view text)
{
    std::string name = sanitizeName(text);
    // Bytes below 0x20 are gone by now, so this takes the inner spaces: "My Song 2" becomes
    // "MySong2".
    std::erase_if(name, [](char c) { return isTrimmedByte(static_cast<unsigned char>(c)); });
    return name;
}

bool utf8Ok(std::string_view text, std::size_t maxChars)
{
    const auto count = platform::utf8CodePoints(text);
    return count && *count <= maxChars;
}

bool nameOk(std::string_view text)
{
    // The empty test must come first, as front() and back() need at least one character.
    return !text.empty() && text.front() != ' ' && text.back() != ' ' && utf8Ok(text, kNameMaxChars);
}

bool shortTextOk(std::string_view text) { return !text.empty() && utf8Ok(text, kNameMaxChars); }

bool textOk(std::string_view text)
{
    return text.find_first_not_of(' ') != std::string_view::npos && utf8Ok(text, kTextMaxChars);
}

std::string_view firstCodePoints(std::string_view text, std::size_t count)
{
    std::size_t leads = 0;
    // Stops at the lead byte that follows count others: "aéb" with a count of 2 is cut at "b",
    // after three bytes.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && leads++ == count)
            return text.substr(0, i);
    return text;
}

std::string_view trimBlanks(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    // For a blank or empty text first is npos, and substr would throw.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Inner blanks still count: "a  b" differs from "a b".
bool fieldChanged(std::string_view a, std::string_view b) { return trimBlanks(a) != trimBlanks(b); }

} // namespace korvex::core
