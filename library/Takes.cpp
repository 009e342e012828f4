// Reading takes back: a session's takes, a take's channels and their audio.

#include "library/AppStore.h"
#include "library/RigRows.h"
#include "library/Rows.h"

#include "kit/sql/Statement.h"

#include <string>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace detail {

// EXISTS gives exactly one row whatever the table holds, so a single step is enough and its result
// needs no test. The column is 1 when pack_origin has a row for the session and 0 otherwise.
bool isOpenedFromPack(const korvex::sql::Db& connection, Id<SessionTag> session)
{
    Statement st(connection, "SELECT EXISTS (SELECT 1 AS opened FROM pack_origin WHERE session_id = :id) AS opened");
    st.bind(":id", session.value);
    st.step();
    return st.integer("opened") != 0;
}

} // namespace detail

// Takes come back in ascending number, each joined to its sweep if it has one. The whole body runs
// inside onOwnerThread, so the statement is made, stepped and destroyed within that one call.
Result<std::vector<Take>> Library::listTakes(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        // The returned rig id is not used. The call stands before the query because the query
        // alone gives no rows both for a session without takes and for an id that names no
        // session.
        detail::sessionRigId(*store, session);
        // The LEFT JOIN keeps takes that have no take_sweep row; an inner join would drop them
        // from the list.
        Statement st(store->state.connection,
                     "SELECT t.id AS id, t.session_id AS session_id, t.number AS number, t.name AS name, "
                     "t.source_id AS source_id, t.captured_at AS captured_at, t.app_version AS app_version, "
                     "t.interface AS interface, t.rig_id AS rig_id, w.take_id AS swept, w.f1_hz AS f1_hz, "
                     "w.f2_hz AS f2_hz, w.sweep_s AS sweep_s, w.tail_s AS tail_s "
                     "FROM take AS t LEFT JOIN take_sweep AS w ON w.take_id = t.id "
                     "WHERE t.session_id = :session ORDER BY t.number");
        st.bind(":session", session.value);
        std::vector<Take> takes;
        while (st.step()) {
            Take t;
            t.id = Id<TakeTag>(st.integer("id"));
            t.session = Id<SessionTag>(st.integer("session_id"));
            t.number = detail::int32Column(st, "number");
            t.name = st.optionalText("name");
            t.source = store->code(CodeTable::takeSource, st.integer("source_id"));
            t.capturedAt = st.integer("captured_at");
            t.appVersion = st.text("app_version");
            t.interface = st.optionalText("interface");
            t.rig = idOf<RigTag>(st.optionalInteger("rig_id"));
            // The join matches on take_id, so "swept" is null only when no sweep row was found.
            // Testing it leaves the sweep unset for such a take, where reading the four numbers
            // regardless would invent a sweep.
            if (!st.isNull("swept"))
                t.sweep = TakeSweep{st.real("f1_hz"), st.real("f2_hz"), st.real("sweep_s"), st.real("tail_s")};
            takes.push_back(std::move(t));
        }
        return takes;
    });
}

// Reads the take's channels in ordinal order with their setup and measurements, but without
// samples; those are read by loadTakeAudio.
Result<std::vector<TakeChannel>> Library::channels(std::string_view what, Id<TakeTag> take)
{
    return store->onOwnerThread(what, [&] {
        // Called for its check alone, as the header is dropped. Without it an unknown take id
        // would look like a take with no channels.
        detail::readTakeHeader(*store, take);
        const auto stKept = store->prepared(
            "SELECT c.id AS id, c.ordinal AS ordinal, c.slot_id AS slot_id, c.mic_model_id AS mic_model_id, "
            "c.radius_mm AS radius_mm, c.aim_deg AS aim_deg, c.angle_deg AS angle_deg, "
            "c.distance_mm AS distance_mm, c.distance_unit_id AS distance_unit_id, "
            "c.input_channel AS input_channel, c.source_file_name AS source_file_name, "
            "m.channel_id AS measured, m.gate_peak_dbfs AS gate_peak_dbfs, m.gate_snr AS gate_snr, "
            "m.snr_db AS snr_db, m.latency_samples AS latency_samples, m.delay_samples AS delay_samples, "
            "m.clip_run AS clip_run, m.ir_len AS ir_len "
            "FROM take_channel AS c LEFT JOIN channel_measurement AS m ON m.channel_id = c.id "
            "WHERE c.take_id = :take ORDER BY c.ordinal");
        // This reference points into what stKept holds, so stKept has to stay in scope until the
        // last row is read.
        Statement& st = *stKept;
        st.bind(":take", take.value);
        std::vector<TakeChannel> channels;
        while (st.step()) {
            TakeChannel c;
            c.id = Id<ChannelTag>(st.integer("id"));
            c.ordinal = detail::int32Column(st, "ordinal");
            // The row stores a lookup id, while callers get the code text. An unset id stays an
            // unset slot; the distance unit below is handled the same way.
            c.slot = store->optionalCode(CodeTable::micSlot, st.optionalInteger("slot_id"));
            if (!st.isNull("input_channel"))
                c.input = detail::int32Column(st, "input_channel");
            c.sourceFileName = st.optionalText("source_file_name");
            c.setup.micModel = idOf<MicModelTag>(st.optionalInteger("mic_model_id"));
            c.setup.radiusMm = st.optionalReal("radius_mm");
            c.setup.aimDeg = st.optionalReal("aim_deg");
            c.setup.angleDeg = st.optionalReal("angle_deg");
            c.setup.distanceMm = st.optionalReal("distance_mm");
            c.setup.distanceUnit = store->optionalCode(CodeTable::lengthUnit, st.optionalInteger("distance_unit_id"));
            // The joined row's own key tells two cases apart: with no measurement row,
            // measurements stays unset; with a row whose snr_db is null, measurements is set and
            // only its snrDb is unset.
            if (!st.isNull("measured")) {
                ChannelMeasurements m;
                m.gatePeakDbfs = st.real("gate_peak_dbfs");
                m.gateSnr = st.real("gate_snr");
                m.snrDb = st.optionalReal("snr_db");
                m.latencySamples = st.integer("latency_samples");
                m.delaySamples = st.integer("delay_samples");
                m.clipRun = st.integer("clip_run");
                m.irLength = st.integer("ir_len");
                c.measurements = m;
            }
            channels.push_back(std::move(c));
        }
        return channels;
    });
}

