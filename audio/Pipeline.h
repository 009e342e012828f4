#pragma once

// The capture pipeline: the recordings of one sweep (one per microphone) become
// impulse responses. Every channel is gated and deconvolved with the sweep's
// inverse filter; each response's onset is found; all are cut from one common
// start, so that the arrival-time differences between the microphones
// survive, and scaled by one common gain, so that their level differences
// survive too. One failed channel rejects the whole set.

#include "audio/Gates.h"
#include "audio/Sweep.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

struct CaptureResult
{
    bool ok = false;                          // every channel passed and the responses were made
    std::vector<tq::GateReport> reports;      // one per recording, in recording order
    std::vector<std::vector<double>> irs;     // one per recording, all of one length, scaled by gain
    std::vector<std::int64_t> delays;         // onset minus the common start
    std::vector<std::uint64_t> latencies;     // onset minus the zero-lag index (0 when earlier)
    std::uint64_t start = 0;                  // the smallest onset, an index into the deconvolution
    double gain = 1.0;                        // the one factor applied to every response
};

} // namespace tarn

namespace tq {

struct Onset
{
    std::size_t onset = 0;
    std::size_t peakIndex = 0;
    double peak = 0.0;
};

struct ChannelIr
{
    std::vector<double> ir; // the full deconvolution
    std::size_t onset = 0;
    std::size_t latency = 0;
    double rate = 0.0;      // the sweep's rate
};

struct AlignedIrs
{
    std::vector<std::vector<double>> irs;
    std::vector<std::int64_t> delays;
    std::size_t start = 0;
};

// Turns the recordings (each as long as the sweep's signal) into responses of
// rate * irSeconds samples. The same inputs give the same bits whatever the
// number of cores and whichever channel finishes first. Only running out of
// memory throws.
tarn::CaptureResult run(const std::vector<std::vector<double>>& recordings, const Sweep& sweep,
                        double rate, double irSeconds);

// Where the response in `x` (sampled at `rate`) first arrives, searched from
// `from`: back from the peak over the stretch at or above thresholdDb relative
// to the peak, across dips shorter than a millisecond, then `preRoll` samples
// earlier (never before `from`). The walk runs on a copy limited to 300 Hz ..
// 10 kHz, so that the pre-ringing a sweep's band edges leave before the arrival
// does not count as response; samples before `from` (up to 50 ms) settle that
// copy, and when there are enough of them the threshold stays 5 times above
// their noise. A rate that is no positive number walks `x` itself and stops at
// the first sample below the threshold. peakIndex and peak are x's own.
Onset detectOnset(std::span<const double> x, double thresholdDb, std::size_t preRoll,
                  std::size_t from, double rate);

// Where a response without a lead-in (an imported IR, a stored one) first
// arrives: the walk of detectOnset from its first sample on the same
// analysis copy, but with the noise floor measured where there is no response
// (the RMS of its quietest millisecond blocks; the threshold stays 5 times
// above it), and an earlier, quieter sound kept however long the silence
// before the louder one: the earliest two samples at or above the threshold
// no further apart than a millisecond start the stretch. A rate that is no
// positive number gives detectOnset's walk on `x` itself.
Onset firstArrival(std::span<const double> x, double thresholdDb, std::size_t preRoll, double rate);

// Cuts every channel's response to `length` samples from the earliest onset;
// samples past a response's end are zeros.
AlignedIrs alignOnsets(std::span<const ChannelIr> channels, std::size_t length);

namespace detail {

// run on at most `threads` threads (0: as many as useful).
tarn::CaptureResult run(const std::vector<std::vector<double>>& recordings, const Sweep& sweep,
                        double rate, double irSeconds, unsigned threads);

} // namespace detail

} // namespace tq
