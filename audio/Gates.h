#pragma once

// The checks a recorded sweep passes before it becomes impulse responses:
// whether the set as a whole can be processed (device rate, lengths), and per
// channel its peak level, clipping, non-finite samples, whether the sweep is
// present in its deconvolution, and its band signal-to-noise ratio. Nothing is
// thrown for bad input: problems come back as texts and reason codes.

#include "audio/Sweep.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tq {

struct GateParams
{
    double clipLevel = 0.999;
    std::int32_t clipRun = 3;
    double minPeakToNoise = 1000.0;
    double bandLoHz = 100.0;
    double bandHiHz = 6000.0;
};

enum class GateReason : std::int32_t
{
    None = 0,
    EmptyRecording = 1,
    NonFinite = 2,
    Clipped = 3,
    NotDetected = 4,
};

// "" for None, else the reason as the user reads it.
std::string gateReasonText(GateReason reason);

struct GateMeasures
{
    bool ok = false;
    GateReason reason = GateReason::None;
    bool clipped = false;
    double peakDbfs = -120.0;
    std::int32_t clipRun = 0; // the longest run found
    bool detected = false;
    double gateSnr = 0.0;     // linear peak-to-noise ratio of the deconvolution
    double snrDb = 0.0;       // band signal-to-noise ratio of the recording
    std::uint64_t irPeakIndex = 0;
};

struct GateReport
{
    bool ok = false;
    bool clipped = false;
    double peakDbfs = -120.0;
    std::int32_t clipRun = 0;
    bool detected = false;
    double gateSnr = 0.0;
    double snrDb = 0.0;
    std::uint64_t irPeakIndex = 0;
    std::string reason;
};

// Empty when the set can be processed, else what is wrong with it: the device
// rate no longer the sweep's, nothing recorded, or a channel whose length is
// not the sweep's signal length.
std::string recordingProblem(const Sweep& sweep, double deviceRate,
                             const std::vector<std::vector<double>>& recordings);

// One channel's gates with the given limits (the capture uses 0.999, 3, 1000).
GateReport gateCheck(std::span<const double> recording, const Sweep& sweep, double clipLevel,
                     int clipRun, double minPeakToNoise);

// The measuring step; of the sweep it uses only the inverse filter and the rate.
GateMeasures gateAnalysis(std::span<const double> recording, const Sweep& sweep,
                          const GateParams& params);

// The samples i with floor(n*a) <= i < floor(n*b), i < n.
std::vector<double> sliceFraction(std::span<const double> x, double a, double b);

// The energy of `x` between loHz and hiHz: the sum of squared magnitudes of
// the bins in the band, of a transform of at least 4096 points.
double bandEnergy(std::span<const double> x, double rate, double loHz, double hiHz);

namespace detail {

// gateAnalysis with the deconvolution left to the caller: `deconvolve` is
// called at most once, only when the samples pass and there is an inverse
// filter, and returns the full deconvolution (recording convolved with the
// inverse filter), which must stay valid until this returns.
GateMeasures gateAnalysis(std::span<const double> recording, double rate,
                          std::size_t inverseSize, const GateParams& params,
                          const std::function<std::span<const double>()>& deconvolve);

GateReport toReport(const GateMeasures& m);

} // namespace detail

} // namespace tq
