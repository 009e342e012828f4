/*
 * Reads an open pack database into a Contents value, refusing with kDamaged where rows are missing
 * or do not fit together. One read transaction spans the whole pass. The card comes first, then
 * the takes, whose row ids are kept in a list parallel to contents.takes; those ids then drive
 * three prepared statements, reused from take to take, for channels, mixes and strips. The readers
 * fetch values by column name, so an alias in the SQL and the string in its reader must change
 * together.
 */
#include "persist/PackContentsReader.h"

#include "kit/sql/SqliteApi.h"
#include "model/PackRefusal.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarn::pack::detail {

namespace {

using korvex::sql::Statement;

static_assert(std::endian::native == std::endian::little,
              "IR samples are read as little-endian floats straight into memory");

// uid must stay the first column: readCard tests its storage type at index 0. The join to
// length_unit is an inner one, so a card whose unit id matches no unit gives no row and is
// reported as a pack without a card.
constexpr const char* kCard =
    "SELECT p.uid AS uid, p.revision AS revision, p.title AS title, p.author AS author, u.code AS unit, "
    "p.licence AS licence, p.credits AS credits, p.notes AS notes, p.made_with_version AS made_with_version, "
    "p.made_at AS made_at FROM pack p JOIN length_unit u ON u.id = p.distance_unit_id";

// The tables joined with LEFT JOIN (speaker model, amp model, room kind) may have no match and
// then give NULL. Each inner join drops the take from the result when its partner row is missing,
// without any error; readContents finds that out by counting.
constexpr const char* kTakes =
    "SELECT t.id AS id, t.number AS number, t.name AS name, t.captured_at AS captured_at, "
    "t.app_version AS app_version, t.interface AS interface, t.f1_hz AS f1_hz, t.f2_hz AS f2_hz, "
    "t.sweep_s AS sweep_s, t.tail_s AS tail_s, i.code AS instrument, e.code AS enclosure, cm.name AS cab_model, "
    "sm.name AS speaker_model, am.name AS amp_model, at.code AS amp_type, b.code AS cab_back, "
    "rk.code AS room_kind, r.speaker_count AS speaker_count, r.speaker_size_in AS speaker_size_in, "
    "r.has_tweeter AS has_tweeter FROM take t JOIN rig r ON r.id = t.rig_id "
    "JOIN instrument i ON i.id = r.instrument_id JOIN enclosure e ON e.id = r.enclosure_id "
    "JOIN cab_model cm ON cm.id = r.cab_model_id LEFT JOIN speaker_model sm ON sm.id = r.speaker_model_id "
    "LEFT JOIN amp_model am ON am.id = r.amp_model_id JOIN amp_type at ON at.id = r.amp_type_id "
    "JOIN cab_back b ON b.id = r.cab_back_id LEFT JOIN room_kind rk ON rk.id = r.room_kind_id ORDER BY t.number";

// ir is joined with LEFT JOIN so that a channel without samples still gives a row. has_ir is then
// NULL, and readChannels can name the microphone in its refusal instead of losing it.
constexpr const char* kChannels =
    "SELECT c.id AS id, c.ordinal AS ordinal, sl.code AS slot, m.name AS mic_model, c.radius_mm AS radius_mm, "
    "c.angle_deg AS angle_deg, c.aim_deg AS aim_deg, c.distance_mm AS distance_mm, u.code AS unit, "
    "c.input_channel AS input_channel, c.gate_peak_dbfs AS gate_peak_dbfs, c.gate_snr AS gate_snr, "
    "c.snr_db AS snr_db, c.latency_samples AS latency_samples, c.delay_samples AS delay_samples, "
    "c.clip_run AS clip_run, c.ir_len AS ir_len, ir.channel_id AS has_ir, ir.sample_rate AS sample_rate, "
    "ir.frames AS frames, ir.samples AS samples FROM channel c JOIN mic_slot sl ON sl.id = c.slot_id "
    "JOIN mic_model m ON m.id = c.mic_model_id JOIN length_unit u ON u.id = c.distance_unit_id "
    "LEFT JOIN ir ON ir.channel_id = c.id WHERE c.take_id = :take ORDER BY c.ordinal";

constexpr const char* kMixes =
    "SELECT x.id AS id, x.name AS name, mm.mix_id AS has_master, mm.gain_db AS gain_db, mm.hpf_on AS hpf_on, "
    "mm.hpf_hz AS hpf_hz, mm.hpf_slope_db AS hpf_slope_db, mm.lpf_on AS lpf_on, mm.lpf_hz AS lpf_hz, "
    "mm.lpf_slope_db AS lpf_slope_db FROM mix x LEFT JOIN mix_master mm ON mm.mix_id = x.id "
    "WHERE x.take_id = :take ORDER BY x.id";

// A strip is given back with its microphone's ordinal, not the channel's row id, because row ids
// mean nothing outside this file.
constexpr const char* kStrips =
    "SELECT c.ordinal AS ordinal, st.gain_db AS gain_db, st.phase_deg AS phase_deg, st.shift_ms AS shift_ms, "
    "st.solo AS solo, st.mute AS mute, st.hpf_on AS hpf_on, st.hpf_hz AS hpf_hz, "
    "st.hpf_slope_db AS hpf_slope_db, st.lpf_on AS lpf_on, st.lpf_hz AS lpf_hz, st.lpf_slope_db AS lpf_slope_db "
    "FROM mix_strip st JOIN channel c ON c.id = st.channel_id WHERE st.mix_id = :mix ORDER BY c.ordinal";

[[noreturn]] void damaged(std::string message, std::string detail)
{
    refuse(kDamaged, std::move(message), std::move(detail));
}

Card readCard(const korvex::sql::Db& copy)
{
    Statement st(copy, kCard);
    if (!st.step())
        damaged("the pack has no card", "pack is empty");
    Card card;
    // A uid stored as anything but a blob becomes an empty span here, so the length test below
    // refuses it together with blobs of the wrong size. That test also keeps the memcpy within
    // both buffers.
    const int uid = sqlite3_column_type(st.handle(), 0);
    const auto bytes = uid == SQLITE_BLOB ? st.blob("uid") : std::span<const std::byte>();
    if (bytes.size() != card.uid.size())
        damaged("the pack's name is damaged", "uid length");
    std::memcpy(card.uid.data(), bytes.data(), card.uid.size());
    card.revision = intColumn(st, "revision");
    card.title = st.text("title");
    card.author = st.text("author");
    card.unit = st.text("unit");
    card.licence = st.text("licence");
    card.credits = st.optionalText("credits");
    card.notes = st.optionalText("notes");
    card.madeWithVersion = st.text("made_with_version");
    card.madeAt = st.integer("made_at");
    return card;
}

// Fills what the take's own row and its rig hold. The sample rate, channels and mixes stay at
// their defaults until readChannels and readMixes add them.
TakeEntry takeOf(const Statement& st)
{
    TakeEntry take;
    take.number = intColumn(st, "number");
    take.name = st.optionalText("name");
    take.capturedAt = st.integer("captured_at");
    take.appVersion = st.text("app_version");
    take.interface = st.text("interface");
    take.f1Hz = st.real("f1_hz");
    take.f2Hz = st.real("f2_hz");
    take.sweepS = st.real("sweep_s");
    take.tailS = st.real("tail_s");
    RigEntry& rig = take.rig;
    rig.instrument = st.text("instrument");
    rig.enclosure = st.text("enclosure");
    rig.cabModel = st.text("cab_model");
    rig.speakerModel = st.optionalText("speaker_model");
    rig.ampModel = st.optionalText("amp_model");
    rig.ampType = st.text("amp_type");
    rig.cabBack = st.text("cab_back");
    rig.roomKind = st.optionalText("room_kind");
    rig.speakerCount = intColumn(st, "speaker_count");
    rig.speakerSizeIn = st.real("speaker_size_in");
    rig.hasTweeter = st.integer("has_tweeter") != 0;
    return take;
}

void readChannels(Statement& st, std::int64_t takeId, TakeEntry& take)
{
    // SQLite takes new bindings only on a statement that has been reset, and this one was stepped
    // to its end for the take before.
    st.reset();
    st.bind(":take", takeId);
    const std::string t = "take " + std::to_string(take.number);
    while (st.step()) {
        ChannelEntry channel;
        channel.ordinal = intColumn(st, "ordinal");
        channel.slot = st.text("slot");
        channel.micModel = st.text("mic_model");
        channel.radiusMm = st.optionalReal("radius_mm");
        channel.angleDeg = st.optionalReal("angle_deg");
        channel.aimDeg = st.optionalReal("aim_deg");
        channel.distanceMm = st.real("distance_mm");
        channel.unit = st.text("unit");
        channel.inputChannel = intColumn(st, "input_channel");
        channel.gatePeakDbfs = st.real("gate_peak_dbfs");
        channel.gateSnr = st.real("gate_snr");
        channel.snrDb = st.optionalReal("snr_db");
        channel.latencySamples = st.integer("latency_samples");
        channel.delaySamples = st.integer("delay_samples");
        channel.clipRun = st.integer("clip_run");
        channel.irLen = st.integer("ir_len");

        const std::string d = t + ", channel " + std::to_string(channel.ordinal);
        // Tested before any ir column is read, since all of them are NULL when the joined row is
        // missing.
        if (st.isNull("has_ir"))
            damaged("a microphone's impulse response is missing", d);
        const std::int32_t rate = intColumn(st, "sample_rate");
        // The file stores a rate with each impulse response, but a TakeEntry has one for all. The
        // first channel sets it and the later ones must agree: 48000 followed by 44100 is refused.
        // An empty list marks the first channel, which works because the push_back comes last in
        // the loop.
        if (take.channels.empty())
            take.sampleRate = rate;
        else if (rate != take.sampleRate)
            damaged("a take's microphones are at different sample rates", t);
        const std::int64_t frames = st.integer("frames");
        const auto bytes = st.blob("samples");
        // With 4-byte floats, 3 frames need 12 bytes: 13 bytes fail the remainder test, and 16
        // bytes make 4 frames, not 3. Testing frames < 1 first refuses empty responses and keeps a
        // negative count away from the unsigned cast.
        if (frames < 1 || bytes.size() % sizeof(float) != 0
            || static_cast<std::uint64_t>(frames) != bytes.size() / sizeof(float))
            damaged("an impulse response is shorter or longer than it says", d);
        // Copied bytewise, because a blob's memory need not be aligned for floats.
        channel.samples.resize(bytes.size() / sizeof(float));
        std::memcpy(channel.samples.data(), bytes.data(), bytes.size());
        take.channels.push_back(std::move(channel));
    }
}

void readStrips(Statement& st, std::int64_t mixId, MixEntry& mix)
{
    st.reset();
    st.bind(":mix", mixId);
    while (st.step()) {
        StripEntry entry;
        entry.ordinal = intColumn(st, "ordinal");
        auto& strip = entry.strip;
        strip.gainDb = st.real("gain_db");
        strip.phaseDeg = st.real("phase_deg");
        strip.shiftMs = st.real("shift_ms");
        strip.solo = st.integer("solo") != 0;
        strip.mute = st.integer("mute") != 0;
        strip.hpf = readFilter(st, "hpf");
        strip.lpf = readFilter(st, "lpf");
        mix.strips.push_back(std::move(entry));
    }
}

// Reads all mixes of the take first and their strips afterwards. mixIds[i] belongs to
// take.mixes[i] only if take.mixes is empty on entry, as it is after takeOf.
void readMixes(Statement& st, Statement& strips, std::int64_t takeId, TakeEntry& take)
{
    st.reset();
    st.bind(":take", takeId);
    std::vector<std::int64_t> mixIds;
    while (st.step()) {
        MixEntry mix;
        mix.name = st.text("name");
        if (st.isNull("has_master"))
            damaged("a mix's master is missing", "take " + std::to_string(take.number) + ", mix " + mix.name);
        mix.master.gainDb = st.real("gain_db");
        mix.master.hpf = readFilter(st, "hpf");
        mix.master.lpf = readFilter(st, "lpf");
        mixIds.push_back(st.integer("id"));
        take.mixes.push_back(std::move(mix));
    }
    for (std::size_t i = 0; i < mixIds.size(); ++i)
        readStrips(strips, mixIds[i], take.mixes[i]);
}

} // namespace

