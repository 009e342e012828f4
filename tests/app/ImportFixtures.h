#pragma once

// IRs and IR files for the import's tests: a response that starts at a
// chosen sample, and audio files written through JUCE's own writers.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

namespace test::import {

// `length` samples, silent up to `onset`, then a click with a decaying ring
// (1.5 kHz at 48 kHz) that is the same from every start.
inline std::vector<double> irWithOnset(std::size_t length, std::size_t onset, double gain = 0.8)
{
    std::vector<double> ir(length, 0.0);
    for (std::size_t i = onset; i < length; ++i) {
        const double t = static_cast<double>(i - onset);
        ir[i] = gain * std::exp(-t / 300.0) * std::cos(2.0 * std::numbers::pi * t / 32.0);
    }
    return ir;
}

inline std::vector<float> floats(const std::vector<double>& x)
{
    return { x.begin(), x.end() };
}

// Writes the mono samples in the format ("wav": 32-bit float; "aiff" and
// "flac": 24-bit) at that rate; false when JUCE would not write them.
inline bool writeAudio(const std::filesystem::path& path, const std::vector<float>& samples, double rate)
{
    std::unique_ptr<juce::AudioFormat> format;
    int bits = 24;
    const auto ext = path.extension().string();
    if (ext == ".wav") {
        format = std::make_unique<juce::WavAudioFormat>();
        bits = 32;
    } else if (ext == ".aif" || ext == ".aiff") {
        format = std::make_unique<juce::AiffAudioFormat>();
    } else {
        format = std::make_unique<juce::FlacAudioFormat>();
    }
    const juce::File file(path.string());
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(stream.get(), rate, 1, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    const float* channel = samples.data();
    return writer->writeFromFloatArrays(&channel, 1, static_cast<int>(samples.size()));
}

} // namespace test::import
