#pragma once

#include "library/DiSample.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

// A DI clip to audition a mix with: mono samples at their rate; the library
// sample's id, or 0 for a factory clip. Moved, not copied, into the lists.
struct DiClip
{
    juce::String name;
    std::vector<float> samples;
    double sampleRate = 48000.0;
    std::int64_t sampleId = 0;
};

// A resource of the program by its file name with "." read as "_"; an empty
// block when the program has none of that name.
using ResourceLoader = std::function<juce::MemoryBlock(const juce::String& resourceName)>;

// The factory DI clips, decoded from what the loader gives.
std::vector<DiClip> loadFactoryClips(const ResourceLoader& load);

// A stored sample as a clip: per frame, the mean of its channels.
DiClip clipFromSample(const juce::String& name, const tarn::library::DiSampleAudio& audio, std::int64_t sampleId);

// The clip's samples at the device rate: copied when the two rates lie within
// 1 Hz, else resampled (5-point Lagrange) to (int) (frames * device rate /
// clip rate) samples, at least one. Empty for a clip without samples. With
// `most`, only the first `most` of those samples, from as much of the clip as
// they need.
std::vector<float> clipAtRate(const DiClip& clip, double deviceRate, std::size_t most = SIZE_MAX);

namespace juce {
class AudioFormatManager;
}

// An audio file read as a DI sample: at most the first channels and seconds
// asked for, channels interleaved. The header is not trusted: a rate outside
// 8 to 384 kHz, no channel, no frame or a sample that is not finite refuses
// the file, and an uncompressed file never gives more frames than its bytes
// hold. Samples beyond +-tq::sampleBound are clamped to it.
struct DiFile
{
    enum class Problem { none, unreadable, rate, damaged };
    Problem problem = Problem::none;
    int channels = 0;
    double sampleRate = 0.0;
    std::int64_t frames = 0;  // read
    bool capped = false;      // the file holds more than was read
    bool cutShort = false;    // its header claims more frames than its bytes hold
    std::vector<float> samples;
};

DiFile readDiFile(juce::AudioFormatManager& formats, const juce::File& file, double maxSeconds, int maxChannels);

// "Could not read {file}" with what was wrong with it.
juce::String diFileProblemText(const juce::String& fileName, DiFile::Problem problem);
// What was wrong, in brackets: "(its samples are damaged)"; empty for a file
// that could not be read at all.
juce::String diFileProblemReason(DiFile::Problem problem);
