/*
 * Matches strips to channels by the channel's id, not by position, so a mix may hold its strips in
 * any order and strips of other channels are passed over.
 */
#include "export/StripSettings.h"

std::vector<korvex::blend::Strip> stripSettingsOf(const std::vector<tarn::library::TakeChannel>& channels,
                                                  const tarn::library::Mix* mix)
{
    std::vector<korvex::blend::Strip> strips(channels.size());
    if (mix == nullptr)
        return strips;
    for (std::size_t i = 0; i < channels.size(); ++i)
        for (const auto& entry : mix->strips)
            if (entry.channel == channels[i].id)
                strips[i] = entry.strip;
    return strips;
}
