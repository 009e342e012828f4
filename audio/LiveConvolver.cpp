#include "audio/LiveConvolver.h"

#include "audio/LiveKernels.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tq {
namespace {

inline int wrap(int i, int p) noexcept
{
    i %= p;
    return i < 0 ? i + p : i;
}

// Partitions whose products one step sums: a share of the accumulator's
// loads and stores for each of them.
constexpr int productsPerStep = 4;

// Steps for `products` partitions' products.
inline int productSteps(int products) noexcept
{
    return (products + productsPerStep - 1) / productsPerStep;
}

inline std::size_t at(std::int64_t i, int stride) noexcept
{
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(stride);
}

} // namespace

void AlignedFloats::Free::operator()(float* p) const noexcept
{
    std::free(p);
}

void AlignedFloats::resize(std::size_t n)
{
    if (n != size_ || !data_) {
        data_.reset();
        size_ = 0;
        if (n > 0) {
            const std::size_t bytes = (n * sizeof(float) + 63) / 64 * 64;
            auto* p = static_cast<float*>(std::aligned_alloc(64, bytes));
            if (!p)
                throw std::bad_alloc();
            data_.reset(p);
        }
        size_ = n;
    }
    clear();
}

void AlignedFloats::clear() noexcept
{
    if (size_ > 0)
        std::memset(data_.get(), 0, size_ * sizeof(float));
}

void LiveConvolver::Lane::clearSignal(std::int64_t now, int ringSize, int span) noexcept
{
    history.clear();
    // Only windows that end after now are read again: they reach back at most
    // span samples before it.
    if (ringSize > 0)
        for (std::int64_t t = now - std::min(span, ringSize); t < now; ++t) {
            const auto p = static_cast<std::size_t>(t & (ringSize - 1));
            ring.data()[p] = 0.0f;
            ring.data()[p + static_cast<std::size_t>(ringSize)] = 0.0f;
        }
    for (auto& t : tails)
        std::fill(t.begin(), t.end(), 0.0f);
    tailPending[0] = tailPending[1] = false;
}

int LiveConvolver::blockFor(int deviceBlock) noexcept
{
    // Small blocks: the direct FIR of 512 taps and the partitions from there
    // cost least. From 128 samples on, a device block that is a power of two
    // is the partition, and every block comes whole; any other size gets a
    // power of two at most half of it, so that at least every other
    // partition of the call comes whole.
    constexpr int smallest = 128, largest = 1 << 15;
    if (deviceBlock < smallest)
        return 512;
    if (std::has_single_bit(static_cast<unsigned>(deviceBlock)))
        return std::min(deviceBlock, largest);
    const int power = static_cast<int>(std::bit_floor(static_cast<unsigned>(std::min(deviceBlock, largest))));
    return power / 2 >= smallest ? power / 2 : 512;
}

