/*
 * Gathers a session from the library into one Source, in two stages. The SourceRead constructor
 * reads everything the takes share and lists the captured ones; step() then turns them one by one
 * into entries through entryOf, until its time is up. A refusal or exception at this level is
 * stored in refusal_, which ends the read and becomes the result. sourceOf runs the same stages in
 * one go, so both ways share one code path.
 */
#include "persist/SessionSource.h"

#include "export/Names.h"
#include "export/StripSettings.h"

#include <map>

namespace tarn::packexport {

namespace {

namespace lib = tarn::library;

constexpr const char* kSessionWhat = "The session could not be read";
constexpr const char* kRigWhat = "The session's rig could not be read";
constexpr const char* kOriginWhat = "Where the session came from could not be read";
constexpr const char* kCardWhat = "The pack's card could not be read";
constexpr const char* kTakesWhat = "The takes could not be read";
constexpr const char* kListWhat = "The list could not be read";
constexpr const char* kChannelsWhat = "The take's channels could not be read";
constexpr const char* kTakeRigWhat = "The rig could not be read";
constexpr const char* kMixesWhat = "The mixes could not be read";
constexpr double kDefaultSpeakerInches = 12.0;

// Gives the names keyed by id, or passes the library's refusal on. The names are moved out of the
// local list, which is not used again.
template <class Tag>
lib::Result<std::map<lib::Id<Tag>, std::string>> namesOf(lib::Library& library)
{
    auto models = library.models<Tag>(kListWhat);
    if (!models)
        return std::move(models).refusal();
    std::map<lib::Id<Tag>, std::string> out;
    for (auto& entry : models.value())
        out.emplace(entry.id, std::move(entry.name));
    return out;
}

// An absent id and an id that is not in the map both give an empty string.
template <class Tag>
std::string nameIn(const std::map<lib::Id<Tag>, std::string>& names, const std::optional<lib::Id<Tag>>& id)
{
    if (!id)
        return {};
    const auto found = names.find(*id);
    return found == names.end() ? std::string() : found->second;
}

// Failed reads do not stop the entry: they set facts.unreadable and the rest is filled with what
// was read. The source's author must already be set, as it is copied into the plan.
SourceEntry entryOf(lib::Library& library, const lib::Take& take, const Source& source,
                    const std::map<lib::Id<lib::MicModelTag>, std::string>& mics,
                    const std::map<lib::Id<lib::CabModelTag>, std::string>& cabs, const std::string& cabName,
                    bool inches)
{
    SourceEntry entry;
    entry.take = take;
    auto& plan = entry.plan;
    plan.number = take.number;
    plan.ticked = true;
    auto& facts = plan.facts;

    if (auto channels = library.channels(kChannelsWhat, take.id))
        facts.channels = std::move(channels).value();
    else
        facts.unreadable = true;
    if (take.rig) {
        if (auto rig = library.rig(kTakeRigWhat, *take.rig))
            facts.rig = std::move(rig).value();
        else
            facts.unreadable = true;
    }
    // channelIds and micTicked run parallel to facts.channels, so an index means the same channel
    // in all three; if the channels could not be read, all are empty.
    for (const auto& channel : facts.channels) {
        entry.channelIds.push_back(channel.id);
        plan.micTicked.push_back(true);
    }
    // The strip settings are worked out from facts.channels, so the channels have to be read
    // before the mixes.
    if (auto mixes = library.listMixes(kMixesWhat, take.id)) {
        for (const auto& mix : mixes.value()) {
            entry.mixIds.push_back(mix.id);
            plan.mixes.push_back({mix.name, stripSettingsOf(facts.channels, &mix), true});
        }
    } else {
        facts.unreadable = true;
    }

    // A take without a rig, or whose rig has no speaker size, is named as if the size were 12.0.
    const double speakerSize = facts.rig && facts.rig->speakerSize ? *facts.rig->speakerSize : kDefaultSpeakerInches;
    const exportplan::ModelNameOf micName = [&mics](const std::optional<lib::Id<lib::MicModelTag>>& id) {
        return nameIn(mics, id);
    };
    plan.parts.author = source.author;
    plan.parts.cabModel = facts.rig ? nameIn(cabs, facts.rig->cabModel) : std::string();
    plan.parts.names = exportplan::channelTokens(facts.channels, micName, speakerSize, inches, take.number);
    plan.parts.cabName = cabName;
    return entry;
}

} // namespace

SourceRead::SourceRead(lib::AppStore& store, lib::Id<lib::SessionTag> id)
    : store_(store)
{
    try {
        lib::Library& library = store.library;
        auto session = library.findSession(kSessionWhat, id);
        if (!session) {
            refusal_ = std::move(session).refusal();
            return;
        }
        source_.session = session.value().id;
        source_.name = session.value().name;
        source_.author = session.value().author;
        source_.unit = session.value().distanceUnit;

        auto rig = library.currentRig(kRigWhat, id);
        if (!rig) {
            refusal_ = std::move(rig).refusal();
            return;
        }
        // Having no current rig is not a refusal; source_.rig just stays empty.
        if (rig.value())
            source_.rig = rig.value()->rig;
        auto origin = store.packs.origin(kOriginWhat, id);
        if (!origin) {
            refusal_ = std::move(origin).refusal();
            return;
        }
        source_.fromPack = origin.value().has_value();
        auto card = store.packs.card(kCardWhat, id);
        if (!card) {
            refusal_ = std::move(card).refusal();
            return;
        }
        source_.card = std::move(card).value();
        auto takes = library.listTakes(kTakesWhat, id);
        if (!takes) {
            refusal_ = std::move(takes).refusal();
            return;
        }
        // Both name lists are read once and kept, so every later step uses the same names without
        // asking the library again.
        auto mics = namesOf<lib::MicModelTag>(library);
        if (!mics) {
            refusal_ = std::move(mics).refusal();
            return;
        }
        auto cabs = namesOf<lib::CabModelTag>(library);
        if (!cabs) {
            refusal_ = std::move(cabs).refusal();
            return;
        }
        // Other takes are dropped here, so total() counts captured takes only.
        for (auto& take : takes.value())
            if (take.source == "capture")
                takes_.push_back(std::move(take));
        source_.takes.reserve(takes_.size());
        mics_ = std::move(mics).value();
        cabs_ = std::move(cabs).value();
        // Any unit other than "in" counts as not inches.
        inches_ = source_.unit == "in";
        cabName_ = session.value().exportCab.value_or(std::string());
    } catch (...) {
        refusal_ = lib::detail::asRefusal(kSessionWhat);
    }
}

// With no captured takes this is true straight after construction.
bool SourceRead::over() const noexcept
{
    return refusal_.has_value() || next_ >= takes_.size();
}

bool SourceRead::step(std::chrono::steady_clock::duration budget)
{
    const auto now = std::chrono::steady_clock::now();
    // Adding a huge budget to now would overflow, so it is compared with the time left first. If
    // now were 100 and the maximum 1000, a budget of 950 exceeds the remaining 900 and the
    // deadline becomes 1000.
    const auto until = budget >= std::chrono::steady_clock::time_point::max() - now
        ? std::chrono::steady_clock::time_point::max()
        : now + budget;
    try {
        while (!over()) {
            source_.takes.push_back(
                entryOf(store_.library, takes_[next_], source_, mics_, cabs_, cabName_, inches_));
            // The clock is read only after a take is stored and counted, so a budget of 0 still
            // reads one take per call and the read always moves forward.
            ++next_;
            if (std::chrono::steady_clock::now() >= until)
                break;
        }
    } catch (...) {
        refusal_ = lib::detail::asRefusal(kSessionWhat);
    }
    return over();
}

// Moves the outcome out, so call it once. It does not check over(): called early, it would return
// only the takes read so far.
lib::Result<Source> SourceRead::result()
{
    if (refusal_)
        return std::move(*refusal_);
    return std::move(source_);
}

lib::Result<Source> sourceOf(lib::AppStore& store, lib::Id<lib::SessionTag> session)
{
    SourceRead read(store, session);
    // The largest budget puts the deadline at the end of the clock, so this single step reads all
    // the takes.
    read.step(std::chrono::steady_clock::duration::max());
    return read.result();
}

} // namespace tarn::packexport
