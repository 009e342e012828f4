/*
 * Turns built-in resources, library samples and audio files into float samples for DI use. Factory
 * clips keep their first channel, library samples are averaged to mono, and clipAtRate brings
 * either kind to the device's rate. readDiFile walks a file's chunks before JUCE opens a reader on
 * it, then checks rate and length, and checks the samples while copying them block by block into
 * one interleaved buffer. A refusal is reported in DiFile::problem, which diFileProblemText turns
 * into a message.
 */
#include "app/logic/DiClips.h"

#include "audio/LiveConvolver.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "model/PackModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// True for a WAV or AIFF file with a chunk that says it holds more bytes than
// the file has left, other than the audio (a file cut short still plays):
// JUCE's readers allocate a metadata chunk's stated size before reading it,
// so a few bytes could ask for 4 GiB.
bool chunkOutgrowsFile(const juce::File& file)
{
    juce::FileInputStream in(file);
    // False means only that no oversized chunk was found. A file that does not open, is shorter
    // than 12 bytes or is of another format is left for the reader to judge.
    if (!in.openedOk())
        return false;
    char head[12] = {};
    if (in.read(head, 12) != 12)
        return false;
    const auto is = [](const char* bytes, const char* id) { return std::memcmp(bytes, id, 4) == 0; };
    const bool rf64 = is(head, "RF64");
    const bool wav = (is(head, "RIFF") || rf64) && is(head + 8, "WAVE");
    const bool aiff = is(head, "FORM") && (is(head + 8, "AIFF") || is(head + 8, "AIFC"));
    if (!wav && !aiff)
        return false;
    const juce::int64 size = in.getTotalLength();
    // The walk ends where the header says the file's chunks end, as the
    // readers' own does: bytes behind them (a tag, padding) are no chunk. A
    // chunk's room is still what the file has left.
    const juce::int64 stated = static_cast<juce::uint32>(
        wav ? juce::ByteOrder::littleEndianInt(head + 4) : juce::ByteOrder::bigEndianInt(head + 4));
    // The size field counts from behind itself, hence the 8: a stated 36 ends the walk at byte 44.
    // RF64 keeps its real size in the ds64 chunk, and a size below 4 does not even cover the form
    // type, so both fall back to the file's size.
    const juce::int64 end = rf64 || stated < 4 ? size : std::min(size, 8 + stated);
    juce::int64 rf64Data = -1; // the audio's size when an RF64 file's ds64 chunk gives it
    // A chunk header takes 8 bytes, so fewer than that before the end cannot start another chunk.
    // Each pass moves on by at least those 8, which ends the loop.
    while (in.getPosition() + 8 <= end) {
        char id[4];
        in.read(id, 4);
        // The unsigned cast keeps a length of 2 GiB or more from turning negative and slipping
        // past the comparison with what is left.
        juce::int64 length = static_cast<juce::uint32>(wav ? in.readInt() : in.readIntBigEndian());
        const bool audio = is(id, wav ? "data" : "SSND");
        if (rf64 && is(id, "ds64") && length >= 28) {
            in.readInt64(); // the RIFF size
            rf64Data = in.readInt64();
            // Back over the 16 bytes just read, so that the common step at the end of the loop
            // skips the chunk by its full length.
            in.setPosition(in.getPosition() - 16);
        } else if (rf64 && audio && rf64Data >= 0) {
            // The 32-bit length of an RF64 audio chunk is a filler. Taken as it stands it would
            // exceed the file and end the walk here, leaving the chunks behind the audio
            // unchecked.
            length = rf64Data;
        }
        const juce::int64 left = size - in.getPosition();
        // Audio that runs past the end of the file also ends the walk, since no chunk can follow
        // it, but does not refuse the file.
        if (length > left)
            return !audio;
        // Chunks are padded to an even length: one of 5 bytes is followed by a pad byte, so the
        // walk moves 6.
        in.setPosition(in.getPosition() + length + (length & 1));
    }
    return false;
}

} // namespace

std::vector<DiClip> loadFactoryClips(const ResourceLoader& load)
{
    std::vector<DiClip> clips;
    juce::FlacAudioFormat flac;
    for (const auto& row : kFactoryRows) {
        // The loader knows resources by their file name with "_" for ".", so "space.flac" is asked
        // for as "space_flac". A row that is missing or does not decode is skipped, and the list
        // is then shorter than the table.
        const juce::MemoryBlock bytes = load(juce::String(row.file).replaceCharacter('.', '_'));
        if (bytes.getSize() == 0)
            continue;
        // The stream reads from bytes without a copy, so bytes has to outlive the reader; being
        // declared first, it is destroyed last. The reader owns the stream, and the true has it
        // deleted when opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader(
            flac.createReaderFor(new juce::MemoryInputStream(bytes, false), true));
        // The rate test is written as a negation so that NaN is refused too. The length limit also
        // keeps the frame count within an int for the cast below.
        if (reader == nullptr || reader->numChannels < 1 || reader->numChannels > 8 || !(reader->sampleRate > 0.0)
            || reader->lengthInSamples < 1 || reader->lengthInSamples > kLongestFactoryClip)
            continue;
        const int frames = static_cast<int>(reader->lengthInSamples);
        juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), frames);
        if (!reader->read(&audio, 0, frames, 0, true, true))
            continue;
        DiClip clip;
        clip.name = row.name;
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
    // A channel count of 0 or less is read as 1, which keeps the divisions below from dividing by
    // zero.
    const std::size_t channels = static_cast<std::size_t>(std::max(audio.channels, 1));
    // Samples that do not fill a last frame are dropped: 7 samples in 2 channels make 3 frames.
    const std::size_t frames = audio.samples.size() / channels;
    clip.samples.resize(frames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += audio.samples[frame * channels + c];
        clip.samples[frame] = sum / static_cast<float>(channels);
    }
    return clip;
}