bool LiveConvolver::prepare(int block, int longest, int crossfade, int channels)
{
    prepared_ = false;
    // Above 2^20 the partitions' sizes (up to 16 blocks, windows of twice that) would overflow.
    if (channels != 1 || block <= 0 || (block & (block - 1)) != 0 || block > (1 << 20))
        return false;
    kernels_ = &kernels::best();
    channels_ = channels;
    block_ = block;
    fftSize_ = 2 * block;
    if (!audioFft_.prepare(fftSize_) || !loaderFft_.prepare(fftSize_))
        return false;
    spectrumLength_ = fftSize_;
    partitions_ = block < longest ? (longest - 1) / block : 0;
    crossfadeLength_ = std::max(crossfade, 1);

    // Level k >= 1 has partitions of L taps from tap 2L on, L the block times the
    // ratios up to k (level 0 from tap B); the last one takes every partition
    // up to the end.
    const std::int64_t capacity = (static_cast<std::int64_t>(partitions_) + 1) * block;
    levelCount_ = 0;
    std::int64_t offset = block;
    std::int64_t size = block;
    int largest = 0;
    for (int k = 0; k < maxLevels && offset < capacity; ++k) {
        Level& level = levels_[k];
        const bool last = k + 1 == maxLevels || (k > 0 && size >= longestPartition);
        const int ratio = last ? 1 : k == 0 && block == wideBlock ? wideRatio : levelRatios[k];
        const std::int64_t end = last ? capacity : std::min(2 * size * ratio, capacity);
        level.size = static_cast<std::int32_t>(size);
        level.offset = static_cast<std::int32_t>(offset);
        level.partitions = static_cast<std::int32_t>((end - offset + size - 1) / size);
        if (k > 0 && !level.loader.prepare(2 * level.size))
            return false;
        largest = level.size;
        offset += static_cast<std::int64_t>(level.partitions) * size;
        size *= ratio;
        ++levelCount_;
        if (last)
            break;
    }
    // A level whose partitions no IR in play uses makes no window spectra; when
    // an IR needs them again, the windows it lacks are made from the ring: it
    // holds the input back to the oldest window of the longest sum, the
    // partitions' count plus two periods before the period under way, with
    // room to spare.
    std::int64_t reach = 0;
    for (int k = 1; k < levelCount_; ++k)
        reach = std::max(reach, (static_cast<std::int64_t>(levels_[k].partitions) + 4) * levels_[k].size);
    ringSize_ = levelCount_ > 1 ? static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint64_t>(reach))) : 0;
    longestWindow_ = 2 * largest;

    accumulator_.resize(static_cast<std::size_t>(fftSize_));
    blockOutput_.resize(static_cast<std::size_t>(fftSize_));
    loaderWindow_.assign(static_cast<std::size_t>(std::max(fftSize_, 2 * largest)), 0.0f);
    for (int c = 0; c < channels_; ++c) {
        Lane& lane = lanes_[c];
        lane.history.resize(static_cast<std::size_t>(fftSize_));
        lane.ring.resize(static_cast<std::size_t>(2 * ringSize_));
        for (int s = 0; s < 2; ++s) {
            lane.tails[s].assign(static_cast<std::size_t>(block_), 0.0f);
            lane.heads[s].resize(static_cast<std::size_t>(block_));
            lane.headSpectra[s].resize(static_cast<std::size_t>(fftSize_));
            lane.headOutput[s].resize(static_cast<std::size_t>(block_));
            lane.tailSpectra[s].resize(static_cast<std::size_t>(fftSize_));
            lane.tailPending[s] = false;
            lane.used[s] = 0;
            lane.length[s] = 0;
        }
        for (int k = 0; k < maxLevels; ++k) {
            LevelData& data = lane.levels[k];
            const bool present = k < levelCount_;
            const int window = present ? 2 * levels_[k].size : 0;
            const std::size_t spectra = present ? at(levels_[k].partitions, window) : 0;
            const bool stepped = present && k > 0;
            data.delayLine.resize(spectra);
            data.accumulator.resize(stepped ? static_cast<std::size_t>(window) : 0);
            for (int s = 0; s < 2; ++s) {
                data.spectra[s].resize(spectra);
                data.output[s].resize(present ? static_cast<std::size_t>(window) : 0);
                data.used[s] = 0;
            }
            if (stepped && !data.fft.prepare(window))
                return false;
        }
    }
    activeSlot_ = 0;
    blockPosition_ = 0;
    crossfadePosition_ = 0;
    crossfadeLengthInUse_ = crossfadeLength_;
    changing_ = false;
    wholeBlock_ = false;
    now_ = 0;
    clearedAt_ = 0;
    fadeStart_ = -1;
    for (int k = 0; k < levelCount_; ++k) {
        Level& level = levels_[k];
        level.passes = k > 0 ? level.loader.passes() : 0;
        level.delayIndex = 0;
        level.playing = 0;
        level.heard[0] = level.heard[1] = false;
        level.validFrom = level.validTo = 0; // windows that end by 0 hold silence
        if (k > 0)
            startPeriod(level, 0);
    }
    if (levelCount_ > 0)
        startPresums();
    state_.store(0, std::memory_order_release);
    lanesInUse_ = 0;
    prepared_ = true;
    return true;
}

