#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

// A DI clip to audition a mix with: mono samples at their rate; the library
// sample's id, or 0 for a factory clip.
struct DiClip
{
    juce::String name;
    std::vector<float> samples;
    double sampleRate = 0.0;
    std::int64_t sampleId = 0;
};

// A resource of the program by its file name with "." read as "_"; an empty
// block when the program has none of that name.
using ResourceLoader = std::function<juce::MemoryBlock(const juce::String& resourceName)>;

// The factory DI clips, decoded from what the loader gives.
std::vector<DiClip> loadFactoryClips(const ResourceLoader& load);
