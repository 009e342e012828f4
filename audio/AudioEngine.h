#pragma once

#include "audio/LiveConvolver.h"
#include "audio/Sweep.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarn {

// The application's only audio callback. On the audio thread, without locks
// and without allocating, each block does exactly one of: the capture (the
// sweep to every output while up to eight inputs record), the second playback
// slot, the auditioned source through the live convolver (or the tail of a
// one-shot clip that has ended, ringing out to silence), the level-check
// noise, or silence, in that order of precedence; and it always meters every
// input (at most 64). A block longer than the scratch block is auditioned in
// pieces of the scratch block's size. A NaN or infinite sample of a clip, the
// live input or the second playback slot plays as 0. The callback runs with
// denormals flushed to zero.
//
// Everything the message thread hands over goes through lock-free words: the
// capturing flag (set with release once the capture members are written), the
// slot words below, the scope's full flag and the convolver's own state word.
class AudioEngine : public juce::AudioIODeviceCallback {
public:
    static constexpr std::uint32_t busyBit = 0x80000000u; // the audio thread holds the slot for one block
    static constexpr std::uint32_t kindMask = 0x7FFFFFFFu;
    static constexpr int meteredInputs = 64;
    static constexpr int maxMicrophones = 8;
    static constexpr int scopeSize = 2048;
    static constexpr int longestIr = 524288;
    static constexpr int crossfadeSamples = 512;

    // The word of a slot: bit 31 busy, bits 0..30 the kind (0 idle). The message
    // thread never sets bit 31 and the audio thread never sets a kind.
    struct SlotWord {
        std::atomic<std::uint32_t> word{0};

        // Clears the kind and returns the former word. When it had bit 31 set
        // the audio thread is inside a block: leave the data alone and retry
        // later; otherwise the caller owns the data until it starts the slot.
        std::uint32_t take() noexcept;
        // Clears the kind; the data is left untouched.
        void stop() noexcept;
        // 0 -> kind, after the data is written; false while the audio thread
        // still holds the slot (retry later).
        bool start(std::uint32_t kind) noexcept;
        std::uint32_t kind() const noexcept { return word.load(std::memory_order_acquire) & kindMask; }

        // Audio thread: holds a started slot that nobody holds (kind out), or fails.
        bool acquire(std::uint32_t& kind) noexcept;
        void release(std::uint32_t mask) noexcept { word.fetch_and(mask, std::memory_order_release); }
    };

    // Second playback slot and source slot: kind 1 a DI clip from the samples,
    // kind 2 the live input (source only).
    struct Slot : SlotWord {
        std::vector<float> samples;
        std::int32_t length = 0; // samples in use
        std::int32_t position = 0;
    };

    // Kind 1 records the live input into the samples (their size is the capacity).
    struct RecorderSlot : SlotWord {
        std::vector<float> samples;
        std::int32_t position = 0; // next write
        std::int32_t recorded = 0; // equal to position after each block (stored atomically)
    };

    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void audioDeviceError(const juce::String& errorMessage) override;

    // Message thread, while capturing is false: builds the capture sweep for the
    // engine's rate and sweep length and copies its whole signal (sweep and
    // tail) into the playback samples.
    void prepareSweep();

    // --- shared with the message thread (see the class comment) ---
    double sampleRate = 48000.0;
    double sweepLength = 5.0; // seconds
    tq::Sweep sweep;
    std::vector<double> playback;
    std::int32_t capturePosition = 0;
    std::atomic<bool> capturing{false};
    std::atomic<bool> interrupted{false};
    std::atomic<bool> noiseOn{false};
    std::uint32_t noiseState = 0x9E3779B9u;
    std::array<std::atomic<float>, meteredInputs> inputPeaks;
    std::array<std::vector<float>, maxMicrophones> recordings;
    std::array<std::int32_t, maxMicrophones> inputMap{};
    std::int32_t microphoneCount = 0;
    std::int32_t recordLength = 0;
    std::atomic<bool> loop{false};
    Slot secondPlayback;
    Slot source;
    tq::LiveConvolver convolver;
    std::vector<float> scratch;
    std::atomic<std::int32_t> liveInputChannel{0};
    std::int32_t blockSize = 512;
    RecorderSlot recorder;
    std::array<float, scopeSize> scopeRing{};
    alignas(64) std::int32_t scopeIndex = 0;
    alignas(64) std::atomic<bool> scopeCopyFull{false};
    alignas(64) std::array<float, scopeSize> scopeCopy{};
    std::function<void()> captureDone; // called on the audio thread; must only post
    // Device starts so far, counted once the convolver is prepared again (which
    // drops its IR): a new count during an audition asks for the IR again.
    std::atomic<std::uint32_t> deviceStarts{0};

private:
    void deviceStartsOrStops() noexcept;
    void meter(const float* const* inputs, int numInputs, int n) noexcept;
    bool runCapture(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                    int n) noexcept;
    bool runSecondPlayback(float* const* outputs, int numOutputs, int n) noexcept;
    bool runSource(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                   int n) noexcept;
    void runNoiseOrSilence(float* const* outputs, int numOutputs, int n) noexcept;
    void push(float v) noexcept;

    // Audio thread only. An audition that starts after a block without one
    // starts from a clean delay line.
    bool auditioning_ = false;   // the last block ran the source (or its tail)
    std::int32_t ringing_ = 0;   // samples of a finished one-shot clip's tail still to play
};

} // namespace tarn
