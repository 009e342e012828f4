/*
 * Keeps the mixes of a take with the index of the one in view, and decides which mix is shown,
 * what name a save goes to and whether settings changed. fromLibrary turns stored mixes into the
 * records held by TakeMixes; entries() reduces these to items in the same order, so an index that
 * indexToShow finds among the items is valid for the mixes too. chooseSaveTarget gives a name,
 * made unique by composeUniqueName where needed, and saved() records the stored mix and brings it
 * into view.
 */
#include "app/logic/MixModel.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>
#include <array>

namespace tarn::mixes {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// UTF-8 lead bytes: every byte that is not a continuation byte.
std::size_t codePoints(std::string_view text)
{
    // Continuation bytes run from 0x80 to 0xBF, so "é" (0xC3 0xA9) counts once, by its first byte.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x80 || b > 0xBF;
    }));
}

bool tooLong(std::string_view name)
{
    // 200 code points of at most four bytes fill exactly 800 bytes, so the byte limit matters only
    // for malformed text, such as long runs of continuation bytes that the count skips.
    return codePoints(name) > nameCodePoints || name.size() > nameBytes;
}

bool isAuthors(const TakeMixes::Item& item)
{
    return item.fromPack;
}

} // namespace

std::string_view trimName(std::string_view text)
{
    // The result is a view into the caller's text and must not outlive it. Text of nothing but
    // white space ends up empty.
    while (!text.empty() && isAsciiSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<TakeMixes::Item> TakeMixes::entries() const
{
    std::vector<Item> items;
    items.reserve(mixes.size());
    for (const auto& mix : mixes)
        items.push_back({ mix.id, mix.name, mix.fromPack });
    return items;
}

const Mix* TakeMixes::shownMix() const
{
    if (shown < 0 || shown >= static_cast<int>(mixes.size()))
        return nullptr;
    // The pointer leads into the vector: adding or removing a mix may leave it dangling.
    return &mixes[static_cast<std::size_t>(shown)];
}

std::optional<MixState> TakeMixes::remove(library::Id<library::MixTag> id, std::string_view defaultName)
{
    std::erase_if(mixes, [id](const Mix& mix) { return mix.id == id; });
    // Removal shifts the later indexes, so the old value of shown means nothing now and is chosen
    // anew from what is left.
    shown = indexToShow(entries(), std::nullopt, defaultName);
    if (const auto* mix = shownMix())
        return mix->state;
    return std::nullopt;
}

void TakeMixes::saved(library::Id<library::MixTag> id, std::string name, MixState state)
{
    for (std::size_t i = 0; i < mixes.size(); ++i) {
        if (mixes[i].id == id) {
            mixes[i].state = std::move(state);
            shown = static_cast<int>(i);
            return;
        }
    }
    // An id not found is a new mix, never a pack's, hence the false.
    mixes.push_back({ id, std::move(name), false, std::move(state) });
    shown = static_cast<int>(mixes.size()) - 1;
}

std::vector<Mix> fromLibrary(const std::vector<library::Mix>& stored)
{
    std::vector<Mix> list;
    list.reserve(stored.size());
    for (const auto& mix : stored)
        list.push_back({ mix.id, mix.name, mix.fromPack, { mix.strips, mix.master } });
    return list;
}

juce::String mixNameProblem(const std::vector<TakeMixes::Item>& items, std::string_view name, int leaveOut)
{
    const auto trimmed = trimName(name);
    if (trimmed.empty())
        return tr("a mix needs a name");
    if (tooLong(trimmed))
        return tr("the name is too long");
    // Only the new name is trimmed, and the comparison is exact: "Room" and "room" may stand side
    // by side.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (static_cast<int>(i) != leaveOut && items[i].name == trimmed)
            return tr("the take already has a mix by that name");
    return {};
}

} // namespace tarn::mixes

namespace tarn {

std::string composeUniqueName(const std::vector<mixes::TakeMixes::Item>& items, std::string_view base,
                              std::string_view pattern)
{
    // With the base "Room" and the pattern "{name} (mine)" the candidates are "Room (mine)", "Room
    // (mine) 2", "Room (mine) 3". A stem shortened for one number stays shortened for the next.
    std::string stem(base);
    const auto candidateFor = [&pattern](const std::string& b, int n) {
        auto text = korvex::core::replaceAll(std::string(pattern), "{name}", b);
        if (n >= 2) {
            text += ' ';
            text += std::to_string(n);
        }
        return std::string(mixes::trimName(text));
    };
    for (int n = 1;; ++n) {
        auto candidate = candidateFor(stem, n);
        // The number and the pattern count towards the length, so the stem alone gives way. The
        // test for an empty stem ends the loop when the pattern by itself is too long.
        while (!candidate.empty() && mixes::tooLong(candidate) && !stem.empty()) {
            // The base loses its last code point: a lead byte with the
            // continuation bytes after it.
            auto cut = stem.size();
            // For "Café", five bytes, cut steps over 0xA9 at 4 and stops at 0xC3 at 3, which
            // leaves "Caf".
            while (cut > 0) {
                const auto b = static_cast<unsigned char>(stem[--cut]);
                if (b < 0x80 || b > 0xBF)
                    break;
            }
            // The trimmed view points into stem, so a new string is built from it before stem is
            // replaced.
            stem = std::string(mixes::trimName(std::string_view(stem).substr(0, cut)));
            candidate = candidateFor(stem, n);
        }
        if (std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.name == candidate; }))
            return candidate;
    }
}

} // namespace tarn

