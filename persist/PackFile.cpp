/*
 * Writes a pack's contents into a new SQLite file and puts it at a target where nothing may stand
 * yet. The contents are checked first, then the database is built and sealed in a private scratch
 * folder, measured, and moved into place. Inside one transaction a Writer inserts the card and
 * then each take with its rig, channels, impulse responses and mixes, while a shared Rows value
 * remembers the ids of rows already looked up or inserted. Failures travel as exceptions to one
 * outer catch, which turns them into the returned refusal.
 */
#include "persist/PackFile.h"

#include "kit/core/Paths.h"
#include "kit/core/Text.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "model/PackRules.h"
#include "persist/PackErrors.h"
#include "persist/PackFormat.h"
#include "persist/PackSeal.h"
#include "persist/PrivateFolder.h"
#include "platform/Files.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>

namespace tarn::packexport {

namespace {

using korvex::sql::Statement;
using pack::detail::refuse;
namespace codes = pack::detail;

static_assert(std::endian::native == std::endian::little,
              "IR samples are stored as little-endian floats straight from memory");

constexpr std::string_view kContext = "The pack was not written";
constexpr std::string_view kTaken = "a file is already there: a pack is written into a new file only";
// Counts the first try too: 6 tries have 5 waits of 200 ms between them, so a busy target costs at
// most one second of sleeping.
constexpr int kMoveAttempts = 6;
constexpr auto kMoveWait = std::chrono::milliseconds(200);

std::int64_t flag(bool on) { return on ? 1 : 0; }

// Two rigs are one row when every code, name and number is the same; the
// speaker size is compared as the same bits.
bool sameRig(const pack::RigEntry& a, const pack::RigEntry& b)
{
    // The == alone would take 0.0 and -0.0 for the same size, though their bits differ.
    return a == b && std::bit_cast<std::uint64_t>(a.speakerSizeIn) == std::bit_cast<std::uint64_t>(b.speakerSizeIn);
}

std::string sixDecimals(double value)
{
    // to_chars ignores the locale, so the decimal sign is a point everywhere: 12 gives
    // "12.000000".
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

void bindFilter(Statement& st, std::string_view prefix, const korvex::blend::Filter& filter)
{
    // For "hpf" the parameters are :hpf_on, :hpf_hz and :hpf_slope; the last one lacks the "_db"
    // of its column, so an INSERT that uses this must name its parameters that way.
    const std::string p(prefix);
    st.bind(":" + p + "_on", flag(filter.on));
    st.bind(":" + p + "_hz", filter.hz);
    st.bind(":" + p + "_slope", filter.slopeDbPerOctave);
}

// The INSERTs of one write, each prepared once.
class Writer
{
public:
    // Preparing a statement needs its tables, so a Writer can be made only after the migrations
    // have run. It keeps a reference to rows, which must outlive it.
    explicit Writer(detail::Rows& rows)
        : rows_(rows)
        , size_(rows.db, "SELECT id FROM speaker_size WHERE inches = :inches")
        , rig_(rows.db,
               "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, "
               "amp_type_id, cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter) VALUES "
               "(:instrument, :enclosure, :cab_model, :speaker_model, :amp_model, :amp_type, :cab_back, :room_kind, "
               ":speaker_count, :speaker_size, :has_tweeter)")
        , take_(rows.db,
                "INSERT INTO take (number, name, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, "
                "sweep_s, tail_s) VALUES (:number, :name, :captured_at, :app_version, :interface, :rig, :f1, :f2, "
                ":sweep, :tail)")
        , channel_(rows.db,
                   "INSERT INTO channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, angle_deg, aim_deg, "
                   "distance_mm, distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, snr_db, "
                   "latency_samples, delay_samples, clip_run, ir_len) VALUES (:take, :ordinal, :slot, :mic, "
                   ":radius, :angle, :aim, :distance, :unit, :input, :peak, :gate_snr, :snr, :latency, :delay, "
                   ":clip, :ir_len)")
        , ir_(rows.db, "INSERT INTO ir (channel_id, sample_rate, frames, samples) VALUES (:channel, :rate, :frames, "
                       ":samples)")
        , mix_(rows.db, "INSERT INTO mix (take_id, name) VALUES (:take, :name)")
        , master_(rows.db,
                  "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, "
                  "lpf_slope_db) VALUES (:mix, :gain, :hpf_on, :hpf_hz, :hpf_slope, :lpf_on, :lpf_hz, :lpf_slope)")
        , strip_(rows.db,
                 "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, "
                 "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) VALUES (:mix, :channel, :take, "
                 ":gain, :phase, :shift, :solo, :mute, :hpf_on, :hpf_hz, :hpf_slope, :lpf_on, :lpf_hz, :lpf_slope)")
    {
    }

    // The card always gets id 1. Its statement is local, unlike the others, because it runs once
    // per file.
    void card(const pack::Card& card)
    {
        Statement st(rows_.db,
                     "INSERT INTO pack (id, uid, revision, title, author, distance_unit_id, licence, credits, notes, "
                     "made_with_version, made_at) VALUES (1, :uid, :revision, :title, :author, :unit, :licence, "
                     ":credits, :notes, :made_with_version, :made_at)");
        st.bind(":uid", std::span<const std::uint8_t>(card.uid));
        st.bind(":revision", card.revision);
        st.bind(":title", card.title);
        st.bind(":author", card.author);
        st.bind(":unit", detail::lookupId(rows_, "length_unit", card.unit, "distance unit"));
        st.bind(":licence", card.licence);
        st.bind(":credits", card.credits);
        st.bind(":notes", card.notes);
        st.bind(":made_with_version", card.madeWithVersion);
        st.bind(":made_at", card.madeAt);
        st.run();
    }

    // The order follows the ids: the rig's goes into the take row, the take's into its channels
    // and mixes, and the channels' into the strips.
    void take(const pack::TakeEntry& take)
    {
        const std::int64_t rigId = rig(take.rig);

        take_.reset();
        take_.bind(":number", take.number);
        take_.bind(":name", take.name);
        take_.bind(":captured_at", take.capturedAt);
        take_.bind(":app_version", take.appVersion);
        take_.bind(":interface", take.interface);
        take_.bind(":rig", rigId);
        take_.bind(":f1", take.f1Hz);
        take_.bind(":f2", take.f2Hz);
        take_.bind(":sweep", take.sweepS);
        take_.bind(":tail", take.tailS);
        take_.run();
        // Must be read before anything else is inserted, since the channels below, and the
        // catalogue names they add, replace the connection's last id.
        const std::int64_t takeId = lastId();

        // Made anew for each take, so a strip can only be tied to a microphone of its own take.
        // Should an ordinal repeat, emplace keeps the first id.
        std::map<std::int32_t, std::int64_t> channelIds;
        for (const auto& channel : take.channels)
            channelIds.emplace(channel.ordinal, this->channel(takeId, take.sampleRate, channel));
        for (const auto& mix : take.mixes)
            this->mix(takeId, mix, channelIds);
    }

private:
    // SQLite keeps this value per connection, not per statement: it is right only directly after
    // the INSERT whose id is wanted.
    std::int64_t lastId() const { return sqlite3_last_insert_rowid(rows_.db.handle()); }

    // Returns the id of an equal rig already written, or inserts a new one, so takes recorded with
    // the same rig share a row. The search is linear over the rigs of this write.
    std::int64_t rig(const pack::RigEntry& rig)
    {
        for (const auto& [written, id] : rows_.rigs)
            if (sameRig(written, rig))
                return id;

        size_.reset();
        // The size is looked up only to prove that it is in the list; the rig row stores the
        // inches themselves and not the id found. A size of 11.5 that is not listed refuses with
        // "unknown speaker size 11.500000".
        size_.bind(":inches", rig.speakerSizeIn);
        if (!size_.step())
            refuse(codes::kBrokenRule, "unknown speaker size " + sixDecimals(rig.speakerSizeIn), "");
        // Ends the SELECT, which would otherwise keep its read open during the inserts that
        // follow.
        size_.reset();

        rig_.reset();
        // lookupId refuses a code that its table does not hold, while catalogId adds a name it has
        // not seen. The names are free text, the codes a fixed list.
        rig_.bind(":instrument", detail::lookupId(rows_, "instrument", rig.instrument, "instrument"));
        rig_.bind(":enclosure", detail::lookupId(rows_, "enclosure", rig.enclosure, "enclosure"));
        rig_.bind(":cab_model", detail::catalogId(rows_, "cab_model", rig.cabModel));
        rig_.bind(":amp_type", detail::lookupId(rows_, "amp_type", rig.ampType, "amp type"));
        rig_.bind(":cab_back", detail::lookupId(rows_, "cab_back", rig.cabBack, "cabinet back"));
        rig_.bind(":speaker_count", rig.speakerCount);
        rig_.bind(":speaker_size", rig.speakerSizeIn);
        rig_.bind(":has_tweeter", flag(rig.hasTweeter));
        bindOptional(rig_, ":speaker_model", rig.speakerModel, [&](const std::string& name) {
            return detail::catalogId(rows_, "speaker_model", name);
        });
        bindOptional(rig_, ":amp_model", rig.ampModel,
                     [&](const std::string& name) { return detail::catalogId(rows_, "amp_model", name); });
        bindOptional(rig_, ":room_kind", rig.roomKind, [&](const std::string& code) {
            return detail::lookupId(rows_, "room_kind", code, "room kind");
        });
        rig_.run();
        // The catalogue inserts made while binding also moved the last id, but they all came
        // before rig_.run(), so this is the rig's.
        const std::int64_t id = lastId();
        rows_.rigs.emplace_back(rig, id);
        return id;
    }

    // Calls resolve only when there is a value, so an absent model or room is stored as NULL and
    // adds no catalogue row.
    template <class Resolve>
    static void bindOptional(Statement& st, const char* param, const std::optional<std::string>& value,
                             Resolve resolve)
    {
        if (value)
            st.bind(param, resolve(*value));
        else
            st.bindNull(param);
    }

    std::int64_t channel(std::int64_t takeId, std::int32_t rate, const pack::ChannelEntry& channel)
    {
        channel_.reset();
        channel_.bind(":take", takeId);
        channel_.bind(":ordinal", channel.ordinal);
        channel_.bind(":slot", detail::lookupId(rows_, "mic_slot", channel.slot, "mic place"));
        channel_.bind(":mic", detail::catalogId(rows_, "mic_model", channel.micModel));
        channel_.bind(":distance", channel.distanceMm);
        channel_.bind(":unit", detail::lookupId(rows_, "length_unit", channel.unit, "distance unit"));
        channel_.bind(":input", channel.inputChannel);
        channel_.bind(":peak", channel.gatePeakDbfs);
        channel_.bind(":gate_snr", channel.gateSnr);
        channel_.bind(":latency", channel.latencySamples);
        channel_.bind(":delay", channel.delaySamples);
        channel_.bind(":clip", channel.clipRun);
        channel_.bind(":ir_len", channel.irLen);
        channel_.bind(":radius", channel.radiusMm);
        channel_.bind(":angle", channel.angleDeg);
        channel_.bind(":aim", channel.aimDeg);
        channel_.bind(":snr", channel.snrDb);
        channel_.run();
        // Taken before the ir INSERT, which may change the connection's last id.
        const std::int64_t channelId = lastId();

        ir_.reset();
        ir_.bind(":channel", channelId);
        ir_.bind(":rate", rate);
        // Derived from the samples themselves, so the count and the blob agree as the reader
        // demands: 3 samples give 3 frames and 12 bytes. irLen is stored above as given and is not
        // compared with this count.
        ir_.bind(":frames", static_cast<std::int64_t>(channel.samples.size()));
        ir_.bind(":samples", std::span<const float>(channel.samples));
        ir_.run();
        return channelId;
    }

    void mix(std::int64_t takeId, const pack::MixEntry& mix, const std::map<std::int32_t, std::int64_t>& channelIds)
    {
        mix_.reset();
        mix_.bind(":take", takeId);
        mix_.bind(":name", mix.name);
        mix_.run();
        const std::int64_t mixId = lastId();

        // Every mix gets a master row, even when its filters are off; on reading back, a mix
        // without one is refused as damaged.
        master_.reset();
        master_.bind(":mix", mixId);
        master_.bind(":gain", mix.master.gainDb);
        bindFilter(master_, "hpf", mix.master.hpf);
        bindFilter(master_, "lpf", mix.master.lpf);
        master_.run();

        for (const auto& entry : mix.strips) {
            // Strips name their microphone by ordinal, and the map turns that into the row id. An
            // ordinal the take does not have is reported as an internal error, not as a broken
            // rule, and the exception undoes the whole write.
            const auto channel = channelIds.find(entry.ordinal);
            if (channel == channelIds.end())
                refuse(codes::kInternal, "an internal error",
                       "a strip of mix \"" + mix.name + "\" names microphone " + std::to_string(entry.ordinal)
                           + ", which its take does not have");
            const auto& strip = entry.strip;
            strip_.reset();
            strip_.bind(":mix", mixId);
            strip_.bind(":channel", channel->second);
            strip_.bind(":take", takeId);
            strip_.bind(":gain", strip.gainDb);
            strip_.bind(":phase", strip.phaseDeg);
            strip_.bind(":shift", strip.shiftMs);
            strip_.bind(":solo", flag(strip.solo));
            strip_.bind(":mute", flag(strip.mute));
            bindFilter(strip_, "hpf", strip.hpf);
            bindFilter(strip_, "lpf", strip.lpf);
            strip_.run();
        }
    }

    detail::Rows& rows_;
    Statement size_;
    Statement rig_;
    Statement take_;
    Statement channel_;
    Statement ir_;
    Statement mix_;
    Statement master_;
    Statement strip_;
};

// Writes and seals the store at `file`; returns the seal once the store is
// committed and closed.
pack::Seal writeStore(const std::filesystem::path& file, const pack::Contents& contents)
{
    const auto chain = pack::migrations();
    // Declared before the transaction guard and the statements, so it is destroyed after them; the
    // connection closes only when nothing uses it any more.
    korvex::sql::Db db = korvex::sql::openStore(file, pack::packProfile(), false, korvex::sql::OpenMode::Create);
    korvex::sql::migrate(db, pack::packProfile(), chain);

    // IMMEDIATE takes the write lock at the start instead of at the first INSERT. Until commit()
    // the guard undoes everything when an exception leaves this function.
    db.exec("BEGIN IMMEDIATE");
    korvex::sql::RollbackGuard transaction(db);
    detail::Rows rows{db, {}, {}};
    {
        // The block ends the Writer, and with it its prepared statements, before the content is
        // sealed and committed.
        Writer writer(rows);
        writer.card(contents.card);
        for (const auto& take : contents.takes)
            writer.take(take);
    }
    db.exec("PRAGMA user_version = " + std::to_string(chain.size()));
    // Computed after all content is in and before the pack_seal row exists, since a hash cannot
    // cover the row that stores it. Rows added between here and the INSERT below would come too
    // late for the seal.
    const pack::Seal sealed = pack::seal(db);
    {
        Statement st(db, "INSERT INTO pack_seal (id, content_sha256) VALUES (1, :seal)");
        st.bind(":seal", std::span<const std::uint8_t>(sealed));
        st.run();
    }
    transaction.commit();
    return sealed;
}

// Moves the finished file to the target, never replacing what is there. A
// busy or interrupted move is tried again, six times in all; a move that
// failed after the rename (its folder could not be opened or flushed) takes
// the pack back from the target and is not tried again, so that a refusal
// leaves nothing there.
void moveToTarget(const std::filesystem::path& file, const std::filesystem::path& target)
{
    // Taken while the file is still at its scratch path. After a failed move it tells this file
    // from one that somebody else has put at the target since.
    const auto id = korvex::platform::fileIdAt(file);
    for (int attempt = 1;; ++attempt) {
        bool placed = false;
        const std::error_code error = korvex::platform::moveIntoPlace(file, target, false, &placed);
        if (!error)
            return;
        if (placed) {
            // Removes the target only if it is still the file that was moved there.
            korvex::platform::removeIfSame(target, id);
            // The removal may have changed errno, so the move's own error is put back before its
            // text is asked for.
            errno = error.value();
            refuse(codes::kReadFailed, "the pack could not be put in its place", korvex::core::systemErrorText());
        }
        // Something has appeared at the target since writePackFile looked. The refusal is the same
        // as for a file found there at the start, and waiting would not help.
        if (error.value() == EEXIST)
            refuse(codes::kBrokenRule, std::string(kTaken), "");
        const bool again = error.value() == EBUSY || error.value() == EINTR;
        // The last try gives up here, before the sleep. Errors other than a busy or interrupted
        // move end the loop on the first try.
        if (!again || attempt == kMoveAttempts) {
            errno = error.value();
            refuse(codes::kReadFailed, "the pack could not be put in its place", korvex::core::systemErrorText());
        }
        std::this_thread::sleep_for(kMoveWait);
    }
}

} // namespace

namespace detail {

std::int64_t lookupId(Rows& rows, std::string_view table, std::string_view code, std::string_view word)
{
    // The separator keeps the pairs apart: without it, table "ab" with code "c" and table "a" with
    // code "bc" would share a key. catalogId builds its keys the same way in the same map.
    std::string key = std::string(table) + '\x1f' + std::string(code);
    if (const auto found = rows.ids.find(key); found != rows.ids.end())
        return found->second;
    // A table name cannot be a bound parameter, so it is quoted into the text, while the code is
    // bound as a value.
    Statement st(rows.db, "SELECT id FROM " + korvex::sql::quoteIdentifier(table) + " WHERE code = :code");
    st.bind(":code", code);
    if (!st.step())
        refuse(codes::kBrokenRule, "unknown " + std::string(word) + " '" + std::string(code) + "'", "");
    const std::int64_t id = st.integer("id");
    rows.ids.emplace(std::move(key), id);
    return id;
}

// Inserts a name on first use and answers from the cache afterwards, so each name gets one row in
// its table. It never queries the table: a name already stored but not in rows.ids would be
// inserted again. One Rows value must therefore serve the whole write.
std::int64_t catalogId(Rows& rows, std::string_view table, std::string_view name)
{
    std::string key = std::string(table) + '\x1f' + std::string(name);
    if (const auto found = rows.ids.find(key); found != rows.ids.end())
        return found->second;
    Statement st(rows.db, "INSERT INTO " + korvex::sql::quoteIdentifier(table) + " (name) VALUES (:name)");
    st.bind(":name", name);
    st.run();
    const std::int64_t id = sqlite3_last_insert_rowid(rows.db.handle());
    rows.ids.emplace(std::move(key), id);
    return id;
}

pack::Result<pack::Seal> writePackFile(const std::filesystem::path& target, const pack::Contents& contents,
                                       std::uint64_t byteLimit, Log log, const std::function<void()>& beforeMove)
{
    try {
        // Runs before anything is made on disk, so contents that break a rule leave no trace.
        if (auto broken = pack::firstBrokenRule(contents, byteLimit); !broken.empty())
            refuse(codes::kBrokenRule, std::move(broken), "");

        // Anything at all at the target, a dangling link included, is refused.
        std::error_code error;
        // The type is tested before the error, because a path that does not exist may set error as
        // well, and that is the wanted case. symlink_status looks at a link itself and not at what
        // it points to.
        const auto status = std::filesystem::symlink_status(target, error);
        if (status.type() != std::filesystem::file_type::not_found) {
            if (error)
                refuse(codes::kReadFailed, "the folder could not be read", error.message());
            refuse(codes::kBrokenRule, std::string(kTaken), "");
        }

        pack::migrations();
        // A bare name such as "x" has no parent path; "." then stands for the current folder.
        const auto parent = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        const PrivateFolder scratch(parent, false, std::move(log));
        const auto file = scratch.path() / "pack.ferrowpack";

        const pack::Seal sealed = writeStore(file, contents);

        // The real size, known only now that writeStore has closed the database; it includes what
        // SQLite adds around the content. A file of exactly byteLimit bytes is accepted.
        const std::uintmax_t size = std::filesystem::file_size(file);
        if (size > byteLimit)
            refuse(codes::kBrokenRule,
                   "the pack would be larger than a pack can be (" + korvex::core::sizeText(byteLimit) + ")",
                   std::to_string(size) + " bytes");

        // An empty std::function throws when called, and the public overload passes an empty one.
        if (beforeMove)
            beforeMove();
        moveToTarget(file, target);
        return sealed;
    } catch (...) {
        // false marks the file as one of ours being written, so a failed constraint is reported as
        // a broken rule with its own words and not as damage.
        return pack::detail::translateCurrent(kContext, false);
    }
}

} // namespace detail

pack::Result<pack::Seal> writePackFile(const std::filesystem::path& target, const pack::Contents& contents,
                                       std::uint64_t byteLimit, Log log)
{
    return detail::writePackFile(target, contents, byteLimit, std::move(log), {});
}

} // namespace tarn::packexport
