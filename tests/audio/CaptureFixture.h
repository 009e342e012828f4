#pragma once

// A known cabinet for the capture tests: fixture impulse responses and the
// recordings a sweep played through them would give.

#include "kit/blend/Fft.h"
#include "audio/Sweep.h"
#include "kit/blend/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace fixture {

// Two decaying modes, 20 ms long, after `phase` radians of their cycle; with
// `attack` they rise over the first 0.25 ms from zero, as a real cabinet does,
// and hold next to nothing above 20 kHz.
inline std::vector<double> modes(double rate, double phase, bool attack)
{
    const auto n = static_cast<std::size_t>(rate * 0.02);
    std::vector<double> ir(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double a = 1.0;
        if (attack && t < 0.00025)
            a = std::pow(std::sin(std::numbers::pi * t / 0.0005), 2);
        ir[i] = a * (std::sin(2 * std::numbers::pi * 700 * t + phase) * std::exp(-t / 0.004)
                     + 0.5 * std::sin(2 * std::numbers::pi * 3100 * t + phase) * std::exp(-t / 0.0015));
    }
    return ir;
}

// How far rollOff moves a response: its first sample arrives this much later.
inline std::size_t rollOffDelay(double rate) { return static_cast<std::size_t>(std::ceil(8.0 * rate / 15000.0)); }

// The cabinet's own roll-off: a windowed-sinc low-pass at 15 kHz and no DC,
// so that nothing of the fixture lies outside the band the sweep measures.
inline std::vector<double> rollOff(const std::vector<double>& ir, double rate)
{
    const std::size_t half = rollOffDelay(rate);
    const double fc = 15000.0 / rate;
    std::vector<double> taps(2 * half + 1);
    double sum = 0.0;
    for (std::size_t i = 0; i < taps.size(); ++i) {
        const double x = static_cast<double>(i) - static_cast<double>(half);
        const double sinc = x == 0.0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        const double phase = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(taps.size() - 1);
        taps[i] = sinc * (0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase));
        sum += taps[i];
    }
    for (double& t : taps)
        t /= sum;
    std::vector<double> out(ir.size() + taps.size() - 1, 0.0);
    for (std::size_t i = 0; i < ir.size(); ++i)
        for (std::size_t k = 0; k < taps.size(); ++k)
            out[i + k] += ir[i] * taps[k];
    // Nor has a speaker any response at DC: the mean goes, taken out smoothly.
    double mean = 0.0, windowSum = 0.0;
    std::vector<double> window(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        window[i] = std::pow(std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(out.size())), 2);
        mean += out[i];
        windowSum += window[i];
    }
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] -= mean * window[i] / windowSum;
    return out;
}

inline std::vector<double> resonance(double rate) { return rollOff(modes(rate, 0.0, true), rate); }

// A short negative lobe right before the modes' first, steep positive peak.
inline std::vector<double> negativeLobe(double rate)
{
    const std::size_t lobe = 6;
    std::vector<double> ir(lobe, 0.0);
    for (std::size_t i = 0; i < lobe; ++i)
        ir[i] = -0.35 * std::sin(std::numbers::pi * static_cast<double>(i + 1) / (lobe + 1));
    const auto rest = modes(rate, std::numbers::pi / 3, false);
    ir.insert(ir.end(), rest.begin(), rest.end());
    return rollOff(ir, rate);
}

// A tone burst rising from zero: a sine from phase 0 whose envelope peaks
// after one cycle and then decays.
inline std::vector<double> burst(double rate, double hz)
{
    const double cycle = 1.0 / hz;
    std::vector<double> ir(static_cast<std::size_t>(rate * std::max(0.03, 25 * cycle)));
    for (std::size_t i = 0; i < ir.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        ir[i] = std::sin(2 * std::numbers::pi * hz * t) * (t / cycle) * std::exp(1.0 - t / cycle);
    }
    return rollOff(ir, rate);
}

// Through the mix kernel's high-pass.
inline std::vector<double> highPassed(std::vector<double> ir, double rate, double hz, int slope)
{
    std::vector<float> f(ir.begin(), ir.end());
    korvex::blend::applyFilter(f, rate, hz, true, slope);
    ir.assign(f.begin(), f.end());
    return ir;
}

// Two resonances from zero, at lowHz (decaying in 8 ms) and highHz (0.6 of
// it, 3 ms); with `highPass`, behind a 70 Hz high-pass of 12 dB/oct.
inline std::vector<double> resonances(double rate, double lowHz, double highHz, bool highPass)
{
    std::vector<double> ir(static_cast<std::size_t>(rate * 0.08));
    for (std::size_t i = 0; i < ir.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        ir[i] = std::sin(2 * std::numbers::pi * lowHz * t) * std::exp(-t / 0.008)
                + 0.6 * std::sin(2 * std::numbers::pi * highHz * t) * std::exp(-t / 0.003);
    }
    return rollOff(highPass ? highPassed(ir, rate, 70.0, 12) : ir, rate);
}

// A bass cabinet: the two modes and, `amount` times as loud, a resonance at
// `hz` decaying in 60 ms, behind the box's own 20 Hz high-pass of 24 dB/oct.
inline std::vector<double> bass(double rate, double hz, double amount)
{
    std::vector<double> ir = modes(rate, 0.0, true);
    ir.resize(static_cast<std::size_t>(rate * 0.4), 0.0);
    for (std::size_t i = 0; i < ir.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double attack = t < 0.002 ? std::pow(std::sin(std::numbers::pi * t / 0.004), 2) : 1.0;
        ir[i] += amount * attack * std::sin(2 * std::numbers::pi * hz * t) * std::exp(-t / 0.06);
    }
    return rollOff(highPassed(ir, rate, 20.0, 24), rate);
}

struct Take
{
    std::vector<std::vector<double>> recordings;
    double scale = 0.0; // recording c = levels[c] * scale * (signal * ir), delayed
};

// Each channel plays the sweep through `ir` at its level, arrives after its
// latency, and gets white noise `snrDb` below its own level (no noise when
// snrDb is infinite). Every recording is as long as the sweep's signal.
inline Take record(const tq::Sweep& sweep, const std::vector<double>& ir,
                   const std::vector<std::size_t>& latencies, const std::vector<double>& levels,
                   double snrDb, unsigned seed = 1)
{
    const std::size_t n = sweep.signal.size();
    const std::vector<double> played = tq::convolve(std::span<const double>(sweep.signal),
                                                    std::span<const double>(ir));
    double peak = 0.0, energy = 0.0;
    for (std::size_t i = 0; i < sweep.sweepSamples; ++i) {
        peak = std::max(peak, std::abs(played[i]));
        energy += played[i] * played[i];
    }
    Take take;
    take.scale = 0.5 / peak;
    const double rms = std::sqrt(energy / static_cast<double>(sweep.sweepSamples)) * take.scale;
    for (std::size_t c = 0; c < latencies.size(); ++c) {
        std::vector<double> r(n, 0.0);
        for (std::size_t i = latencies[c]; i < n; ++i)
            r[i] = levels[c] * take.scale * played[i - latencies[c]];
        if (std::isfinite(snrDb)) {
            std::mt19937_64 rng(seed * 1000 + c);
            std::normal_distribution<double> noise(0.0, levels[c] * rms * std::pow(10.0, -snrDb / 20));
            for (double& v : r)
                v += noise(rng);
        }
        take.recordings.push_back(std::move(r));
    }
    return take;
}

} // namespace fixture
