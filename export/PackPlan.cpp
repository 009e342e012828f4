/*
 * Plans the files of a pack and gathers the problems that stand against it. Pack-wide inputs are
 * checked first, then planTake adds the files and problems of each ticked take to the same Plan,
 * and a problem in one take does not keep the others from being planned. Clashing names and the
 * total size are judged last, since they depend on the files of all takes. The folded keys match
 * the files by index, so neither list may be reordered in between.
 */
#include "export/PackPlan.h"

#include "export/Fold.h"
#include "kit/core/Text.h"

#include <algorithm>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

namespace tarn::exportplan {

namespace {

constexpr std::string_view kWav = ".wav";

Problem problem(std::int32_t code, std::int32_t take = 0)
{
    Problem p;
    p.code = code;
    p.take = take;
    return p;
}

bool readable(const PlanTake& take)
{
    // planTake uses channel numbers as indexes into the ticks, tokens and strips, so their lengths
    // must agree. One mix of the wrong length makes the whole take unreadable, even when that mix
    // is not ticked.
    const std::size_t channels = take.facts.channels.size();
    if (take.facts.unreadable || take.micTicked.size() != channels || take.parts.names.tokens.size() != channels)
        return false;
    return std::all_of(take.mixes.begin(), take.mixes.end(),
                       [&](const PlanMix& mix) { return mix.strips.size() == channels; });
}

// Whether channel `index` is heard in the mix: the soloed strips when any is
// soloed, else the ones not muted.
bool heard(const PlanMix& mix, std::size_t index, bool anySolo)
{
    if (index >= mix.strips.size())
        return false;
    const auto& strip = mix.strips[index];
    // Solo outranks mute: a strip that is both soloed and muted is heard when anySolo is set.
    return anySolo ? strip.solo : !strip.mute;
}

// The checks and files of one ticked take, readable or not.
void planTake(const Input& input, const PlanTake& take, Plan& out)
{
    const std::int32_t number = take.number;
    if (!readable(take)) {
        out.problems.push_back(problem(codes::unreadable, number));
        return;
    }
    if (take.facts.notCapture) {
        out.problems.push_back(problem(codes::irMix, number));
        return;
    }

    // The ticked channels are copied into shorter lists, and all planning below works on those.
    // With ticks on channels 0 and 2, channel 2 moves to position 1, so its token and part must be
    // pushed in the same round.
    TakeFacts ticked;
    ticked.rig = take.facts.rig;
    NameParts parts = take.parts;
    parts.names = {};
    std::vector<std::size_t> leftOut;
    const auto& channels = take.facts.channels;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        if (!take.micTicked[i]) {
            leftOut.push_back(i);
            continue;
        }
        ticked.channels.push_back(channels[i]);
        parts.names.tokens.push_back(take.parts.names.tokens[i]);
        // readable does not check the length of the parts, so a missing one becomes a part with
        // nothing stated.
        parts.names.parts.push_back(i < take.parts.names.parts.size() ? take.parts.names.parts[i] : NamePart{});
    }
    if (ticked.channels.empty()) {
        out.problems.push_back(problem(codes::noMicTicked, number));
        return;
    }

    // Only the ticked channels are judged, so an unticked microphone cannot hold the take back.
    // From here on a problem is recorded without stopping, and the take's files are still planned.
    const Verdict verdict = verdictOf(ticked, input.rig);
    if (verdict.noRig || !verdict.missing.empty()) {
        Problem p = problem(codes::rigHeldBack, number);
        p.verdict = verdict;
        out.problems.push_back(std::move(p));
    }
    if (!verdict.micsWithoutModel.empty()) {
        Problem p = problem(codes::noModel, number);
        p.mics = verdict.micsWithoutModel;
        out.problems.push_back(std::move(p));
    }
    Problem noDistance = problem(codes::noDistance, number);
    for (const auto& channel : ticked.channels) {
        if (!channel.setup.distanceMm)
            noDistance.mics.push_back(channel.ordinal);
    }
    if (!noDistance.mics.empty())
        out.problems.push_back(std::move(noDistance));

    std::vector<const PlanMix*> tickedMixes;
    for (const PlanMix& mix : take.mixes) {
        if (!mix.ticked)
            continue;
        tickedMixes.push_back(&mix);
        // Solo is looked for on all strips, the left-out channels included. With channels 0 and 1
        // unmuted and 1 left out, channel 1 is reported; if 0 is soloed, 1 is not heard and
        // nothing is reported.
        const bool anySolo =
            std::any_of(mix.strips.begin(), mix.strips.end(), [](const auto& s) { return s.solo; });
        Problem p = problem(codes::leftOutHeard, number);
        for (const std::size_t i : leftOut) {
            if (heard(mix, i, anySolo))
                p.mics.push_back(channels[i].ordinal);
        }
        if (!p.mics.empty()) {
            p.mix = mix.name;
            out.problems.push_back(std::move(p));
        }
    }
    if (tickedMixes.empty())
        out.problems.push_back(problem(codes::noMixTicked, number));

    Selection selection = input.selection;
    // The ticks decide these three, whatever the input's selection says: microphones are planned,
    // raw files are not, and the blend needs a ticked mix. The other choices are kept from the
    // copy.
    selection.perMic = true;
    selection.blend = !tickedMixes.empty();
    selection.raw = false;
    std::vector<Item> planned = items(selection, parts, ticked.channels.size());
    if (ticked.channels.size() == 1 && !tickedMixes.empty())
        planned = mixCopies(planned, parts);

