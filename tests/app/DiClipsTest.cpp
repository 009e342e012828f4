/*
 * Drives the DI clip functions with input built on the spot, so each expected sample can be worked
 * out by hand. Factory clips come from in-memory FLAC bytes through a lookup callback, and stored
 * samples become clips by averaging their channels. Rate conversion is checked on exact lengths,
 * including the shortest and the empty clip. The file tests write WAVs into a scratch folder and
 * read them back under a limit on seconds and channels, where the header may claim more than the
 * bytes hold.
 */
#include "app/DiClips.h"

#include "tests/Scratch.h"
#include "tests/app/MadeWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>

namespace {

// A FLAC file of the channels given, frame i of channel c holding
// (c + 1) * i / frames.
juce::MemoryBlock flacOf(int channels, int frames, double rate)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer owns the stream, and only their destruction finishes
        // the FLAC data and trims the block to its real size. Returning bytes while the writer
        // still lived would hand out an incomplete file.
        juce::FlacAudioFormat flac;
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

TEST(FactoryClips, DecodeTheFirstChannelOfEachResourceAndSkipWhatIsMissingOrDamaged)
{
    std::map<juce::String, juce::MemoryBlock> resources;
    resources["vorlanes_flac"] = flacOf(2, 1000, 44100.0);
    // Damaged differs from missing: these 15 bytes are found but do not decode, while a missing
    // name yields an empty block. Both must drop out without ending the loop, which is why the
    // third name is still asked for below.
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

TEST(FactoryClips, AllThreeInTheTableOrder)
{
    // Every name gets the same bytes, so the differing clip names can only come from the table,
    // not from the audio.
    const auto clip = flacOf(1, 64, 48000.0);
    const auto clips = loadFactoryClips([&](const juce::String&) { return clip; });
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].name, "vorlanes-hard-day");
    EXPECT_EQ(clips[1].name, "deep-space");
    EXPECT_EQ(clips[2].name, "eleven-light-years");
}

TEST(ClipFromSample, IsTheMeanOfTheChannelsPerFrame)
{
    struct Case {
        std::int32_t channels;
        std::vector<float> stored;
        std::vector<float> clip;
    };
    // Samples are interleaved: the stereo case holds frames (1.0, 0.0) and (0.5, -0.5), whose
    // means are 0.5 and 0.0.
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
    // A constant signal stays constant under interpolation, and a frame from the middle keeps
    // clear of edge effects.
    EXPECT_NEAR(resampled[24000], 0.25f, 1e-5f);

    clip.samples = { 0.1f, -0.2f, 0.3f };
    // Half a hertz from the target counts as the same rate, so the samples must come back exactly
    // equal, not merely close.
    clip.sampleRate = 48000.5;
    EXPECT_EQ(clipAtRate(clip, 48000.0), clip.samples);

    // 3 * 24000 / 96000 is 0.75, which would truncate to zero frames; the minimum of one applies
    // only to a clip that has samples, as the empty one below shows.
    clip.sampleRate = 96000.0; // three frames at half the rate: one, not none
    EXPECT_EQ(clipAtRate(clip, 24000.0).size(), 1u);

    clip.samples.clear();
    EXPECT_TRUE(clipAtRate(clip, 44100.0).empty());
}

} // namespace

namespace {

using test::wavfile::MadeWav;
using test::wavfile::wav;

TEST(DiFile, AHeaderIsNotTrustedAndOnlyWhatIsAskedForIsRead)
{
    const auto folder = testsupport::scratchFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using P = DiFile::Problem;
    struct Case {
        const char* name;
        MadeWav wav;
        P problem;
        std::int64_t frames;
        // Left at 0, the upper bound falls back to the frames field, so the count must match
        // exactly; the two lying headers allow a range instead, such as 28 to 50.
        std::int64_t atMost = 0; // a lying length: what the file's bytes can hold at most
    };
    const std::vector<float> four { 0.5f, -0.5f, 0.25f, 0.0f };
    const std::vector<Case> cases {
        { "no channel", wav(0, 48000, true, four), P::unreadable, 0 },
        { "rate 0", wav(1, 0, true, four), P::unreadable, 0 }, // no reader is made for it
        { "rate 2e9", wav(1, 2000000000u, true, four), P::rate, 0 },
        { "7999 Hz", wav(1, 7999, true, four), P::rate, 0 },
        { "384001 Hz", wav(1, 384001, true, four), P::rate, 0 },
        { "8000 Hz", wav(1, 8000, true, four), P::none, 4 },
        { "384000 Hz", wav(1, 384000, true, four), P::none, 4 },
        { "a NaN", wav(1, 48000, true, { 0.5f, nan, 0.0f }), P::damaged, 0 },
        { "a huge data chunk", wav(1, 48000, false, std::vector<float>(28, 0.5f), 0xfffffff0u), P::none, 28, 50 },
        { "RF64 of 2^40 frames", wav(1, 48000, false, std::vector<float>(8, 0.5f), std::uint64_t(1) << 41, true),
          P::none, 8, 48 },
    };
    for (const auto& c : cases) {
        const auto path = folder / (std::string(c.name) + ".wav");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the reader opens the file.
        std::ofstream(path, std::ios::binary) << c.wav.bytes();
        const auto read = readDiFile(formats, juce::File(path.string()), 60.0, 2);
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_GE(read.frames, c.frames) << c.name;
        EXPECT_LE(read.frames, std::max(c.frames, c.atMost)) << c.name;
        // Holds without a channel factor because every case that yields frames is mono.
        EXPECT_EQ(read.samples.size(), static_cast<std::size_t>(read.frames)) << c.name;
    }
    EXPECT_EQ(diFileProblemText("a.wav", P::rate), "Could not read a.wav (its sample rate is outside 8 to 384 kHz)");
    EXPECT_EQ(diFileProblemText("a.wav", P::damaged), "Could not read a.wav (its samples are damaged)");
    EXPECT_EQ(diFileProblemText("a.wav", P::unreadable), "Could not read a.wav");
}

TEST(DiFile, KeepsTheFirstTwoChannelsAndTheFirstSecondsAsked)
{
    const auto folder = testsupport::scratchFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    MadeWav made = wav(6, 8000, true, {});
    // Three seconds, 24000 frames, longer than the first limit and shorter than the second.
    // Eighths are exact in a float, which allows the equality checks below.
    for (int frame = 0; frame < 8000 * 3; ++frame)
        for (int c = 0; c < 6; ++c)
            made.samples.push_back(static_cast<float>(c) / 8.0f);
    const auto path = folder / "six.wav";
    std::ofstream(path, std::ios::binary) << made.bytes();

    // Two seconds at 8000 Hz give 16000 frames, and two kept channels make 32000 interleaved
    // samples, so index 1 is the second channel's first frame.
    const auto read = readDiFile(formats, juce::File(path.string()), 2.0, 2);
    ASSERT_EQ(read.problem, DiFile::Problem::none);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.frames, 16000);
    EXPECT_TRUE(read.capped);
    ASSERT_EQ(read.samples.size(), 32000u);
    EXPECT_EQ(read.samples[0], 0.0f);
    EXPECT_EQ(read.samples[1], 0.125f);

    EXPECT_FALSE(readDiFile(formats, juce::File(path.string()), 60.0, 2).capped);
}

} // namespace
