#pragma once

// Drives the engine's device callback with buffers of the test's own, as a
// device would.

#include "audio/AudioEngine.h"
#include "kit/blend/Fft.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace test {

// Only what the engine reads of a device: its rate and block.
class StubDevice : public juce::AudioIODevice {
public:
    StubDevice(double rate, int block) : juce::AudioIODevice("stub", "stub"), rate_(rate), block_(block) {}

    juce::StringArray getOutputChannelNames() override { return {"out 1", "out 2"}; }
    juce::StringArray getInputChannelNames() override { return {"in 1", "in 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate_}; }
    juce::Array<int> getAvailableBufferSizes() override { return {block_}; }
    int getDefaultBufferSize() override { return block_; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block_; }
    double getCurrentSampleRate() override { return rate_; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate_;
    int block_;
};

// Input channel c carries value(c, t) at absolute sample t; outputs are
// cleared to a marker before each block so that unwritten samples show.
struct Io {
    static float value(int channel, long t) { return 0.01f * static_cast<float>(channel + 1) + 1e-6f * static_cast<float>(t % 100000); }
    static constexpr float marker = 123.0f;

    Io(int numInputs, int numOutputs, int capacity)
        : inputs(static_cast<std::size_t>(numInputs), std::vector<float>(static_cast<std::size_t>(capacity))),
          outputs(static_cast<std::size_t>(numOutputs), std::vector<float>(static_cast<std::size_t>(capacity)))
    {
        for (auto& c : inputs)
            inPtrs.push_back(c.data());
        for (auto& c : outputs)
            outPtrs.push_back(c.data());
    }

    // One device block of n samples; returns the absolute time of its first sample.
    long run(tarn::AudioEngine& engine, int n)
    {
        for (std::size_t c = 0; c < inputs.size(); ++c)
            for (int j = 0; j < n; ++j)
                inputs[c][static_cast<std::size_t>(j)] = value(static_cast<int>(c), time + j);
        for (auto& c : outputs)
            std::fill(c.begin(), c.end(), marker);
        engine.audioDeviceIOCallbackWithContext(inPtrs.data(), static_cast<int>(inPtrs.size()), outPtrs.data(),
                                                static_cast<int>(outPtrs.size()), n, {});
        const long first = time;
        time += n;
        return first;
    }

    std::vector<std::vector<float>> inputs, outputs;
    std::vector<const float*> inPtrs;
    std::vector<float*> outPtrs;
    long time = 0;
};

// Starts a capture of the engine's playback as the capture page does: the
// members first (microphone m records input map[m] for as long as the
// playback lasts), then the flag.
inline void armCapture(tarn::AudioEngine& engine, const std::vector<int>& map)
{
    const std::size_t length = engine.playback.size();
    engine.microphoneCount = static_cast<int>(map.size());
    for (std::size_t m = 0; m < map.size(); ++m) {
        engine.inputMap[m] = map[m];
        engine.recordings[m].assign(length, 0.0f);
    }
    engine.recordLength = static_cast<std::int32_t>(length);
    engine.capturePosition = 0;
    engine.capturing.store(true, std::memory_order_release);
}

// The same with a playback of `length` samples of a test pattern.
inline void beginCapture(tarn::AudioEngine& engine, const std::vector<int>& map, int length)
{
    engine.playback.resize(static_cast<std::size_t>(length));
    for (int k = 0; k < length; ++k)
        engine.playback[static_cast<std::size_t>(k)] = 0.25 * ((k % 50) - 25) / 25.0;
    armCapture(engine, map);
}

// Runs the fade to the IR just handed to the convolver through the live
// input, then one block without a source, so that the next audition starts
// from a clean delay line.
inline void settleFade(tarn::AudioEngine& engine, Io& io, int block)
{
    engine.source.take();
    engine.source.start(2);
    const long keep = io.time;
    while (engine.convolver.state() != 0)
        io.run(engine, block);
    engine.source.take();
    io.run(engine, block);
    io.time = keep;
}

// Loads an IR and settles its fade.
inline void settleIr(tarn::AudioEngine& engine, Io& io, int block, const std::vector<float>& ir)
{
    engine.convolver.setIr(ir.data(), static_cast<int>(ir.size()));
    settleFade(engine, io, block);
}

// The same with the unit IR, so that the auditioned source then reaches the
// outputs unchanged.
inline void settleBypass(tarn::AudioEngine& engine, Io& io, int block)
{
    settleIr(engine, io, block, {1.0f});
}

// Copies a clip into the source slot and starts it, as the DI page does.
inline void startClip(tarn::AudioEngine& engine, const std::vector<float>& clip)
{
    engine.source.take();
    std::copy(clip.begin(), clip.end(), engine.source.samples.begin());
    engine.source.length = static_cast<std::int32_t>(clip.size());
    engine.source.position = 0;
    engine.source.start(1);
}

// Largest difference from the reference, relative to the reference's peak.
inline double relativeError(const std::vector<float>& got, const std::vector<double>& want)
{
    double e = 0.0, peak = 1e-30;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double w = i < want.size() ? want[i] : 0.0;
        e = std::max(e, std::abs(static_cast<double>(got[i]) - w));
        peak = std::max(peak, std::abs(w));
    }
    return e / peak;
}

// The full linear convolution in double precision, the reference of the live path.
inline std::vector<double> convolved(const std::vector<float>& x, const std::vector<float>& ir)
{
    return tq::convolve(std::vector<double>(x.begin(), x.end()), std::vector<double>(ir.begin(), ir.end()));
}

} // namespace test
