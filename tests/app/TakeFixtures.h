#pragma once

// Takes stored for the Mix page's tests and snapshots: a capture on the places
// given, and a take made from IR files. Every channel gets the same IR, which
// the library copies.

#include "library/Library.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace test::takes {

// A capture of these channels, each given the IR as its recording and its
// IR, under the rig when one is given.
inline tarn::library::Result<tarn::library::NewTake>
captureOf(tarn::library::Library& lib, tarn::library::Id<tarn::library::SessionTag> session,
          std::vector<tarn::library::CapturedChannel> channels, std::span<const float> ir,
          std::optional<tarn::library::Rig> rig = std::nullopt)
{
    tarn::library::Capture c;
    c.capturedAt = 1700000000000;
    c.appVersion = "1.0.0";
    c.interface = "Desk 2x2";
    c.rig = std::move(rig);
    c.f1Hz = 20.0;
    c.f2Hz = 20000.0;
    c.sweepSeconds = 2.0;
    c.tailSeconds = 1.0;
    c.sampleRate = 48000;
    for (auto& ch : channels) {
        ch.measurements.irLength = static_cast<std::int64_t>(ir.size());
        ch.raw = ir;
        ch.ir = ir;
        c.channels.push_back(ch);
    }
    return lib.commitCapture("fixture", session, c);
}

inline tarn::library::Result<tarn::library::NewTake> capture(tarn::library::Library& lib,
                                                         tarn::library::Id<tarn::library::SessionTag> session,
                                                         const std::vector<const char*>& slots,
                                                         std::span<const float> ir)
{
    std::vector<tarn::library::CapturedChannel> channels;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        tarn::library::CapturedChannel ch;
        ch.slot = slots[i];
        ch.input = static_cast<int>(i) + 1;
        if (ch.slot.rfind("grille_", 0) == 0) {
            ch.setup.radiusMm = 20.0 * static_cast<double>(i);
            ch.setup.angleDeg = 0.0;
            ch.setup.aimDeg = 0.0;
        } else {
            ch.setup.distanceMm = 500.0;
            ch.setup.distanceUnit = "cm";
        }
        channels.push_back(ch);
    }
    return captureOf(lib, session, std::move(channels), ir);
}

inline tarn::library::Result<tarn::library::NewTake> importIrs(tarn::library::Library& lib,
                                                           tarn::library::Id<tarn::library::SessionTag> session,
                                                           const std::vector<std::string>& files,
                                                           std::span<const float> ir)
{
    tarn::library::Import import;
    import.capturedAt = 1700000000000;
    import.appVersion = "1.0.0";
    import.sampleRate = 48000;
    for (const auto& file : files)
        import.files.push_back({ file, {}, ir });
    return lib.importTake("fixture", session, import);
}

} // namespace test::takes
