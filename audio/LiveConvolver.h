#pragma once

#include "audio/LiveFft.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tq {

namespace kernels {
struct Set;
}

// A float buffer on a 64-byte boundary, sized only by resize (which allocates).
class AlignedFloats {
public:
    void resize(std::size_t n); // n zeros; keeps the allocation when the size is unchanged
    void clear() noexcept;      // zeros, same size
    float* data() noexcept { return data_.get(); }
    const float* data() const noexcept { return data_.get(); }
    std::size_t size() const noexcept { return size_; }

private:
    struct Free {
        void operator()(float* p) const noexcept;
    };
    std::unique_ptr<float[], Free> data_;
    std::size_t size_ = 0;
};

// Zero-latency convolution of the auditioned signal with an IR of up to
// (P + 1) * B taps, on the audio thread. The first B taps run as a direct FIR
// per sample; the rest as uniform partitions of B taps convolved in the
// frequency domain (overlap-save, FFT size 2B), one block ahead. A new IR goes
// into the idle slot on the message thread and is faded in with a smoothstep.
//
// Hand-over of the idle slot, by the state word:
//   message thread: setIr sees 0 (acquire), writes the idle slot, stores 1 (release);
//   audio thread:   sees 1 (acquire) and starts the fade (2); at its end it makes
//                   the new slot active and stores 0 (release), handing the other
//                   slot back. setIr's acquire load of 0 pairs with that store, so
//                   the message thread never writes a slot the audio thread still reads.
class LiveConvolver {
public:
    struct Lane {
        AlignedFloats history;   // 2B: previous block, then the current one
        AlignedFloats delayLine; // N * P: packed spectra of the last P input windows
        std::vector<float> tails[2];
        AlignedFloats heads[2];  // per slot the first B taps, stored last tap first
        AlignedFloats spectra[2]; // per slot: partition j at j * N
        std::int32_t used[2] = {0, 0};

        void prepare(int block, int fftSize, int spectrumLength, int partitions);
        void clearSignal() noexcept; // history, delay line and both tails
    };

    static constexpr int maxLanes = 1;

    LiveConvolver() = default;
    LiveConvolver(const LiveConvolver&) = delete;
    LiveConvolver& operator=(const LiveConvolver&) = delete;

    // Any thread, never while process runs. Drops every IR (the output is
    // silence until setIr). False for channels other than 1 or a block that is
    // not a positive power of two.
    bool prepare(int block, int longest, int crossfade, int channels);

    // Message thread. Loads the IR into the idle slot and asks for a fade.
    // False (nothing changed) when unprepared or while a change is pending or
    // fading; the caller tries again later.
    bool setIr(const float* ir, int length);

    // Audio thread, once per device block; inputs and outputs may be the same.
    void process(const float* const* inputs, float* const* outputs, int channels, int n) noexcept;

    bool isPrepared() const noexcept { return prepared_; }
    int channels() const noexcept { return channels_; }
    int blockSize() const noexcept { return block_; }
    int partitions() const noexcept { return partitions_; }
    int crossfadeLength() const noexcept { return crossfadeLength_; }
    // 0 steady, 1 a new IR waits, 2 fading.
    int state() const noexcept { return state_.load(std::memory_order_acquire); }
    int activeSlot() const noexcept { return activeSlot_; }
    // Partitions loaded into a slot (0 when it holds only a head or nothing).
    int partitionsUsed(int slot) const noexcept { return lanes_[0].used[slot & 1]; }

private:
    void buildIr(Lane& lane, int slot, const float* ir, int length);
    void processSteady(const float* const* inputs, float* const* outputs, int channels, int from, int n) noexcept;
    void processCrossfade(const float* const* inputs, float* const* outputs, int channels, int n) noexcept;
    void advanceBlock(int channels, bool both) noexcept;
    void macBlock(Lane& lane, int slot) noexcept;
    void primeNext(Lane& lane, int slot) noexcept;
    void accumulate(const Lane& lane, int slot, int newest) noexcept;

    const kernels::Set* kernels_ = nullptr;
    std::int32_t lanesInUse_ = 0;
    Fft audioFft_;
    Fft loaderFft_;
    Lane lanes_[maxLanes];
    AlignedFloats accumulator_;
    AlignedFloats blockOutput_;
    std::vector<float> loaderWindow_;
    std::atomic<std::int32_t> state_{0};
    bool prepared_ = false;
    std::int32_t block_ = 0;
    std::int32_t fftSize_ = 0;
    std::int32_t spectrumLength_ = 0;
    std::int32_t partitions_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t activeSlot_ = 0;
    std::int32_t blockPosition_ = 0;
    std::int32_t delayIndex_ = 0;
    std::int32_t crossfadePosition_ = 0;
    std::int32_t crossfadeLengthInUse_ = 1;
    std::int32_t crossfadeLength_ = 1;
};

} // namespace tq
