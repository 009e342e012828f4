#pragma once

// The data of file-name folding, written once by FoldTable.py.

#include <cstddef>
#include <cstdint>

namespace tarn::exportplan::detail {

// A code point and the up to four code points that replace it (0 where unused).
struct FoldEntry
{
    std::uint16_t codePoint;
    std::uint16_t replacement[4];
};

inline constexpr std::size_t kFoldTableSize = 1112;
// Sorted by code point.
extern const FoldEntry kFoldTable[kFoldTableSize];

// The canonical combining classes of U+0300..U+036F.
inline constexpr std::size_t kCombiningClassSize = 0x70;
extern const std::uint8_t kCombiningClass[kCombiningClassSize];

} // namespace tarn::exportplan::detail
