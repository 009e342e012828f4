#pragma once

// What the pack maker offers of a session: the session's texts, its current
// rig, the author's card from an earlier build, and each captured take with
// its channels, rig and mixes, already an input of the pack's file plan with
// everything ticked. Read through the library, on its own thread.

#include "export/PackPlan.h"
#include "library/AppStore.h"

#include <chrono>
#include <cstddef>
#include <map>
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

// The same read a few takes at a time, for a caller that lets its loop turn
// in between: the session, its rig, origin, card, take list and model lists
// when made, then the takes in slices. Whatever the slices, the outcome is
// the one sourceOf gives for the library as it stands. The store must
// outlive the reader and stay unchanged while it reads. Never throws.
class SourceRead {
public:
    SourceRead(tarn::library::AppStore& store, tarn::library::Id<tarn::library::SessionTag> session);

    // Reads takes until the budget has passed (at least one take); true when
    // the read is over, done or refused.
    bool step(std::chrono::steady_clock::duration budget);
    bool over() const noexcept;
    // The takes read so far, of how many.
    std::size_t taken() const noexcept { return next_; }
    std::size_t total() const noexcept { return takes_.size(); }
    // The outcome, once over; the reader is spent.
    tarn::library::Result<Source> result();

private:
    tarn::library::AppStore& store_;
    std::optional<tarn::library::detail::Refusal> refusal_;
    Source source_;
    std::vector<tarn::library::Take> takes_;
    std::size_t next_ = 0;
    std::map<tarn::library::Id<tarn::library::MicModelTag>, std::string> mics_;
    std::map<tarn::library::Id<tarn::library::CabModelTag>, std::string> cabs_;
    std::string cabName_;
    bool inches_ = false;
};

} // namespace tarn::packexport
