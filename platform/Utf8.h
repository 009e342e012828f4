#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::platform {

// The number of code points of a text that is strict UTF-8: no NUL byte, no
// stray continuation byte, no overlong form, no surrogate, nothing above
// U+10FFFF, no sequence cut short. Empty when the text is not.
std::optional<std::size_t> utf8CodePoints(std::string_view text) noexcept;

// The bytes as UTF-8 text for showing: each byte that starts no strict
// sequence (a NUL included) becomes U+FFFD.
std::string utf8Lossy(std::string_view bytes);

// One code point of UTF-8 text and the number of bytes it takes.
struct Utf8Char {
    char32_t code;
    std::size_t length;
};

// The code point that starts at byte `at` of the text (a NUL byte included),
// or empty when the bytes there are not one well-formed sequence: a stray
// continuation byte, an overlong form, a surrogate, a code above U+10FFFF or a
// sequence cut short by the end of the text.
std::optional<Utf8Char> utf8At(std::string_view text, std::size_t at) noexcept;

// The code point appended as UTF-8 (one to four bytes); nothing for a
// surrogate or a code above U+10FFFF.
void appendUtf8(std::string& text, char32_t code);

// Paths are UTF-8 bytes here. These convert between paths and UTF-8 text and
// refuse bytes that are not strict UTF-8 with std::system_error(EILSEQ), as
// std::filesystem does for a failed conversion. Empty gives empty.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path& path);

} // namespace korvex::platform
