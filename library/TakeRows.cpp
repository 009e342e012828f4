/*
 * Writes and reads the rows that make up a take: the take itself, its sweep, channels,
 * measurements, audio and mixes. Parents go in before children, because each insert returns the
 * row id that the next ones store, from take to channel to audio and from mix to strips and
 * master. The functions here begin no transaction, so a caller that needs several of them to
 * succeed or fail together must hold one around them. Many of the statements come from the store's
 * prepared cache and are bound afresh on each call.
 */
#include "library/TakeRows.h"

#include "kit/sql/Statement.h"
#include "library/AppStore.h"
#include "library/FileIdentity.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "platform/Files.h"

#include <cstdint>
#include <string>

namespace tarn::library::detail {

using korvex::sql::Statement;

// Gives the number after the session's last one, so 41 stored gives 42. It only reads the counter
// and reserves nothing: the caller must hold the write transaction from here until the take is
// inserted.
std::int32_t nextTakeNumber(AppStore& store, Id<SessionTag> session)
{
    Statement st(store.state.connection, "SELECT last_take_number FROM session WHERE id = :id");
    st.bind(":id", session.value);
    if (!st.step())
        refuse(Refusal::gone, kSessionGone);
    const std::int64_t last = st.integer("last_take_number");
    // Compared as 64-bit before the cast: at 2147483647 the next number would not fit the 32-bit
    // result.
    if (last >= INT32_MAX)
        refuse(Refusal::rule, "the session has used every take number");
    return static_cast<std::int32_t>(last + 1);
}

// Turns a missing name, an empty one or one of only spaces and tabs into no name, which is stored
// as null. Other text goes through cleanText, including text made only of line breaks, which does
// not count as blank here.
std::optional<std::string> takeName(const std::optional<std::string>& name)
{
    if (!name || name->find_first_not_of(" \t") == std::string::npos)
        return std::nullopt;
    return cleanText(*name, "the take name");
}

// Inserts the take row alone and returns its id. The number is stored as given, so it should come
// from nextTakeNumber in the same transaction.
Id<TakeTag> insertTake(AppStore& store, Id<SessionTag> session, std::int32_t number,
                       const std::optional<std::string>& name, std::string_view sourceCode, std::int64_t capturedAt,
                       std::string_view appVersion, const std::optional<std::string>& interfaceName,
                       std::optional<Id<RigTag>> rig)
{
    const korvex::sql::Db& db = store.state.connection;
    // st refers to what reused holds, so reused has to stay in scope until the statement has run.
    // The same goes for the other prepared statements here.
    const auto reused = store.prepared(
        "INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, interface, "
        "rig_id) VALUES (:session_id, :number, :name, :source_id, :captured_at, :app_version, "
        ":interface, :rig_id)");
    Statement& st = *reused;
    st.bind(":session_id", session.value);
    st.bind(":number", number);
    st.bind(":source_id", store.codeId(CodeTable::takeSource, sourceCode));
    st.bind(":captured_at", capturedAt);
    st.bind(":app_version", appVersion);
    st.bind(":name", name);
    st.bind(":interface", interfaceName);
    st.bind(":rig_id", valueOf(rig));
    st.run();
    return Id<TakeTag>(lastRowId(db));
}

// Picks the rig row for a new capture. The session's current rig is reused when its stored content
// equals the captured one, so captures in a row with an unchanged rig share one row; otherwise a
// new row is made. A capture without a rig gives none, even when the session has one.
std::optional<Id<RigTag>> rigForCapture(AppStore& store, Id<SessionTag> session, const std::optional<Rig>& rig)
{
    if (!rig)
        return std::nullopt;
    if (const auto current = sessionRigId(store, session)) {
        // If the current rig's row cannot be read, the result is empty and the code falls through
        // to inserting a new one.
        const std::optional<Rig> stored = readRig(store, *current);
        if (stored && *stored == *rig)
            return current;
    }
    return insertRig(store, session, *rig);
}

// Adds the sweep and the channels of a capture to a take that already exists and has neither. The
// ids come back in the capture's order, so ids[i] has ordinal i + 1; replaceTake relies on this to
// put its strips back.
std::vector<Id<ChannelTag>> insertCaptureRows(AppStore& store, Id<TakeTag> take, const Capture& capture)
{
    const korvex::sql::Db& db = store.state.connection;
    Statement sweep(db, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
                        "VALUES (:take_id, :f1_hz, :f2_hz, :sweep_s, :tail_s)");
    sweep.bind(":take_id", take.value);
    bindFinite(sweep, ":f1_hz", capture.f1Hz, "the sweep's start");
    bindFinite(sweep, ":f2_hz", capture.f2Hz, "the sweep's end");
    bindFinite(sweep, ":sweep_s", capture.sweepSeconds, "the sweep's length");
    bindFinite(sweep, ":tail_s", capture.tailSeconds, "the sweep's tail");
    sweep.run();

    std::vector<Id<ChannelTag>> ids;
    ids.reserve(capture.channels.size());
    std::int32_t ordinal = 0;
    for (const CapturedChannel& channel : capture.channels) {
        // ordinal is raised before it is passed, so the first channel gets 1. A recorded channel
        // has an input and no source file name.
        const Id<ChannelTag> id =
            insertChannel(store, take, ++ordinal, channel.slot, channel.input, std::nullopt, channel.setup);
        ids.push_back(id);
        insertMeasurements(store, id, channel.measurements);
        // The recording and the impulse response become two audio rows of the same channel, told
        // apart by role and stored with the same sample rate.
        insertAudio(store, id, "raw", capture.sampleRate, channel.raw);
        insertAudio(store, id, "ir", capture.sampleRate, channel.ir);
    }
    return ids;
}

// Serves recorded and imported channels alike; slot, input and file name may each be empty. The
// returned id is what the measurement, audio and strip rows refer to.
Id<ChannelTag> insertChannel(AppStore& store, Id<TakeTag> take, std::int32_t ordinal,
                             const std::optional<std::string>& slotCode, std::optional<std::int32_t> input,
                             const std::optional<std::string>& sourceFileName, const ChannelSetup& setup)
{
    const korvex::sql::Db& db = store.state.connection;
    const auto reused = store.prepared(
        "INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, "
        "angle_deg, distance_mm, distance_unit_id, input_channel, source_file_name) VALUES (:take_id, "
        ":ordinal, :slot_id, :mic_model_id, :radius_mm, :aim_deg, :angle_deg, :distance_mm, "
        ":distance_unit_id, :input_channel, :source_file_name)");
    Statement& st = *reused;
    st.bind(":take_id", take.value);
    st.bind(":ordinal", ordinal);
    st.bind(":slot_id", store.optionalCodeId(CodeTable::micSlot, slotCode));
    // An empty input must end up as null and not as 0, because updateChannel takes null to mean an
    // imported channel.
    if (input)
        st.bind(":input_channel", *input);
    else
        st.bindNull(":input_channel");
    st.bind(":source_file_name", sourceFileName);
    bindChannelSetup(store, st, setup);
    st.run();
    return Id<ChannelTag>(lastRowId(db));
}

// Binds only the microphone and placement, and does not run the statement. The insert in
// insertChannel and the update in updateChannel share it, so a parameter renamed in one of them
// must be renamed in the other and here.
void bindChannelSetup(AppStore& store, Statement& statement, const ChannelSetup& setup)
{
    statement.bind(":mic_model_id", valueOf(setup.micModel));
    bindFinite(statement, ":radius_mm", setup.radiusMm, "the radius");
    bindFinite(statement, ":aim_deg", setup.aimDeg, "the aim");
    bindFinite(statement, ":angle_deg", setup.angleDeg, "the position angle");
    bindFinite(statement, ":distance_mm", setup.distanceMm, "the distance");
    statement.bind(":distance_unit_id", store.optionalCodeId(CodeTable::lengthUnit, setup.distanceUnit));
}

// Writes the one measurement row of a channel that must already be inserted. The levels and ratios
// go through bindFinite, while the sample counts are bound as they are.
void insertMeasurements(AppStore& store, Id<ChannelTag> channel, const ChannelMeasurements& measurements)
{
    const auto reused = store.prepared(
        "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, latency_samples, "
        "delay_samples, clip_run, ir_len) VALUES (:channel_id, :gate_peak_dbfs, :gate_snr, :snr_db, "
        ":latency_samples, :delay_samples, :clip_run, :ir_len)");
    Statement& st = *reused;
    bindFinite(st, ":snr_db", measurements.snrDb, "the SNR");
    st.bind(":channel_id", channel.value);
    bindFinite(st, ":gate_peak_dbfs", measurements.gatePeakDbfs, "the gate peak");
    bindFinite(st, ":gate_snr", measurements.gateSnr, "the gate SNR");
    st.bind(":latency_samples", measurements.latencySamples);
    st.bind(":delay_samples", measurements.delaySamples);
    st.bind(":clip_run", measurements.clipRun);
    st.bind(":ir_len", measurements.irLength);
    st.run();
}

// Stores one signal as two rows: audio describes it and audio_data holds the samples. The format
// is fixed to the f32le code, whose size loadCodes has checked.
void insertAudio(AppStore& store, Id<ChannelTag> channel, std::string_view roleCode, std::int32_t sampleRate,
                 std::span<const float> samples)
{
    const korvex::sql::Db& db = store.state.connection;
    const auto reusedRow = store.prepared(
        "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
        "VALUES (:channel_id, :role_id, :format_id, :sample_rate, :frames)");
    Statement& row = *reusedRow;
    row.bind(":channel_id", channel.value);
    row.bind(":role_id", store.codeId(CodeTable::audioRole, roleCode));
    row.bind(":format_id", store.codeId(CodeTable::sampleFormat, "f32le"));
    row.bind(":sample_rate", sampleRate);
    // One float is one frame: 48000 samples are stored as 48000 frames and take 192000 bytes.
    row.bind(":frames", static_cast<std::int64_t>(samples.size()));
    row.run();
    requireAudioRow(db, "audio");
    // Read before the audio_data insert, which would change the last row id.
    const std::int64_t audio = lastRowId(db);

    const auto reusedData = store.prepared("INSERT INTO audio_data (audio_id, samples) VALUES (:audio_id, :samples)");
    Statement& data = *reusedData;
    data.bind(":audio_id", audio);
    data.bind(":samples", samples);
    data.run();
    requireAudioRow(db, "audio_data");

    // Audio is the bulk of a take: tens of megabytes for a capture. The pages
    // SQLite has handed to the system so far start on their way to the disk
    // now, while the rest of the transaction is written, instead of all at the
    // commit's sync, which then has little left to wait for. Durability still
    // rests on that sync alone (the journal is synced before SQLite writes any
    // page of the file), so a failure to start is left to it to report.
    if (const int descriptor = connectionDescriptor(db); descriptor >= 0)
        korvex::platform::startWriteback(descriptor);
}

// Gives a take its first mix, with default settings for each channel and for the master. With no
// channels the mix still gets its master row.
void insertMainMix(AppStore& store, Id<TakeTag> take, const std::vector<Id<ChannelTag>>& channels)
{
    const Id<MixTag> mix = insertMix(store, take, "Main", false);
    for (const Id<ChannelTag> channel : channels)
        insertStrip(store, mix, take, channel, korvex::blend::Strip{});
    insertMaster(store, mix, korvex::blend::Master{});
}

// Adds the bare mix row. The strips and the master are separate rows that the caller adds with the
// returned id.
Id<MixTag> insertMix(AppStore& store, Id<TakeTag> take, std::string_view name, bool fromPack)
{
    const korvex::sql::Db& db = store.state.connection;
    const auto reused = store.prepared("INSERT INTO mix (take_id, name, from_pack) VALUES (:take, :name, :from_pack)");
    Statement& st = *reused;
    st.bind(":take", take.value);
    st.bind(":name", name);
    st.bind(":from_pack", fromPack ? 1 : 0);
    st.run();
    return Id<MixTag>(lastRowId(db));
}

// The take is stored next to the mix and the channel, and stripRows finds strips by it. All three
// ids therefore have to belong together: a strip saved with another take's id would be missing
// from its own take's list.
void insertStrip(AppStore& store, Id<MixTag> mix, Id<TakeTag> take, Id<ChannelTag> channel,
                 const korvex::blend::Strip& strip)
{
    // Both slopes are looked up before the insert, so an unknown one is refused with a message
    // that names it.
    requireSlopes(store, strip.hpf, strip.lpf);
    const auto reused = store.prepared(
        "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, "
        "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (:mix_id, :channel_id, "
        ":take_id, :gain_db, :phase_deg, :shift_ms, :solo, :mute, :hpf_on, :hpf_hz, :hpf_slope_db, "
        ":lpf_on, :lpf_hz, :lpf_slope_db)");
    Statement& st = *reused;
    st.bind(":mix_id", mix.value);
    st.bind(":channel_id", channel.value);
    st.bind(":take_id", take.value);
    bindFinite(st, ":gain_db", strip.gainDb, "a strip's gain");
    bindFinite(st, ":phase_deg", strip.phaseDeg, "a strip's phase");
    bindFinite(st, ":shift_ms", strip.shiftMs, "a strip's shift");
    st.bind(":solo", strip.solo ? 1 : 0);
    st.bind(":mute", strip.mute ? 1 : 0);
    bindFilters(st, strip.hpf, strip.lpf);
    st.run();
}

// Works like insertStrip but has no channel, phase, shift, solo or mute; the row is tied to the
// mix alone.
void insertMaster(AppStore& store, Id<MixTag> mix, const korvex::blend::Master& master)
{
    requireSlopes(store, master.hpf, master.lpf);
    const auto reused = store.prepared(
        "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, "
        "lpf_slope_db) VALUES (:mix_id, :gain_db, :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz, "
        ":lpf_slope_db)");
    Statement& st = *reused;
    st.bind(":mix_id", mix.value);
    bindFinite(st, ":gain_db", master.gainDb, "the master gain");
    bindFilters(st, master.hpf, master.lpf);
    st.run();
}

// Looks up both filters' slopes in filter_slope and refuses the first one that is not there. A
// filter that is switched off is checked too, because its slope is stored all the same.
void requireSlopes(AppStore& store, const korvex::blend::Filter& hpf, const korvex::blend::Filter& lpf)
{
    const auto reused = store.prepared("SELECT id FROM filter_slope WHERE db_per_octave = :db");
    Statement& st = *reused;
    for (const korvex::blend::Filter* filter : {&hpf, &lpf}) {
        // The second round needs the reset: SQLite does not accept new bindings on a statement
        // that has been stepped and not reset.
        st.reset();
        st.bind(":db", filter->slopeDbPerOctave);
        if (!st.step())
            refuse(Refusal::invalid,
                   std::to_string(filter->slopeDbPerOctave) + " dB per octave is not a slope the mixer offers");
    }
}

// Fills the six filter parameters that the strip and master inserts have in common, so both must
// use exactly these names. Frequency and slope are stored even when a filter is off, which keeps
// its settings for when it is switched on again.
void bindFilters(Statement& statement, const korvex::blend::Filter& hpf, const korvex::blend::Filter& lpf)
{
    statement.bind(":hpf_on", hpf.on ? 1 : 0);
    bindFinite(statement, ":hpf_hz", hpf.hz, "a high-pass frequency");
    statement.bind(":hpf_slope_db", hpf.slopeDbPerOctave);
    statement.bind(":lpf_on", lpf.on ? 1 : 0);
    bindFinite(statement, ":lpf_hz", lpf.hz, "a low-pass frequency");
    statement.bind(":lpf_slope_db", lpf.slopeDbPerOctave);
}

// Lets a caller stop early with kTakeGone when the take does not exist; the row's content is not
// read.
void requireTake(AppStore& store, Id<TakeTag> take)
{
    const auto stKept = store.prepared("SELECT id FROM take WHERE id = :id");
    Statement& st = *stKept;
    st.bind(":id", take.value);
    if (!st.step())
        refuse(Refusal::gone, kTakeGone);
}

// Reads a filter from the current row, the reverse of bindFilters. The prefix selects the columns:
// "hpf" reads hpf_on, hpf_hz and hpf_slope_db, so the query has to return them under these names.
korvex::blend::Filter filterColumns(Statement& statement, std::string_view prefix)
{
    const std::string p(prefix);
    korvex::blend::Filter filter;
    filter.on = statement.integer(p + "_on") != 0;
    filter.hz = statement.real(p + "_hz");
    filter.slopeDbPerOctave = int32Column(statement, p + "_slope_db");
    return filter;
}

// Reads the strips of all the take's mixes, ordered by mix and then by channel ordinal. The
// ordinal is joined in because it outlives a re-capture, while the channel ids are replaced. A
// take without strips gives an empty list.
std::vector<StoredStrip> stripRows(AppStore& store, Id<TakeTag> take)
{
    // Each column is given its name with AS because the rows are read by name, and SQLite does not
    // promise a column's name without it.
    const auto stKept = store.prepared(
        "SELECT mix_strip.mix_id AS mix_id, mix_strip.channel_id AS channel_id, "
        "take_channel.ordinal AS ordinal, mix_strip.gain_db AS gain_db, mix_strip.phase_deg AS phase_deg, "
        "mix_strip.shift_ms AS shift_ms, mix_strip.solo AS solo, mix_strip.mute AS mute, "
        "mix_strip.hpf_on AS hpf_on, mix_strip.hpf_hz AS hpf_hz, mix_strip.hpf_slope_db AS hpf_slope_db, "
        "mix_strip.lpf_on AS lpf_on, mix_strip.lpf_hz AS lpf_hz, mix_strip.lpf_slope_db AS lpf_slope_db "
        "FROM mix_strip JOIN take_channel ON take_channel.id = mix_strip.channel_id "
        "WHERE mix_strip.take_id = :take ORDER BY mix_strip.mix_id, take_channel.ordinal");
    Statement& st = *stKept;
    st.bind(":take", take.value);
    std::vector<StoredStrip> out;
    while (st.step()) {
        StoredStrip row;
        row.mix = Id<MixTag>(st.integer("mix_id"));
        row.channel = Id<ChannelTag>(st.integer("channel_id"));
        row.ordinal = int32Column(st, "ordinal");
        row.strip.gainDb = st.real("gain_db");
        row.strip.phaseDeg = st.real("phase_deg");
        row.strip.shiftMs = st.real("shift_ms");
        row.strip.solo = st.integer("solo") != 0;
        row.strip.mute = st.integer("mute") != 0;
        row.strip.hpf = filterColumns(st, "hpf");
        row.strip.lpf = filterColumns(st, "lpf");
        out.push_back(row);
    }
    return out;
}

} // namespace tarn::library::detail
