#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvex::core {

// Decimal texts of measured values, the same on every machine and in every locale.

// At most one decimal: "12", "12.5", "-0.1", never "-0". Non-finite counts as 0;
// clamped to -1e11..1e11.
std::string numberText1(double x);

// "r" and x with two decimals, trailing zeros and a trailing point removed ("r3",
// "r3.25"); empty for a negative or NaN x; "rinf" for positive infinity.
std::string numberText2(double x);

// At most three decimals, trailing zeros removed: "2", "2.5", "0.125". Non-finite
// counts as 0; clamped to -1e9..1e9.
std::string numberText3(double x);

// |x| times scale rounded to a whole number, halves and values within half a
// millionth below a half rounding up. `negative` is x < 0, cleared for a 0 result.
std::uint64_t roundScaled(double x, std::uint64_t scale, bool& negative);

// A decimal typed by the user: an optional "-" (only when allowNegative), then 1 to
// 12 digits with at most one "." among them; nothing else.
std::optional<double> parseDecimal(std::string_view text, bool allowNegative);

// "N KiB" below 1 MiB, else "N MiB", rounded down.
std::string sizeText(std::uint64_t bytes);

// File-name-safe text: control bytes and blanks trimmed from both ends, the
// characters / \ : * ? " < > | and the controls of withoutControls removed,
// trimmed again. Other UTF-8 bytes are kept.
std::string sanitizeName(std::string_view text);

// sanitizeName, then every remaining byte of 0x20 or below removed.
std::string sanitizeToken(std::string_view text);

// The byte length of the control character that starts at `at`, 0 when none
// does: C0 (0x00-0x1F), DEL, C1 (U+0080-U+009F, U+0085 among them), the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) and the line and paragraph separators (U+2028, U+2029).
std::size_t controlAt(std::string_view text, std::size_t at);

// The text without the control characters of controlAt; every other byte,
// invalid UTF-8 included, is kept.
std::string withoutControls(std::string_view text);

// The text for a status line or a log: every control character of controlAt
// written as an escape ("\x1B", "\u202E"), and a backslash as "\\".
std::string escapeControls(std::string_view text);

// The longest start of the text of at most maxBytes bytes that does not end
// inside a UTF-8 sequence (the cut moves left over continuation bytes).
std::string_view cutBytes(std::string_view text, std::size_t maxBytes);

// Strict UTF-8 of at most maxChars code points.
bool utf8Ok(std::string_view text, std::size_t maxChars);

// A name: not empty, no space first or last, strict UTF-8 of at most 200 characters.
bool nameOk(std::string_view text);

// Not empty, strict UTF-8 of at most 200 characters.
bool shortTextOk(std::string_view text);

// A long text: at least one byte other than a space, strict UTF-8 of at most
// 20000 characters.
bool textOk(std::string_view text);

// The text up to its (count + 1)th code point, counted by UTF-8 lead bytes
// (every byte but 0x80..0xBF), so that a cut never splits a sequence.
std::string_view firstCodePoints(std::string_view text, std::size_t count);

// The text without blanks, tabs, CR and LF at either end.
std::string_view trimBlanks(std::string_view text);

// True when the texts differ once blanks, tabs, CR and LF are trimmed from both ends.
bool fieldChanged(std::string_view a, std::string_view b);

inline constexpr std::size_t kNameMaxChars = 200;
inline constexpr std::size_t kTextMaxChars = 20000;

} // namespace korvex::core
