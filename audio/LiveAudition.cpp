/*
 * Keeps the requests of a live audition until the audio thread lets go of what they need.
 * SampleRecorder queues a clip, a source kind and a recording request; LiveIr queues an IR that
 * the convolver refused. Each is tried at once or on a tick and stays queued on failure, so
 * nothing here blocks. auditionTick drives the retries, and a newer request replaces the one still
 * waiting.
 */
#include "audio/LiveAudition.h"

#include "audio/Resample.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarn {

SampleRecorder::SampleRecorder(AudioEngine& engine) noexcept
    : secondPlayback(&engine.secondPlayback), source(&engine.source), recorder(&engine.recorder)
{
}

std::uint64_t SampleRecorder::capacityAt(double rate) noexcept
{
    // The negated comparison also turns away NaN, which llround cannot convert. At 48000 Hz the
    // result is 2880000 samples.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return 0;
    return static_cast<std::uint64_t>(std::llround(rate * 60.0));
}

void SampleRecorder::arm()
{
    if (!armRequested || saving)
        return;
    const auto length = static_cast<std::size_t>(
        std::min<std::uint64_t>(wantedLength, static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())));
    // Resizing may free the memory the audio thread writes to, so the slot has to be taken first.
    // A buffer that already has the right size is reused without being zeroed.
    if (recorder->samples.size() != length) {
        if ((recorder->take() & AudioEngine::busyBit) != 0)
            return;
        recorder->position = 0;
        recorder->recorded = 0;
        recorder->samples.assign(length, 0.0f);
    }
    if ((recorder->take() & AudioEngine::busyBit) != 0)
        return;
    recorder->position = 0;
    recorder->recorded = 0;
    // The request is cleared only once the start succeeded; otherwise the next tick tries again.
    if (recorder->start(1))
        armRequested = false;
}

void SampleRecorder::stopAudition() noexcept
{
    // The waiting clip and kind go too, or the next serve() would start the audition again.
    pendingClip.clear();
    clipPending = false;
    pendingKind = 0;
    source->stop();
}

bool SampleRecorder::auditioning() const noexcept
{
    return source->kind() != 0 || pendingKind != 0 || clipPending;
}

std::int32_t SampleRecorder::currentKind() const noexcept
{
    // A waiting kind wins over the one playing, so the answer is what was asked for last.
    return pendingKind != 0 ? pendingKind : static_cast<std::int32_t>(source->kind());
}

namespace {

// The caller must have taken the slot and found it not busy. The slot's buffer is never resized
// here: a longer clip is cut to it.
void copyInto(AudioEngine::Slot& slot, const std::vector<float>& clip) noexcept
{
    const std::size_t n = std::min(clip.size(), slot.samples.size());
    std::copy_n(clip.begin(), n, slot.samples.begin());
    slot.length = static_cast<std::int32_t>(n);
    slot.position = 0;
}

} // namespace

void SampleRecorder::handOver(std::vector<float> clip)
{
    pendingClip.clear();
    clipPending = false;
    // A waiting kind is dropped as well, and copying starts nothing, so startKind has to be called
    // after handOver, not before.
    pendingKind = 0;
    if ((source->take() & AudioEngine::busyBit) != 0) {
        pendingClip = std::move(clip);
        clipPending = true;
        return;
    }
    copyInto(*source, clip);
}

void SampleRecorder::startKind(std::int32_t kind) noexcept
{
    pendingKind = 0;
    // While a clip waits the slot is not even tried: starting now would play what it held before.
    if (clipPending || (source->take() & AudioEngine::busyBit) != 0)
        pendingKind = kind;
    else
        source->start(static_cast<std::uint32_t>(kind));
}

void SampleRecorder::serve() noexcept
{
    if (clipPending) {
        // Returning here holds the kind back too, which keeps the order of clip first, then start.
        if ((source->take() & AudioEngine::busyBit) != 0)
            return;
        copyInto(*source, pendingClip);
        pendingClip = {};
        clipPending = false;
    }
    if (pendingKind != 0) {
        if ((source->take() & AudioEngine::busyBit) != 0)
            return;
        source->start(static_cast<std::uint32_t>(pendingKind));
        pendingKind = 0;
    }
}

