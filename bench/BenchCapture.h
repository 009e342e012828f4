#pragma once

// Captures for the library benchmarks: up to six channels of noise-like
// floats, one per place, with the placements and measurements a capture has.

#include "library/Capture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchdata {

struct Audio
{
    std::vector<std::vector<float>> raw;
    std::vector<std::vector<float>> ir;
};

// `channels` channels (at most six) of that many raw and IR frames.
inline Audio makeAudio(int channels, std::size_t rawFrames, std::size_t irFrames)
{
    Audio a;
    std::uint32_t x = 7;
    const auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(x)) * (0.9f / 2147483648.0f);
    };
    for (int c = 0; c < channels; ++c) {
        a.raw.emplace_back(rawFrames);
        a.ir.emplace_back(irFrames);
        for (float& v : a.raw.back())
            v = next();
        for (float& v : a.ir.back())
            v = next();
    }
    return a;
}

// A 20 s sweep with a 2 s tail at the rate, one channel per place in the
// order grille A to D, room, rear, behind an open back.
inline tarn::library::Capture captureOf(const Audio& a, std::size_t rate)
{
    static const char* const kSlots[] = {"grille_a", "grille_b", "grille_c", "grille_d", "room", "rear"};
    tarn::library::Capture c;
    c.capturedAt = 1700000000000;
    c.appVersion = "bench";
    c.interface = "Bench interface";
    c.f1Hz = 20.0;
    c.f2Hz = 20000.0;
    c.sweepSeconds = 20.0;
    c.tailSeconds = 2.0;
    c.sampleRate = static_cast<std::int32_t>(rate);
    tarn::library::Rig rig;
    rig.back = "open"; // the rear microphone stands behind an open back
    c.rig = rig;
    for (std::size_t i = 0; i < a.raw.size() && i < 6; ++i) {
        tarn::library::CapturedChannel ch;
        ch.slot = kSlots[i];
        ch.input = static_cast<std::int32_t>(i) + 1;
        if (i < 4) {
            ch.setup.radiusMm = 20.0 * static_cast<double>(i);
            ch.setup.aimDeg = 0.0;
            ch.setup.angleDeg = 90.0;
        } else {
            ch.setup.distanceMm = 1000.0;
            ch.setup.distanceUnit = "cm";
        }
        ch.measurements = {-6.0, 40.0, 50.0, 100, 0, 0, static_cast<std::int64_t>(a.ir[i].size())};
        ch.raw = a.raw[i];
        ch.ir = a.ir[i];
        c.channels.push_back(ch);
    }
    return c;
}

} // namespace benchdata
