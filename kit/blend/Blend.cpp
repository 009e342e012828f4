/*
 * Mixes several impulse responses into one. Each audible strip goes through phase rotation,
 * filters, time shift and gain, in that order; the results are summed, and the master gain and
 * filters can follow. blend runs the whole chain and the other functions are its stages, which
 * keep no state between calls.
 */
#include "kit/blend/Blend.h"

#include "kit/blend/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace korvex::blend {
namespace {

constexpr double kShiftMsAtLeast = 0.005; // smaller shifts are left out

double gainOf(double db) { return std::pow(10.0, db / 20.0); }

} // namespace

void rotatePhase(std::vector<float>& ir, double degrees)
{
    // Angles under half a degree leave the response untouched and skip both transforms.
    if (ir.empty() || std::abs(degrees) < 0.5)
        return;
    const double phi = degrees * std::numbers::pi / 180.0;
    const std::size_t n = tq::detail::transformSize(ir.size());
    std::vector<std::complex<double>> x(n);
    for (std::size_t i = 0; i < ir.size(); ++i)
        x[i] = ir[i];
    tq::fft(x, -1);

    // The Hilbert transform's spectrum: -i on the positive frequencies, +i on
    // the negative ones, nothing at DC and Nyquist.
    x[0] = 0.0;
    const std::complex<double> minusI(0.0, -1.0), plusI(0.0, 1.0);
    // Bins k and n - k are a conjugate pair for real input. Turning them in opposite directions
    // keeps them so, which makes the inverse transform real.
    for (std::size_t k = 1; k < n / 2; ++k) {
        x[k] *= minusI;
        x[n - k] *= plusI;
    }
    x[n / 2] = 0.0;
    tq::fft(x, +1);

    const double c = std::cos(phi), s = std::sin(phi);
    for (std::size_t i = 0; i < ir.size(); ++i) {
        // Dividing by n undoes the scaling of the forward and inverse pair. A cosine has h equal
        // to the sine, so the next line gives cos(wt + phi); at 180 degrees the response is simply
        // inverted.
        const double h = x[i].real() / static_cast<double>(n);
        ir[i] = static_cast<float>(static_cast<double>(ir[i]) * c - h * s);
    }
}

std::vector<float> processStrip(const std::vector<float>& ir, const Strip& strip, double rate)
{
    std::vector<float> out = ir;
    rotatePhase(out, strip.phaseDeg);
    applyFilters(out, strip.hpf, strip.lpf, rate);
    // The shift is passed on in samples and may be fractional or negative: 1 ms at 48000 Hz is 48.
    if (std::abs(strip.shiftMs) > kShiftMsAtLeast)
        out = shiftFractional(out, strip.shiftMs / 1000.0 * rate);
    return out;
}

std::vector<float> stripOutput(const std::vector<float>& ir, const Strip& strip, double rate)
{
    std::vector<float> out = processStrip(ir, strip, rate);
    const double g = gainOf(strip.gainDb);
    for (float& v : out)
        v = static_cast<float>(g * static_cast<double>(v));
    return out;
}

std::vector<bool> audibleStrips(std::span<const Strip> strips)
{
    bool anySolo = false;
    for (const Strip& s : strips)
        anySolo = anySolo || s.solo;
    std::vector<bool> heard;
    heard.reserve(strips.size());
    // Solo overrides mute: once one strip is soloed, mute flags are ignored, and a strip with both
    // set is heard.
    for (const Strip& s : strips)
        heard.push_back(anySolo ? s.solo : !s.mute);
    return heard;
}

std::vector<float> sumStrips(std::span<const std::vector<float>> outputs, const std::vector<bool>& audible,
                             std::size_t length)
{
    std::vector<float> out(length, 0.0f);
    for (std::size_t i = 0; i < outputs.size() && i < audible.size(); ++i) {
        if (!audible[i])
            continue;
        // Shorter outputs add nothing past their end, and longer ones are cut at length.
        const std::size_t len = std::min(length, outputs[i].size());
        for (std::size_t j = 0; j < len; ++j)
            out[j] += outputs[i][j];
    }
    return out;
}

void applyMaster(std::vector<float>& mix, const Master& master, double rate)
{
    const double h = gainOf(master.gainDb);
    if (std::abs(h - 1.0) > 1e-9)
        for (float& v : mix)
            v = static_cast<float>(static_cast<double>(v) * h);
    applyFilters(mix, master.hpf, master.lpf, rate);
}

std::vector<float> blend(std::span<const std::vector<float>> irs, std::span<const Strip> strips,
                         const Master& master, double rate, bool withMaster)
{
    // The loop below indexes both lists together, so unequal counts give an empty result.
    if (irs.empty() || strips.size() != irs.size())
        return {};
    const std::vector<bool> heard = audibleStrips(strips);
    std::vector<std::vector<float>> outputs(strips.size());
    // Silent strips keep an empty slot, so outputs and heard stay aligned.
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (heard[i])
            outputs[i] = stripOutput(irs[i], strips[i], rate);
    // The first response sets the length even when its strip is silent; with no strip audible the
    // sum is zeros.
    std::vector<float> out = sumStrips(outputs, heard, irs.front().size());
    if (withMaster)
        applyMaster(out, master, rate);
    return out;
}

} // namespace korvex::blend
