/*
 * Decodes, checks and builds UTF-8. utf8At is the one strict decoder: counting and lossy
 * conversion step through text with it, and the path conversions rely on the count to refuse bad
 * bytes. It accepts a NUL, which its callers here then reject themselves.
 */
#include "platform/Utf8.h"

#include <cerrno>
#include <system_error>

namespace korvex::platform {

std::optional<Utf8Char> utf8At(std::string_view text, std::size_t at) noexcept
{
    const std::size_t n = text.size();
    if (at >= n)
        return std::nullopt;
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80)
        return Utf8Char { b0, 1 };
    std::size_t length = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of codes below 0x80.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
    } else {
        return std::nullopt; // 0x80..0xC1 or 0xF5..0xFF
    }
    // Written as a subtraction, which can't wrap because at < n was checked above.
    if (length > n - at)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if (b < 0x80 || b > 0xBF)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The lead byte alone doesn't rule these out: E0 80 80 would be an overlong zero and ED A0 80
    // the surrogate U+D800.
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return std::nullopt;
    // F4 90 80 80 passes the lead byte test but decodes to 0x110000.
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return std::nullopt;
    return Utf8Char { cp, length };
}

std::optional<std::size_t> utf8CodePoints(std::string_view text) noexcept
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto c = utf8At(text, i);
        if (!c || c->code == 0)
            return std::nullopt;
        i += c->length;
    }
    return count;
}

void appendUtf8(std::string& text, char32_t code)
{
    const auto put = [&text](unsigned v) { text.push_back(static_cast<char>(v)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        if (code >= 0xD800 && code <= 0xDFFF)
            return;
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

std::string utf8Lossy(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = utf8At(bytes, i);
        if (!c || c->code == 0) {
            text += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a valid character right after a bad byte is still
            // found. A cut-off E2 82 therefore gives two replacement characters.
            ++i;
        } else {
            text.append(bytes.substr(i, c->length));
            i += c->length;
        }
    }
    return text;
}

namespace {

void requireUtf8(std::string_view text, const char* what)
{
    // The count itself isn't needed, only whether there is one; empty text counts 0 and passes.
    if (!utf8CodePoints(text))
        throw std::system_error(EILSEQ, std::generic_category(), what);
}

} // namespace

std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    requireUtf8(utf8, "the path is not valid UTF-8");
    return std::filesystem::path(std::string(utf8));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    requireUtf8(bytes, "the path is not valid UTF-8");
    return bytes;
}

} // namespace korvex::platform
