#pragma once

#include "model/PackModel.h"

#include <cstddef>
#include <vector>

namespace packfixture {

// A small IR: a decaying click, every sample normal and well inside the bounds.
inline std::vector<float> ir(std::size_t count)
{
    std::vector<float> samples(count);
    float v = 0.9f;
    for (auto& s : samples) {
        s = v;
        v *= -0.5f;
        if (v > -1e-3f && v < 1e-3f)
            v = 0.25f;
    }
    return samples;
}

inline tarn::pack::TakeEntry take(std::int32_t number, std::size_t irSamples)
{
    using namespace tarn::pack;
    TakeEntry t;
    t.number = number;
    t.name = "Edge of the cone";
    t.capturedAt = 1700000000000;
    t.appVersion = "1.4.0";
    t.interface = "Desk Interface 2x2";
    t.rig = RigEntry{"guitar", "cabinet", "Stack 412", "Vintage 30", std::nullopt, "tube", "open",
                     "treated", 4, 12.0, false};
    t.f1Hz = 20.0;
    t.f2Hz = 20000.0;
    t.sweepS = 10.0;
    t.tailS = 2.0;
    t.sampleRate = 48000;

    ChannelEntry grille;
    grille.ordinal = 1;
    grille.slot = "grille_a";
    grille.micModel = "Dynamic 57";
    grille.radiusMm = 25.0;
    grille.angleDeg = 0.0;
    grille.aimDeg = 15.0;
    grille.distanceMm = 10.0;
    grille.unit = "cm";
    grille.inputChannel = 1;
    grille.gatePeakDbfs = -12.0;
    grille.gateSnr = 40.0;
    grille.snrDb = 38.5;
    grille.latencySamples = 128;
    grille.delaySamples = 12;
    grille.irLen = static_cast<std::int64_t>(irSamples);
    grille.samples = ir(irSamples);

    ChannelEntry room = grille;
    room.ordinal = 2;
    room.slot = "room";
    room.micModel = "Ribbon 121";
    room.radiusMm.reset();
    room.angleDeg.reset();
    room.aimDeg.reset();
    room.distanceMm = 1000.0;
    room.unit = "in";
    room.inputChannel = 2;
    room.snrDb.reset();

    t.channels = {grille, room};

    MixEntry main;
    main.name = "Main";
    main.strips = {StripEntry{1, {}},
                   StripEntry{2, {-3.0, 90.0, 0.5, false, false, {true, 100.0, 12}, {true, 6000.0, 24}}}};
    t.mixes = {main};
    return t;
}

// Contents that keep every rule: two takes (numbers 1 and 3), two microphones
// each (on the grille and in the room) and one mix each.
inline tarn::pack::Contents valid(std::size_t irSamples = 16)
{
    tarn::pack::Contents c;
    c.card.uid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    c.card.revision = 2;
    c.card.title = "Blue Room Cab";
    c.card.author = "Ada Quill";
    c.card.unit = "cm";
    c.card.licence = "  Free for any use, no warranty.  ";
    c.card.credits = "Thanks to the band";
    c.card.madeWithVersion = "1.4.0";
    c.card.madeAt = 1700000100000;
    c.takes = {take(1, irSamples), take(3, irSamples)};
    return c;
}

} // namespace packfixture
