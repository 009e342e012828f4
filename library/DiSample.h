#pragma once

#include "library/Ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::library {

// One stored DI sample as the DI page lists it.
struct DiSample
{
    Id<DiSampleTag> id;
    std::string name;
    std::optional<std::string> sourceFileName; // unset for a sample recorded in the app
    std::int32_t channels = 0;                 // 1 or 2
    std::int32_t sampleRate = 0;               // Hz
    std::int64_t frames = 0;
};

// A loaded DI sample's audio, channels interleaved.
struct DiSampleAudio
{
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::vector<float> samples; // frames x channels
};

} // namespace tarn::library
