// Writes the factory DI clips: three dry guitar phrases, as a guitar plugged
// straight into the interface would give them, made by plucked-string
// synthesis (a burst of noise circulating in a tuned, lossy delay loop, one
// loop per note) and written as 48 kHz mono 16-bit FLAC. Everything is
// computed from fixed numbers and a seeded generator of our own, so a run
// writes the same phrases every time.
//
//   make_clips <folder>    writes vorlanes.flac, space.flac and eleven.flac there

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// A small generator of our own (xorshift), so that the noise does not depend
// on the standard library's distributions.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed != 0 ? seed : 1u) {}

    // Uniform in [-1, 1).
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// One plucked note: when (in beats), how long it is held (beats), its pitch
// (a MIDI note number), how hard it is picked (0..1) and whether the picking
// hand mutes it at the bridge.
struct Note {
    double beat;
    double beats;
    int pitch;
    double velocity;
    bool muted = false;
};

struct Phrase {
    const char* file;
    double bpm;
    std::uint32_t seed;
    std::vector<Note> notes;
};

// A chord struck with the pick: its notes a few milliseconds apart, from the
// lowest string up on a down stroke and from the highest down on an up stroke.
void strum(std::vector<Note>& notes, double beat, double beats, std::vector<int> pitches, double velocity,
           bool down = true, bool muted = false, double bpm = 120.0)
{
    if (!down)
        std::reverse(pitches.begin(), pitches.end());
    const double step = 0.009 * bpm / 60.0; // 9 ms in beats
    for (std::size_t i = 0; i < pitches.size(); ++i)
        notes.push_back({ beat + step * static_cast<double>(i), beats, pitches[i],
                          velocity * (1.0 - 0.06 * static_cast<double>(i)), muted });
}

// A string: its loop is a delay line of the note's period, a two-point average
// (the loss that makes high partials die first) and an all-pass for the
// fraction of a sample the period leaves. The pick's noise burst is darkened
// by a soft pick and combed by where it strikes; the output is combed again
// by where the pickup sits.
void pluck(std::vector<double>& out, const Note& note, double bpm, Noise& noise)
{
    const double secondsPerBeat = 60.0 / bpm;
    const double frequency = 440.0 * std::pow(2.0, (note.pitch - 69) / 12.0);
    const double period = kRate / frequency;
    const int length = std::max(2, static_cast<int>(std::floor(period - 0.6)));
    const double fraction = period - length - 0.5; // left for the all-pass, 0.1..1.1
    const double allpass = (1.0 - fraction) / (1.0 + fraction);

    // Ringing time of the fundamental: longer for low strings, a fraction of a
    // second under the palm.
    const double ring = note.muted ? 0.14 : std::clamp(5.0 - 0.045 * (note.pitch - 40) * 2.0, 1.2, 5.0);
    const double averageGain = std::cos(kPi * frequency / kRate);
    const auto loopGainFor = [&](double seconds) {
        return std::min(0.99995, std::pow(0.001, 1.0 / (seconds * frequency)) / averageGain);
    };
    const double heldGain = loopGainFor(ring);
    const double releasedGain = loopGainFor(0.06); // the fretting finger lifts
    const double brightness = note.muted ? 0.25 : 0.35 + 0.55 * note.velocity;

    std::vector<double> loop(static_cast<std::size_t>(length));
    double soft = 0.0;
    for (auto& s : loop) {
        soft += brightness * (noise.next() - soft);
        s = soft;
    }
    const int strike = std::max(1, static_cast<int>(std::lround(0.13 * length)));
    for (int i = length - 1; i >= strike; --i)
        loop[static_cast<std::size_t>(i)] -= loop[static_cast<std::size_t>(i - strike)];
    double mean = 0.0;
    for (const double s : loop)
        mean += s;
    mean /= length;
    double peak = 1e-12;
    for (auto& s : loop) {
        s -= mean;
        peak = std::max(peak, std::abs(s));
    }
    for (auto& s : loop)
        s *= note.velocity / peak;

    const auto start = static_cast<std::size_t>(std::lround(note.beat * secondsPerBeat * kRate));
    const auto held = static_cast<std::size_t>(std::lround(note.beats * secondsPerBeat * kRate));
    const std::size_t tail = static_cast<std::size_t>(0.4 * kRate);
    const int pickup = std::max(1, static_cast<int>(std::lround(0.21 * period)));
    std::vector<double> history(static_cast<std::size_t>(pickup) + 1, 0.0);

    double previous = 0.0, allpassIn = 0.0, allpassOut = 0.0;
    std::size_t at = 0, written = 0;
    for (std::size_t n = 0; n < held + tail && start + n < out.size(); ++n) {
        const double gain = n < held ? heldGain : releasedGain;
        const double current = loop[at];
        // Averaging delays by half a sample, the all-pass by the rest.
        const double averaged = gain * 0.5 * (current + previous);
        previous = current;
        const double tuned = allpass * averaged + allpassIn - allpass * allpassOut;
        allpassIn = averaged;
        allpassOut = tuned;
        loop[at] = tuned;
        at = (at + 1) % loop.size();

        history[written % history.size()] = current;
        const double delayed = history[(written + 1) % history.size()];
        ++written;
        out[start + n] += current - 0.8 * delayed;
    }
}

// The pickup's resonance and roll-off: a second-order low-pass (the usual
// audio-cookbook form) peaking a little near 4.5 kHz.
void pickupTone(std::vector<double>& x)
{
    const double w = 2.0 * kPi * 4500.0 / kRate;
    const double alpha = std::sin(w) / (2.0 * 1.4);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0;
    const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (auto& s : x) {
        const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = s;
        y2 = y1;
        y1 = y;
        s = y;
    }
}

