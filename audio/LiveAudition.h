#pragma once

// The live audition on the message thread: which IR the engine's live
// convolver gets and at what level, an IR it cannot take yet, and the start
// of a DI recording. The audio thread is reached only through the engine's
// slot words and the convolver's state word; whatever has to wait for it is
// tried again by the 20 Hz timer (auditionTick).

#include "audio/AudioEngine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

// The main component's handle on the engine's playback slots: the DI clip or
// source kind that waits for a busy source slot, and the DI recorder.
struct SampleRecorder {
    explicit SampleRecorder(AudioEngine& engine) noexcept;

    AudioEngine::Slot* secondPlayback;
    AudioEngine::Slot* source;
    AudioEngine::RecorderSlot* recorder;
    std::vector<float> pendingClip; // could not be copied into the source slot yet
    bool clipPending = false;
    std::int32_t pendingKind = 0;   // a source kind still to be started (1 clip, 2 live input); 0 none
    bool armRequested = false;      // a DI recording should start
    bool saving = false;            // the last recording is being saved; no new one may start
    std::uint64_t wantedLength = 0; // the recording's capacity in samples

    // A minute of recording at the rate.
    static std::uint64_t capacityAt(double rate) noexcept;

    // Starts the requested recording: the recorder's samples sized to the
    // wanted length (at most 2^31 - 1) and its kind set to recording. Nothing
    // unless requested or while saving; while the audio thread holds the
    // recorder nothing changes and the request stays for the next tick.
    void arm();

    // Ends the audition: the pending clip and kind are dropped and the source
    // slot is stopped.
    void stopAudition() noexcept;

    // A source plays, or waits to start.
    bool auditioning() const noexcept;
    // The source kind that plays or waits to start (1 clip, 2 live input; 0 none).
    std::int32_t currentKind() const noexcept;

    // Puts a clip into the source slot in place of what it held (which stops),
    // or, while the audio thread holds the slot, keeps it for the timer. What
    // waited before is dropped. At most the slot's size is copied.
    void handOver(std::vector<float> clip);
    // Starts that source kind, or leaves it for the timer while a clip waits
    // or the audio thread holds the slot.
    void startKind(std::int32_t kind) noexcept;
    // The timer's retry of both: the waiting clip once the slot is free, then
    // the waiting kind (not in the tick that found the slot held).
    void serve() noexcept;

    // The samples recorded so far (the audio thread's count after its last block).
    std::int32_t recordedSoFar() const noexcept;
};

// The longest IR the live convolver takes.
inline constexpr int liveIrLimit = AudioEngine::longestIr;

// The take in view as the audition hears it.
struct AuditionTake {
    std::span<const std::vector<float>> channelIrs;
    double rate = 0.0;      // the take's
    std::size_t strips = 0; // the mixer's channel strips
    // The mix in view at the take's rate (empty when it cannot be made).
    std::function<std::vector<float>()> renderMix;
};

// The audition's level: bypass plays the DI dry; otherwise the IR is scaled
// by the monitor gain of it (the level match, for an IR at the device rate)
// and by the master strip's gain.
struct AuditionLevel {
    bool bypass = false;
    std::optional<double> masterGainDb; // none without a master strip
    std::function<float(const std::vector<float>&)> monitorGain;
};

// The gain that scales the IR to unit energy (1 for a silent IR): the level
// match of an audition without a DI clip to match.
float unitEnergyGain(std::span<const float> ir) noexcept;

// The IR for the device rate: nothing without channel IRs; the mix when the
// strips match the channels, else the first channel; resampled from the
// take's rate unless the two lie within 1 Hz. A device rate that is not
// above 0 counts as the take's.
std::vector<float> playbackIr(const AuditionTake& take, double deviceRate);

enum class LiveIrLoad {
    loaded,  // the convolver fades to it
    pending, // a change still runs: the timer hands it over
    tooLong, // above liveIrLimit: the audition was stopped
};

// The live IR as the main component keeps it: the one the convolver refused
// while a change ran, and the device starts it has seen.
class LiveIr {
public:
    // Gives the convolver the IR of the take at the engine's rate (the unit
    // impulse when bypassed, never scaled). An IR that is empty, or holds a
    // sample or a gain that is not finite, plays as silence (a one-sample
    // zero IR), so that nothing of the last IR or a NaN is heard. An IR
    // above the limit stops the audition (SampleRecorder::stopAudition).
    LiveIrLoad reload(AudioEngine& engine, SampleRecorder& recorder, const AuditionTake& take,
                      const AuditionLevel& level);

    // Hands the pending IR over once the convolver has finished its change;
    // true when it did.
    bool retry(AudioEngine& engine);

    // True once for each new count of the engine's device starts.
    bool deviceStarted(const AudioEngine& engine) noexcept;

    const std::vector<float>& pending() const noexcept { return pending_; }
    void dropPending() noexcept { pending_.clear(); }

private:
    std::vector<float> pending_;
    std::uint32_t starts_ = 0;
};

// One tick of the 20 Hz timer for the audition: after a device start during
// an audition `reload` asks for the IR again (a start drops it, also at an
// unchanged rate); then the waiting clip and source kind, the recorder's
// arming and the pending IR are retried.
void auditionTick(AudioEngine& engine, SampleRecorder& recorder, LiveIr& liveIr, const std::function<void()>& reload);

} // namespace tarn
