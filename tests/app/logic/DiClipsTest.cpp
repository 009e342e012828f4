/*
 * Clips for the DI player are loaded from named resources, made from stored samples or read from
 * files, and then brought to the device rate. The factory loader gets its bytes through a
 * function, so the tests can hand it made FLAC data as well as the program's own resources. Both
 * loadFactoryClips and clipFromSample yield one channel of samples with a rate, a name and a
 * sample id. clipAtRate turns such a clip into bare samples, optionally only the first few, which
 * must match those of the full conversion. readDiFile differs in keeping its channels interleaved,
 * up to the number asked for.
 */
#include "app/logic/DiClips.h"
#include "app/Resources.h"

#include "tests/Scratch.h"
#include "tests/app/MadeWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <utility>

namespace {

// A FLAC file of the channels given, frame i of channel c holding
// (c + 1) * i / frames.
juce::MemoryBlock flacOf(int channels, int frames, double rate)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer completes the FLAC stream when it is destroyed, and
        // that must happen before the bytes are returned.
        juce::FlacAudioFormat flac;
        // Once created, the writer owns the stream handed to it. At 24 bits a step is about
        // 1.2e-7, far below the 1e-5 the tests allow.
        std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(
            new juce::MemoryOutputStream(bytes, false), rate, static_cast<unsigned>(channels), 24, {}, 0));
        juce::AudioBuffer<float> audio(channels, frames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
                audio.setSample(c, i, static_cast<float>(c + 1) * static_cast<float>(i) / static_cast<float>(frames));
        EXPECT_TRUE(writer != nullptr && writer->writeFromAudioSampleBuffer(audio, 0, frames));
    }
    return bytes;
}

// One resource is good, one is damaged and one is absent, which the function reports as an empty
// block. All three must still be asked for, in order. Failed ones leave no gap, so a clip's index
// is not its place in the table.
TEST(FactoryClips, DecodeTheFirstChannelOfEachResourceAndSkipWhatIsMissingOrDamaged)
{
    std::map<juce::String, juce::MemoryBlock> resources;
    resources["vorlanes_flac"] = flacOf(2, 1000, 44100.0);
    resources["space_flac"] = juce::MemoryBlock("not a flac file", 15);
    // "eleven_flac" is missing.
    std::vector<juce::String> asked;
    const auto clips = loadFactoryClips([&](const juce::String& name) {
        asked.push_back(name);
        const auto found = resources.find(name);
        return found == resources.end() ? juce::MemoryBlock() : found->second;
    });

    EXPECT_EQ(asked, (std::vector<juce::String> { "vorlanes_flac", "space_flac", "eleven_flac" }));
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].name, "vorlanes-hard-day");
    EXPECT_EQ(clips[0].sampleRate, 44100.0);
    EXPECT_EQ(clips[0].sampleId, 0);
    ASSERT_EQ(clips[0].samples.size(), 1000u);
    EXPECT_NEAR(clips[0].samples[500], 0.5f, 1e-5f); // channel 0, not channel 1's 1.0
}

// Every name gets the same bytes, so the clip names and their order can only come from the
// loader's table.
TEST(FactoryClips, AllThreeInTheTableOrder)
{
    const auto clip = flacOf(1, 64, 48000.0);
    const auto clips = loadFactoryClips([&](const juce::String&) { return clip; });
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].name, "vorlanes-hard-day");
    EXPECT_EQ(clips[1].name, "deep-space");
    EXPECT_EQ(clips[2].name, "eleven-light-years");
}

// The program's own clips: each decodes within the loader's limits as a dry
// guitar phrase would (seconds long, loud but not clipped, silent only
// between notes, nothing below the strings).
TEST(FactoryClips, TheProgramsOwnDecodeAsDryPhrases)
{
    const auto clips = loadFactoryClips(&tarn::resources::factoryClip);
    ASSERT_EQ(clips.size(), 3u);
    for (const auto& clip : clips) {
        EXPECT_EQ(clip.sampleRate, 48000.0) << clip.name;
        const double seconds = static_cast<double>(clip.samples.size()) / clip.sampleRate;
        EXPECT_GT(seconds, 4.0) << clip.name;
        EXPECT_LT(seconds, 20.0) << clip.name;
        double peak = 0.0, energy = 0.0, sum = 0.0;
        std::size_t quiet = 0;
        for (const float s : clip.samples) {
            // Checked first because std::max(peak, NaN) keeps the old peak, so a NaN would not
            // show in it.
            ASSERT_TRUE(std::isfinite(s)) << clip.name;
            peak = std::max(peak, static_cast<double>(std::abs(s)));
            energy += static_cast<double>(s) * s;
            sum += s;
            // Quiet means below 0.001 of full scale, which is -60 dB. Fewer than half of the
            // samples may be that low.
            quiet += std::abs(s) < 1e-3f ? 1 : 0;
        }
        const double n = static_cast<double>(clip.samples.size());
        EXPECT_GT(peak, 0.3) << clip.name;
        EXPECT_LT(peak, 0.9) << clip.name;
        EXPECT_GT(std::sqrt(energy / n), 0.01) << clip.name;
        EXPECT_LT(std::abs(sum / n), 1e-3) << clip.name << " has an offset";
        EXPECT_LT(static_cast<double>(quiet) / n, 0.5) << clip.name << " is mostly silence";
    }
}

