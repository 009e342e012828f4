/*
 * Fills each device block from one sound source and meters the inputs. The callback tries capture,
 * second playback and source in turn; the first to return true has dealt with the outputs, and
 * noise or silence is left for when none does. A slot changes hands through one atomic word: the
 * audio thread sets the busy bit for the length of a block, and the message thread learns from
 * take and start whether it may touch the data. Second playback and auditioned samples also feed
 * the scope through push.
 */
#include "audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarn {
namespace {

// The same signal to every output: written into the first channel that the
// device gives, then copied to the others.
class Outputs {
public:
    Outputs(float* const* outputs, int count) noexcept : outputs_(outputs), count_(std::max(count, 0))
    {
        // Stops at the first channel that is not null. With none, set, clear and fanOut all do
        // nothing.
        for (int i = 0; i < count_ && first_ == nullptr; ++i)
            first_ = outputs_[i];
    }

    void set(int i, float v) noexcept
    {
        if (first_ != nullptr)
            first_[i] = v;
    }

    void clear(int from, int to) noexcept
    {
        if (first_ != nullptr && to > from)
            std::memset(first_ + from, 0, static_cast<std::size_t>(to - from) * sizeof(float));
    }

    // Copies samples [0, n) of the first channel to every other one.
    void fanOut(int n) const noexcept
    {
        if (first_ == nullptr || n <= 0)
            return;
        // A device may list the same buffer twice, and memcpy must not copy a buffer onto itself.
        for (int i = 0; i < count_; ++i)
            if (outputs_[i] != nullptr && outputs_[i] != first_)
                std::memcpy(outputs_[i], first_, static_cast<std::size_t>(n) * sizeof(float));
    }

private:
    float* const* outputs_;
    int count_;
    float* first_ = nullptr;
};

bool usable(const float* const* inputs, int numInputs, int channel) noexcept
{
    return channel >= 0 && channel < numInputs && inputs != nullptr && inputs[channel] != nullptr;
}

} // namespace

// ---------------------------------------------------------------- slot words

