#include "audio/LiveConvolver.h"

#include "audio/LiveKernels.h"

#include <algorithm>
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

void LiveConvolver::Lane::prepare(int block, int fftSize, int spectrumLength, int partitions)
{
    const auto b = static_cast<std::size_t>(block);
    const auto spectra = static_cast<std::size_t>(spectrumLength) * static_cast<std::size_t>(partitions);
    history.resize(static_cast<std::size_t>(fftSize));
    delayLine.resize(spectra);
    for (int s = 0; s < 2; ++s) {
        tails[s].assign(b, 0.0f);
        heads[s].resize(b);
        this->spectra[s].resize(spectra);
        used[s] = 0;
    }
}

void LiveConvolver::Lane::clearSignal() noexcept
{
    history.clear();
    delayLine.clear();
    for (auto& t : tails)
        std::fill(t.begin(), t.end(), 0.0f);
}

bool LiveConvolver::prepare(int block, int longest, int crossfade, int channels)
{
    prepared_ = false;
    if (channels != 1 || block <= 0 || (block & (block - 1)) != 0)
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
    accumulator_.resize(static_cast<std::size_t>(fftSize_));
    blockOutput_.resize(static_cast<std::size_t>(fftSize_));
    loaderWindow_.assign(static_cast<std::size_t>(fftSize_), 0.0f);
    for (int i = 0; i < channels_; ++i)
        lanes_[i].prepare(block_, fftSize_, spectrumLength_, partitions_);
    activeSlot_ = 0;
    blockPosition_ = 0;
    delayIndex_ = 0;
    crossfadePosition_ = 0;
    crossfadeLengthInUse_ = crossfadeLength_;
    state_.store(0, std::memory_order_release);
    lanesInUse_ = 0;
    prepared_ = true;
    return true;
}

bool LiveConvolver::setIr(const float* ir, int length)
{
    if (!prepared_ || state_.load(std::memory_order_acquire) != 0)
        return false;
    const int idle = 1 - activeSlot_;
    for (int i = 0; i < channels_; ++i)
        buildIr(lanes_[i], idle, ir, std::max(length, 0));
    state_.store(1, std::memory_order_release);
    return true;
}

void LiveConvolver::buildIr(Lane& lane, int slot, const float* ir, int length)
{
    const int b = block_;
    float* head = lane.heads[slot].data();
    for (int i = 0; i < b; ++i)
        head[b - 1 - i] = i < length ? ir[i] : 0.0f;

    const int parts = length <= b ? 0 : (length - 1) / b;
    const int n = std::min(parts, partitions_);
    float* window = loaderWindow_.data();
    for (int j = 0; j < n; ++j) {
        std::fill(loaderWindow_.begin(), loaderWindow_.end(), 0.0f);
        const int first = b * (j + 1);
        const int count = std::min(b, length - first);
        std::copy(ir + first, ir + first + count, window);
        loaderFft_.forward(window, lane.spectra[slot].data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(spectrumLength_),
                           SpectrumLayout::grouped);
    }
    lane.used[slot] = n;
}

void LiveConvolver::process(const float* const* inputs, float* const* outputs, int channels, int n) noexcept
{
    if (!prepared_ || n <= 0)
        return;
    channels = std::clamp(channels, 0, channels_);
    for (int i = channels; i < lanesInUse_; ++i)
        lanes_[i].clearSignal();
    lanesInUse_ = channels;
    if (channels == 0)
        return;

    int state = state_.load(std::memory_order_acquire);
    if (state == 1) {
        crossfadePosition_ = 0;
        crossfadeLengthInUse_ = crossfadeLength_;
        for (int i = 0; i < channels; ++i)
            primeNext(lanes_[i], 1 - activeSlot_);
        state_.store(2, std::memory_order_relaxed);
        state = 2;
    }
    if (state == 2)
        processCrossfade(inputs, outputs, channels, n);
    else
        processSteady(inputs, outputs, channels, 0, n);
}

void LiveConvolver::processSteady(const float* const* inputs, float* const* outputs, int channels, int from, int n) noexcept
{
    const int b = block_;
    const int active = activeSlot_;
    int a = from;
    while (a < n) {
        const int chunk = std::min(n - a, b - blockPosition_);
        for (int c = 0; c < channels; ++c) {
            Lane& lane = lanes_[c];
            float* history = lane.history.data();
            std::copy(inputs[c] + a, inputs[c] + a + chunk, history + b + blockPosition_);
            kernels_->fir(lane.heads[active].data(), history + blockPosition_ + 1,
                          lane.tails[active].data() + blockPosition_, outputs[c] + a, chunk, b);
        }
        a += chunk;
        blockPosition_ += chunk;
        if (blockPosition_ == b) {
            blockPosition_ = 0;
            advanceBlock(channels, false);
        }
    }
}

