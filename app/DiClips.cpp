/*
 * Brings DI audio into memory from embedded FLAC clips, from library samples and from files.
 * loadFactoryClips and clipFromSample both give mono DiClips, which clipAtRate converts to a
 * device's rate; readDiFile keeps the channels interleaved in a DiFile instead. Failures come back
 * as values: a factory clip that can't be decoded is left out, and a DiFile carries a problem that
 * diFileProblemText puts into words.
 */
#include "app/DiClips.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "model/PackModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct FactoryRow
{
    const char* name;
    const char* file;
};

// The factory clips in the order the DI chooser lists them.
constexpr FactoryRow kFactoryRows[] = {
    { "vorlanes-hard-day", "vorlanes.flac" },
    { "deep-space", "space.flac" },
    { "eleven-light-years", "eleven.flac" },
};

// The longest factory clip decoded: eight minutes at 48 kHz.
constexpr juce::int64 kLongestFactoryClip = 23'040'000;

} // namespace

std::vector<DiClip> loadFactoryClips(const ResourceLoader& load)
{
    std::vector<DiClip> clips;
    juce::FlacAudioFormat flac;
    for (const auto& row : kFactoryRows) {
        // The loader knows resources by names without dots, so "space.flac" is asked for as
        // "space_flac".
        const juce::MemoryBlock bytes = load(juce::String(row.file).replaceCharacter('.', '_'));
        if (bytes.getSize() == 0)
            continue;
        // The stream reads from `bytes` without copying, so the block is declared before the
        // reader and outlives it. The reader deletes the stream; the last argument has it deleted
        // when opening fails too.
        std::unique_ptr<juce::AudioFormatReader> reader(
            flac.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
        // The negated comparison also rejects a rate that is not a number. The length limit keeps
        // the cast to int below in range.
        if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 8 || !(reader->sampleRate > 0.0)
            || reader->lengthInSamples < 1 || reader->lengthInSamples > kLongestFactoryClip)
            continue;
        const int frames = static_cast<int>(reader->lengthInSamples);
        juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), frames);
        if (!reader->read(&audio, 0, frames, 0, true, true))
            continue;
        DiClip clip;
        clip.name = row.name;
        // Only the first channel is kept; a factory clip's other channels are not mixed in.
        clip.samples.assign(audio.getReadPointer(0), audio.getReadPointer(0) + frames);
        clip.sampleRate = reader->sampleRate;
        clips.push_back(std::move(clip));
    }
    return clips;
}

DiClip clipFromSample(const juce::String& name, const tarn::library::DiSampleAudio& audio, std::int64_t sampleId)
{
    DiClip clip;
    clip.name = name;
    clip.sampleRate = audio.sampleRate;
    clip.sampleId = sampleId;
    // A channel count of zero or less is read as mono, which keeps the divisions below valid.
    const std::size_t channels = static_cast<std::size_t>(std::max(audio.channels, 1));
    // Whole frames only: 7 samples in 2 channels make 3 frames and the last sample is dropped.
    const std::size_t frames = audio.samples.size() / channels;
    clip.samples.resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += audio.samples[frame * channels + c];
        // The average, not the sum, so the mix can't exceed the loudest channel: 0.5 and -0.1 give
        // 0.2.
        clip.samples[frame] = sum / static_cast<float>(channels);
    }
    return clip;
}

std::vector<float> clipAtRate(const DiClip& clip, double deviceRate)
{
    if (clip.samples.empty())
        return {};
    // Rates less than 1 Hz apart count as equal, and an unusable rate on either side leaves the
    // samples as they are.
    if (std::abs(deviceRate - clip.sampleRate) < 1.0 || !(clip.sampleRate > 0.0) || !(deviceRate > 0.0))
        return clip.samples;
    const double frames = static_cast<double>(clip.samples.size());
    // 88,200 samples at 44.1 kHz become 96,000 at 48 kHz. A very short clip still gives one
    // sample.
    const int length = std::max(1, static_cast<int>(frames * deviceRate / clip.sampleRate));
    std::vector<float> out(static_cast<std::size_t>(length));
    juce::LagrangeInterpolator interpolator;
    // The ratio is input samples per output sample, 0.91875 from 44.1 to 48 kHz. With the input's
    // size given and no wrap-around, the interpolator takes silence past the end instead of
    // reading beyond the buffer.
    interpolator.process(clip.sampleRate / deviceRate, clip.samples.data(), out.data(), length,
                         static_cast<int>(clip.samples.size()), 0);
    return out;
}

