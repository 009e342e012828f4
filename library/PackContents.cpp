// The reading side of packs: the author's card, where an opened pack came
// from, and the contents of a pack, built from picked takes of an author's
// session or rebuilt from a session opened from a pack.

#include "library/AppStore.h"
#include "library/PackRows.h"
#include "library/PackSpellings.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// Also serves contentsForPack as its test that the session exists, since a missing row is refused
// as gone.
std::int64_t sessionUnitId(const AppStore& store, Id<SessionTag> session)
{
    Statement st(store.state.connection, "SELECT distance_unit_id FROM session WHERE id = :id");
    st.bind(":id", session.value);
    if (!st.step())
        detail::refuse(Refusal::gone, detail::kSessionGone);
    return st.integer("distance_unit_id");
}

// Plays in the mix: with any strip soloed, the soloed ones; else the unmuted.
bool plays(const korvex::blend::Strip& strip, bool anySolo)
{
    // A solo wins over a mute: a strip that is both soloed and muted plays, and an unmuted strip
    // falls silent as soon as another one is soloed.
    return anySolo ? strip.solo : !strip.mute;
}

} // namespace

namespace detail {

// Tells two cases apart through the LEFT JOIN. A missing session yields no row and is refused; a
// session that was not opened from a pack yields a row with empty origin columns and returns an
// empty optional.
std::optional<PackOrigin> readOrigin(const AppStore& store, Id<SessionTag> session)
{
    Statement st(store.state.connection,
                 "SELECT s.distance_unit_id AS distance_unit_id, o.session_id AS opened, o.content_sha256 AS seal, "
                 "o.pack_uid AS uid, o.revision AS revision, o.title AS title, o.author AS author, "
                 "o.licence AS licence, o.credits AS credits, o.notes AS notes, "
                 "o.made_with_version AS made_with_version, o.made_at AS made_at, o.file_name AS file_name "
                 "FROM session AS s LEFT JOIN pack_origin AS o ON o.session_id = s.id WHERE s.id = :id");
    st.bind(":id", session.value);
    if (!st.step())
        refuse(Refusal::gone, detail::kSessionGone);
    // "opened" is the joined row's session_id. A matching origin row has it equal to the session's
    // id, so a null here means that no origin row exists.
    if (st.isNull("opened"))
        return std::nullopt;
    PackOrigin origin;
    origin.seal = digestColumn<32>(st, "seal");
    origin.card.uid = digestColumn<16>(st, "uid");
    origin.card.revision = int32Column(st, "revision");
    origin.card.title = st.text("title");
    origin.card.author = st.text("author");
    origin.card.licence = st.text("licence");
    origin.card.credits = st.optionalText("credits");
    origin.card.notes = st.optionalText("notes");
    origin.card.madeWithVersion = st.text("made_with_version");
    origin.card.madeAt = st.integer("made_at");
    // The unit is read from the session row, not from pack_origin, which is where the import
    // stores the card's unit.
    origin.card.unit = store.code(CodeTable::lengthUnit, st.integer("distance_unit_id"));
    origin.fileName = st.text("file_name");
    return origin;
}

// Builds one take of a pack from the library's rows, for a fresh pack and for a rebuilt one alike.
// Refusals fall into three kinds: gone for a picked row that is not found, invalid for a pick that
// may not ship, damaged for stored rows that lack something or contradict each other. A refusal
// gives up the whole entry, so callers never see half a take.
pack::TakeEntry takeEntryOf(AppStore& store, Id<SessionTag> session, const PackTakeIds& picked)
{
    const korvex::sql::Db& db = store.state.connection;
    pack::TakeEntry entry;
    std::optional<Id<RigTag>> rigId;
    {
        // The sweep is joined with LEFT JOIN so that a take without one still returns a row and
        // gets its own refusal below, rather than looking like a take that is not there.
        const auto stKept = store.prepared(
            "SELECT t.number AS number, t.name AS name, t.source_id AS source_id, "
            "t.captured_at AS captured_at, t.app_version AS app_version, t.interface AS interface, "
            "t.rig_id AS rig_id, w.take_id AS swept, w.f1_hz AS f1_hz, w.f2_hz AS f2_hz, "
            "w.sweep_s AS sweep_s, w.tail_s AS tail_s "
            "FROM take AS t LEFT JOIN take_sweep AS w ON w.take_id = t.id "
            "WHERE t.id = :take AND t.session_id = :session");
        Statement& st = *stKept;
        st.bind(":take", picked.take.value);
        st.bind(":session", session.value);
        // The session is part of the WHERE clause, so the id of a take in another session ends
        // here too.
        if (!st.step())
            refuse(Refusal::gone, "a picked take is not in the session");
        entry.number = int32Column(st, "number");
        const std::string label = "take " + std::to_string(entry.number);
        if (store.code(CodeTable::takeSource, st.integer("source_id")) != "capture")
            refuse(Refusal::invalid, label + " is an IR mix: a pack carries captured takes only");
        // "swept" is the sweep row's take_id and is null when the join found no sweep. The four
        // sweep columns are read further down on the strength of this check.
        if (st.isNull("swept") || st.isNull("interface"))
            refuse(Refusal::damaged, label + ": its sweep or its interface is missing");
        entry.name = st.optionalText("name");
        entry.capturedAt = st.integer("captured_at");
        entry.appVersion = st.text("app_version");
        entry.interface = st.text("interface");
        entry.f1Hz = st.real("f1_hz");
        entry.f2Hz = st.real("f2_hz");
        entry.sweepS = st.real("sweep_s");
        entry.tailS = st.real("tail_s");
        // A take without a rig is let through at this point; the empty id leads to the refusal
        // after readRig.
        rigId = idOf<RigTag>(st.optionalInteger("rig_id"));
    }
    const std::string takeLabel = "take " + std::to_string(entry.number);

    // The dereferences below rely on the completeness check that follows. The speaker and amp
    // models are not covered by it and are tested one by one, and the room is handed on as it is.
    const std::optional<Rig> rig = rigId ? readRig(store, *rigId) : std::nullopt;
    if (!rig || !isRigComplete(*rig))
        refuse(Refusal::invalid, takeLabel + ": its rig does not state every fact it needs");
    entry.rig.instrument = *rig->instrument;
    entry.rig.enclosure = *rig->enclosure;
    entry.rig.cabModel = shownName<CabModelTag>(db, session, *rig->cabModel);
    if (rig->speakerModel)
        entry.rig.speakerModel = shownName<SpeakerModelTag>(db, session, *rig->speakerModel);
    if (rig->ampModel)
        entry.rig.ampModel = shownName<AmpModelTag>(db, session, *rig->ampModel);
    entry.rig.ampType = *rig->ampType;
    entry.rig.cabBack = *rig->back;
    entry.rig.roomKind = rig->room;
    entry.rig.speakerCount = *rig->speakerCount;
    entry.rig.speakerSizeIn = *rig->speakerSize;
    entry.rig.hasTweeter = *rig->tweeter;

    // packOf fills these lists from the rows, so a take with no microphone or no pack mix left is
    // refused here as well.
    if (picked.channels.empty() || picked.mixes.empty())
        refuse(Refusal::invalid, takeLabel + ": a take ships at least one microphone and one mix");
    // insert reports false for an id already in the set, so picks of 7, 9, 7 are refused at the
    // third. That the ids are distinct also matters later, where the number of picks is compared
    // with the number of rows found.
    std::set<std::int64_t> pickedChannels;
    for (const Id<ChannelTag> channel : picked.channels)
        if (!pickedChannels.insert(channel.value).second)
            refuse(Refusal::invalid, takeLabel + ": a microphone is picked twice");

    // The kept microphones' ordinals by channel id, for the mixes.
    std::map<std::int64_t, std::int32_t> kept;
    {
        // COALESCE takes the spelling this session's pack used for the model, and the catalog's
        // name when there is none. The LEFT JOINs keep a microphone in the result when its model,
        // measurement or IR is absent, so that the loop can name what is missing instead of
        // silently losing the row.
        const auto stKept = store.prepared(
            "SELECT c.id AS id, c.ordinal AS ordinal, c.slot_id AS slot_id, "
            "COALESCE(p.name, m.name) AS mic_model, c.radius_mm AS radius_mm, c.aim_deg AS aim_deg, "
            "c.angle_deg AS angle_deg, c.distance_mm AS distance_mm, "
            "c.distance_unit_id AS distance_unit_id, c.input_channel AS input_channel, "
            "g.channel_id AS measured, g.gate_peak_dbfs AS gate_peak_dbfs, g.gate_snr AS gate_snr, "
            "g.snr_db AS snr_db, g.latency_samples AS latency_samples, g.delay_samples AS delay_samples, "
            "g.clip_run AS clip_run, g.ir_len AS ir_len, a.sample_rate AS sample_rate, a.frames AS frames, "
            "f.code AS format, d.samples AS samples "
            "FROM take_channel AS c "
            "LEFT JOIN mic_model AS m ON m.id = c.mic_model_id "
            "LEFT JOIN pack_mic_spelling AS p ON p.session_id = :session AND p.mic_model_id = c.mic_model_id "
            "LEFT JOIN channel_measurement AS g ON g.channel_id = c.id "
            "LEFT JOIN audio AS a ON a.channel_id = c.id AND a.role_id = :ir "
            "LEFT JOIN sample_format AS f ON f.id = a.format_id "
            "LEFT JOIN audio_data AS d ON d.audio_id = a.id "
            "WHERE c.take_id = :take ORDER BY c.ordinal");
        Statement& st = *stKept;
        st.bind(":session", session.value);
        st.bind(":ir", store.codeId(CodeTable::audioRole, "ir"));
        st.bind(":take", picked.take.value);
        // Walks the take's microphones by ordinal, so the entry lists them in that order however
        // they were picked.
        while (st.step()) {
            const std::int64_t id = st.integer("id");
            // Skipped before any check is made: a fault in a microphone that is left out does not
            // stop the pack.
            if (pickedChannels.count(id) == 0)
                continue;
            pack::ChannelEntry channel;
            channel.ordinal = int32Column(st, "ordinal");
            const std::string label = takeLabel + ", microphone " + std::to_string(channel.ordinal);
            if (st.isNull("mic_model"))
                refuse(Refusal::invalid, label + " names no model");
            if (st.isNull("distance_mm"))
                refuse(Refusal::invalid, label + " states no distance");
            if (st.isNull("slot_id") || st.isNull("input_channel") || st.isNull("measured"))
                refuse(Refusal::damaged, label + ": its place, input or measurement is missing");
            // The null tests must come first, as the format's text is read only once the column is
            // known to hold one. Passing this line also shows that the audio row exists, which the
            // reads of its rate and frames below need.
            if (st.isNull("samples") || st.isNull("format") || st.text("format") != "f32le")
                refuse(Refusal::damaged, label + " has no IR the app reads");
            channel.slot = store.code(CodeTable::micSlot, st.integer("slot_id"));
            channel.micModel = st.text("mic_model");
            channel.radiusMm = st.optionalReal("radius_mm");
            channel.angleDeg = st.optionalReal("angle_deg");
            channel.aimDeg = st.optionalReal("aim_deg");
            channel.distanceMm = st.real("distance_mm");
            channel.unit = store.code(CodeTable::lengthUnit, st.integer("distance_unit_id"));
            channel.inputChannel = int32Column(st, "input_channel");
            channel.gatePeakDbfs = st.real("gate_peak_dbfs");
            channel.gateSnr = st.real("gate_snr");
            channel.snrDb = st.optionalReal("snr_db");
            channel.latencySamples = st.integer("latency_samples");
            channel.delaySamples = st.integer("delay_samples");
            channel.clipRun = st.integer("clip_run");
            channel.irLen = st.integer("ir_len");

            const std::int32_t rate = int32Column(st, "sample_rate");
            // kept is still empty for the first picked microphone, which sets the take's rate;
            // later ones must match it. With 48000 first, a following 44100 is refused. The
            // emplace below has to stay after this test, or the first rate would never be set.
            if (kept.empty())
                entry.sampleRate = rate;
            else if (rate != entry.sampleRate)
                refuse(Refusal::damaged, label + ": its sample rate differs from the take's");
            const std::int64_t frames = st.integer("frames");
            const auto bytes = st.blob("samples");
            // A length of zero or less is turned away before it is used to judge the size of the
            // blob.
            if (frames <= 0 || !blobHoldsFloats(bytes, frames, 1))
                refuse(Refusal::damaged, label + ": its samples do not match its length");
            channel.samples = floatsOf(bytes);

            // Strip rows name a microphone by its database id, while a pack names it by ordinal.
            // This map turns one into the other and also records which microphones ship.
            kept.emplace(id, channel.ordinal);
            entry.channels.push_back(std::move(channel));
        }
    }
    // The picked ids are distinct, so a smaller count means that at least one of them never came
    // up among the take's rows: three picked and two found is refused.
    if (kept.size() < picked.channels.size())
        refuse(Refusal::gone, takeLabel + ": a picked microphone is not the take's");

    // A repeated mix has to be caught here, because the loop below runs once per pick and would
    // write the mix twice.
    std::set<std::int64_t> pickedMixes;
    for (const Id<MixTag> mix : picked.mixes)
        if (!pickedMixes.insert(mix.value).second)
            refuse(Refusal::invalid, takeLabel + ": a mix is picked twice");

    // The strips of the take's mixes are fetched once; the loop then cuts out the run that belongs
    // to each picked mix.
    const std::vector<StoredStrip> strips = stripRows(store, picked.take);
    // One statement serves the whole loop. The plain JOIN means that a mix without a master row
    // finds nothing and is refused like a mix of another take.
    const auto masterKept = store.prepared(
        "SELECT x.name AS name, mm.gain_db AS gain_db, mm.hpf_on AS hpf_on, mm.hpf_hz AS hpf_hz, "
        "mm.hpf_slope_db AS hpf_slope_db, mm.lpf_on AS lpf_on, mm.lpf_hz AS lpf_hz, "
        "mm.lpf_slope_db AS lpf_slope_db FROM mix AS x JOIN mix_master AS mm ON mm.mix_id = x.id "
        "WHERE x.id = :mix AND x.take_id = :take");
    Statement& master = *masterKept;
    for (const Id<MixTag> mixId : picked.mixes) {
        // SQLite does not accept new bindings on a statement that has been stepped and not reset,
        // so this comes before the binds. On the first round it changes nothing.
        master.reset();
        master.bind(":mix", mixId.value);
        master.bind(":take", picked.take.value);
        if (!master.step())
            refuse(Refusal::gone, takeLabel + ": a picked mix is not the take's");
        pack::MixEntry mix;
        mix.name = master.text("name");
        mix.master.gainDb = master.real("gain_db");
        mix.master.hpf = filterColumns(master, "hpf");
        mix.master.lpf = filterColumns(master, "lpf");

        // The rows are in ordinal order within each mix.
        const auto first = std::find_if(strips.begin(), strips.end(),
                                        [&](const StoredStrip& s) { return s.mix == mixId; });
        // Relies on the rows of one mix standing next to each other. For rows of mixes 4, 4, 9, 9,
        // 9 the picked mix 9 gets positions 2 up to but not including 5. A mix without rows has
        // both ends at the end of the list and ships without strips.
        const auto last = std::find_if(first, strips.end(), [&](const StoredStrip& s) { return s.mix != mixId; });
        // Taken over the mix's whole run, left-out microphones included. Were it worked out from
        // the kept strips alone, leaving out the soloed one would make the unmuted ones play, and
        // the pack would sound different from the session.
        const bool anySolo = std::any_of(first, last, [](const StoredStrip& s) { return s.strip.solo; });
        for (auto s = first; s != last; ++s) {
            const auto ordinal = kept.find(s->channel.value);
            if (ordinal == kept.end()) {
                // With microphone 1 soloed and 2 plain, leaving out 2 is fine, since it was not
                // heard and its strip is dropped. Leaving out 1 is refused, because the mix would
                // lose what it plays.
                if (plays(s->strip, anySolo))
                    refuse(Refusal::invalid, takeLabel + ", mix '" + mix.name + "': microphone "
                                                 + std::to_string(s->ordinal) + " is left out but the mix plays it");
                continue;
            }
            // The ordinal written here must belong to a microphone in entry.channels: the import
            // looks it up among the take's microphones and refuses a strip that it cannot place.
            mix.strips.push_back(pack::StripEntry{ordinal->second, s->strip});
        }
        // Mixes keep the order in which they were picked, unlike the microphones.
        entry.mixes.push_back(std::move(mix));
    }
    return entry;
}

} // namespace detail