bool LiveConvolver::accepts(const float* ir, int length) noexcept
{
    for (int i = 0; i < length; ++i)
        if (!std::isfinite(ir[i]))
            return false;
    return true;
}

bool LiveConvolver::setIr(const float* ir, int length)
{
    if (!prepared_ || state_.load(std::memory_order_acquire) != 0)
        return false;
    length = std::max(length, 0);
    if (!accepts(ir, length))
        return false;
    const int idle = 1 - activeSlot_;
    for (int i = 0; i < channels_; ++i)
        buildIr(lanes_[i], idle, ir, length);
    state_.store(1, std::memory_order_release);
    return true;
}

void LiveConvolver::buildIr(Lane& lane, int slot, const float* ir, int length)
{
    const int b = block_;
    const std::int64_t capacity = (static_cast<std::int64_t>(partitions_) + 1) * b;
    const int taps = static_cast<int>(std::min<std::int64_t>(length, capacity));
    float* head = lane.heads[slot].data();
    int headTaps = 0;
    for (int i = 0; i < b; ++i) {
        head[b - 1 - i] = i < taps ? boundedSample(ir[i]) : 0.0f;
        if (head[b - 1 - i] != 0.0f)
            headTaps = i + 1;
    }
    lane.headTaps[slot] = std::min((headTaps + 7) / 8 * 8, b);
    const int parts = taps <= b ? 0 : (taps - 1) / b;
    lane.used[slot] = std::min(parts, partitions_);
    lane.length[slot] = taps;

    float* window = loaderWindow_.data();
    std::fill(window, window + 2 * b, 0.0f);
    std::transform(ir, ir + std::min(taps, b), window, boundedSample);
    loaderFft_.forward(window, lane.headSpectra[slot].data(), SpectrumLayout::grouped);
    for (int k = 0; k < levelCount_; ++k) {
        const Level& level = levels_[k];
        LevelData& data = lane.levels[k];
        const int size = level.size;
        const int n = taps <= level.offset ? 0 : std::min(level.partitions, (taps - level.offset + size - 1) / size);
        Fft& fft = k == 0 ? loaderFft_ : levels_[k].loader;
        for (int j = 0; j < n; ++j) {
            std::fill(window, window + 2 * size, 0.0f);
            const int first = level.offset + j * size;
            const int count = std::min(size, taps - first);
            std::transform(ir + first, ir + first + count, window, boundedSample);
            fft.forward(window, data.spectra[slot].data() + at(j, 2 * size), SpectrumLayout::grouped);
        }
        data.used[slot] = n;
    }
}

int LiveConvolver::ringLength() const noexcept
{
    const Lane& lane = lanes_[0];
    int length = lane.length[activeSlot_];
    if (changing_ || state_.load(std::memory_order_acquire) == 1)
        length = std::max(length, lane.length[1 - activeSlot_]);
    return length;
}

void LiveConvolver::clear() noexcept
{
    if (!prepared_)
        return;
    for (int c = 0; c < channels_; ++c)
        lanes_[c].clearSignal(now_, ringSize_, longestWindow_);
    clearedAt_ = now_;
    // Sums under way and those being heard come from the input before: silence.
    for (int k = 0; k < levelCount_; ++k) {
        Level& level = levels_[k];
        level.dropped[0] = level.dropped[1] = true;
        level.heard[0] = level.heard[1] = false;
    }
}

int LiveConvolver::windowsSinceClear(std::int64_t windowEnd, int size) const noexcept
{
    // Window spectra made at or before the clear are stale and count as silence.
    if (windowEnd <= clearedAt_)
        return 0;
    return static_cast<int>(std::min<std::int64_t>((windowEnd - clearedAt_ + size - 1) / size, INT_MAX));
}

