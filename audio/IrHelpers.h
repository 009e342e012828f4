#pragma once

// Small operations on impulse responses shared by the mixer, the IR import,
// the DI recorder, the export and the pack builder: automatic alignment of a
// take's channels to a reference, onsets, whole-sample shifts, padding and
// peak normalisation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

// The best alignment of one response to the reference. The zero value means
// that none was found.
struct Alignment
{
    double shift = 0.0;    // the amount to move the response by (the negative of the best lag)
    bool inverted = false; // the best match has a negative correlation: flip the polarity
    double match = 0.0;    // the normalised correlation at the best lag, 0 … 1
};

// For every response of a take, the shift in milliseconds within ±maxShiftMs
// and the polarity that best match the reference response, by normalised
// cross-correlation around their onsets. The reference's own entry, and that of
// an empty response, is zero; all are zero when refIndex is out of range.
std::vector<Alignment> alignByCorrelation(const std::vector<std::vector<float>>& irs, double rate,
                                          std::size_t refIndex, double maxShiftMs);

// The alignment of `other` to `ref` (both at `rate`) in samples, searching
// lags within ±maxLag over at most `window` samples from just before the
// earlier onset.
Alignment xcorrAlign(std::span<const double> ref, std::span<const double> other, int maxLag,
                     std::size_t window, double rate);

// Where a response at `rate` begins: firstArrival at -40 dB with a pre-roll
// of 8 samples; 0 for an empty response.
std::size_t onsetOf(const std::vector<float>& ir, double rate);
std::size_t onsetOf(const std::vector<double>& ir, double rate);

// `length` samples of x moved by `shift` (positive delays), zeros elsewhere.
std::vector<double> shiftWhole(const std::vector<double>& x, std::int64_t shift, std::size_t length);

// Extends every channel with zeros to the length of the longest; nothing is cut.
void padToLongest(std::vector<std::vector<float>>& channels);

// Scales to a peak of 0.98; a silent buffer is left unchanged.
void normalise(std::vector<float>& samples);

} // namespace tq
