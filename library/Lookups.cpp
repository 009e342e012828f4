/*
 * Gives each lookup table its name and turns a lookup row into the word the interface shows. The
 * two functions do not depend on each other; the only state is a constant word map built on first
 * use.
 */
#include "library/Lookups.h"

#include "kit/core/AppTexts.h"

#include <string_view>

namespace tarn::library {

const char* tableName(CodeTable table) noexcept
{
    // instrument has no case of its own and is answered by the default, so the result is never
    // null, and a new enumerator without a case would pass as instrument unnoticed.
    switch (table) {
    case CodeTable::enclosure: return "enclosure";
    case CodeTable::cabBack: return "cab_back";
    case CodeTable::ampType: return "amp_type";
    case CodeTable::roomKind: return "room_kind";
    case CodeTable::micSlot: return "mic_slot";
    case CodeTable::lengthUnit: return "length_unit";
    case CodeTable::takeSource: return "take_source";
    case CodeTable::audioRole: return "audio_role";
    case CodeTable::sampleFormat: return "sample_format";
    default: return "instrument";
    }
}

juce::String labelOf(const LookupRow& row)
{
    // Keyed by the code alone, whatever table the row comes from.
    static const std::map<std::string_view, const char*> words = {
        {"guitar", "guitar"},       {"bass", "bass"},       {"cabinet", "cabinet"},
        {"combo", "combo"},         {"closed", "closed"},   {"open", "open"},
        {"tube", "tube"},           {"solid_state", "solid state"}, {"hybrid", "hybrid"},
        {"untreated", "untreated"}, {"treated", "treated"}, {"iso_booth", "iso booth"},
        {"bedroom", "bedroom"},     {"garage", "garage"},   {"live_room", "live room"},
        {"studio", "studio"},
    };
    const auto found = words.find(row.code);
    if (found != words.end())
        return tr(found->second);
    // The length is passed because fromUTF8 counts bytes, not characters.
    return juce::String::fromUTF8(row.label.data(), static_cast<int>(row.label.size()));
}

} // namespace tarn::library