void LiveConvolver::process(const float* const* inputs, float* const* outputs, int channels, int n) noexcept
{
    if (!prepared_ || n <= 0)
        return;
    channels = std::clamp(channels, 0, channels_);
    if (channels < lanesInUse_)
        clear(); // one lane: the lanes from `channels` on are all of them
    lanesInUse_ = channels;
    if (channels == 0)
        return;
    if (!changing_ && state_.load(std::memory_order_acquire) == 1)
        beginChange();

    const int b = block_;
    int a = 0;
    while (a < n) {
        // A block that comes whole is transformed at once: its first B taps
        // are one product of window spectra in place of the direct FIR.
        if (blockPosition_ == 0 && n - a >= b && levelCount_ > 0)
            transformBlock(inputs, channels, a);
        const bool fading = changing_ && now_ >= fadeStart_;
        int chunk = std::min(n - a, b - blockPosition_);
        if (changing_ && !fading)
            chunk = static_cast<int>(std::min<std::int64_t>(chunk, fadeStart_ - now_));
        if (fading)
            chunk = std::min(chunk, crossfadeLengthInUse_ - crossfadePosition_);
        const int active = activeSlot_;
        const int next = 1 - active;
        for (int c = 0; c < channels; ++c) {
            Lane& lane = lanes_[c];
            float* out = outputs[c] + a;
            const float* oldTail = lane.tails[active].data() + blockPosition_;
            const float* newTail = lane.tails[next].data() + blockPosition_;
            if (wholeBlock_) {
                const float* older = lane.headOutput[active].data() + blockPosition_;
                const float* newer = lane.headOutput[next].data() + blockPosition_;
                if (fading) {
                    const float denominator = static_cast<float>(std::max(crossfadeLengthInUse_ - 1, 1));
                    for (int i = 0; i < chunk; ++i) {
                        const float x = static_cast<float>(crossfadePosition_ + i) / denominator;
                        const float w = x * x * (3.0f - 2.0f * x);
                        out[i] = (newer[i] + newTail[i]) * w + (older[i] + oldTail[i]) * (1.0f - w);
                    }
                } else {
                    for (int i = 0; i < chunk; ++i)
                        out[i] = older[i] + oldTail[i];
                }
                continue;
            }
            resolveTail(lane, active);
            if (changing_)
                resolveTail(lane, next);
            takeInput(lane, inputs[c] + a, chunk);
            const float* history = lane.history.data() + blockPosition_ + 1;
            if (fading)
                kernels_->firFade(lane.heads[active].data(), lane.heads[next].data(), history, oldTail, newTail, out,
                                  chunk, b, crossfadePosition_,
                                  static_cast<float>(std::max(crossfadeLengthInUse_ - 1, 1)));
            else
                kernels_->fir(lane.heads[active].data(), history, oldTail, out, chunk, b);
        }
        a += chunk;
        now_ += chunk;
        blockPosition_ += chunk;
        if (fading) {
            crossfadePosition_ += chunk;
            if (crossfadePosition_ >= crossfadeLengthInUse_)
                endChange();
        }
        if (blockPosition_ == b) {
            blockPosition_ = 0;
            blockEnd(channels);
            wholeBlock_ = false;
        }
    }
    // A call shorter than a block that ended one has done the block's work:
    // the steps due now go to the calls after it instead.
    if (n < b && blockPosition_ < n) {
        for (int k = 1; k < levelCount_; ++k) {
            levels_[k].paceFrom = now_;
            levels_[k].paceStep = levels_[k].step;
        }
        return;
    }
    runSteps(channels, n);
}

// The input of `count` samples at the block position into the history and the ring.
void LiveConvolver::takeInput(Lane& lane, const float* in, int count) noexcept
{
    float* x = lane.history.data() + block_ + blockPosition_;
    for (int i = 0; i < count; ++i)
        x[i] = boundedSample(in[i]);
    if (ringSize_ > 0) {
        float* ring = lane.ring.data();
        const int p = static_cast<int>(now_ & (ringSize_ - 1));
        const int first = std::min(count, ringSize_ - p);
        for (float* copy : {ring + p, ring + p + ringSize_})
            std::memcpy(copy, x, static_cast<std::size_t>(first) * sizeof(float));
        for (float* copy : {ring, ring + ringSize_})
            std::memcpy(copy, x + first, static_cast<std::size_t>(count - first) * sizeof(float));
    }
}