std::int32_t SampleRecorder::recordedSoFar() const noexcept
{
    // The audio thread writes this plain integer, hence the atomic_ref. The relaxed load gives a
    // progress count only and does not order access to the samples themselves.
    return std::atomic_ref<std::int32_t>(recorder->recorded).load(std::memory_order_relaxed);
}

float unitEnergyGain(std::span<const float> ir) noexcept
{
    double e = 0.0;
    for (const float v : ir)
        e += static_cast<double>(v) * v;
    // An IR of {3, 4} has energy 25 and gets 0.2. A NaN sum fails the comparison and gives 1.
    return e > 0.0 ? static_cast<float>(1.0 / std::sqrt(e)) : 1.0f;
}

std::vector<float> playbackIr(const AuditionTake& take, double deviceRate)
{
    if (take.channelIrs.empty())
        return {};
    std::vector<float> ir;
    // Without a strip for each channel the mix does not apply to this take. If the counts match
    // but renderMix is unset, the IR stays empty, which reload plays as silence.
    if (take.strips != take.channelIrs.size())
        ir = take.channelIrs.front();
    else if (take.renderMix)
        ir = take.renderMix();
    if (!(deviceRate > 0.0))
        deviceRate = take.rate;
    if (std::abs(take.rate - deviceRate) < 1.0)
        return ir;
    const std::vector<double> resampled = tq::resample(ir, take.rate, deviceRate);
    return std::vector<float>(resampled.begin(), resampled.end());
}

LiveIrLoad LiveIr::reload(AudioEngine& engine, SampleRecorder& recorder, const AuditionTake& take,
                          const AuditionLevel& level)
{
    std::vector<float> ir = level.bypass ? std::vector<float>{1.0f} : playbackIr(take, engine.sampleRate);
    // Checked after resampling, because a higher device rate lengthens the IR and the limit counts
    // device samples.
    if (ir.size() > static_cast<std::size_t>(liveIrLimit)) {
        recorder.stopAudition();
        return LiveIrLoad::tooLong;
    }
    if (!level.bypass && !ir.empty()) {
        const double master = std::pow(10.0, level.masterGainDb.value_or(0.0) / 20.0);
        const float monitor = level.monitorGain ? level.monitorGain(ir) : 1.0f;
        // Tested before the cast, since converting a double beyond float's range is undefined; NaN
        // fails the test too.
        if (master <= static_cast<double>(std::numeric_limits<float>::max())) {
            const float scale = monitor * static_cast<float>(master);
            for (float& v : ir)
                v *= scale;
        } else {
            ir.clear(); // beyond any float, or not a number
        }
    }
    // Silence in place of an IR that would leave the last one playing or turn
    // the output into NaN.
    if (ir.empty() || !tq::LiveConvolver::accepts(ir.data(), static_cast<int>(ir.size())))
        ir.assign(1, 0.0f);
    // The check above ran on the scaled samples, so a refusal here means a change is still
    // running. On success an older pending IR is dropped, or retry() would later put it over this
    // one.
    if (engine.convolver.setIr(ir.data(), static_cast<int>(ir.size()))) {
        pending_.clear();
        return LiveIrLoad::loaded;
    }
    pending_ = std::move(ir);
    return LiveIrLoad::pending;
}

bool LiveIr::retry(AudioEngine& engine)
{
    if (pending_.empty() || engine.convolver.state() != 0)
        return false;
    if (!engine.convolver.setIr(pending_.data(), static_cast<int>(pending_.size())))
        return false;
    pending_.clear();
    return true;
}

bool LiveIr::deviceStarted(const AudioEngine& engine) noexcept
{
    const std::uint32_t starts = engine.deviceStarts.load(std::memory_order_acquire);
    // Comparing counts rather than a flag folds several starts between two ticks into one reload.
    if (starts == starts_)
        return false;
    starts_ = starts;
    return true;
}

void auditionTick(AudioEngine& engine, SampleRecorder& recorder, LiveIr& liveIr, const std::function<void()>& reload)
{
    // deviceStarted comes first because it marks the start as seen even when nothing is
    // auditioning. The reload precedes serve(), so if it stops the audition, no waiting clip or
    // kind is started afterwards.
    if (liveIr.deviceStarted(engine) && recorder.auditioning() && reload)
        reload();
    recorder.serve();
    recorder.arm();
    liveIr.retry(engine);
}

} // namespace tarn
