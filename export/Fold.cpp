/*
 * Turns names into keys that are equal when the names differ just in case or in the encoding of
 * accents, and makes the cab words of file stems. Text is decoded into code points, each is mapped
 * to its replacement, runs of marks are sorted, and the result is written back as UTF-8. Sorting
 * has to follow mapping, because a replacement can bring marks that join the ones after it. The
 * cab functions share one byte filter and fall back to a word made from the model.
 */
#include "export/Fold.h"

#include "export/FoldTable.h"
#include "kit/core/Text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tarn::exportplan {

namespace {

// A byte that starts no valid sequence is carried through as a marker above
// the code point range.
constexpr std::uint32_t kRawByte = 0x80000000u;

// The element at `i` and how many bytes it takes.
std::uint32_t decodeAt(const unsigned char* s, std::size_t size, std::size_t i, std::size_t& length)
{
    const unsigned char lead = s[i];
    // The length stays 1 on every failure, so the caller goes on at the very next byte: a broken
    // sequence gives up its lead alone, and the bytes after it are judged anew.
    length = 1;
    if (lead < 0x80)
        return lead;
    std::size_t need = 0;
    std::uint32_t value = 0;
    std::uint32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        need = 2;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 3;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 4;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return kRawByte | lead;
    }
    // Since i is below size, this subtraction cannot wrap, whereas i + need would need a bound of
    // its own.
    if (need > size - i)
        return kRawByte | lead;
    for (std::size_t k = 1; k < need; ++k) {
        const unsigned char c = s[i + k];
        if ((c & 0xC0) != 0x80)
            return kRawByte | lead;
        value = (value << 6) | (c & 0x3Fu);
    }
    // Overlong forms are refused here. The bytes C1 81 give 0x41, which is below the least value
    // 0x80 for two bytes, so they do not fold like the letter "A" but stay raw.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return kRawByte | lead;
    length = need;
    return value;
}

int combiningClass(std::uint32_t element)
{
    // Class 0 ends a run of marks in reorderMarks. A raw byte lies outside both ranges, so marks
    // are never moved across invalid input.
    if (element >= 0x0300 && element <= 0x036F)
        return detail::kCombiningClass[element - 0x0300];
    if (element >= 0x0483 && element <= 0x0487)
        return 230;
    return 0;
}

bool inTableRange(std::uint32_t cp)
{
    // This spares most other scripts the binary search in map. A table entry outside these ranges
    // would never be found, so new table blocks need their range added here.
    return (cp >= 0x0080 && cp <= 0x058F) || (cp >= 0x1E00 && cp <= 0x1FFF) ||
           (cp >= 0x2100 && cp <= 0x214F);
}

void map(std::uint32_t element, std::vector<std::uint32_t>& out)
{
    if (element >= 0xAC00 && element <= 0xD7A3) {
        // A syllable's offset counts finals fastest, 28 to a vowel and 588 to an initial. For
        // U+D55C the offset is 10588, giving 0x1112, 0x1161 and, with remainder 4, 0x11AB.
        // Remainder 0 means there is no final.
        const std::uint32_t s = element - 0xAC00;
        out.push_back(0x1100 + s / 588);
        out.push_back(0x1161 + (s % 588) / 28);
        if (s % 28 != 0)
            out.push_back(0x11A7 + s % 28);
        return;
    }
    if (inTableRange(element)) {
        const auto* end = detail::kFoldTable + detail::kFoldTableSize;
        const auto* found = std::lower_bound(
            detail::kFoldTable, end, element,
            [](const detail::FoldEntry& entry, std::uint32_t cp) { return entry.codePoint < cp; });
        if (found != end && found->codePoint == element) {
            for (const std::uint16_t r : found->replacement) {
                if (r != 0)
                    out.push_back(r);
            }
            return;
        }
    }
    out.push_back(element);
}

