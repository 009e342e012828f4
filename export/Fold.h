#pragma once

// Folded keys of file names, and the cab word of the file stems.
//
// Two exported names are "the same file" when their folded keys are equal:
// case and the encoding of accented letters are folded away, as file systems
// that ignore case do (exported files travel to them). A key is only ever
// compared, never used as a name.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarn::exportplan {

// The folded key of UTF-8 text: ASCII letters lowered; Hangul syllables split
// into their jamo; Latin, Greek, Cyrillic, Armenian and letterlike code points
// decomposed and case-folded by the folding table; runs of combining marks put
// in class order. Invalid UTF-8 survives byte for byte.
std::string foldText(const char* text, std::size_t size);
std::string foldName(std::string_view name);
// foldName's key appended to `out`.
void appendFolded(std::string& out, std::string_view text);

// The bytes "-", "0"-"9", "A"-"Z" and "a"-"z" of a typed cab name, at most 32.
std::string cabFilter(std::string_view text);

// The cab word made from a cab model's name: a file-name token of at most 32
// bytes, cut at a character boundary; "Cab" when nothing is left.
std::string defaultCab(std::string_view model);

// The cab word of a stem: the typed name's filter, or the model's word when
// the filter keeps nothing.
std::string cabWord(std::string_view typed, std::string_view model);

// What the session keeps as its cab name for files: empty when the typed text
// is blank or names the model's own word, else the typed text's filter.
std::string cabName(std::string_view typed, std::string_view model);

namespace detail {

// The text without the bytes up to 0x20 at either end.
std::string_view trimControl(std::string_view text);

// The bytes of the text that `keep` accepts, in order, at most `limit` of them.
std::string keptBytes(std::string_view text, std::size_t limit, bool (*keep)(char));

} // namespace detail

} // namespace tarn::exportplan