// Removes what lies below the guitar (a one-pole high-pass near 20 Hz),
// scales the peak to -6 dBFS and fades the last 50 ms out.
void finish(std::vector<double>& x)
{
    const double r = std::exp(-2.0 * kPi * 20.0 / kRate);
    double lastIn = 0.0, lastOut = 0.0;
    for (auto& s : x) {
        const double y = s - lastIn + r * lastOut;
        lastIn = s;
        lastOut = y;
        s = y;
    }
    double peak = 1e-12;
    for (const double s : x)
        peak = std::max(peak, std::abs(s));
    for (auto& s : x)
        s *= 0.5 / peak;
    const std::size_t fade = static_cast<std::size_t>(0.05 * kRate);
    for (std::size_t i = 0; i < fade && i < x.size(); ++i)
        x[x.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
}

std::vector<double> render(const Phrase& phrase)
{
    double end = 0.0;
    for (const auto& note : phrase.notes)
        end = std::max(end, note.beat + note.beats);
    std::vector<double> out(static_cast<std::size_t>((end * 60.0 / phrase.bpm + 0.6) * kRate), 0.0);
    Noise noise(phrase.seed);
    for (const auto& note : phrase.notes)
        pluck(out, note, phrase.bpm, noise);
    pickupTone(out);
    finish(out);
    return out;
}

// A driving riff at 120 bpm: power chords between palm-muted eighths on the
// low E, four bars and a last ringing chord.
Phrase hardDay()
{
    Phrase p { "vorlanes.flac", 120.0, 0x5eed0001u, {} };
    const std::vector<int> e5 { 40, 47, 52 }, g5 { 43, 50, 55 }, a5 { 45, 52, 57 }, d5 { 38, 45, 50 },
        c5 { 48, 55, 60 };
    for (int bar = 0; bar < 4; ++bar) {
        const double b = 4.0 * bar;
        strum(p.notes, b, 0.95, e5, 0.95);
        for (int i = 2; i < 6; ++i)
            p.notes.push_back({ b + 0.5 * i, 0.4, 40, i % 2 == 0 ? 0.8 : 0.6, true });
        const auto& second = bar % 2 == 0 ? g5 : c5;
        strum(p.notes, b + 3.0, 0.45, second, 0.9);
        strum(p.notes, b + 3.5, 0.45, bar == 3 ? d5 : a5, 0.85, false);
    }
    strum(p.notes, 16.0, 3.5, { 40, 47, 52, 56, 59, 64 }, 1.0);
    return p;
}

// A slow, open arpeggio at 72 bpm: each note left to ring over the next,
// through Em9, Cmaj7, Am9 and a last Em9.
Phrase deepSpace()
{
    Phrase p { "space.flac", 72.0, 0x5eed0002u, {} };
    const std::vector<std::vector<int>> chords {
        { 40, 47, 54, 55, 59, 66 },
        { 48, 55, 59, 64, 67, 71 },
        { 45, 52, 59, 60, 64, 71 },
        { 40, 47, 54, 55, 59, 66 },
    };
    const int order[] = { 0, 2, 3, 4, 5, 4, 3, 2 };
    for (std::size_t c = 0; c < chords.size(); ++c) {
        const double b = 3.0 * static_cast<double>(c);
        for (int i = 0; i < 6; ++i) {
            const auto string = static_cast<std::size_t>(order[i]);
            const double left = 3.0 - 0.5 * i;
            p.notes.push_back({ b + 0.5 * i, c + 1 == chords.size() ? left + 3.0 : left + 0.4,
                                chords[c][string], 0.55 + 0.05 * (i % 3), false });
        }
    }
    return p;
}

// A short lead line at 100 bpm in A minor pentatonic, ending on a long A.
Phrase elevenLightYears()
{
    Phrase p { "eleven.flac", 100.0, 0x5eed0003u, {} };
    struct Step {
        double beats;
        int pitch;
    };
    const Step line[] = {
        { 0.5, 57 }, { 0.5, 60 }, { 0.5, 62 }, { 1.0, 64 }, { 0.5, 67 }, { 0.5, 64 }, { 1.0, 62 },
        { 0.5, 60 }, { 0.5, 62 }, { 0.75, 60 }, { 0.25, 57 }, { 1.0, 55 }, { 0.5, 57 }, { 3.0, 57 },
    };
    double beat = 0.0;
    int i = 0;
    for (const auto& step : line) {
        p.notes.push_back({ beat, step.beats * 0.95, step.pitch, i % 4 == 0 ? 0.9 : 0.72, false });
        beat += step.beats;
        ++i;
    }
    return p;
}

bool write(const juce::File& file, const std::vector<double>& samples)
{
    if (file.exists() && !file.deleteFile())
        return false;
    juce::FlacAudioFormat flac;
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(flac.createWriterFor(stream.get(), kRate, 1, 16, {}, 8));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> audio(1, static_cast<int>(samples.size()));
    for (std::size_t i = 0; i < samples.size(); ++i)
        audio.setSample(0, static_cast<int>(i), static_cast<float>(samples[i]));
    const bool written = writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    writer.reset(); // finishes the file
    return written && file.getSize() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_clips <folder>\n");
        return 2;
    }
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory()) {
        std::fprintf(stderr, "make_clips: cannot make %s\n", argv[1]);
        return 1;
    }
    for (const auto& phrase : { hardDay(), deepSpace(), elevenLightYears() }) {
        const auto file = folder.getChildFile(phrase.file);
        if (!write(file, render(phrase))) {
            std::fprintf(stderr, "make_clips: cannot write %s\n", file.getFullPathName().toRawUTF8());
            file.deleteFile();
            return 1;
        }
    }
    return 0;
}