std::int32_t intColumn(const Statement& st, std::string_view name)
{
    const std::int64_t value = st.integer(name);
    // Tested before the cast, which would otherwise turn 2147483648 into -2147483648 and pass it
    // on as a plausible value.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        damaged("the pack holds a number out of range", std::string(name));
    return static_cast<std::int32_t>(value);
}

korvex::blend::Filter readFilter(const Statement& st, std::string_view prefix)
{
    // "hpf" reads hpf_on, hpf_hz and hpf_slope_db, so a query whose rows come here must alias its
    // filter columns in this pattern.
    const std::string p(prefix);
    return {st.integer(p + "_on") != 0, st.real(p + "_hz"), intColumn(st, p + "_slope_db")};
}

Contents readContents(const korvex::sql::Db& copy)
{
    // Declared first, so it is destroyed last, after the statements that read under it.
    const korvex::sql::ReadTransaction transaction(copy);
    Contents contents;
    contents.card = readCard(copy);

    std::vector<std::int64_t> takeIds;
    {
        Statement st(copy, kTakes);
        while (st.step()) {
            contents.takes.push_back(takeOf(st));
            takeIds.push_back(st.integer("id"));
        }
    }
    {
        // Counts the take rows without joins. If 3 takes are stored and one has lost its rig,
        // kTakes gave only 2, and 3 against 2 refuses the pack rather than dropping a take
        // unnoticed.
        Statement st(copy, "SELECT count(*) AS n FROM take");
        if (!st.step() || st.integer("n") != static_cast<std::int64_t>(takeIds.size()))
            damaged("a take's rig is missing", "take rows without their rig");
    }

    Statement channels(copy, kChannels);
    Statement mixes(copy, kMixes);
    Statement strips(copy, kStrips);
    for (std::size_t i = 0; i < takeIds.size(); ++i) {
        readChannels(channels, takeIds[i], contents.takes[i]);
        readMixes(mixes, strips, takeIds[i], contents.takes[i]);
    }
    return contents;
}

} // namespace tarn::pack::detail