int indexToShow(const std::vector<tarn::mixes::TakeMixes::Item>& items,
                std::optional<tarn::library::Id<tarn::library::MixTag>> wanted, std::string_view defaultName)
{
    const auto size = static_cast<int>(items.size());
    // A wanted id that is no longer among the items is no error: the rules below then choose.
    if (wanted)
        for (int i = 0; i < size; ++i)
            if (items[static_cast<std::size_t>(i)].id == *wanted)
                return i;
    const bool anyAuthors = std::any_of(items.begin(), items.end(), tarn::mixes::isAuthors);
    const bool anyOwn = std::any_of(items.begin(), items.end(), [](const auto& i) { return !i.fromPack; });
    // Needs both kinds. With a pack's mix at 0 and own mixes at 1 and 2, the result is 2; with own
    // mixes alone, the default name decides.
    if (anyAuthors && anyOwn)
        for (int i = size - 1; i >= 0; --i)
            if (!items[static_cast<std::size_t>(i)].fromPack)
                return i;
    for (int i = 0; i < size; ++i)
        if (items[static_cast<std::size_t>(i)].name == defaultName)
            return i;
    return size > 0 ? 0 : -1;
}

std::optional<SaveTarget> chooseSaveTarget(const std::vector<tarn::mixes::TakeMixes::Item>& items, int shown,
                                           bool allowFork, std::string_view defaultName, std::string_view pattern,
                                           bool sessionFromPack)
{
    if (shown >= 0 && shown < static_cast<int>(items.size())) {
        const auto& mix = items[static_cast<std::size_t>(shown)];
        // An own mix is saved under its own name, so saving overwrites it rather than adding
        // another.
        if (!mix.fromPack)
            return SaveTarget { mix.name, false };
        if (!allowFork)
            return std::nullopt;
        return SaveTarget { tarn::composeUniqueName(items, mix.name, pattern), true };
    }
    // No mix is in view here, so fromAuthor stays false even though the pattern is applied to the
    // default name.
    if (sessionFromPack)
        return SaveTarget { tarn::composeUniqueName(items, defaultName, pattern), false };
    return SaveTarget { std::string(defaultName), false };
}

bool mixChanged(const tarn::mixes::MixState& applied, const tarn::mixes::MixState& current)
{
    // Solo and mute are left out: they change what is heard, not the mix.
    const auto sameSound = [](const korvex::blend::Strip& a, const korvex::blend::Strip& b) {
        // Exact comparison without a tolerance: the smallest difference counts as a change.
        return a.gainDb == b.gainDb && a.phaseDeg == b.phaseDeg && a.shiftMs == b.shiftMs && a.hpf == b.hpf
               && a.lpf == b.lpf;
    };
    const auto& am = applied.master;
    const auto& cm = current.master;
    if (am.gainDb != cm.gainDb || am.hpf != cm.hpf || am.lpf != cm.lpf)
        return true;
    // The loop below walks the current strips only; without this test a strip that was dropped
    // could go unnoticed.
    if (applied.strips.size() != current.strips.size())
        return true;
    for (const auto& strip : current.strips) {
        // Strips are matched by channel, not by place, so a new order is no change. Searching from
        // the back lets the last of several strips for one channel count.
        const auto match = std::find_if(applied.strips.rbegin(), applied.strips.rend(),
                                        [&](const auto& a) { return a.channel == strip.channel; });
        if (match == applied.strips.rend() || !sameSound(match->strip, strip.strip))
            return true;
    }
    return false;
}

int slopeIndex(int slopeDbPerOctave)
{
    static constexpr std::array<int, 7> slopes { 6, 12, 24, 36, 48, 72, 96 };
    const auto at = std::find(slopes.begin(), slopes.end(), slopeDbPerOctave);
    // 36 gives 3; 18 is not in the list and gives 2.
    return at != slopes.end() ? static_cast<int>(at - slopes.begin()) : 2;
}
