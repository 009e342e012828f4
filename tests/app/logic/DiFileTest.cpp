// The DI file reader against made files whose headers lie, with the heap use
// of every read counted (HeapAccounting.h): a few bytes must never make it
// allocate what they claim.

#include "app/logic/DiClips.h"

#include "audio/LiveConvolver.h"

#include "tests/HeapAccounting.h"
#include "tests/Scratch.h"
#include "tests/app/MadeWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::wav::aiff;
using test::wav::chunk;
using test::wav::wav;

constexpr std::size_t kMostBytes = 64u << 20;

TEST(DiFile, AHeaderIsNotTrustedAndOnlyWhatIsAskedForIsRead)
{
    const auto folder = testsupport::scratchFolder();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using P = DiFile::Problem;
    struct Case {
        const char* name;
        std::string bytes;
        P problem;
        std::int64_t frames;
        std::int64_t atMost = 0; // a lying length: what the file's bytes can hold at most
        const char* extension = ".wav";
    };
    const std::vector<float> four { 0.5f, -0.5f, 0.25f, 0.0f };
    // A chunk behind the audio, where the readers still look.
    const auto withChunk = [&](const std::string& extra) {
        auto made = wav(1, 48000, true, four);
        made.after = extra;
        return made.bytes();
    };
    const std::vector<Case> cases {
        { "no channel", wav(0, 48000, true, four).bytes(), P::unreadable, 0 },
        { "rate 0", wav(1, 0, true, four).bytes(), P::unreadable, 0 }, // no reader is made for it
        { "rate 2e9", wav(1, 2000000000u, true, four).bytes(), P::rate, 0 },
        { "7999 Hz", wav(1, 7999, true, four).bytes(), P::rate, 0 },
        { "384001 Hz", wav(1, 384001, true, four).bytes(), P::rate, 0 },
        { "8000 Hz", wav(1, 8000, true, four).bytes(), P::none, 4 },
        { "384000 Hz", wav(1, 384000, true, four).bytes(), P::none, 4 },
        { "a NaN", wav(1, 48000, true, { 0.5f, nan, 0.0f }).bytes(), P::damaged, 0 },
        { "a huge data chunk", wav(1, 48000, false, std::vector<float>(28, 0.5f), 0xfffffff0u).bytes(), P::none, 28,
          50 },
        // A minute of it would take 184 MB: only what the bytes hold is read.
        { "a huge stereo chunk at 384 kHz", wav(2, 384000, false, std::vector<float>(28, 0.5f), 0xfffffff0u).bytes(),
          P::none, 14, 25 },
        { "RF64 of 2^40 frames", wav(1, 48000, false, std::vector<float>(8, 0.5f), std::uint64_t(1) << 41, true).bytes(),
          P::none, 8, 48 },
        // The readers allocate these chunks' stated sizes before reading them.
        { "a 4 GiB broadcast chunk", withChunk(chunk("bext", 0xfffffff0u, "x")), P::unreadable, 0 },
        { "a 4 GiB sampler chunk", withChunk(chunk("smpl", 0xfffffff0u, "")), P::unreadable, 0 },
        { "a broadcast chunk that fits", withChunk(chunk("bext", 4, "desc")), P::none, 4 },
        // Behind the RIFF chunk: no chunk, though it reads like one of 2 GiB.
        { "a tag behind the file's chunks", wav(1, 48000, true, four).bytes() + std::string("ID3\x04\xff\xff\xff\x7f", 8)
              + "tag text",
          P::none, 4 },
        { "an AIFF with a 4 GiB instrument chunk", aiff({ 100, -100 }, chunk("INST", 0xf0ffffffu, "")), P::unreadable,
          0, 0, ".aiff" },
        { "an AIFF", aiff({ 100, -100 }, {}), P::none, 2, 0, ".aiff" },
    };
    for (const auto& c : cases) {
        const auto path = folder / (std::string(c.name) + c.extension);
        std::ofstream(path, std::ios::binary) << c.bytes;
        testsupport::heap::resetPeak();
        const auto before = testsupport::heap::liveBytes();
        const auto read = readDiFile(formats, juce::File(path.string()), 60.0, 2);
        EXPECT_LT(testsupport::heap::peakBytes() - before, kMostBytes) << c.name;
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_GE(read.frames, c.frames) << c.name;
        EXPECT_LE(read.frames, std::max(c.frames, c.atMost)) << c.name;
        EXPECT_EQ(read.samples.size(), static_cast<std::size_t>(read.frames * read.channels)) << c.name;
    }
    EXPECT_EQ(diFileProblemText("a.wav", P::rate), "Could not read a.wav (its sample rate is outside 8 to 384 kHz)");
    EXPECT_EQ(diFileProblemText("a.wav", P::damaged), "Could not read a.wav (its samples are damaged)");
    EXPECT_EQ(diFileProblemText("a.wav", P::unreadable), "Could not read a.wav");
}

// A finite sample far beyond full scale is kept, clamped to the bound that
// keeps the live convolution finite.
TEST(DiFile, HugeFiniteSamplesAreClampedToTheBound)
{
    const auto path = testsupport::scratchFolder() / "huge.wav";
    const float largest = std::numeric_limits<float>::max();
    std::ofstream(path, std::ios::binary) << wav(1, 48000, true, { 0.5f, 1e36f, -largest, -0.25f }).bytes();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto read = readDiFile(formats, juce::File(path.string()), 60.0, 1);
    ASSERT_EQ(read.problem, DiFile::Problem::none);
    EXPECT_EQ(read.samples, (std::vector<float> { 0.5f, tq::sampleBound, -tq::sampleBound, -0.25f }));
}

// The counter sees what a read keeps, or the bound above would mean nothing.
TEST(DiFile, TheHeapCounterSeesTheSamplesRead)
{
    const auto path = testsupport::scratchFolder() / "twenty seconds.wav";
    std::ofstream(path, std::ios::binary) << wav(2, 48000, true, std::vector<float>(2 * 48000 * 20, 0.25f)).bytes();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    testsupport::heap::resetPeak();
    const auto before = testsupport::heap::liveBytes();
    const auto read = readDiFile(formats, juce::File(path.string()), 60.0, 2);
    ASSERT_EQ(read.frames, 48000 * 20);
    EXPECT_GE(testsupport::heap::peakBytes() - before, read.samples.size() * sizeof(float));
}

} // namespace