std::vector<float> clipAtRate(const DiClip& clip, double deviceRate, std::size_t most)
{
    const auto& in = clip.samples;
    if (in.empty() || most == 0)
        return {};
    // A clip or device without a usable rate is passed through unresampled as well, cut to most.
    if (std::abs(deviceRate - clip.sampleRate) < 1.0 || !(clip.sampleRate > 0.0) || !(deviceRate > 0.0))
        return std::vector<float>(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(std::min(most, in.size())));
    // Clip samples used up per output sample: 0.91875 from 44.1 to 48 kHz. With most at 1000 that
    // needs 919 clip samples and the 8 spare ones, so 927 are offered to the interpolator at most.
    const double ratio = clip.sampleRate / deviceRate;
    const double frames = static_cast<double>(in.size());
    const int whole = std::max(1, static_cast<int>(frames * deviceRate / clip.sampleRate));
    const int length = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(whole), most));
    // The interpolator reads a few samples past the last output's position.
    const double needed = std::ceil(static_cast<double>(length) * ratio) + 8.0;
    const int available = static_cast<int>(std::min(frames, needed));
    std::vector<float> out(static_cast<std::size_t>(length));
    juce::LagrangeInterpolator interpolator;
    // The last argument is the wrap-around length; 0 means silence, not the clip's start, follows
    // the available samples.
    interpolator.process(ratio, in.data(), out.data(), length, available, 0);
    return out;
}

DiFile readDiFile(juce::AudioFormatManager& formats, const juce::File& file, double maxSeconds, int maxChannels)
{
    DiFile read;
    // This has to come before createReaderFor, because opening the reader is what reads the
    // metadata chunks.
    if (chunkOutgrowsFile(file)) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->numChannels < 1) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    const double rate = reader->sampleRate;
    // Written as "not inside the range" so that a NaN rate fails as well.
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
    // Only uncompressed formats tie frames to bytes. A 16-bit stereo frame takes 4 bytes, so a
    // file of 400,000 bytes is taken to hold at most 100,000 frames whatever its header claims. At
    // least 8 bits and one channel keep frameBytes above zero.
    if ((format == "WAV file" || format == "AIFF file") && reader->bitsPerSample >= 8) {
        const auto frameBytes = static_cast<juce::int64>(reader->numChannels) * (reader->bitsPerSample / 8);
        available = std::min(available, file.getSize() / frameBytes);
    }
    const auto wanted = static_cast<juce::int64>(rate * maxSeconds);
    const auto frames = std::min(wanted, available);
    if (frames < 1) {
        read.problem = DiFile::Problem::unreadable;
        return read;
    }
    const int channels = std::min(static_cast<int>(reader->numChannels), std::max(maxChannels, 1));
    // Sized from the limited frame count, so a header's claim alone cannot make an uncompressed
    // file ask for a huge buffer.
    read.samples.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    constexpr int block = 65536;
    juce::AudioBuffer<float> chunk(channels, block);
    for (juce::int64 start = 0; start < frames; start += block) {
        const int count = static_cast<int>(std::min<juce::int64>(block, frames - start));
        if (!reader->read(chunk.getArrayOfWritePointers(), channels, start, count)) {
            read.samples.clear();
            read.problem = DiFile::Problem::unreadable;
            return read;
        }
        for (int c = 0; c < channels; ++c) {
            const float* from = chunk.getReadPointer(c);
            for (int i = 0; i < count; ++i) {
                if (!std::isfinite(from[i])) {
                    // Clears what earlier blocks stored, so a damaged file hands back no partial
                    // samples.
                    read = {};
                    read.problem = DiFile::Problem::damaged;
                    return read;
                }
                // Interleaved position: in stereo, frame 3 of channel 1 lands at index 7.
                read.samples[static_cast<std::size_t>(start + i) * static_cast<std::size_t>(channels)
                             + static_cast<std::size_t>(c)]
                    = tq::boundedSample(from[i]);
            }
        }
    }
    read.channels = channels;
    read.sampleRate = rate;
    read.frames = frames;
    // capped means the limit in seconds ended the read although more frames were available. Both
    // flags can be set: a header claiming 1000 frames, bytes for 600 and a limit of 500 give
    // capped and cutShort.
    read.capped = reader->lengthInSamples > frames && available > frames;
    read.cutShort = available < reader->lengthInSamples;
    return read;
}

juce::String diFileProblemText(const juce::String& fileName, DiFile::Problem problem)
{
    juce::String text = korvex::core::fill(tarn::tr("Could not read {file}"), { { "file", fileName } });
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
