#pragma once

// The mixes of the take in view as the main component keeps them, and the
// rules of showing, naming and saving them. No window code: the main
// component names these records as its own (CaptureComponent::MixState,
// CaptureComponent::Mix, CaptureComponent::TakeMixes).

#include "kit/blend/BlendParams.h"
#include "library/Ids.h"
#include "library/Mix.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::mixes {

// A strip of the mixer with the channel it belongs to.
using ChannelStrip = library::ChannelStrip;

// What the mixer holds: one strip per channel, in strip order, and the master.
// A default state has no strips and a flat master.
struct MixState
{
    std::vector<ChannelStrip> strips;
    korvex::blend::Master master;

    friend bool operator==(const MixState&, const MixState&) = default;
};

// One mix of the take. An author's mix (fromPack) came with a pack and is
// never changed.
struct Mix
{
    library::Id<library::MixTag> id;
    std::string name;
    bool fromPack = false;
    MixState state;
};

// The mixes of the take in view, in the library's order (mixes saved later
// at the end), and the one in view.
struct TakeMixes
{
    struct Item
    {
        library::Id<library::MixTag> id;
        std::string name;
        bool fromPack = false;
    };

    std::vector<Mix> mixes;
    int shown = -1; // -1: none

    std::vector<Item> entries() const;
    // The mix in view; null when none is.
    const Mix* shownMix() const;
    // Takes every mix of that id out; the mix shown next is chosen as
    // indexToShow does without a wanted id. Its state, or none.
    std::optional<MixState> remove(library::Id<library::MixTag> id, std::string_view defaultName);
    // A mix stored: the one of that id takes the state (its name stays), else
    // a new mix of the user's own is appended; either is then in view.
    void saved(library::Id<library::MixTag> id, std::string name, MixState state);
};

// The mixes as the mixer keeps them.
std::vector<Mix> fromLibrary(const std::vector<library::Mix>& mixes);

// The reason why the name cannot name a mix of the take (the mix at leaveOut
// does not count; -1 for none), translated; empty when it can.
juce::String mixNameProblem(const std::vector<TakeMixes::Item>& items, std::string_view name, int leaveOut);

// The text trimmed of ASCII white space (blank, tab, LF, VT, FF, CR).
std::string_view trimName(std::string_view text);

// Mix names hold at most this many code points and bytes.
inline constexpr std::size_t nameCodePoints = 200;
inline constexpr std::size_t nameBytes = 800;

} // namespace tarn::mixes

namespace tarn {

// The pattern ("{name} (mine)") filled with the base, then with " 2", " 3" ...
// until no item bears it; the base loses code points at its end while the name
// is longer than a mix name may be.
std::string composeUniqueName(const std::vector<mixes::TakeMixes::Item>& items, std::string_view base,
                              std::string_view pattern);

} // namespace tarn

// The mix to show: the wanted one when it is there; else, beside an author's
// mix, the last of the user's own; else the first named `defaultName`; else
// the first. -1 for no mixes.
int indexToShow(const std::vector<tarn::mixes::TakeMixes::Item>& items,
                std::optional<tarn::library::Id<tarn::library::MixTag>> wanted, std::string_view defaultName);

// Where the mixer's settings are saved: the name, and whether it was made from
// an author's mix. None when an author's mix may not be forked.
struct SaveTarget
{
    std::string name;
    bool fromAuthor = false;
};
std::optional<SaveTarget> chooseSaveTarget(const std::vector<tarn::mixes::TakeMixes::Item>& items, int shown,
                                           bool allowFork, std::string_view defaultName, std::string_view pattern,
                                           bool sessionFromPack);

// The current settings differ from those applied in what a fork of an
// author's mix takes into account: everything but solo and mute.
bool mixChanged(const tarn::mixes::MixState& applied, const tarn::mixes::MixState& current);

// The slope's place among 6, 12, 24, 36, 48, 72 and 96 dB per octave; 2 (24)
// for any other.
int slopeIndex(int slopeDbPerOctave);
