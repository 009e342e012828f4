#include "platform/Utf8.h"

#include <cerrno>
#include <system_error>

namespace korvex::platform {

std::optional<std::size_t> utf8CodePoints(std::string_view text) noexcept
{
    std::size_t count = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 == 0x00)
            return std::nullopt;
        if (b0 < 0x80) {
            ++i;
            ++count;
            continue;
        }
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
            return std::nullopt; // 0x80..0xC1 or 0xF5..0xFF
        }
        if (length > n - i)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if (b < 0x80 || b > 0xBF)
                return std::nullopt;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            return std::nullopt;
        if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
            return std::nullopt;
        i += length;
        ++count;
    }
    return count;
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
