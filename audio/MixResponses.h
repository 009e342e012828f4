#pragma once

// The curves the mixer and the review page draw for a take: each strip as
// processed, which strips are heard, the mix, and how far the coherent sum of
// the strips departs from the plain power sum of their curves (the comb
// filtering of phase and time differences between microphones).

#include "audio/Spectrum.h"
#include "kit/blend/BlendParams.h"

#include <span>
#include <vector>

namespace tarn {

struct MixResponses
{
    std::vector<std::vector<double>> stripCurves; // dB, one per strip
    std::vector<bool> audible;                    // one per strip
    std::vector<double> mixCurve;                 // the mix with its master, dB
    std::vector<double> interactionCurve;         // mix without master minus the power sum, dB
};

// All four curves at absolute levels (peakAtZero is ignored). Empty when there
// are no responses, the strip count differs, the rate is not positive and
// finite, or any response is empty. Non-finite settings are replaced by the
// neutral ones (0 dB, 0°, 0 ms, 80 Hz, 8000 Hz).
MixResponses makeMixResponses(std::span<const std::vector<float>> irs,
                              std::span<const korvex::blend::Strip> strips,
                              const korvex::blend::Master& master, double rate,
                              tq::SpectrumOptions options);

} // namespace tarn
