/*
 * Aligns impulse responses to a reference and offers the plain buffer operations that go with it.
 * alignByCorrelation turns a limit in milliseconds into whole samples, runs xcorrAlign on each
 * non-empty response but the reference, and turns the found shift back into milliseconds.
 * xcorrAlign first compares onsets, then searches the lags around them. The functions share no
 * state, and an alignment that cannot be found comes back as the zero value, not as an error.
 */
#include "audio/IrHelpers.h"

#include "audio/Pipeline.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tq {
namespace {

constexpr double kOnsetDb = -40.0;
constexpr std::size_t kOnsetPreRoll = 8;
constexpr std::size_t kAlignWindow = 8192;
constexpr std::size_t kShortestWindow = 64;

// Both onsetOf overloads and xcorrAlign go through here, so an onset reported to a caller is the
// one the alignment search starts from.
std::size_t onsetIn(std::span<const double> x, double rate)
{
    return firstArrival(x, kOnsetDb, kOnsetPreRoll, rate).onset;
}

} // namespace

std::vector<Alignment> alignByCorrelation(const std::vector<std::vector<float>>& irs, double rate,
                                          std::size_t refIndex, double maxShiftMs)
{
    std::vector<Alignment> out(irs.size());
    if (irs.empty() || refIndex >= irs.size())
        return out;
    // Half away from zero; a lag that is no number or no positive count finds nothing.
    const double lag = std::round(maxShiftMs * rate / 1000.0);
    // 10 ms at 48000 Hz gives 480 lags to each side. The cap keeps the cast to int defined and
    // leaves room for negating the limit and stepping past it in the lag loop.
    const int maxLag = (lag >= 1.0) ? static_cast<int>(std::min(lag, static_cast<double>(INT_MAX / 2))) : 0;

    const auto& ref = irs[refIndex];
    if (!(rate > 0.0) || ref.empty())
        return out;
    const std::vector<double> reference(ref.begin(), ref.end());
    for (std::size_t i = 0; i < irs.size(); ++i) {
        if (i == refIndex || irs[i].empty())
            continue;
        const std::vector<double> other(irs[i].begin(), irs[i].end());
        const Alignment a = xcorrAlign(reference, other, maxLag, kAlignWindow, rate);
        // A response that lags the reference by 100 samples comes back with shift -100, which at
        // 48000 Hz is about -2.08 ms: it has to move earlier.
        out[i] = {1000.0 * a.shift / rate, a.inverted, a.match};
    }
    return out;
}

Alignment xcorrAlign(std::span<const double> ref, std::span<const double> other, int maxLag,
                     std::size_t window, double rate)
{
    if (ref.empty() || other.empty() || maxLag <= 0)
        return {};
    const std::size_t onsetRef = onsetIn(ref, rate);
    const std::size_t onsetOther = onsetIn(other, rate);
    const auto lagLimit = static_cast<std::size_t>(maxLag);
    // Onsets further apart than the limit cannot be brought together by an allowed lag, so no
    // lesser match is reported in their place.
    if ((onsetRef > onsetOther ? onsetRef - onsetOther : onsetOther - onsetRef) > lagLimit)
        return {};

    const std::size_t earlier = std::min(onsetRef, onsetOther);
    // The window opens maxLag before the earlier onset, or at 0. With onsets 1000 and 1100 and a
    // limit of 480 it starts at 520.
    const std::size_t h = earlier > lagLimit ? earlier - lagLimit : 0;
    const std::size_t shorter = std::min(ref.size(), other.size());
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (!(h + lagLimit < shorter))
        return {};
    // Leaves maxLag samples free at the end, so that even the largest positive lag reads inside
    // `other`. For h = 520, a limit of 480 and 9600 samples, 8600 remain and a window of 8192
    // fits.
    const std::size_t w = std::min(shorter - lagLimit - h, window);
    if (w < kShortestWindow)
        return {};

    double energy = 0.0;
    for (std::size_t k = 0; k < w; ++k)
        energy += ref[h + k] * ref[h + k];
    if (!(energy > 0.0) || !std::isfinite(energy))
        return {};
    const double rootEnergy = std::sqrt(energy);

    const auto otherLength = static_cast<std::int64_t>(other.size());
    double best = 0.0;
    int bestLag = 0;
    double bestC = 0.0;
    for (int g = -maxLag; g <= maxLag; ++g) {
        const std::int64_t start = static_cast<std::int64_t>(h) + g;
        // The k for which h + g + k lies inside `other`.
        const std::int64_t kFrom = std::max<std::int64_t>(0, -start);
        const std::int64_t kTo = std::min<std::int64_t>(static_cast<std::int64_t>(w), otherLength - start);
        double t = 0.0, c = 0.0;
        // Near the start a negative lag can reach before sample 0 of `other`; kFrom skips those
        // products, and t then holds only the energy of the overlap.
        for (std::int64_t k = kFrom; k < kTo; ++k) {
            const double o = other[static_cast<std::size_t>(start + k)];
            t += o * o;
            c += o * ref[h + static_cast<std::size_t>(k)];
        }
        if (!(t > 0.0))
            continue;
        // Dividing by both energies makes the score independent of level. The reference energy is
        // that of the whole window, so a lag with a cut overlap cannot score above 1; the sign is
        // left out here and decides the polarity at the end.
        const double r = std::abs(c) / (std::sqrt(t) * rootEnergy);
        if (std::isfinite(r) && r > best) { // among equals the most negative lag stays
            best = r;
            bestLag = g;
            bestC = c;
        }
    }
    if (!(best > 0.0))
        return {};
    return {-static_cast<double>(bestLag), bestC < 0.0, std::min(best, 1.0)};
}

std::size_t onsetOf(const std::vector<float>& ir, double rate)
{
    if (ir.empty())
        return 0;
    const std::vector<double> x(ir.begin(), ir.end());
    return onsetIn(x, rate);
}

std::size_t onsetOf(const std::vector<double>& ir, double rate)
{
    return ir.empty() ? 0 : onsetIn(ir, rate);
}

std::vector<double> shiftWhole(const std::vector<double>& x, std::int64_t shift, std::size_t length)
{
    std::vector<double> out(length, 0.0);
    const auto n = static_cast<std::int64_t>(x.size());
    // Besides saving the loop, this bounds the shift so that i - shift below cannot overflow.
    if (shift >= static_cast<std::int64_t>(length) || shift <= -n)
        return out; // nothing of x lands inside
    for (std::size_t i = 0; i < length; ++i) {
        // With three samples, shift 2 and length 4 the result is 0, 0, x[0], x[1].
        const std::int64_t from = static_cast<std::int64_t>(i) - shift;
        if (from >= 0 && from < n)
            out[i] = x[static_cast<std::size_t>(from)];
    }
    return out;
}

void padToLongest(std::vector<std::vector<float>>& channels)
{
    std::size_t longest = 0;
    for (const auto& c : channels)
        longest = std::max(longest, c.size());
    for (auto& c : channels)
        c.resize(longest, 0.0f);
}

void normalise(std::vector<float>& samples)
{
    double peak = 0.0;
    // std::max keeps the old peak when a sample is NaN, so such a sample does not affect the gain.
    for (float s : samples)
        peak = std::max(peak, std::abs(static_cast<double>(s)));
    if (!(peak > 0.0))
        return;
    for (float& s : samples)
        s = static_cast<float>(static_cast<double>(s) * 0.98 / peak);
}

} // namespace tq