void LiveConvolver::processCrossfade(const float* const* inputs, float* const* outputs, int channels, int n) noexcept
{
    const int b = block_;
    const int length = crossfadeLengthInUse_;
    const float denominator = static_cast<float>(std::max(length - 1, 1));
    int a = 0;
    while (a < n) {
        const int active = activeSlot_;
        const int next = 1 - active;
        const int chunk = std::min({n - a, b - blockPosition_, length - crossfadePosition_});
        for (int c = 0; c < channels; ++c) {
            Lane& lane = lanes_[c];
            float* history = lane.history.data();
            std::copy(inputs[c] + a, inputs[c] + a + chunk, history + b + blockPosition_);
            kernels_->firFade(lane.heads[active].data(), lane.heads[next].data(), history + blockPosition_ + 1,
                              lane.tails[active].data() + blockPosition_, lane.tails[next].data() + blockPosition_,
                              outputs[c] + a, chunk, b, crossfadePosition_, denominator);
        }
        a += chunk;
        blockPosition_ += chunk;
        if (blockPosition_ == b) {
            blockPosition_ = 0;
            advanceBlock(channels, true);
        }
        crossfadePosition_ += chunk;
        if (crossfadePosition_ >= length) {
            activeSlot_ = next;
            // Hands the former slot back to setIr (which loads with acquire).
            state_.store(0, std::memory_order_release);
            processSteady(inputs, outputs, channels, a, n);
            return;
        }
    }
}

void LiveConvolver::accumulate(const Lane& lane, int slot, int newest) noexcept
{
    kernels_->accumulateSpectra(accumulator_.data(), lane.delayLine.data(), lane.spectra[slot].data(),
                                lane.used[slot], newest, partitions_, spectrumLength_);
}

void LiveConvolver::macBlock(Lane& lane, int slot) noexcept
{
    auto& tail = lane.tails[slot];
    if (lane.used[slot] <= 0) {
        std::fill(tail.begin(), tail.end(), 0.0f);
        return;
    }
    accumulate(lane, slot, delayIndex_);
    audioFft_.inverse(accumulator_.data(), blockOutput_.data(), SpectrumLayout::grouped);
    std::copy(blockOutput_.data() + block_, blockOutput_.data() + 2 * block_, tail.begin());
}

void LiveConvolver::primeNext(Lane& lane, int slot) noexcept
{
    auto& tail = lane.tails[slot];
    if (lane.used[slot] <= 0 || partitions_ <= 0) {
        std::fill(tail.begin(), tail.end(), 0.0f);
        return;
    }
    // The window of the block that has just ended sits one before the index.
    accumulate(lane, slot, wrap(delayIndex_ - 1, partitions_));
    audioFft_.inverse(accumulator_.data(), blockOutput_.data(), SpectrumLayout::grouped);
    std::copy(blockOutput_.data() + block_, blockOutput_.data() + 2 * block_, tail.begin());
}

void LiveConvolver::advanceBlock(int channels, bool both) noexcept
{
    const int b = block_;
    const int active = activeSlot_;
    for (int c = 0; c < channels; ++c) {
        Lane& lane = lanes_[c];
        float* history = lane.history.data();
        if (partitions_ <= 0) {
            std::fill(lane.tails[active].begin(), lane.tails[active].end(), 0.0f);
            if (both)
                std::fill(lane.tails[1 - active].begin(), lane.tails[1 - active].end(), 0.0f);
        } else {
            float* slot = lane.delayLine.data() + static_cast<std::size_t>(delayIndex_) * static_cast<std::size_t>(spectrumLength_);
            audioFft_.forward(history, slot, SpectrumLayout::grouped);
            macBlock(lane, active);
            if (both)
                macBlock(lane, 1 - active);
        }
        std::memmove(history, history + b, static_cast<std::size_t>(b) * sizeof(float));
    }
    if (partitions_ > 0)
        delayIndex_ = (delayIndex_ + 1) % partitions_;
}

} // namespace tq