std::uint32_t AudioEngine::SlotWord::take() noexcept
{
    std::uint32_t w = word.load(std::memory_order_relaxed);
    // Only the busy bit survives. Taking a slot of kind 1 in the middle of a block returns
    // 0x80000001 and leaves 0x80000000, so start fails until the audio thread releases the slot. A
    // failed exchange reloads w, so the loop works on the current word.
    while (!word.compare_exchange_weak(w, w & busyBit, std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
    return w;
}

void AudioEngine::SlotWord::stop() noexcept
{
    word.fetch_and(busyBit, std::memory_order_acq_rel);
}

bool AudioEngine::SlotWord::start(std::uint32_t kind) noexcept
{
    std::uint32_t expected = 0;
    // Succeeds only from exactly 0, so a slot that already has a kind is refused as well. The
    // release order publishes the slot's data to the audio thread's acquire.
    return word.compare_exchange_strong(expected, kind & kindMask, std::memory_order_release,
                                        std::memory_order_relaxed);
}

bool AudioEngine::SlotWord::acquire(std::uint32_t& kind) noexcept
{
    std::uint32_t w = word.load(std::memory_order_acquire);
    // Goes round again only when the word changed meanwhile or the weak exchange failed without
    // cause; a cleared kind or a set busy bit ends it.
    while ((w & kindMask) != 0 && (w & busyBit) == 0) {
        if (word.compare_exchange_weak(w, w | busyBit, std::memory_order_acquire, std::memory_order_acquire)) {
            kind = w & kindMask;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- engine

AudioEngine::AudioEngine()
{
    for (auto& p : inputPeaks)
        p.store(0.0f, std::memory_order_relaxed);
}

AudioEngine::~AudioEngine() = default;

void AudioEngine::prepareSweep()
{
    auto settings = tq::captureSweepSettings(sampleRate, sweepLength);
    sweep = tq::makeSweep(settings);
    playback.assign(sweep.signal.begin(), sweep.signal.end());
}

void AudioEngine::deviceStartsOrStops() noexcept
{
    // The exchange reports the interruption only if a capture was running, and only once when a
    // stop is followed by a start.
    if (capturing.exchange(false, std::memory_order_acq_rel))
        interrupted.store(true, std::memory_order_release);
}

void AudioEngine::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    deviceStartsOrStops();
    if (device != nullptr) {
        sampleRate = device->getCurrentSampleRate();
        // The floor of 32 gives a non-empty scratch block even when the device reports a size of
        // 0. Without a device the former rate and size stay.
        blockSize = std::max(device->getCurrentBufferSizeSamples(), 32);
    }
    scratch.resize(static_cast<std::size_t>(blockSize), 0.0f);
    // The scratch block and the convolver get their memory here, so the callback has no need to
    // allocate.
    convolver.prepare(tq::LiveConvolver::blockFor(blockSize), longestIr, crossfadeSamples, 1);
    auditioning_ = false;
    ringing_ = 0;
    scopeIndex = 0;
    scopeCopyFull.store(false, std::memory_order_release);
    deviceStarts.fetch_add(1, std::memory_order_acq_rel);
}

void AudioEngine::audioDeviceStopped()
{
    deviceStartsOrStops();
}

void AudioEngine::audioDeviceError(const juce::String&) {}

void AudioEngine::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                   float* const* outputs, int numOutputs, int numSamples,
                                                   const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = std::max(numSamples, 0);
    meter(inputs, numInputs, n);
    // The second playback is tried only when no capture runs, so its position stands still during
    // a capture.
    if (runCapture(inputs, numInputs, outputs, numOutputs, n) || runSecondPlayback(outputs, numOutputs, n)) {
        // The audition, or the tail of one, is cut off.
        auditioning_ = false;
        ringing_ = 0;
        return;
    }
    if (runSource(inputs, numInputs, outputs, numOutputs, n))
        return;
    runNoiseOrSilence(outputs, numOutputs, n);
}

void AudioEngine::meter(const float* const* inputs, int numInputs, int n) noexcept
{
    if (inputs == nullptr)
        return;
    const int count = std::min(numInputs, meteredInputs);
    for (int i = 0; i < count; ++i) {
        const float* x = inputs[i];
        if (x == nullptr)
            continue;
        float block = 0.0f;
        // A NaN compares false inside std::max and leaves the block's peak as it was.
        for (int j = 0; j < n; ++j)
            block = std::max(block, std::abs(x[j]));
        // Only ever raised here: a reading taken by the timer meanwhile is not
        // written back.
        auto& peak = inputPeaks[static_cast<std::size_t>(i)];
        float seen = peak.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once the peak is stored or a value at
        // least as high is already there.
        while (block > seen && !peak.compare_exchange_weak(seen, block, std::memory_order_relaxed)) {
        }
    }
}

bool AudioEngine::runCapture(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                             int n) noexcept
{
    // Pairs with the release store that starts a capture, so the capture members are read as they
    // were written before it.
    if (!capturing.load(std::memory_order_acquire))
        return false;

    Outputs out(outputs, numOutputs);
    const auto played = static_cast<std::int64_t>(playback.size());
    const int microphones = std::clamp(microphoneCount, 0, maxMicrophones);
    std::int32_t k = capturePosition;
    for (int j = 0; j < n; ++j, ++k) {
        // Inputs first: a device may hand the same buffer as input and output.
        if (k < recordLength)
            for (int m = 0; m < microphones; ++m) {
                auto& recording = recordings[static_cast<std::size_t>(m)];
                // A recording shorter than recordLength is filled as far as it goes, never grown
                // on the audio thread.
                if (static_cast<std::size_t>(k) >= recording.size())
                    continue;
                const int c = inputMap[static_cast<std::size_t>(m)];
                // A missing input records zeros, which keeps the recordings aligned in time.
                recording[static_cast<std::size_t>(k)] = usable(inputs, numInputs, c) ? inputs[c][j] : 0.0f;
            }
        out.set(j, k < played ? static_cast<float>(playback[static_cast<std::size_t>(k)]) : 0.0f);
    }
    out.fanOut(n);
    capturePosition = k;
    // The end is checked once a block: with recordLength 1000 and blocks of 512, k reaches 1024 in
    // the second one, and its last 24 samples are played but not recorded.
    if (k >= recordLength) {
        // Cleared after the last sample is written and before captureDone is called, so whoever
        // sees false can read complete recordings.
        capturing.store(false, std::memory_order_release);
        if (captureDone)
            captureDone();
    }
    return true;
}

bool AudioEngine::runSecondPlayback(float* const* outputs, int numOutputs, int n) noexcept
{
    std::uint32_t kind = 0;
    if (!secondPlayback.acquire(kind))
        return false;

    Outputs out(outputs, numOutputs);
    const bool looping = loop.load(std::memory_order_relaxed);
    const std::int32_t length =
        std::clamp<std::int32_t>(secondPlayback.length, 0, static_cast<std::int32_t>(secondPlayback.samples.size()));
    std::int32_t q = secondPlayback.position;
    for (int j = 0; j < n; ++j) {
        // Wraps before reading, and only for a clip with samples. With length 100, position 90 and
        // a block of 20, a loop plays 90 to 99 and 0 to 9 and ends at 10; a one-shot plays 10
        // samples, then 10 of silence.
        if (q >= length && looping && length > 0)
            q = 0;
        if (q >= 0 && q < length) {
            const float v = tq::finiteOrZero(secondPlayback.samples[static_cast<std::size_t>(q++)]);
            out.set(j, v);
            push(v);
        } else {
            out.set(j, 0.0f);
        }
    }
    out.fanOut(n);
    secondPlayback.position = std::clamp(q, 0, length);
    // A mask of 0 makes the slot idle. kindMask drops only the busy bit, so a stop that came
    // during the block stays in force.
    secondPlayback.release(q >= length && !looping ? 0u : kindMask);
    return true;
}

bool AudioEngine::runSource(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                            int n) noexcept
{
    std::uint32_t kind = 0;
    const bool held = source.acquire(kind);
    // Neither a source nor a tail is left, so the block passes on to noise or silence.
    if (!held && ringing_ <= 0) {
        auditioning_ = false;
        return false;
    }
    const bool convolving = convolver.isPrepared() && convolver.channels() >= 1;
    if (held && (!auditioning_ || ringing_ > 0) && convolving)
        convolver.clear(); // a new audition: no earlier input may ring into it
    auditioning_ = true;

    const std::int32_t length =
        held ? std::clamp<std::int32_t>(source.length, 0, static_cast<std::int32_t>(source.samples.size())) : 0;
    std::int32_t q = held ? source.position : 0;
    const bool looping = loop.load(std::memory_order_relaxed);
    const int c = liveInputChannel.load(std::memory_order_relaxed);
    // Without a usable input channel the live source still runs, as silence, and the recorder
    // takes down zeros.
    const bool live = held && kind != 1 && usable(inputs, numInputs, c);
    std::uint32_t recorderKind = 0;
    // The recorder's data is touched only while the audio thread holds it.
    const bool recording = held && kind != 1 && recorder.acquire(recorderKind);
    const auto capacity = recording ? static_cast<std::int32_t>(recorder.samples.size()) : 0;

    // Pieces of the scratch block's size; without one (no device start yet) silence.
    Outputs out(outputs, numOutputs);
    float* s = scratch.data();
    const int piece = static_cast<int>(scratch.size());
    if (piece == 0)
        out.clear(0, n);
    for (int from = 0; piece > 0 && from < n; from += piece) {
        // With a scratch block of 512, a block of 1200 runs as 512, 512 and 176.
        const int count = std::min(piece, n - from);
        if (!held) {
            std::fill(s, s + count, 0.0f);
        } else if (kind == 1) {
            for (int i = 0; i < count; ++i) {
                if (q >= length && looping && length > 0)
                    q = 0;
                s[i] = q >= 0 && q < length ? tq::boundedSample(source.samples[static_cast<std::size_t>(q++)]) : 0.0f;
            }
        } else {
            for (int i = 0; i < count; ++i) {
                // When input and output share a buffer, nothing is overwritten before it is read:
                // each piece writes only positions it has already read, and fanOut waits until all
                // pieces are done.
                const float v = live ? tq::boundedSample(inputs[c][from + i]) : 0.0f;
                s[i] = v;
                // Once the recorder is full the live input plays on and further samples are not
                // kept.
                if (recording && recorder.position >= 0 && recorder.position < capacity)
                    recorder.samples[static_cast<std::size_t>(recorder.position++)] = v;
            }
        }
        if (convolving)
            convolver.process(&s, &s, 1, count);
        for (int i = 0; i < count; ++i) {
            out.set(from + i, s[i]);
            push(s[i]);
        }
    }
    out.fanOut(n);

    if (recording) {
        // The message thread reads the count while recording (the time shown).
        std::atomic_ref<std::int32_t>(recorder.recorded).store(recorder.position, std::memory_order_relaxed);
        // A full recorder stays at its kind and waits for the message thread.
        recorder.release(kindMask);
    }
    if (!held) {
        // A change of IR while the tail rings lets the longer of the two ring out.
        if (convolver.state() != 0)
            ringing_ = std::max(ringing_, convolver.ringLength());
        // A tail of 1000 samples in blocks of 512 goes to 488, then to -24, and the next block no
        // longer rings.
        ringing_ -= n;
        return true;
    }
    // Only a one-shot clip that ran out earns a tail. ringing_ is 0 while a source plays on, so
    // one stopped by the message thread falls silent with the next block.
    const bool finished = kind == 1 && q >= length && !looping;
    // Written before the release, since the message thread may own the slot's data right after it.
    source.position = std::clamp(q, 0, length);
    source.release(finished ? 0u : kindMask);
    // The clip's end rings out through the IR, as far as its last tap reaches.
    ringing_ = finished && convolving ? convolver.ringLength() : 0;
    return true;
}

void AudioEngine::runNoiseOrSilence(float* const* outputs, int numOutputs, int n) noexcept
{
    Outputs out(outputs, numOutputs);
    if (noiseOn.load(std::memory_order_relaxed)) {
        // A xorshift generator whose state carries over between blocks, so the noise does not
        // restart with each one. The state must not be 0, as it would then stay 0 and give a
        // constant.
        std::uint32_t x = noiseState;
        for (int j = 0; j < n; ++j) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The upper 24 bits, 0 to 16777215, become 0 to just under 2, then -1 to just under 1,
            // then -0.3 to just under 0.3.
            const float v = (static_cast<float>(x >> 8) * 0x1p-23f - 1.0f) * 0.3f;
            out.set(j, v);
        }
        noiseState = x;
    } else {
        out.clear(0, n);
    }
    out.fanOut(n);
}

void AudioEngine::push(float v) noexcept
{
    if (scopeIndex >= scopeSize) {
        // The flag says who owns scopeCopy: the audio thread writes it only while the flag is
        // down. If the last copy has not been taken yet, this full ring is dropped and filled
        // afresh, so the audio thread does not wait.
        if (!scopeCopyFull.load(std::memory_order_acquire)) {
            std::copy(scopeRing.begin(), scopeRing.end(), scopeCopy.begin());
            scopeCopyFull.store(true, std::memory_order_release);
        }
        scopeIndex = 0;
    }
    scopeRing[static_cast<std::size_t>(scopeIndex++)] = v;
}

} // namespace tarn
