#pragma once

// The library's records of guitarist's packs. A session is either one its
// author makes packs of (it keeps a card between builds) or one opened from a
// pack (it keeps where it came from), never both.

#include "library/Ids.h"
#include "model/PackModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::library {

// The author's card of a session between pack builds.
struct PackCard
{
    pack::Uid uid{};                    // kept by every re-issue of the pack
    std::string title;
    std::string licence;
    std::optional<std::string> credits; // empty when none are given
    std::optional<std::string> notes;
    std::int32_t lastRevision = 0;      // the revision last built; 0 before the first build

    friend bool operator==(const PackCard&, const PackCard&) = default;
};

// Where a session opened from a pack came from. The card is what the pack
// says of itself: its author, uid and revision are the pack's own claims,
// which nothing checks. The seal tells one pack's content from another's and
// caught damage when it was read; it says nothing about who made it.
struct PackOrigin
{
    pack::Card card;       // its unit is the session's distance unit
    pack::Seal seal{};     // the content's SHA-256, the pack's identity in the library
    std::string fileName;  // the file it was opened from
};

// One take picked for a pack: the microphones it ships and its mixes, in the
// order the pack holds them.
struct PackTakeIds
{
    Id<TakeTag> take;
    std::vector<Id<ChannelTag>> channels;
    std::vector<Id<MixTag>> mixes;
};

// The session an opened pack is in; openedBefore when the library already
// held it and nothing was written but bringing it back from the deleted
// sessions.
struct ImportedPack
{
    Id<SessionTag> session;
    bool openedBefore = false;

    friend bool operator==(const ImportedPack&, const ImportedPack&) = default;
};

} // namespace tarn::library