// Loads one role's audio for the whole take or nothing: the first channel that fails a check
// refuses the call, and channels already gathered are dropped.
Result<TakeAudio> Library::loadTakeAudio(std::string_view what, Id<TakeTag> take, AudioRole role)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        const TakeHeader header = detail::readTakeHeader(*store, take);
        // These refusals come before the query because the loop would report the absent recordings
        // as damage. Impulse responses skip both tests, since imported takes and pack takes have
        // them.
        if (role == AudioRole::raw) {
            if (header.source != "capture")
                detail::refuse(Refusal::gone, "an imported take has no recordings");
            if (detail::isOpenedFromPack(db, header.session))
                detail::refuse(Refusal::gone, "a take from a pack carries no recordings");
        }
        const std::int64_t roleId = store->codeId(CodeTable::audioRole, role == AudioRole::raw ? "raw" : "ir");
        // The LEFT JOINs keep a channel whose audio, format or bytes are absent as a row with
        // nulls, which the loop can then refuse. The role test belongs in the ON clause: in WHERE
        // it would remove those rows and the channel would silently vanish from the result.
        Statement st(db,
                     "SELECT c.id AS channel_id, c.ordinal AS ordinal, a.id AS audio_id, "
                     "a.sample_rate AS sample_rate, a.frames AS frames, f.code AS format, "
                     "f.bytes_per_sample AS bytes_per_sample, d.samples AS samples "
                     "FROM take_channel AS c "
                     "LEFT JOIN audio AS a ON a.channel_id = c.id AND a.role_id = :role "
                     "LEFT JOIN sample_format AS f ON f.id = a.format_id "
                     "LEFT JOIN audio_data AS d ON d.audio_id = a.id "
                     "WHERE c.take_id = :take ORDER BY c.ordinal");
        st.bind(":role", roleId);
        st.bind(":take", take.value);
        TakeAudio audio;
        while (st.step()) {
            const std::int32_t ordinal = detail::int32Column(st, "ordinal");
            const std::string label = "channel " + std::to_string(ordinal);
            // A null audio_id means the channel has no audio row of this role; null samples with
            // an audio_id means the row exists but its bytes do not.
            if (st.isNull("audio_id") || st.isNull("samples"))
                detail::refuse(Refusal::damaged, label + " has no stored audio");
            // The null tests come first so that neither the code nor the size is read from a null
            // column. Four bytes a sample is what the length check and the conversion to float
            // below rely on.
            if (st.isNull("format") || st.text("format") != "f32le" || st.isNull("bytes_per_sample")
                || st.integer("bytes_per_sample") != 4)
                detail::refuse(Refusal::damaged, label + ": its audio is in a format the app does not read");
            // A rate of 0 or below is as damaged as one beyond 32 bits.
            const std::int32_t rate = detail::int32Column(st, "sample_rate");
            if (rate <= 0)
                detail::refuse(Refusal::damaged, "a stored value is out of range (sample_rate)");
            // The first channel sets the take's rate and later ones must equal it: 48000 followed
            // by 44100 refuses at the second channel. An empty list marks the first channel only
            // because the push is the loop's last step.
            if (audio.channels.empty())
                audio.sampleRate = rate;
            else if (rate != audio.sampleRate)
                detail::refuse(Refusal::damaged, label + ": its sample rate differs from the take's");
            // The file may have been written with its triggers bypassed: the
            // length test is made on the blob's size, so that no frame count
            // is trusted before it is known to match.
            const std::int64_t frames = st.integer("frames");
            const auto bytes = st.blob("samples");
            // The samples are mono, hence the 1: 1000 frames call for 4000 bytes. Zero or negative
            // counts are refused before the size is compared.
            if (frames <= 0 || !detail::blobHoldsFloats(bytes, frames, 1))
                detail::refuse(Refusal::damaged, label + ": its samples do not match its length");
            audio.channels.push_back(
                ChannelAudio{Id<ChannelTag>(st.integer("channel_id")), ordinal, detail::floatsOf(bytes)});
        }
        // A take without channels is a valid, empty result and not a refusal.
        if (audio.channels.empty())
            audio.sampleRate = 0;
        return audio;
    });
}

} // namespace tarn::library
