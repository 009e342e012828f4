#pragma once

#include "audio/LiveFft.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

namespace tq {

namespace kernels {
struct Set;
}

// NaN and the infinities as 0 (a NaN fails every comparison).
inline float finiteOrZero(float x) noexcept
{
    constexpr float largest = std::numeric_limits<float>::max();
    return x >= -largest && x <= largest ? x : 0.0f;
}

// The largest magnitude a sample may have on its way into the convolution:
// 2^20, 120 dB above full scale. Sums of products of such samples with IR taps
// bounded alike stay far from the float range over the longest IR.
inline constexpr float sampleBound = 1048576.0f;

// NaN and the infinities as 0, finite samples clamped to +-sampleBound.
inline float boundedSample(float x) noexcept
{
    const float clamped = std::min(std::max(x, -sampleBound), sampleBound);
    return std::abs(x) <= std::numeric_limits<float>::max() ? clamped : 0.0f;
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
// per sample, or, for a block that a call hands over whole, as one product of
// the block's window spectrum (the FFT size is 2B) with theirs, so that a
// device whose block is B pays no FIR; the rest in the frequency domain
// (overlap-save) in partitions that grow with their distance from the start,
// so that a long IR costs little more than a short one:
//
//   level 0: partitions of B taps from tap B to tap 2 r B (r the first
//            level ratio, 16 for a block of wideBlock, else 8), summed at every
//            block end for the block that follows. All but the newest
//            window's product are known a block earlier: they are summed in
//            steps during the block, so that the block end adds one product
//            and transforms;
//   level k: partitions of L taps, r B for level 1 and 8 times the level
//            before from there, from tap 2L on, to the next level's
//            first tap, the last level (the first whose L reaches
//            longestPartition) to the end. Its windows are transformed every
//            L samples; the sum for the output period [T + L, T + 2L) can
//            start at T, when the window that ends at T is complete, and is
//            done in small steps (a load, one FFT pass, four partitions'
//            products, a store) spread evenly over [T, T + L), a share of
//            them at the end of every call. A call shorter than a block that
//            ends a block leaves its share to the calls after it. So no call
//            carries more than a sliver of the long partitions' work. A level
//            that no IR in play reaches makes no window spectra; the input
//            ring reaches back far enough that the windows a new IR's sum
//            lacks are made among that sum's steps.
//
// blockFor gives the B for a device's block: the block itself when it is a
// power of two from 128 on (every call then hands over one whole block), else
// 512 below 128 samples (the FIR of 512 taps costs less there than small
// partitions would) or a power of two of at most half the block.
//
// A new IR goes into the idle slot on the message thread and is faded in with
// a smoothstep. Its level-0 sum for the running block is made at once, so an
// IR within the first 2 r B taps fades in from the next sample, as the former
// one fades out; so does any IR while the longer partitions have had only
// silence since the last prepare or clear (an audition that starts with a new
// IR). Otherwise the new IR's sums of the longer partitions must first be made
// beside the old one's, unheard: the period under way takes them on when no
// more than half of it has passed (its remaining steps then spread over the
// rest of it) and the idle slot had no part in it, else the next one does. The fade then starts at a block end,
// at most 2L samples after the change. Until the fade is over a second change
// is refused.
//
// Hand-over of the idle slot, by the state word:
//   message thread: setIr sees 0 (acquire), writes the idle slot, stores 1 (release);
//   audio thread:   sees 1 (acquire), runs the new slot beside the old one and
//                   fades (2); at the fade's end it makes the new slot active,
//                   drops every step still due for the old one and stores 0
//                   (release), handing the other slot back. setIr's acquire load
//                   of 0 pairs with that store, so the message thread never
//                   writes a slot the audio thread still reads.
class LiveConvolver {
public:
    static constexpr int maxLanes = 1;
    // Each level's partitions are this many times longer than the one before;
    // level 1's wideRatio times a block of wideBlock samples, where (as
    // measured) the products of a level-0 sum twice as long cost less than the
    // transforms of level 1 that it spares the shorter IRs. At 2048 samples
    // level 1's transforms are the cheaper.
    static constexpr int levelRatios[] = {8, 8};
    static constexpr int wideRatio = 16;
    static constexpr int wideBlock = 1024;
    // Levels are added until their partitions are at least this long.
    static constexpr int longestPartition = 4096;
    // A head of at most this many taps (up to its last one that is not 0)
    // runs as a direct FIR in whole blocks too, so that a unit or scaled unit
    // IR passes the input exactly.
    static constexpr int shortHead = 32;
    static constexpr int maxLevels = 1 + static_cast<int>(std::size(levelRatios));

    // The signal and the IR data of one level in one lane.
    struct LevelData {
        AlignedFloats delayLine;  // partitions * 2L: window spectra, cyclic
        AlignedFloats spectra[2]; // per slot: partition j at j * 2L
        // Per slot: levels from 1 on, two periods of L samples; level 0, 2B
        // floats, the sum of its partitions from 1 on for the coming block end.
        AlignedFloats output[2];
        AlignedFloats accumulator; // levels from 1 on: 2L, the sum in progress
        Fft fft;                  // levels from 1 on: holds a transform between steps
        std::int32_t used[2] = {0, 0}; // partitions loaded per slot
    };

    struct Lane {
        AlignedFloats history; // 2B: previous block, then the current one
        AlignedFloats ring;    // the input, written twice so that any window of
                               // up to half its size lies in one piece
        std::vector<float> tails[2]; // per slot: the partitioned part of the current block
        // Per slot, while pending, the level-0 part of the tail as a spectrum
        // not yet transformed: a whole block adds its head's product to it and
        // transforms once, any other call transforms it into the tail first.
        AlignedFloats tailSpectra[2];
        bool tailPending[2] = {false, false};
        AlignedFloats heads[2];      // per slot the first B taps, stored last tap first
        AlignedFloats headSpectra[2]; // per slot the window spectrum (2B) of the first B taps
        AlignedFloats headOutput[2];  // per slot the first B taps' part of a block taken whole
        LevelData levels[maxLevels];
        std::int32_t headTaps[2] = {0, 0}; // per slot the head up to its last tap that is not 0, in eights
        std::int32_t used[2] = {0, 0};   // partitions of B taps loaded per slot
        std::int32_t length[2] = {0, 0}; // taps loaded per slot

        // History and both tails, and the ring's span samples before now.
        void clearSignal(std::int64_t now, int ringSize, int span) noexcept;
    };

    LiveConvolver() = default;
    LiveConvolver(const LiveConvolver&) = delete;
    LiveConvolver& operator=(const LiveConvolver&) = delete;

    // The block to prepare with for a device that calls back with
    // `deviceBlock` samples.
    static int blockFor(int deviceBlock) noexcept;

    // Any thread, never while process runs. Drops every IR (the output is
    // silence until setIr). False for channels other than 1 or a block that is
    // not a power of two from 2 to 2^20.
    bool prepare(int block, int longest, int crossfade, int channels);

    // False when the IR holds a NaN or an infinity: setIr refuses it, and the
    // caller loads silence instead.
    static bool accepts(const float* ir, int length) noexcept;

    // Message thread. Loads the IR into the idle slot and asks for a fade.
    // False (nothing changed) when unprepared, while a change is pending or
    // fading (the caller tries again later), or when the IR is not accepted.
    bool setIr(const float* ir, int length);

    // Audio thread, once per device block; inputs and outputs may be the same.
    // A NaN or infinite input sample counts as 0, and a finite one is clamped
    // to +-sampleBound (IR taps are clamped alike when loaded), so that the
    // output stays finite.
    void process(const float* const* inputs, float* const* outputs, int channels, int n) noexcept;

    // Audio thread: forgets the input so far, as if it had been silent, keeping
    // the IRs and any change under way. Costs no more than a block.
    void clear() noexcept;

    // Audio thread: samples after the last input until the output of the IRs
    // in use (both while a change runs) has rung out.
    int ringLength() const noexcept;

    bool isPrepared() const noexcept { return prepared_; }
    int channels() const noexcept { return channels_; }
    int blockSize() const noexcept { return block_; }
    int partitions() const noexcept { return partitions_; }
    int crossfadeLength() const noexcept { return crossfadeLength_; }
    // 0 steady, 1 a new IR waits, 2 running beside the old one or fading.
    int state() const noexcept { return state_.load(std::memory_order_acquire); }
    int activeSlot() const noexcept { return activeSlot_; }
    // Taps beyond the first block that a slot holds, in partitions of B.
    int partitionsUsed(int slot) const noexcept { return lanes_[0].used[slot & 1]; }
    // The sample, counted from prepare, at which the fade of the last change
    // began or begins (-1 before the first change).
    std::int64_t fadeStart() const noexcept { return fadeStart_; }

private:
    // How level k's partitions lie, and where its steps stand: from level 1 on
    // those of its period, for level 0 the presums of the coming block end.
    struct Level {
        std::int32_t size = 0;       // L
        std::int32_t offset = 0;     // first tap
        std::int32_t partitions = 0; // of L taps
        std::int32_t passes = 0;     // of its FFT
        std::int32_t delayIndex = 0; // where the current period's window spectrum goes
        std::int64_t periodStart = 0;
        std::int32_t step = 0;  // next step of the period
        std::int32_t steps = 0; // steps of the period
        std::int64_t paceFrom = 0; // the steps from paceStep on are spread over
        std::int32_t paceStep = 0; // [paceFrom, periodStart + L)
        std::int32_t slots[2] = {0, 0}; // the slots summed this period
        std::int32_t slotCount = 0;
        std::int32_t sums[2] = {0, 0};    // per slot: partitions summed this period
        bool dropped[2] = {false, false}; // per slot: its remaining steps are skipped
        std::int32_t playing = 0;         // half of the outputs heard this period
        bool heard[2] = {false, false};   // per slot: that half holds its sum
        // The steps of the period in order: windows to make, of `windows`
        // periods from the one that ends at firstEnd (slot -1), or a slot's sum.
        struct Segment {
            std::int64_t firstEnd = 0;
            std::int32_t windows = 0;
            std::int32_t slot = -1;
            std::int32_t length = 0; // steps
        };
        Segment segments[6]; // per slot of the period up to two runs of windows and its sum
        std::int32_t segmentCount = 0;
        // The windows made, by their ends: every period's from validFrom to
        // validTo lies in the delay line (or is planned in the period's steps).
        std::int64_t validFrom = 0;
        std::int64_t validTo = 0;
        Fft loader;                       // message thread
    };

    void buildIr(Lane& lane, int slot, const float* ir, int length);
    void takeInput(Lane& lane, const float* in, int count) noexcept;
    void transformBlock(const float* const* inputs, int channels, int from) noexcept;
    void beginChange() noexcept;
    void endChange() noexcept;
    void blockEnd(int channels) noexcept;
    void levelZeroTail(Lane& lane, int slot, int newest, std::int64_t windowEnd, bool presummed) noexcept;
    void resolveTail(Lane& lane, int slot) noexcept;
    void startPresums() noexcept;
    void runPresumStep(int channels) noexcept;
    void startPeriod(Level& level, std::int64_t start) noexcept;
    void addSlot(Level& level, int k, int slot) noexcept;
    void finishPeriod(int k, int channels) noexcept;
    void runSteps(int channels, int n) noexcept;
    void runStep(int k, int channels) noexcept;
    int windowsSinceClear(std::int64_t windowEnd, int size) const noexcept;

    const kernels::Set* kernels_ = nullptr;
    std::int32_t lanesInUse_ = 0;
    Fft audioFft_;
    Fft loaderFft_;
    Lane lanes_[maxLanes];
    Level levels_[maxLevels];
    AlignedFloats accumulator_;
    AlignedFloats blockOutput_;
    std::vector<float> loaderWindow_;
    std::atomic<std::int32_t> state_{0};
    bool prepared_ = false;
    bool changing_ = false; // the idle slot runs beside the active one
    bool wholeBlock_ = false; // the block under way came whole and is transformed
    std::int32_t block_ = 0;
    std::int32_t fftSize_ = 0;
    std::int32_t spectrumLength_ = 0;
    std::int32_t partitions_ = 0;
    std::int32_t channels_ = 0;
    std::int32_t levelCount_ = 0;
    std::int32_t ringSize_ = 0; // a power of two, reaching back to the oldest window a sum may need
    std::int32_t longestWindow_ = 0;
    std::int32_t activeSlot_ = 0;
    std::int32_t blockPosition_ = 0;
    std::int32_t crossfadePosition_ = 0;
    std::int32_t crossfadeLengthInUse_ = 1;
    std::int32_t crossfadeLength_ = 1;
    std::int64_t now_ = 0;        // samples processed since prepare
    std::int64_t clearedAt_ = 0;  // input before this sample counts as silence
    std::int64_t fadeStart_ = -1; // sample at which the fade of a change begins
};

} // namespace tq
