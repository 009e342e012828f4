/*
 * Compares two pack contents by walking both trees in step, from the takes down to single numbers,
 * and stops at the first difference. The overloads of same() build on one another, so each must
 * stand below those it calls. Fields are listed by hand: one added to a model type goes unchecked
 * until it is added to its overload here.
 */
#include "persist/SameContents.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarn::pack {

namespace {

// Comparing bits lets a NaN equal itself when its pattern is the same, which == would deny; the
// second test lets 0.0 match -0.0. Integers should keep using ==, since converting to double can
// merge neighbours such as 2^53 and 2^53 + 1.
bool same(double a, double b) noexcept
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (a == 0.0 && b == 0.0);
}

bool same(const std::optional<double>& a, const std::optional<double>& b) noexcept
{
    // Once both sides are known to agree on presence, testing a alone makes both dereferences
    // valid.
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// The frequency and slope count even when both filters are off.
bool same(const korvex::blend::Filter& a, const korvex::blend::Filter& b) noexcept
{
    return a.on == b.on && same(a.hz, b.hz) && a.slopeDbPerOctave == b.slopeDbPerOctave;
}

bool same(const korvex::blend::Strip& a, const korvex::blend::Strip& b) noexcept
{
    return same(a.gainDb, b.gainDb) && same(a.phaseDeg, b.phaseDeg) && same(a.shiftMs, b.shiftMs)
           && a.solo == b.solo && a.mute == b.mute && same(a.hpf, b.hpf) && same(a.lpf, b.lpf);
}

bool same(const korvex::blend::Master& a, const korvex::blend::Master& b) noexcept
{
    return same(a.gainDb, b.gainDb) && same(a.hpf, b.hpf) && same(a.lpf, b.lpf);
}

bool same(const StripEntry& a, const StripEntry& b) noexcept
{
    return a.ordinal == b.ordinal && same(a.strip, b.strip);
}

bool same(const MixEntry& a, const MixEntry& b) noexcept
{
    if (a.name != b.name || !same(a.master, b.master) || a.strips.size() != b.strips.size())
        return false;
    // The sizes were found equal above, so one index serves both lists.
    for (std::size_t i = 0; i < a.strips.size(); ++i)
        if (!same(a.strips[i], b.strips[i]))
            return false;
    return true;
}

bool same(const RigEntry& a, const RigEntry& b) noexcept
{
    return a.instrument == b.instrument && a.enclosure == b.enclosure && a.cabModel == b.cabModel
           && a.speakerModel == b.speakerModel && a.ampModel == b.ampModel && a.ampType == b.ampType
           && a.cabBack == b.cabBack && a.roomKind == b.roomKind && a.speakerCount == b.speakerCount
           && same(a.speakerSizeIn, b.speakerSizeIn) && a.hasTweeter == b.hasTweeter;
}

// Samples are compared as raw bytes, so unlike the other reals 0.0f and -0.0f differ here. The
// size test comes first to keep memcmp within both buffers, and the empty test keeps it from being
// given a null pointer.
bool same(const ChannelEntry& a, const ChannelEntry& b) noexcept
{
    return a.ordinal == b.ordinal && a.slot == b.slot && a.micModel == b.micModel && same(a.radiusMm, b.radiusMm)
           && same(a.angleDeg, b.angleDeg) && same(a.aimDeg, b.aimDeg) && same(a.distanceMm, b.distanceMm)
           && a.unit == b.unit && a.inputChannel == b.inputChannel && same(a.gatePeakDbfs, b.gatePeakDbfs)
           && same(a.gateSnr, b.gateSnr) && same(a.snrDb, b.snrDb) && a.latencySamples == b.latencySamples
           && a.delaySamples == b.delaySamples && a.clipRun == b.clipRun && a.irLen == b.irLen
           && a.samples.size() == b.samples.size()
           && (a.samples.empty()
               || std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)) == 0);
}

bool same(const TakeEntry& a, const TakeEntry& b) noexcept
{
    if (a.number != b.number || a.name != b.name || a.capturedAt != b.capturedAt || a.appVersion != b.appVersion
        || a.interface != b.interface || !same(a.rig, b.rig) || !same(a.f1Hz, b.f1Hz) || !same(a.f2Hz, b.f2Hz)
        || !same(a.sweepS, b.sweepS) || !same(a.tailS, b.tailS) || a.sampleRate != b.sampleRate
        || a.channels.size() != b.channels.size() || a.mixes.size() != b.mixes.size())
        return false;
    // Channels are paired by position: the same channels in another order make the takes differ.
    for (std::size_t i = 0; i < a.channels.size(); ++i)
        if (!same(a.channels[i], b.channels[i]))
            return false;
    for (std::size_t i = 0; i < a.mixes.size(); ++i)
        if (!same(a.mixes[i], b.mixes[i]))
            return false;
    return true;
}

} // namespace

bool sameContents(const Contents& read, const Contents& written)
{
    // The card holds no reals: its own comparison is exact.
    if (!(read.card == written.card) || read.takes.size() != written.takes.size())
        return false;
    for (std::size_t i = 0; i < read.takes.size(); ++i)
        if (!same(read.takes[i], written.takes[i]))
            return false;
    return true;
}

} // namespace tarn::pack