DiFile readDiFile(juce::AudioFormatManager& formats, const juce::File& file, double maxSeconds, int maxChannels)
{
    DiFile read;
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->numChannels < 1) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    const double rate = reader->sampleRate;
    // Written as "not within the range" so that a rate that is not a number fails too.
    if (!(rate >= tarn::pack::PackModel::kMinRate && rate <= tarn::pack::PackModel::kMaxRate)) {
        read.problem = DiFile::Problem::rate;
        return read;
    }
    if (reader->lengthInSamples < 1) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    juce::int64 available = reader->lengthInSamples;
    const auto& format = reader->getFormatName();
    if ((format == "WAV file" || format == "AIFF file") && reader->bitsPerSample >= 8) {
        // A header can promise more frames than the file holds. For uncompressed audio the file
        // size sets an upper bound: stereo at 24 bits takes 6 bytes a frame, so 600,000 bytes hold
        // at most 100,000 frames. The check for 8 bits keeps the divisor above zero.
        const auto frameBytes = static_cast<juce::int64>(reader->numChannels) * (reader->bitsPerSample / 8);
        available = std::min(available, file.getSize() / frameBytes);
    }
    const auto wanted = static_cast<juce::int64>(rate * maxSeconds);
    const auto frames = std::min(wanted, available);
    if (frames < 1) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    // Channels past the limit are ignored, not mixed in, and a limit below 1 counts as 1.
    const int channels = std::min(static_cast<int>(reader->numChannels), std::max(maxChannels, 1));
    read.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    constexpr int block = 65536;
    juce::AudioBuffer<float> chunk(channels, block);
    for (juce::int64 start = 0; start < frames; start += block) {
        const int count = static_cast<int>(std::min<juce::int64>(block, frames - start));
        if (!reader->read(chunk.getArrayOfWritePointers(), channels, start, count)) {
            // Drops the blocks already copied, so a failed read never returns part of a file.
            read.samples.clear();
            read.problem = DiFile::Problem::unreadable;
            return read;
        }
        for (int c = 0; c < channels; ++c) {
            const float* from = chunk.getReadPointer(c);
            for (int i = 0; i < count; ++i) {
                // One infinite or not-a-number sample rejects the whole file.
                if (!std::isfinite(from[i])) {
                    read = {};
                    read.problem = DiFile::Problem::damaged;
                    return read;
                }
                // Interleaved by frame: in stereo, channel 1 of frame 3 lands at index 7.
                read.samples[static_cast<std::size_t>(start + i) * static_cast<std::size_t>(channels)
                             + static_cast<std::size_t>(c)]
                    = from[i];
            }
        }
    }
    read.channels = channels;
    read.sampleRate = rate;
    read.frames = frames;
    // `capped` means the time limit ended the read, `cutShort` that the file holds less than its
    // header says. With 1000 frames promised and 600 present, a limit of 500 sets both, a limit of
    // 800 only `cutShort`.
    read.capped = reader->lengthInSamples > frames && available > frames;
    read.cutShort = available < reader->lengthInSamples;
    return read;
}

juce::String diFileProblemText(const juce::String& fileName, DiFile::Problem problem)
{
    juce::String text = korvex::core::fill(tarn::tr("Could not read {file}"), { { "file", fileName } });
    // An unreadable file has no further reason, so its text ends after the file name.
    if (const auto reason = diFileProblemReason(problem); reason.isNotEmpty())
        text << " " << reason;
    return text;
}

juce::String diFileProblemReason(DiFile::Problem problem)
{
    if (problem == DiFile::Problem::rate)
        return tarn::tr("(its sample rate is outside 8 to 384 kHz)");
    if (problem == DiFile::Problem::damaged)
        return tarn::tr("(its samples are damaged)");
    return {};
}