// A whole block from inputs[c] + from: its input taken, its window spectrum
// made (the one the block end stores) and, per slot heard in it, the first B
// taps' part of its output.
void LiveConvolver::transformBlock(const float* const* inputs, int channels, int from) noexcept
{
    const int d = levels_[0].delayIndex;
    for (int c = 0; c < channels; ++c) {
        Lane& lane = lanes_[c];
        takeInput(lane, inputs[c] + from, block_);
        float* spectrum = lane.levels[0].delayLine.data() + at(d, spectrumLength_);
        audioFft_.forward(lane.history.data(), spectrum, SpectrumLayout::grouped);
        for (int s : {activeSlot_, 1 - activeSlot_}) {
            if (s != activeSlot_ && !changing_)
                continue;
            const int taps = lane.headTaps[s];
            if (taps <= shortHead) {
                resolveTail(lane, s);
                std::fill_n(blockOutput_.data(), block_, 0.0f);
                const int skip = block_ - taps;
                kernels_->fir(lane.heads[s].data() + skip, lane.history.data() + 1 + skip, blockOutput_.data(),
                              lane.headOutput[s].data(), block_, taps);
                continue;
            }
            if (lane.tailPending[s]) {
                std::copy_n(lane.tailSpectra[s].data(), spectrumLength_, accumulator_.data());
                lane.tailPending[s] = false;
            } else {
                accumulator_.clear();
            }
            kernels_->accumulateSpectra(accumulator_.data(), lane.levels[0].delayLine.data(),
                                        lane.headSpectra[s].data(), 1, d, levels_[0].partitions, spectrumLength_);
            audioFft_.inverse(accumulator_.data(), blockOutput_.data(), SpectrumLayout::grouped);
            std::copy_n(blockOutput_.data() + block_, block_, lane.headOutput[s].data());
        }
    }
    wholeBlock_ = true;
}

void LiveConvolver::beginChange() noexcept
{
    const int next = 1 - activeSlot_;
    changing_ = true;
    // Each longer level the new IR uses may be heard once its sums are made:
    // the one heard now and the one under way, unless they had only silence.
    std::int64_t start = now_;
    for (int k = 1; k < levelCount_; ++k) {
        Level& level = levels_[k];
        const std::int64_t size = level.size;
        const std::int64_t period = level.periodStart;
        if (lanes_[0].levels[k].used[next] <= 0 || windowsSinceClear(period, level.size) == 0)
            continue; // the new IR's sums of this level so far are all silence
        // The idle slot is still listed when it was the former IR in this period.
        const bool listed = std::find(level.slots, level.slots + level.slotCount, next) != level.slots + level.slotCount;
        if (2 * (now_ - period) <= size && !listed) {
            addSlot(level, k, next);
            // The sum heard now is silence too when it had no window since the clear.
            if (windowsSinceClear(period - size, level.size) > 0)
                start = std::max(start, period + size);
        } else {
            start = std::max(start, period + 2 * size);
        }
    }
    fadeStart_ = start;
    crossfadePosition_ = 0;
    crossfadeLengthInUse_ = crossfadeLength_;
    if (start == now_)
        for (int c = 0; c < channels_; ++c) {
            // The new slot's tail of the running block, from the window that ended at its start.
            Lane& lane = lanes_[c];
            if (levelCount_ > 0)
                levelZeroTail(lane, next, wrap(levels_[0].delayIndex - 1, levels_[0].partitions),
                              now_ - blockPosition_, false);
            else
                std::fill(lane.tails[next].begin(), lane.tails[next].end(), 0.0f);
        }
    state_.store(2, std::memory_order_relaxed);
}

void LiveConvolver::endChange() noexcept
{
    const int former = activeSlot_;
    activeSlot_ = 1 - former;
    changing_ = false;
    for (int k = 0; k < levelCount_; ++k) {
        levels_[k].dropped[former] = true;
        levels_[k].heard[former] = false;
    }
    for (int c = 0; c < channels_; ++c)
        lanes_[c].tailPending[former] = false;
    // Hands the former slot back to setIr (which loads with acquire).
    state_.store(0, std::memory_order_release);
}