TEST(ClipFromSample, IsTheMeanOfTheChannelsPerFrame)
{
    struct Case {
        std::int32_t channels;
        std::vector<float> stored;
        std::vector<float> clip;
    };
    const Case cases[] = {
        { 1, { 0.5f, -0.25f }, { 0.5f, -0.25f } },
        { 2, { 1.0f, 0.0f, 0.5f, -0.5f }, { 0.5f, 0.0f } },
        { 0, { 0.75f, 0.25f }, { 0.75f, 0.25f } }, // fewer than one channel counts as one
    };
    for (const auto& c : cases) {
        const auto clip = clipFromSample("riff", { c.channels, 44100, c.stored }, 7);
        EXPECT_EQ(clip.samples, c.clip) << c.channels << " channels";
        EXPECT_EQ(clip.sampleRate, 44100.0);
        EXPECT_EQ(clip.sampleId, 7);
        EXPECT_EQ(clip.name, "riff");
    }
}

TEST(ClipAtRate, CopiesWithinOneHertzAndResamplesOtherwise)
{
    DiClip clip;
    clip.samples.assign(44100, 0.25f);
    clip.sampleRate = 44100.0;
    const auto resampled = clipAtRate(clip, 48000.0);
    EXPECT_EQ(resampled.size(), static_cast<std::size_t>(44100.0 * 48000.0 / 44100.0));
    // A constant signal must stay constant, and the middle sample is far from both ends, where an
    // interpolator lacks neighbours.
    EXPECT_NEAR(resampled[24000], 0.25f, 1e-5f);

    clip.samples = { 0.1f, -0.2f, 0.3f };
    // Half a hertz off the device rate counts as equal, so the samples must come back bit for bit.
    clip.sampleRate = 48000.5;
    EXPECT_EQ(clipAtRate(clip, 48000.0), clip.samples);

    clip.sampleRate = 96000.0; // three frames at half the rate: one, not none
    // 3 * 24000 / 96000 is 0.75, which would truncate to 0 frames; a clip that holds anything
    // yields at least one.
    EXPECT_EQ(clipAtRate(clip, 24000.0).size(), 1u);

    // The minimum of one frame does not apply to an empty clip.
    clip.samples.clear();
    EXPECT_TRUE(clipAtRate(clip, 44100.0).empty());
}

// The level match reads only the first seconds of a clip: they must be the
// same samples as those of the whole clip at the device rate.
TEST(ClipAtRate, TheFirstSamplesAreThoseOfTheWholeClip)
{
    DiClip clip;
    clip.samples.resize(30011);
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) * std::cos(0.0011 * i));
    // The pairs cover resampling up, down and by exactly two, and the plain copy for rates within
    // a hertz.
    for (const auto& [clipRate, deviceRate] : { std::pair { 44100.0, 48000.0 }, std::pair { 96000.0, 48000.0 },
                                                std::pair { 48000.0, 96000.0 }, std::pair { 48000.0, 48000.4 } }) {
        clip.sampleRate = clipRate;
        const auto whole = clipAtRate(clip, deviceRate);
        // The shortest result has about 15005 frames, so 9000 still cuts every one. The last two
        // limits lie just inside the length and beyond it, where the whole clip is returned.
        for (const std::size_t most : { std::size_t { 1 }, std::size_t { 257 }, std::size_t { 9000 },
                                        whole.size() - 1, whole.size() + 10 }) {
            const auto head = clipAtRate(clip, deviceRate, most);
            ASSERT_EQ(head.size(), std::min(most, whole.size())) << clipRate << " " << most;
            EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin())) << clipRate << " " << most;
        }
    }
}

} // namespace

namespace {

using test::wav::MadeWav;
using test::wav::wav;

// Channel c holds c / 8 throughout, so a sample's value tells its channel: the first frame must
// read 0 and 0.125. Two seconds at 8000 Hz are 16000 frames, or 32000 samples for two channels.
TEST(DiFile, KeepsTheFirstTwoChannelsAndTheFirstSecondsAsked)
{
    const auto folder = testsupport::scratchFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    MadeWav made = wav(6, 8000, true, {});
    for (int frame = 0; frame < 8000 * 3; ++frame)
        for (int c = 0; c < 6; ++c)
            made.samples.push_back(static_cast<float>(c) / 8.0f);
    const auto path = folder / "six.wav";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read.
    std::ofstream(path, std::ios::binary) << made.bytes();

    const auto read = readDiFile(formats, juce::File(path.string()), 2.0, 2);
    ASSERT_EQ(read.problem, DiFile::Problem::none);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.frames, 16000);
    EXPECT_TRUE(read.capped);
    ASSERT_EQ(read.samples.size(), 32000u);
    EXPECT_EQ(read.samples[0], 0.0f);
    EXPECT_EQ(read.samples[1], 0.125f);

    // The file lasts three seconds, so nothing is cut in time here. Dropping four of the six
    // channels does not count as capped.
    EXPECT_FALSE(readDiFile(formats, juce::File(path.string()), 60.0, 2).capped);
}

} // namespace