// An empty optional means that the session exists but did not come from a pack; a missing session
// comes back as a refusal.
Result<std::optional<PackOrigin>> PackRepository::origin(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] { return detail::readOrigin(*store, session); });
}

// Takes the card as the caller gives it, apart from the unit, and does not store it; keeping the
// card and raising its revision is keepCard's work.
Result<pack::Contents> PackRepository::contentsForPack(std::string_view what, Id<SessionTag> session,
                                                       const pack::Card& card, std::span<const PackTakeIds> picked)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        // Never committed: whatever happens, the library stays as it was.
        detail::WriteTransaction transaction(db);
        // Comes before the origin check so that a missing session is refused as gone.
        const std::int64_t unit = sessionUnitId(*store, session);
        if (detail::isOpenedFromPack(db, session))
            detail::refuse(Refusal::rule, "a session opened from a pack is not packed again");
        pack::Contents contents;
        contents.card = card;
        // Replaces whatever unit the caller's card held with the session's own.
        contents.card.unit = store->code(CodeTable::lengthUnit, unit);
        for (const PackTakeIds& take : picked)
            contents.takes.push_back(detail::takeEntryOf(*store, session, take));
        // Puts the takes in number order and brings equal numbers side by side, which the check
        // below depends on. Picks of 3, 1, 3 become 1, 3, 3 and are refused at the last pair.
        std::stable_sort(contents.takes.begin(), contents.takes.end(),
                         [](const pack::TakeEntry& a, const pack::TakeEntry& b) { return a.number < b.number; });
        // Starts at 1 because each take is compared with the one before it. No takes or a single
        // take skip the loop, so an empty pick is not refused here.
        for (std::size_t i = 1; i < contents.takes.size(); ++i)
            if (contents.takes[i].number == contents.takes[i - 1].number)
                detail::refuse(Refusal::invalid,
                               "take " + std::to_string(contents.takes[i].number) + " is picked twice");
        return contents;
    });
}