// The slot's level-0 sum for the block that starts at windowEnd, whose window
// spectrum lies at `newest`; with `presummed`, the slot's presum holds every
// product but that window's. It stays a spectrum (pending) until the block's
// first call: the tail meanwhile holds only the longer levels' share.
void LiveConvolver::levelZeroTail(Lane& lane, int slot, int newest, std::int64_t windowEnd, bool presummed) noexcept
{
    auto& tail = lane.tails[slot];
    const LevelData& data = lane.levels[0];
    std::fill(tail.begin(), tail.end(), 0.0f);
    lane.tailPending[slot] = false;
    const int count = std::min(data.used[slot], windowsSinceClear(windowEnd, block_));
    if (count <= 0)
        return;
    float* sum = lane.tailSpectra[slot].data();
    if (presummed)
        std::copy_n(data.output[slot].data(), spectrumLength_, sum);
    else
        std::fill_n(sum, spectrumLength_, 0.0f);
    kernels_->accumulateSpectra(sum, data.delayLine.data(), data.spectra[slot].data(), presummed ? 1 : count, newest,
                                levels_[0].partitions, spectrumLength_);
    lane.tailPending[slot] = true;
}

// The slot's pending level-0 sum into its tail.
void LiveConvolver::resolveTail(Lane& lane, int slot) noexcept
{
    if (!lane.tailPending[slot])
        return;
    lane.tailPending[slot] = false;
    audioFft_.inverse(lane.tailSpectra[slot].data(), blockOutput_.data(), SpectrumLayout::grouped);
    float* tail = lane.tails[slot].data();
    const float* part = blockOutput_.data() + block_;
    for (int i = 0; i < block_; ++i)
        tail[i] += part[i];
}

// The level-0 sums for the block end to come, but for the window that ends
// there: the products of partitions 1 on with windows already transformed.
void LiveConvolver::startPresums() noexcept
{
    Level& zero = levels_[0];
    zero.step = 0;
    zero.steps = 0;
    zero.slotCount = 0;
    const int windows = windowsSinceClear(now_ + block_, block_);
    for (int s : {activeSlot_, 1 - activeSlot_}) {
        if (s != activeSlot_ && !changing_)
            continue;
        zero.dropped[s] = false;
        zero.sums[s] = std::max(std::min(lanes_[0].levels[0].used[s], windows) - 1, 0);
        zero.slots[zero.slotCount++] = s;
        zero.steps += productSteps(zero.sums[s]);
        for (int c = 0; c < channels_; ++c)
            lanes_[c].levels[0].output[s].clear();
    }
}

void LiveConvolver::runPresumStep(int channels) noexcept
{
    const Level& zero = levels_[0];
    int j = levels_[0].step++;
    for (int i = 0; i < zero.slotCount; ++i) {
        const int s = zero.slots[i];
        const int sumSteps = productSteps(zero.sums[s]);
        if (j >= sumSteps) {
            j -= sumSteps;
            continue;
        }
        if (zero.dropped[s])
            return;
        const int first = 1 + productsPerStep * j;
        for (int c = 0; c < channels; ++c) {
            LevelData& data = lanes_[c].levels[0];
            kernels_->accumulateSpectra(data.output[s].data(), data.delayLine.data(),
                                        data.spectra[s].data() + at(first, spectrumLength_),
                                        std::min(productsPerStep, zero.sums[s] + 1 - first),
                                        wrap(zero.delayIndex - first, zero.partitions), zero.partitions,
                                        spectrumLength_);
        }
        return;
    }
}

