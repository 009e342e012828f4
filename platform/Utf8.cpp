#include "platform/Utf8.h"

#include <cerrno>
#include <system_error>

namespace korvex::platform {

namespace {

// The length of the strict UTF-8 sequence that starts at text[i], or 0 when
// none does there.
std::size_t sequenceAt(std::string_view text, std::size_t i) noexcept
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 == 0x00)
        return 0;
    if (b0 < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t cp = 0;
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
        return 0; // 0x80..0xC1 or 0xF5..0xFF
    }
    if (length > text.size() - i)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (b < 0x80 || b > 0xBF)
            return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return 0;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return 0;
    return length;
}

} // namespace

std::optional<std::size_t> utf8CodePoints(std::string_view text) noexcept
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t length = sequenceAt(text, i);
        if (length == 0)
            return std::nullopt;
        i += length;
    }
    return count;
}

std::string utf8Lossy(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceAt(bytes, i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

namespace {

void requireUtf8(std::string_view text, const char* what)
{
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
