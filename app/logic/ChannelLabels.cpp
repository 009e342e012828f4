/*
 * Builds the texts for a take's channels and cuts them apart again. channelCaption joins head and
 * place with " - ", the separator stripName and captionTail split at, and stripSecondLabel looks
 * for the brackets channelLabel writes, so a change to either format has to be made on both sides.
 */
#include "app/logic/ChannelLabels.h"

#include "app/logic/MixModel.h"
#include "export/ReportRows.h"
#include "kit/core/Text.h"

std::string channelLabel(const tarn::ZoneWords& words, int index)
{
    return "mic" + std::to_string(index + 1) + " " + (words.model.empty() ? std::string("?") : words.model) + " (in"
           + std::to_string(words.input) + ")";
}

std::string channelCaption(const tarn::ZoneWords& words, int index)
{
    const auto head = words.model.empty() ? "mic" + std::to_string(index + 1) : words.model;
    // On the grille the zone stands in for the place word, so the caption names the spot and not
    // just "grille".
    const auto& word = words.place == "grille" ? words.zone : words.place;
    auto place = tarn::report::detail::prettyNumber(word, words.radiusMm) + " " + words.distance + words.unit;
    const auto trimmed = tarn::mixes::trimName(place);
    return trimmed.empty() ? head : head + " - " + std::string(trimmed);
}

juce::String stripName(const juce::String& caption)
{
    const auto head = caption.upToFirstOccurrenceOf(" - ", false, false).trim();
    // JUCE returns the whole string when the space is missing, so a one-word head such as "mic1"
    // stays as it is.
    return head.fromLastOccurrenceOf(" ", false, false);
}

juce::String stripSecondLabel(const juce::String& label)
{
    return label.fromLastOccurrenceOf("(", false, false).upToFirstOccurrenceOf(")", false, false);
}

juce::String captionTail(const juce::String& caption)
{
    return caption.fromFirstOccurrenceOf(" - ", false, false);
}

namespace tarn {

std::string fileStem(std::string_view fileName)
{
    // "a.b.wav" gives "a.b"; a name whose only dot comes first, such as ".wav", gives an empty
    // stem.
    const auto dot = fileName.rfind('.');
    return std::string(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
}

std::string channelPlaceLabel(const library::TakeChannel& channel, std::string_view modelName,
                              double speakerSizeInches, bool inches, int index)
{
    if (channel.slot)
        return korvex::core::sanitizeName(
            channelCaption(zoneWords(channel, modelName, speakerSizeInches, inches), index));
    if (!modelName.empty())
        return korvex::core::sanitizeName(modelName);
    return korvex::core::sanitizeName(fileStem(channel.sourceFileName.value_or("")));
}

} // namespace tarn