void LiveConvolver::blockEnd(int channels) noexcept
{
    const int b = block_;
    const int active = activeSlot_;
    const int next = 1 - active;
    Level& zero = levels_[0];
    bool presummed[2] = {false, false};
    if (levelCount_ > 0) {
        while (zero.step < zero.steps)
            runPresumStep(channels);
        for (int i = 0; i < zero.slotCount; ++i)
            presummed[zero.slots[i]] = !zero.dropped[zero.slots[i]];
    }
    for (int c = 0; c < channels; ++c) {
        Lane& lane = lanes_[c];
        float* history = lane.history.data();
        if (levelCount_ == 0) {
            std::fill(lane.tails[active].begin(), lane.tails[active].end(), 0.0f);
            if (changing_)
                std::fill(lane.tails[next].begin(), lane.tails[next].end(), 0.0f);
        } else {
            const int d = levels_[0].delayIndex;
            if (!wholeBlock_)
                audioFft_.forward(history, lane.levels[0].delayLine.data() + at(d, spectrumLength_),
                                  SpectrumLayout::grouped);
            levelZeroTail(lane, active, d, now_, presummed[active]);
            if (changing_)
                levelZeroTail(lane, next, d, now_, presummed[next]);
        }
        std::memmove(history, history + b, static_cast<std::size_t>(b) * sizeof(float));
    }
    if (levelCount_ > 0) {
        zero.delayIndex = (zero.delayIndex + 1) % zero.partitions;
        startPresums();
    }

    for (int k = 1; k < levelCount_; ++k)
        if (now_ % levels_[k].size == 0) {
            finishPeriod(k, channels);
            startPeriod(levels_[k], now_);
        }
    // The longer levels' share of the block that starts now.
    for (int c = 0; c < channels; ++c)
        for (int s : {active, next}) {
            if (s == next && !changing_)
                continue;
            float* tail = lanes_[c].tails[s].data();
            for (int k = 1; k < levelCount_; ++k) {
                const Level& level = levels_[k];
                if (!level.heard[s])
                    continue;
                const float* part = lanes_[c].levels[k].output[s].data() + at(level.playing, level.size) +
                                    static_cast<std::size_t>(now_ % level.size);
                for (int i = 0; i < b; ++i)
                    tail[i] += part[i];
            }
        }
}

void LiveConvolver::startPeriod(Level& level, std::int64_t start) noexcept
{
    level.periodStart = start;
    level.step = 0;
    level.slotCount = 0;
    level.segmentCount = 0;
    level.steps = 0;
    level.paceFrom = start;
    level.paceStep = 0;
    const int k = static_cast<int>(&level - levels_);
    addSlot(level, k, activeSlot_);
    if (changing_)
        addSlot(level, k, 1 - activeSlot_);
}

// The slot's sum for this period joins the steps; those not yet run are spread
// over what is left of the period.
void LiveConvolver::addSlot(Level& level, int k, int slot) noexcept
{
    level.dropped[slot] = false;
    level.sums[slot] = std::min(lanes_[0].levels[k].used[slot], windowsSinceClear(level.periodStart, level.size));
    if (level.sums[slot] <= 0)
        return;
    level.slots[level.slotCount++] = slot;
    // The windows of the sum, ending at the period's start and the sums - 1
    // before it, that are not made yet.
    const std::int64_t size = level.size;
    const std::int64_t last = level.periodStart;
    const std::int64_t first = last - (level.sums[slot] - 1) * size;
    auto make = [&level, size](std::int64_t from, std::int64_t to) {
        if (from > to)
            return;
        const auto windows = static_cast<std::int32_t>((to - from) / size + 1);
        const std::int32_t length = windows * (2 + level.passes); // load, passes, store
        level.segments[level.segmentCount++] = {from, windows, -1, length};
        level.steps += length;
    };
    if (level.validTo + size < first) {
        make(first, last);
        level.validFrom = first;
    } else {
        if (first < level.validFrom)
            make(first, level.validFrom - size);
        make(level.validTo + size, last);
        level.validFrom = std::min(level.validFrom, first);
    }
    level.validTo = last;
    // Older windows' places in the delay line hold newer ones.
    level.validFrom = std::max(level.validFrom, last - (level.partitions - 1) * size);
    const std::int32_t length = productSteps(level.sums[slot]) + 2 + level.passes; // products, load, passes, store
    level.segments[level.segmentCount++] = {0, 0, slot, length};
    level.steps += length;
    level.paceFrom = now_;
    level.paceStep = level.step;
}

