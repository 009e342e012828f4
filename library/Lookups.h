#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <string>

namespace tarn::library {

// The ten lookup tables that are found by code.
enum class CodeTable : std::int32_t
{
    instrument = 0,
    enclosure = 1,
    cabBack = 2,
    ampType = 3,
    roomKind = 4,
    micSlot = 5,
    lengthUnit = 6,
    takeSource = 7,
    audioRole = 8,
    sampleFormat = 9,
};

inline constexpr std::size_t kCodeTables = 10;

// The table's name; any value outside the ten gives "instrument".
const char* tableName(CodeTable table) noexcept;

// One table's codes and row ids, read once when a library opens.
struct CodeMaps
{
    std::map<std::string, std::int64_t> byCode;
    std::map<std::int64_t, std::string> byId;
};

// One row of a lookup table: what the program finds it by, what the
// interface shows and the display order.
struct LookupRow
{
    std::string code;
    std::string label;
    std::int32_t sort = 0;
};

// The word a row is shown as: the translated word of its code for the rig's
// lookups (instrument, enclosure, back, amp type, room), else its stored label.
juce::String labelOf(const LookupRow& row);

} // namespace tarn::library