    std::vector<std::string> mixSuffixes;
    for (const PlanMix* mix : tickedMixes)
        mixSuffixes.push_back(std::string("-").append(mixWord(mix->name)));
    for (Item& item : planned) {
        // An item with channel -1 gives one file for each ticked mix, so 3 such items and 2 mixes
        // make 6 files. Its source is read again for each mix and must be copied; the other items
        // are used once and can be moved from.
        if (item.channel != -1) {
            out.files.push_back({number, {}, std::move(item.path), item.channel, item.raw, std::move(item.source),
                                 item.rate, item.frames});
            continue;
        }
        for (std::size_t m = 0; m < tickedMixes.size(); ++m) {
            out.files.push_back({number, tickedMixes[m]->name, wavName(item.path, mixSuffixes[m]), item.channel,
                                 item.raw, item.source, item.rate, item.frames});
        }
    }
}

// wavName(path, suffix) in place, and the same for its folded key: the fold
// lowers ASCII letters and changes no other ASCII byte, and an ASCII byte ends
// every sequence and every run of marks it works on. `suffix` is ASCII.
void putBeforeWav(std::string& key, std::string& path, const std::string& suffix)
{
    // With "-take3", the path "A-MIX.wav" and its key "a-mix.wav" become "A-MIX-take3.wav" and
    // "a-mix-take3.wav". A path ending in ".WAV" fails the first test although its key passes, so
    // both are then built anew, the path first.
    if (path.ends_with(kWav) && key.ends_with(kWav)) {
        path.insert(path.size() - kWav.size(), suffix);
        key.insert(key.size() - kWav.size(), foldName(suffix));
    } else {
        path = wavName(path, suffix);
        key = foldName(path);
    }
}

} // namespace

std::uint64_t wavFileBytes(std::int32_t frames)
{
    // Each frame takes 3 bytes, and RIFF pads an odd data chunk by one: 101 frames give 303 bytes,
    // 1 of padding and 44 of header, 348 in all. A negative count is taken as 0, and the product
    // is formed in 64 bits.
    const std::uint64_t data = 3 * static_cast<std::uint64_t>(std::max(frames, 0));
    return 44 + data + (data & 1);
}

Plan plan(const Input& input)
{
    Plan out;
    if (!korvex::core::nameOk(input.title))
        out.problems.push_back(problem(codes::badTitle));
    if (!korvex::core::nameOk(input.author))
        out.problems.push_back(problem(codes::badAuthor));
    if (!korvex::core::textOk(input.licence))
        out.problems.push_back(problem(codes::badLicence));
    const Selection& s = input.selection;
    if (!s.khz44 && !s.khz48 && !s.khz96)
        out.problems.push_back(problem(codes::noRate));
    if (!s.samples1024 && !s.samples2048 && !s.samples4096 && !s.ms200 && !s.ms500)
        out.problems.push_back(problem(codes::noLength));
    if (input.captureRunning)
        out.problems.push_back(problem(codes::captureRunning));
    if (input.fromPack)
        out.problems.push_back(problem(codes::fromPack));

    std::uint64_t tickedTakes = 0;
    for (const PlanTake& take : input.takes) {
        if (!take.ticked)
            continue;
        // Counted before planning, so a take that yields no file still counts as ticked and still
        // adds to the entry total below.
        ++tickedTakes;
        planTake(input, take, out);
    }
    if (tickedTakes == 0)
        out.problems.push_back(problem(codes::noTakeTicked));

    // Each path is folded once; a renamed path's key is made from its old one.
    // The counting tables live in one arena, freed at once.
    std::pmr::monotonic_buffer_resource arena;
    std::vector<std::string> keys;
    keys.reserve(out.files.size());
    for (const PlannedFile& file : out.files) {
        std::string key;
        key.reserve(file.path.size() + detail::kNameRoom);
        appendFolded(key, file.path);
        keys.push_back(std::move(key));
    }
    {
        std::pmr::unordered_map<std::string_view, std::uint32_t> counts(&arena);
        counts.reserve(keys.size());
        std::vector<const std::uint32_t*> countOf;
        countOf.reserve(keys.size());
        // The table holds views into keys, which the renaming below changes in place, so it must
        // not be searched after that. The counts are therefore reached through pointers, which
        // stay valid when an unordered_map grows.
        for (const std::string& key : keys)
            countOf.push_back(&++counts.try_emplace(key, 0).first->second);
        std::vector<std::size_t> shared;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (*countOf[i] > 1)
                shared.push_back(i);
        }
        // Every file of a clash is renamed, the first one too: "A.wav" from takes 2 and 5 becomes
        // "A-take2.wav" and "A-take5.wav". Two clashing files of one take get the same suffix and
        // go on clashing, which the next loop reports.
        for (const std::size_t i : shared) {
            PlannedFile& file = out.files[i];
            const std::string suffix = std::string("-take").append(std::to_string(file.take));
            putBeforeWav(keys[i], file.path, suffix);
        }
    }

    // These sets also view into keys, so they are filled only after the last rename.
    std::pmr::unordered_set<std::string_view> seen(&arena);
    seen.reserve(keys.size());
    std::pmr::unordered_set<std::string_view> reported(&arena);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (seen.insert(keys[i]).second)
            continue;
        // A key is reported once, with the second file that has it; a third file adds no further
        // problem.
        if (reported.insert(keys[i]).second) {
            Problem p = problem(codes::sameName, out.files[i].take);
            p.path = out.files[i].path;
            out.problems.push_back(std::move(p));
        }
    }

    std::uint64_t wavBytes = 0;
    for (const PlannedFile& file : out.files)
        wavBytes += wavFileBytes(file.frames);
    const std::uint64_t entries = out.files.size() + kPackOwnEntries + tickedTakes;
    // Reaching a limit exactly is allowed; going over either one is enough for the problem.
    if (entries > kMaxZipEntries || wavBytes > kMaxPackWavBytes)
        out.problems.push_back(problem(codes::tooBig));
    return out;
}

} // namespace tarn::exportplan
