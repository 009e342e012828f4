#pragma once

#include "kit/blend/BlendParams.h"
#include "library/Ids.h"

#include <string>
#include <vector>

namespace tarn::library {

// One strip of a stored mix: the channel it plays beside its settings.
struct ChannelStrip
{
    Id<ChannelTag> channel;
    korvex::blend::Strip strip;

    friend bool operator==(const ChannelStrip&, const ChannelStrip&) = default;
};

// One IR mix of a take. An author's mix from an opened pack (fromPack) is
// locked: a change is saved as a mix of the user's own.
struct Mix
{
    Id<MixTag> id;
    Id<TakeTag> take;
    std::string name;
    bool fromPack = false;
    korvex::blend::Master master;
    std::vector<ChannelStrip> strips; // in the order of the channels' ordinals
};

} // namespace tarn::library
