/*
 * Checks a pack's contents from the outside in and stops at the first broken rule: the card, then
 * take by take its own facts, its microphones and its mixes. The text of a broken rule travels
 * straight up to the caller; a null pointer or an empty string means that the part holds. The
 * order matters, because later checks lean on earlier ones: the IR length limit needs a sample
 * rate already in range, and the strip lookup needs microphones already known to ascend. One
 * running byte total is handed by reference through the takes.
 */
#include "model/PackRules.h"

#include "kit/core/Text.h"
#include "model/MixerRange.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <string_view>

namespace tarn::pack {

namespace {

using korvex::core::nameOk;
using korvex::core::shortTextOk;
using korvex::core::textOk;

bool finite(double x) { return std::isfinite(x); }
// An absent number passes, since leaving it out is a valid statement; only a present one has to be
// finite.
bool finite(const std::optional<double>& x) { return !x || std::isfinite(*x); }

// Absent passes, present but empty does not, so "not stated" has just one form in a pack.
bool optionalName(const std::optional<std::string>& text) { return !text || nameOk(*text); }
bool optionalShortText(const std::optional<std::string>& text) { return !text || shortTextOk(*text); }

// Speaker, amp model and room may be left out; the other texts must be there, and at least one
// speaker must be counted.
bool rigStated(const RigEntry& rig)
{
    return shortTextOk(rig.instrument) && shortTextOk(rig.enclosure) && nameOk(rig.cabModel)
        && optionalName(rig.speakerModel) && optionalName(rig.ampModel) && shortTextOk(rig.ampType)
        && shortTextOk(rig.cabBack) && optionalShortText(rig.roomKind) && rig.speakerCount >= 1
        && rig.speakerCount <= PackModel::kMaxSpeakers && finite(rig.speakerSizeIn);
}

// Zero or a normal float of magnitude at most kMaxSample: no NaN, infinity or
// subnormal. Judged on the bits, as every sample of every IR passes here.
bool samplesOk(const std::vector<float>& samples)
{
    // With the sign bit masked off, IEEE floats sort like their bit patterns, so two integer
    // comparisons cover every case. Infinity (0x7f800000) and the NaNs above it exceed the largest
    // allowed pattern, subnormals lie below 0x00800000, and -0.0 masks to 0 and passes.
    constexpr std::uint32_t kSmallestNormal = 0x00800000u;
    const std::uint32_t largest = std::bit_cast<std::uint32_t>(PackModel::kMaxSample);
    return std::all_of(samples.begin(), samples.end(), [&](float s) {
        const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(s) & 0x7fffffffu;
        return magnitude == 0 || (magnitude >= kSmallestNormal && magnitude <= largest);
    });
}

bool hasChannel(const TakeEntry& take, std::int32_t ordinal)
{
    // The channels are known to be in ascending ordinal by now.
    const auto at = std::lower_bound(take.channels.begin(), take.channels.end(), ordinal,
                                     [](const ChannelEntry& c, std::int32_t o) { return c.ordinal < o; });
    // lower_bound gives the first ordinal not below the one sought, so equality must still be
    // tested: among 1, 3, 4 a search for 2 lands on 3.
    return at != take.channels.end() && at->ordinal == ordinal;
}

// Returns a string literal, or null when the card keeps its rules, so nothing has to be allocated
// or freed.
const char* cardRule(const Card& card)
{
    if (!nameOk(card.title))
        return "the pack's title is empty or too long (at most 200 characters, no space at either end)";
    if (!nameOk(card.author))
        return "the pack's author is empty or too long (at most 200 characters, no space at either end)";
    if (!textOk(card.licence))
        return "the pack has no licence, or it is longer than 20000 characters";
    if (card.credits && !textOk(*card.credits))
        return "the credits are empty (leave them out instead) or too long";
    if (card.notes && !textOk(*card.notes))
        return "the notes are empty (leave them out instead) or too long";
    if (!shortTextOk(card.unit))
        return "the pack names no distance unit, or not as a code";
    if (card.revision < 1)
        return "the revision is below 1";
    if (!shortTextOk(card.madeWithVersion))
        return "the version of the app that made the pack is empty or too long";
    if (card.madeAt <= 0)
        return "the pack does not say when it was made";
    return nullptr;
}

// Rules of one microphone; `bytes` is the running total of IR bytes.
std::string channelRule(const TakeEntry& take, const std::string& t, const ChannelEntry& channel,
                        std::int32_t previousOrdinal, std::set<std::string_view>& slots,
                        std::uint64_t& bytes, std::uint64_t maxBytes)
{
    const auto m = [&](const char* what) {
        return t + ", microphone " + std::to_string(channel.ordinal) + what;
    };
    // Strictly ascending from a start of 0, which also rules out duplicates and ordinals below 1:
    // 1, 3, 4 passes, 1, 1 and 0, 1 do not. hasChannel's binary search depends on this order.
    if (channel.ordinal <= previousOrdinal)
        return m(": its microphones are not in ascending order");
    if (!slots.insert(channel.slot).second)
        return m(": two microphones in one place");
    if (!shortTextOk(channel.slot) || !nameOk(channel.micModel) || !shortTextOk(channel.unit)
        || channel.inputChannel < 1)
        return m(": its place, model, distance unit or input is missing");
    if (!finite(channel.distanceMm) || !finite(channel.gatePeakDbfs) || !finite(channel.gateSnr)
        || !finite(channel.radiusMm) || !finite(channel.angleDeg) || !finite(channel.aimDeg)
        || !finite(channel.snrDb))
        return m(": a number is not finite");
    const std::uint64_t count = channel.samples.size();
    // takeRule has already checked the rate's range, so the cast cannot turn a negative rate into
    // a huge limit. With two seconds at 48000 Hz, 96000 samples pass and 96001 do not.
    if (count == 0 || count > std::uint64_t(PackModel::kMaxIrSeconds) * std::uint64_t(take.sampleRate))
        return m(": its IR is empty or longer than two seconds");
    if (!samplesOk(channel.samples))
        return m(": its IR holds a sample that is not finite, subnormal or beyond 8.000000");
    // The total is compared after each IR, so it passes the limit by at most one IR before the
    // check ends. A total equal to maxBytes is still allowed.
    bytes += count * sizeof(float);
    if (bytes > maxBytes)
        return "the pack would be larger than a pack can be (" + korvex::core::sizeText(maxBytes) + ")";
    return {};
}

std::string mixRule(const TakeEntry& take, const std::string& t, const MixEntry& mix)
{
    const auto x = [&](const char* what) { return t + ", mix \"" + mix.name + "\"" + what; };
    const auto& master = mix.master;
    if (!finite(master.gainDb) || !finite(master.hpf.hz) || !finite(master.lpf.hz))
        return x(": a number is not finite");
    if (!MixerRange::onFader(master.gainDb))
        return x(": the master gain is off the fader");
    // Starts afresh for each mix. Strips need not cover every microphone, but those present must
    // ascend and name one that exists.
    std::int32_t previous = 0;
    for (const StripEntry& entry : mix.strips) {
        if (entry.ordinal <= previous)
            return x(": its strips are not in ascending order");
        previous = entry.ordinal;
        if (!hasChannel(take, entry.ordinal))
            return x(": a strip names a microphone the take does not have");
        const auto& s = entry.strip;
        if (!finite(s.gainDb) || !finite(s.phaseDeg) || !finite(s.shiftMs) || !finite(s.hpf.hz)
            || !finite(s.lpf.hz))
            return x(": a number is not finite");
        if (!MixerRange::onFader(s.gainDb))
            return x(": a strip's gain is off the fader");
    }
    return {};
}

std::string takeRule(const TakeEntry& take, std::uint64_t& bytes, std::uint64_t maxBytes)
{
    const std::string t = "take " + std::to_string(take.number);
    if (!optionalName(take.name))
        return t + ": its name is empty or too long (at most 200 characters, no space at either end)";
    if (take.capturedAt <= 0)
        return t + ": it does not say when it was captured";
    if (!shortTextOk(take.appVersion))
        return t + ": the version of the app that captured it is empty or too long";
    if (!shortTextOk(take.interface))
        return t + ": its audio interface's name is empty or too long";
    if (!rigStated(take.rig))
        return t + ": its rig does not state every fact";
    if (!finite(take.f1Hz) || !finite(take.f2Hz) || !finite(take.sweepS) || !finite(take.tailS))
        return t + ": its sweep is not finite";
    // Must stay ahead of the microphone loop, whose length limit is computed from this rate.
    if (take.sampleRate < PackModel::kMinRate || take.sampleRate > PackModel::kMaxRate)
        return t + ": its sample rate is outside 8 to 384 kHz";
    if (take.channels.empty() || take.channels.size() > PackModel::kMaxChannels)
        return t + ": it holds no microphone, or more than 6";

    // Holds views into the channels' own strings, which stay unchanged while the take is checked.
    // A new set per take lets two takes use the same place.
    std::set<std::string_view> slots;
    std::int32_t previousOrdinal = 0;
    for (const ChannelEntry& channel : take.channels) {
        std::string broken = channelRule(take, t, channel, previousOrdinal, slots, bytes, maxBytes);
        if (!broken.empty())
            return broken;
        previousOrdinal = channel.ordinal;
    }

    if (take.mixes.size() > PackModel::kMaxMixes)
        return t + ": it holds more than 32 mixes";
    std::set<std::string_view> names; // byte-wise: "A" and "a" are two names
    for (const MixEntry& mix : take.mixes) {
        if (!nameOk(mix.name))
            return t + ": a mix's name is empty or too long (at most 200 characters, no space at either end)";
        // Unique names let a mix be found by name alone, as the export plan does.
        if (!names.insert(mix.name).second)
            return t + ": two mixes called \"" + mix.name + "\"";
        std::string broken = mixRule(take, t, mix);
        if (!broken.empty())
            return broken;
    }
    return {};
}

} // namespace

std::string firstBrokenRule(const Contents& contents, std::uint64_t maxBytes)
{
    if (const char* broken = cardRule(contents.card))
        return broken;
    if (contents.takes.empty())
        return "the pack holds no take";
    if (contents.takes.size() > PackModel::kMaxTakes)
        return "the pack holds more than 500 takes";

    // Declared outside the loop because the limit is for the pack as a whole, not for one take.
    std::uint64_t bytes = 0;
    std::int32_t previousNumber = 0;
    for (const TakeEntry& take : contents.takes) {
        // Gaps are fine but repeats and numbers below 1 are not: 1, 2, 5 passes, while 2, 2 stops
        // at the second take.
        if (take.number <= previousNumber)
            return "the takes are not in ascending order of their numbers (take "
                + std::to_string(take.number) + ")";
        previousNumber = take.number;
        std::string broken = takeRule(take, bytes, maxBytes);
        if (!broken.empty())
            return broken;
    }
    return {};
}

} // namespace tarn::pack
