#pragma once

// What the pack maker offers of a session: the session's texts, its current
// rig, the author's card from an earlier build, and each captured take with
// its channels, rig and mixes, already an input of the pack's file plan with
// everything ticked. Read through the library, on its own thread.

#include "export/PackPlan.h"
#include "library/AppStore.h"

#include <optional>
#include <string>
#include <vector>

namespace tarn::packexport {

struct SourceEntry
{
    tarn::library::Take take;
    std::vector<tarn::library::Id<tarn::library::ChannelTag>> channelIds; // in channel order
    std::vector<tarn::library::Id<tarn::library::MixTag>> mixIds;         // in the library's mix order
    tarn::exportplan::PlanTake plan;
};

struct Source
{
    tarn::library::Id<tarn::library::SessionTag> session;
    std::string name;
    std::string author;
    std::string unit; // "cm" or "in"
    bool fromPack = false;
    std::optional<tarn::library::Rig> rig; // the one the session's next capture uses
    std::optional<tarn::library::PackCard> card; // kept by an earlier build
    std::vector<SourceEntry> takes; // the captured takes, in the library's order
};

// Reads the session's source. A refusal of the session, its rig, origin,
// card, take list or model lists is the result, as the library gave it; a
// take whose channels, rig or mixes cannot be read stays, marked unreadable.
// Never throws.
tarn::library::Result<Source> sourceOf(tarn::library::AppStore& store,
                                       tarn::library::Id<tarn::library::SessionTag> session);

} // namespace tarn::packexport
