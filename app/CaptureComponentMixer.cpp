// What the mixer and the Mix page need of the hub.

#include "app/CaptureComponent.h"

#include "app/ChannelLabels.h"
#include "app/Palette.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>

// Shows or hides the controls of the "irImport" and "packs" features.
void CaptureComponent::applyOptionalFeatures()
{
}

// The mixer's strips and its master come with the mixer; until then a take
// plays its first channel, at 0 dB.
std::size_t CaptureComponent::channelStripCount() const
{
    return 0;
}

std::vector<float> CaptureComponent::computeMixIr(bool)
{
    return {};
}

std::optional<double> CaptureComponent::masterGainDb() const
{
    return std::nullopt;
}

void CaptureComponent::labelChannels()
{
    channelNames.clear();
    channelColours.clear();
    channelCaptions.clear();
    const bool inches = distanceUnitBox.getText() == "in";
    const auto modelName = [this](const tarn::library::TakeChannel& channel) -> std::string {
        if (!channel.setup.micModel)
            return {};
        for (const auto& model : micModels)
            if (model.id == *channel.setup.micModel)
                return model.name;
        return {};
    };
    for (std::size_t i = 0; i < takeChannels.size(); ++i)
        channelCaptions.push_back(juce::String::fromUTF8(
            tarn::channelPlaceLabel(takeChannels[i], modelName(takeChannels[i]), speakerInches, inches,
                                    static_cast<int>(i))
                .c_str()));
    for (std::size_t j = 0; j < takeChannels.size(); ++j) {
        const auto& channel = takeChannels[j];
        const auto model = modelName(channel);
        const int index = static_cast<int>(j);
        if (channel.slot) {
            const auto words = tarn::zoneWords(channel, model, speakerInches, inches);
            channelNames.push_back(juce::String::fromUTF8(channelLabel(words, index).c_str()));
            channelColours.push_back(tarn::ui::channelColours[static_cast<std::size_t>(
                std::clamp(static_cast<int>(words.slotIndex), 0, 7))]);
        } else {
            const auto name = model.empty() ? tarn::fileStem(channel.sourceFileName.value_or("")) : model;
            channelNames.push_back(korvex::core::fill(tarn::tr("mic{n} {name} (IR {ordinal})"),
                                                      { { "n", juce::String(index + 1) },
                                                        { "name", juce::String::fromUTF8(name.c_str()) },
                                                        { "ordinal", juce::String(channel.ordinal) } }));
            channelColours.push_back(
                tarn::ui::channelColours[channel.ordinal >= 2 ? static_cast<std::size_t>((channel.ordinal - 1) & 7) : 0]);
        }
    }
}