void LiveConvolver::finishPeriod(int k, int channels) noexcept
{
    Level& level = levels_[k];
    while (level.step < level.steps)
        runStep(k, channels);
    level.playing ^= 1;
    level.heard[0] = level.heard[1] = false;
    for (int i = 0; i < level.slotCount; ++i)
        level.heard[level.slots[i]] = !level.dropped[level.slots[i]];
    level.delayIndex = (level.delayIndex + 1) % level.partitions;
}

void LiveConvolver::runSteps(int channels, int n) noexcept
{
    // The level-0 presums by the position in the block, done by the start of
    // the last call before its end.
    if (levelCount_ > 0) {
        Level& zero = levels_[0];
        const std::int64_t due = std::min<std::int64_t>(
            zero.steps, static_cast<std::int64_t>(zero.steps) * blockPosition_ / std::max(block_ - n, 1));
        while (zero.step < due)
            runPresumStep(channels);
    }
    // Each longer level's steps as an even share of its period, by the time elapsed.
    for (int k = 1; k < levelCount_; ++k) {
        Level& level = levels_[k];
        const std::int64_t left = level.periodStart + level.size - level.paceFrom;
        const std::int64_t due =
            level.paceStep + (level.steps - level.paceStep) * (now_ - level.paceFrom) / std::max<std::int64_t>(left, 1);
        while (level.step < due)
            runStep(k, channels);
    }
}

void LiveConvolver::runStep(int k, int channels) noexcept
{
    Level& level = levels_[k];
    int j = level.step++;
    const int passes = level.passes;
    const int size = level.size;
    const int window = 2 * size;
    const Level::Segment* segment = nullptr;
    for (int i = 0; i < level.segmentCount && !segment; ++i) {
        if (j < level.segments[i].length)
            segment = &level.segments[i];
        else
            j -= level.segments[i].length;
    }
    if (!segment)
        return;
    if (segment->slot < 0) {
        // A window [E - 2L, E) that lies in one piece of the doubled ring.
        const int sub = j % (passes + 2);
        const std::int64_t end = segment->firstEnd + static_cast<std::int64_t>(j / (passes + 2)) * size;
        for (int c = 0; c < channels; ++c) {
            Lane& lane = lanes_[c];
            LevelData& data = lane.levels[k];
            if (sub == 0) {
                data.fft.loadForward(lane.ring.data() + static_cast<std::size_t>((end - window) & (ringSize_ - 1)));
            } else if (sub <= passes) {
                data.fft.forwardPass(sub - 1);
            } else {
                const int back = static_cast<int>((level.periodStart - end) / size);
                data.fft.storeForward(data.delayLine.data() +
                                      at(wrap(level.delayIndex - back, level.partitions), window));
            }
        }
        return;
    }
    const int s = segment->slot;
    if (level.dropped[s])
        return;
    const int sumSteps = productSteps(level.sums[s]);
    for (int c = 0; c < channels; ++c) {
        LevelData& data = lanes_[c].levels[k];
        if (j < sumSteps) {
            if (j == 0)
                data.accumulator.clear();
            const int first = productsPerStep * j;
            kernels_->accumulateSpectra(data.accumulator.data(), data.delayLine.data(),
                                        data.spectra[s].data() + at(first, window),
                                        std::min(productsPerStep, level.sums[s] - first),
                                        wrap(level.delayIndex - first, level.partitions), level.partitions, window);
        } else if (j == sumSteps) {
            data.fft.loadInverse(data.accumulator.data());
        } else if (j <= sumSteps + passes) {
            data.fft.inversePass(j - sumSteps - 1);
        } else {
            // The second half of the window is the output of [T + L, T + 2L).
            data.fft.storeInverse(data.output[s].data() + at(1 - level.playing, size), size, size);
        }
    }
}

} // namespace tq