// Sorts every run of combining marks by class, keeping the order of equal ones.
void reorderMarks(std::vector<std::uint32_t>& seq)
{
    const auto byClass = [](std::uint32_t a, std::uint32_t b) {
        return combiningClass(a) < combiningClass(b);
    };
    std::size_t i = 0;
    while (i < seq.size()) {
        if (combiningClass(seq[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < seq.size() && combiningClass(seq[end]) != 0)
            ++end;
        // Both branches are stable, since the insertion stops at a mark of equal class; equal
        // marks must not swap, as their order is significant. U+0323 of class 220 moves before
        // U+0301 of class 230. The insertion sort needs no extra memory but grows with the square
        // of the run, hence the limit.
        if (end - i > 32) {
            std::stable_sort(seq.begin() + static_cast<std::ptrdiff_t>(i),
                             seq.begin() + static_cast<std::ptrdiff_t>(end), byClass);
        } else {
            for (std::size_t k = i + 1; k < end; ++k) {
                const std::uint32_t mark = seq[k];
                std::size_t j = k;
                for (; j > i && byClass(mark, seq[j - 1]); --j)
                    seq[j] = seq[j - 1];
                seq[j] = mark;
            }
        }
        i = end;
    }
}

void encode(std::uint32_t element, std::string& out)
{
    // This test comes before the range tests, which would take the marker for a four-byte code
    // point.
    if (element & kRawByte) {
        out += static_cast<char>(element & 0xFFu);
        return;
    }
    // The iota below becomes the letter iota only after sorting. Replaced earlier, it would have
    // class 0 and split its run of marks.
    if (element == 0x0345)
        element = 0x03B9;
    if (element < 0x80) {
        out += static_cast<char>(element);
    } else if (element < 0x800) {
        out += static_cast<char>(0xC0 | (element >> 6));
        out += static_cast<char>(0x80 | (element & 0x3F));
    } else if (element < 0x10000) {
        out += static_cast<char>(0xE0 | (element >> 12));
        out += static_cast<char>(0x80 | ((element >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (element & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (element >> 18));
        out += static_cast<char>(0x80 | ((element >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((element >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (element & 0x3F));
    }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isCabByte(char c)
{
    // Every accepted byte is ASCII, so keptBytes can stop at any count without splitting a
    // character.
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr std::size_t kCabBytes = 32;

} // namespace

std::string_view detail::trimControl(std::string_view text)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, pass as
    // a control byte and be trimmed.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

void appendFolded(std::string& out, std::string_view text)
{
    if (text.empty())
        return;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // Most names are plain ASCII: lowering the letters is the whole fold.
    if (std::all_of(s, s + size, [](unsigned char c) { return c < 0x80; })) {
        // The caller's string may already hold text, and just the part added here may be lowered.
        const std::size_t start = out.size();
        out.append(text);
        std::transform(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                       out.begin() + static_cast<std::ptrdiff_t>(start), lowerAscii);
        return;
    }
    std::vector<std::uint32_t> seq;
    seq.reserve(size + 8);
    for (std::size_t i = 0; i < size;) {
        std::size_t length = 1;
        const std::uint32_t element = decodeAt(s, size, i, length);
        if (element < 0x80)
            seq.push_back(static_cast<unsigned char>(lowerAscii(static_cast<char>(element))));
        else
            map(element, seq);
        i += length;
    }
    reorderMarks(seq);
    out.reserve(out.size() + size + 8);
    for (const std::uint32_t element : seq)
        encode(element, out);
}

std::string foldText(const char* text, std::size_t size)
{
    std::string out;
    appendFolded(out, std::string_view(text, size));
    return out;
}

std::string foldName(std::string_view name) { return foldText(name.data(), name.size()); }

std::string detail::keptBytes(std::string_view text, std::size_t limit, bool (*keep)(char))
{
    std::string kept;
    for (const char c : text) {
        // The limit counts bytes kept, not bytes read, so refused ones cost nothing: cabFilter
        // turns "Or 4/12" into "Or412", 5 of its 32 bytes.
        if (kept.size() == limit)
            break;
        if (keep(c))
            kept += c;
    }
    return kept;
}

std::string cabFilter(std::string_view text) { return detail::keptBytes(text, kCabBytes, isCabByte); }

std::string defaultCab(std::string_view model)
{
    std::string word(korvex::core::cutBytes(korvex::core::sanitizeToken(model), kCabBytes));
    if (word.empty())
        word = "Cab";
    return word;
}

std::string cabWord(std::string_view typed, std::string_view model)
{
    std::string word = cabFilter(typed);
    return word.empty() ? defaultCab(model) : word;
}

std::string cabName(std::string_view typed, std::string_view model)
{
    const std::string_view trimmed = detail::trimControl(typed);
    // Storing nothing for the model's own word lets cabWord derive it again, so the name follows a
    // later change of model. The comparison is exact, so the same word in another letter case is
    // kept as typed.
    if (trimmed.empty() || trimmed == defaultCab(model))
        return {};
    return cabFilter(trimmed);
}

} // namespace tarn::exportplan