// Rebuilds the contents from the session's present rows. It goes through takeEntryOf like a fresh
// pack, so a take that no longer meets those rules makes the whole call fail.
Result<pack::Contents> PackRepository::packOf(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        // Refuses a missing session by itself; the test that follows is for a session that exists
        // without an origin.
        auto origin = detail::readOrigin(*store, session);
        if (!origin)
            detail::refuse(Refusal::gone, "the session was not opened from a pack");
        pack::Contents contents;
        // The uid, revision and texts are those stored when the pack was opened, so the rebuilt
        // card does not count as a new build.
        contents.card = std::move(origin->card);

        std::vector<PackTakeIds> takes;
        {
            // takeEntryOf refuses a take from any other source, so IR mixes in the session have to
            // be left out here. The order by number stands in for the sort that contentsForPack
            // makes.
            Statement st(db, "SELECT id FROM take WHERE session_id = :session AND source_id = :capture "
                             "ORDER BY number");
            st.bind(":session", session.value);
            st.bind(":capture", store->codeId(CodeTable::takeSource, "capture"));
            while (st.step())
                takes.push_back(PackTakeIds{Id<TakeTag>(st.integer("id")), {}, {}});
        }
        // The order here only fills the pick list, as takeEntryOf puts the microphones in ordinal
        // order itself. For the mixes below the order does carry over into the entry.
        Statement channels(db, "SELECT id FROM take_channel WHERE take_id = :take ORDER BY ordinal");
        // A mix without the from_pack mark does not belong to the author's pack and stays out of
        // the rebuilt contents.
        Statement mixes(db, "SELECT id FROM mix WHERE take_id = :take AND from_pack = 1 ORDER BY id");
        for (PackTakeIds& take : takes) {
            // Both statements are reused for the next take and must be reset before they are bound
            // to it.
            channels.reset();
            channels.bind(":take", take.take.value);
            while (channels.step())
                take.channels.emplace_back(channels.integer("id"));
            mixes.reset();
            mixes.bind(":take", take.take.value);
            while (mixes.step())
                take.mixes.emplace_back(mixes.integer("id"));
            contents.takes.push_back(detail::takeEntryOf(*store, session, take));
        }
        // The transaction is not committed here either, so it ends without leaving a change in the
        // library.
        return contents;
    });
}

} // namespace tarn::library
