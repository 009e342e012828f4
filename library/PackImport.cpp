// Importing an opened pack as a session of its own, in one write
// transaction: the session and its origin, the catalog entries the pack
// names with its spellings, the rigs, the takes with their sweeps,
// microphones, measurements and IRs, and the author's mixes, locked.

#include "library/AppStore.h"
#include "library/PackSpellings.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"
#include "model/PackRules.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// The largest total of IR sample bytes an imported pack may carry.
constexpr std::uint64_t kImportMaxBytes = 268435456;

Id<SessionTag> insertSession(AppStore& store, const pack::Card& card)
{
    const korvex::sql::Db& db = store.state.connection;
    Statement st(db, "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, :author, :unit)");
    st.bind(":name", card.title);
    st.bind(":author", card.author);
    st.bind(":unit", store.codeId(CodeTable::lengthUnit, card.unit));
    st.run();
    return Id<SessionTag>(detail::lastRowId(db));
}

void insertOrigin(AppStore& store, Id<SessionTag> session, const pack::Card& card, const pack::Seal& seal,
                  const std::string& fileName)
{
    Statement st(store.state.connection,
                 "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
                 "credits, notes, made_with_version, made_at, file_name) VALUES (:session_id, :seal, :uid, "
                 ":revision, :title, :author, :licence, :credits, :notes, :made_with_version, :made_at, :file_name)");
    st.bind(":session_id", session.value);
    st.bind(":seal", std::span<const unsigned char>(seal));
    st.bind(":uid", std::span<const unsigned char>(card.uid));
    st.bind(":revision", card.revision);
    st.bind(":title", card.title);
    st.bind(":author", card.author);
    st.bind(":licence", card.licence);
    st.bind(":made_with_version", card.madeWithVersion);
    st.bind(":made_at", card.madeAt);
    st.bind(":file_name", fileName);
    st.bind(":credits", card.credits);
    st.bind(":notes", card.notes);
    st.run();
}

void insertSweep(AppStore& store, Id<TakeTag> take, const pack::TakeEntry& entry)
{
    Statement st(store.state.connection, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
                                         "VALUES (:take_id, :f1_hz, :f2_hz, :sweep_s, :tail_s)");
    st.bind(":take_id", take.value);
    st.bind(":f1_hz", entry.f1Hz);
    st.bind(":f2_hz", entry.f2Hz);
    st.bind(":sweep_s", entry.sweepS);
    st.bind(":tail_s", entry.tailS);
    st.run();
}

// The take's microphones; their ids by ordinal, for the take's mixes.
std::map<std::int32_t, Id<ChannelTag>> insertChannels(AppStore& store, Id<SessionTag> session, Id<TakeTag> take,
                                                      const pack::TakeEntry& entry)
{
    std::map<std::int32_t, Id<ChannelTag>> byOrdinal;
    for (const pack::ChannelEntry& channel : entry.channels) {
        ChannelSetup setup;
        setup.micModel = detail::ensureEntry<MicModelTag>(store.state.connection, session, channel.micModel);
        setup.radiusMm = channel.radiusMm;
        setup.aimDeg = channel.aimDeg;
        setup.angleDeg = channel.angleDeg;
        setup.distanceMm = channel.distanceMm;
        setup.distanceUnit = channel.unit;
        const Id<ChannelTag> id = detail::insertChannel(store, take, channel.ordinal, channel.slot,
                                                        channel.inputChannel, std::nullopt, setup);
        ChannelMeasurements measured;
        measured.gatePeakDbfs = channel.gatePeakDbfs;
        measured.gateSnr = channel.gateSnr;
        measured.snrDb = channel.snrDb;
        measured.latencySamples = channel.latencySamples;
        measured.delaySamples = channel.delaySamples;
        measured.clipRun = channel.clipRun;
        measured.irLength = channel.irLen;
        detail::insertMeasurements(store, id, measured);
        detail::insertAudio(store, id, "ir", entry.sampleRate, channel.samples);
        byOrdinal.emplace(channel.ordinal, id);
    }
    return byOrdinal;
}

// The author's mixes: strips first, the master last, which locks the mix.
void insertMixes(AppStore& store, Id<TakeTag> take, const pack::TakeEntry& entry,
                 const std::map<std::int32_t, Id<ChannelTag>>& byOrdinal)
{
    for (const pack::MixEntry& mix : entry.mixes) {
        const Id<MixTag> id = detail::insertMix(store, take, mix.name, true);
        for (const pack::StripEntry& strip : mix.strips) {
            const auto channel = byOrdinal.find(strip.ordinal);
            if (channel == byOrdinal.end())
                detail::refuse(Refusal::internal, "a strip names a microphone the take does not have");
            detail::insertStrip(store, id, take, channel->second, strip.strip);
        }
        detail::insertMaster(store, id, mix.master);
    }
}

} // namespace

Result<ImportedPack> PackRepository::importPack(std::string_view what, const pack::Contents& contents,
                                                const pack::Seal& seal, std::string_view fileName)
{
    return store->onOwnerThread(what, [&] {
        // Whatever the reader found, the contents come from a stranger: every
        // value is judged here before anything is written.
        const std::string broken = pack::firstBrokenRule(contents, kImportMaxBytes);
        if (!broken.empty())
            detail::refuse(Refusal::invalid, broken);
        const std::string file = detail::cleanText(fileName, "the pack's file name");

        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        std::optional<Id<SessionTag>> known;
        {
            Statement st(db, "SELECT session_id FROM pack_origin WHERE content_sha256 = :seal");
            st.bind(":seal", std::span<const unsigned char>(seal));
            if (st.step())
                known = Id<SessionTag>(st.integer("session_id"));
        }
        if (known) {
            // Opened before: bring its session back, and nothing else. What
            // was removed from it since stays removed.
            Statement st(db, "UPDATE session SET deleted_at = NULL WHERE id = :id AND deleted_at IS NOT NULL");
            st.bind(":id", known->value);
            st.run();
            transaction.commit();
            return ImportedPack{*known, true};
        }

        const Id<SessionTag> session = insertSession(*store, contents.card);
        // The origin first: the spellings the catalog lookups write refer to it.
        insertOrigin(*store, session, contents.card, seal, file);

        std::vector<std::pair<Rig, Id<RigTag>>> rigs; // written by this import
        std::optional<Id<RigTag>> lastRig;
        for (const pack::TakeEntry& entry : contents.takes) {
            const Rig rig = detail::rigOfPack(db, session, entry.rig);
            // Takes shot with one rig share one rig row.
            const auto same = std::find_if(rigs.begin(), rigs.end(), [&](const auto& r) { return r.first == rig; });
            const Id<RigTag> rigId = same != rigs.end() ? same->second : detail::insertRig(*store, session, rig);
            if (same == rigs.end())
                rigs.emplace_back(rig, rigId);
            lastRig = rigId;

            const Id<TakeTag> take = detail::insertTake(*store, session, entry.number, entry.name, "capture",
                                                        entry.capturedAt, entry.appVersion, entry.interface, rigId);
            insertSweep(*store, take, entry);
            insertMixes(*store, take, entry, insertChannels(*store, session, take, entry));
        }

        Statement point(db, "UPDATE session SET rig_id = :rig_id WHERE id = :id");
        point.bind(":rig_id", valueOf(lastRig));
        point.bind(":id", session.value);
        point.run();

        transaction.commit();
        return ImportedPack{session, false};
    });
}

} // namespace tarn::library
