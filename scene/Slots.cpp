/*
 * Turns slot indexes, slot keys and stored place words into one another's forms. Display names are
 * built from slotLetters and translated on each call, while keys and tokens stay the same in every
 * language. A key that is not in slotKeys comes back as -1, which callers must test before
 * indexing an array.
 */
#include "scene/Scene.h"

#include "scene/ZoneWords.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

namespace tarn::placement {

std::string slotName(int slot)
{
    if (isGrilleSlot(slot)) {
        const std::string_view letterText = slotLetters[static_cast<std::size_t>(slot)];
        const juce::String letter = juce::String::fromUTF8(letterText.data(), static_cast<int>(letterText.size()));
        return korvex::core::fill(tarn::tr("Mic {letter}"), { { "letter", letter } }).toStdString();
    }
    return tarn::tr(slot == kRoomSlot ? "Room mic" : "Rear mic").toStdString();
}

std::array<std::string, 6> slotNames()
{
    std::array<std::string, 6> names;
    for (int i = 0; i < 6; ++i)
        names[static_cast<std::size_t>(i)] = slotName(i);
    return names;
}

int slotIndexOf(std::string_view key)
{
    for (std::size_t i = 0; i < slotKeys.size(); ++i)
        if (slotKeys[i] == key)
            return static_cast<int>(i);
    return -1;
}

int slotIndexOf(const std::string& key) { return slotIndexOf(std::string_view(key)); }

std::string slotToken(const tarn::ZoneWords& words)
{
    // The slot word wins; the place word counts only when the slot is empty.
    const std::string& code = words.slot.empty() ? words.place : words.slot;
    // Eight characters are the prefix and one letter, so "grille_b" gives "B".
    if (code.size() == 8 && code.starts_with("grille_")) {
        char c = code[7];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        return std::string(1, c);
    }
    if (code == "room")
        return "Room";
    if (code == "rear")
        return "Rear";
    return {};
}

} // namespace tarn::placement
