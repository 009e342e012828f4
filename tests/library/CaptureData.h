#pragma once

// Captures for the tests: channels in the places a capture records, with
// sample buffers of their own whose bits a conversion would change.

#include "library/Capture.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace librarytest {

// A capture and the buffers its views point into; moved, never copied, so
// the views stay valid.
struct CaptureData
{
    std::vector<std::unique_ptr<std::vector<float>>> buffers;
    tarn::library::Capture capture;

    CaptureData() = default;
    CaptureData(CaptureData&&) = default;
    CaptureData& operator=(CaptureData&&) = default;

    std::span<const float> buffer(std::size_t size, std::uint32_t seed)
    {
        auto samples = std::make_unique<std::vector<float>>(size);
        std::uint32_t x = seed * 2654435761u + 1u;
        for (float& v : *samples) {
            x = x * 1664525u + 1013904223u;
            v = static_cast<float>(static_cast<std::int32_t>(x)) / 2147483648.0f;
        }
        if (size > 2) {
            const std::uint32_t quietNan = 0x7fc00000u | (seed & 0xffu);
            std::memcpy(&(*samples)[0], &quietNan, 4);
            (*samples)[1] = 1e-42f; // a denormal
            (*samples)[2] = -0.0f;
        }
        buffers.push_back(std::move(samples));
        return *buffers.back();
    }

    // The channel's setup for its place: a grille slot has a radius, an aim
    // and an angle, the room and the rear a distance.
    static tarn::library::ChannelSetup setupFor(const std::string& slot, int i)
    {
        tarn::library::ChannelSetup setup;
        setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(1 + i);
        if (slot.rfind("grille_", 0) == 0) {
            setup.radiusMm = 10.0 + 12.5 * i;
            setup.aimDeg = 15.0 * i;
            setup.angleDeg = 45.0 * i;
        } else {
            setup.distanceMm = 1000.0 + i;
            setup.distanceUnit = "cm";
        }
        return setup;
    }
};

inline const char* const kSlots[] = {"grille_a", "grille_b", "room", "grille_c", "grille_d", "rear"};

// A capture of `channels` microphones in the places of kSlots, rawFrames and
// irFrames long each, at 48 kHz.
inline CaptureData makeCapture(int channels, std::size_t rawFrames = 4800, std::size_t irFrames = 1200)
{
    CaptureData d;
    tarn::library::Capture& c = d.capture;
    c.capturedAt = 1700000000123;
    c.appVersion = "2.4.1";
    c.interface = "Box 6";
    c.f1Hz = 20.0;
    c.f2Hz = 20000.0;
    c.sweepSeconds = 10.0;
    c.tailSeconds = 1.5;
    c.sampleRate = 48000;
    for (int i = 0; i < channels; ++i) {
        tarn::library::CapturedChannel ch;
        ch.slot = kSlots[i];
        ch.input = i + 1;
        ch.setup = CaptureData::setupFor(ch.slot, i);
        ch.measurements = {-6.0 - i, 40.0 + i, i == 1 ? std::nullopt : std::optional<double>(50.5 + i),
                           120 + i, 3 * i, i, static_cast<std::int64_t>(irFrames)};
        ch.raw = d.buffer(rawFrames, static_cast<std::uint32_t>(2 * i + 1));
        ch.ir = d.buffer(irFrames, static_cast<std::uint32_t>(2 * i + 2));
        c.channels.push_back(ch);
    }
    return d;
}

} // namespace librarytest
