// Editing takes: copying one inside the library, renaming, deleting,
// capturing one again with the same microphones, changing a channel's
// microphone and placement, removing an IR of a take made from IR files.

#include "library/AppStore.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// Runs a query with one :key parameter and an id column, and reads it to the end before returning.
// The callers insert into the same tables while they walk the ids, so no read of those tables may
// still be in progress.
std::vector<std::int64_t> idsOf(const korvex::sql::Db& db, const char* sql, std::int64_t key)
{
    Statement st(db, sql);
    st.bind(":key", key);
    std::vector<std::int64_t> out;
    while (st.step())
        out.push_back(st.integer("id"));
    return out;
}

// Copies one channel of a take into another, with its measurement and audio;
// the samples are copied by SQLite inside the file.
Id<ChannelTag> copyChannel(const korvex::sql::Db& db, std::int64_t source, Id<TakeTag> copy)
{
    Statement channel(db, "INSERT INTO take_channel (take_id, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, "
                          "angle_deg, distance_mm, distance_unit_id, input_channel, source_file_name) "
                          "SELECT :take, ordinal, slot_id, mic_model_id, radius_mm, aim_deg, angle_deg, "
                          "distance_mm, distance_unit_id, input_channel, source_file_name "
                          "FROM take_channel WHERE id = :id");
    channel.bind(":take", copy.value);
    channel.bind(":id", source);
    channel.run();
    // Read before the next insert, which would replace the connection's last row id.
    const Id<ChannelTag> made(detail::lastRowId(db));

    // INSERT ... SELECT copies as many rows as it finds: a channel without a measurement gives a
    // copy without one, and no error.
    Statement measured(db, "INSERT INTO channel_measurement (channel_id, gate_peak_dbfs, gate_snr, snr_db, "
                           "latency_samples, delay_samples, clip_run, ir_len) "
                           "SELECT :to, gate_peak_dbfs, gate_snr, snr_db, latency_samples, delay_samples, clip_run, "
                           "ir_len FROM channel_measurement WHERE channel_id = :from");
    measured.bind(":to", made.value);
    measured.bind(":from", source);
    measured.run();

    for (const std::int64_t audio :
         idsOf(db, "SELECT id FROM audio WHERE channel_id = :key ORDER BY id", source)) {
        Statement row(db, "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) "
                          "SELECT :to, role_id, format_id, sample_rate, frames FROM audio WHERE id = :id");
        row.bind(":to", made.value);
        row.bind(":id", audio);
        row.run();
        detail::requireAudioRow(db, "audio");
        Statement bytes(db, "INSERT INTO audio_data (audio_id, samples) "
                            "SELECT :copy, samples FROM audio_data WHERE audio_id = :id");
        // The last row id is still that of the audio row inserted above, because the audio_data
        // insert has not run yet. Reading it any later would link the samples to the wrong row.
        bytes.bind(":copy", detail::lastRowId(db));
        bytes.bind(":id", audio);
        bytes.run();
        detail::requireAudioRow(db, "audio_data");
    }
    return made;
}

} // namespace

// Copies a take within its session, with its sweep, channels, audio and mixes, in one transaction.
// The copy gets its own number and name but keeps the source's capture time, app version and
// interface, and it points at the same rig row instead of a copy of it.
Result<NewTake> Library::cloneTake(std::string_view what, Id<TakeTag> source, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        const TakeHeader header = detail::readTakeHeader(*store, source);
        // Drawn inside the write transaction, so no other connection can be given the same number
        // before this one commits.
        const std::int32_t number = detail::nextTakeNumber(*store, header.session);
        Statement take(db, "INSERT INTO take (session_id, number, name, source_id, captured_at, app_version, "
                           "interface, rig_id) SELECT session_id, :number, :name, source_id, captured_at, "
                           "app_version, interface, rig_id FROM take WHERE id = :id");
        take.bind(":number", number);
        // The source's name is not carried over: a blank name leaves the copy unnamed.
        take.bind(":name", detail::takeName(std::string(name)));
        take.bind(":id", source.value);
        take.run();
        const Id<TakeTag> copy(detail::lastRowId(db));

        Statement sweep(db, "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
                            "SELECT :take, f1_hz, f2_hz, sweep_s, tail_s FROM take_sweep WHERE take_id = :source");
        sweep.bind(":take", copy.value);
        sweep.bind(":source", source.value);
        sweep.run();

        // Maps each source channel to its copy. The strips below need it, since a strip refers to
        // a channel by id and the copies have new ids.
        std::vector<std::pair<std::int64_t, Id<ChannelTag>>> pairs;
        for (const std::int64_t channel :
             idsOf(db, "SELECT id FROM take_channel WHERE take_id = :key ORDER BY ordinal", source.value))
            pairs.emplace_back(channel, copyChannel(db, channel, copy));

        // This query stays open while insertMix adds rows to the same table. The new rows belong
        // to the copy, so the filter on the source take keeps them out of the loop.
        Statement mixes(db, "SELECT id, name FROM mix WHERE take_id = :take ORDER BY id");
        mixes.bind(":take", source.value);
        while (mixes.step()) {
            const std::int64_t from = mixes.integer("id");
            // The copied mix is not marked as coming from a pack, even when the source's mix is.
            const Id<MixTag> mix = detail::insertMix(*store, copy, mixes.text("name"), false);
            for (const auto& [fromChannel, toChannel] : pairs) {
                // The settings are copied and the three ids replaced. If channel 11 was copied as
                // 31, the strip of mix 4 on channel 11 becomes a strip of the new mix on channel
                // 31. A channel without a strip in this mix adds no row.
                Statement strip(db, "INSERT INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, "
                                    "shift_ms, solo, mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, "
                                    "lpf_slope_db) SELECT :mix, :channel, :take, gain_db, phase_deg, shift_ms, solo, "
                                    "mute, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db "
                                    "FROM mix_strip WHERE mix_id = :from AND channel_id = :from_channel");
                strip.bind(":mix", mix.value);
                strip.bind(":channel", toChannel.value);
                strip.bind(":take", copy.value);
                strip.bind(":from", from);
                strip.bind(":from_channel", fromChannel);
                strip.run();
            }
            Statement master(db, "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, "
                                 "lpf_hz, lpf_slope_db) SELECT :mix, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, "
                                 "lpf_hz, lpf_slope_db FROM mix_master WHERE mix_id = :from");
            master.bind(":mix", mix.value);
            master.bind(":from", from);
            master.run();
        }

        transaction.commit();
        return NewTake{copy, number};
    });
}

// A blank name is stored as null, which removes the take's name. The update is a single statement,
// so it needs no transaction of its own; a take that does not exist is reported with kTakeGone.
Result<Done> Library::renameTake(std::string_view what, Id<TakeTag> take, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection, "UPDATE take SET name = :name WHERE id = :id");
        st.bind(":name", detail::takeName(std::string(name)));
        st.bind(":id", take.value);
        detail::runOnRow(store->state.connection, st, detail::kTakeGone);
    });
}

Result<Done> Library::removeTake(std::string_view what, Id<TakeTag> take)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        // The header is read before the delete, because the session and rig it names cannot be
        // looked up through the take afterwards.
        const TakeHeader header = detail::readTakeHeader(*store, take);
        Statement st(db, "DELETE FROM take WHERE id = :id");
        st.bind(":id", take.value);
        st.run();
        // Has to follow the delete: until then the take itself still counts as a user of its rig.
        detail::dropRigIfUnused(*store, header.session, header.rig);
        transaction.commit();
    });
}

// Puts a new capture in the place of an old one. The take keeps its id, number, name and mixes,
// while its channels, audio, sweep and rig come from the capture. Strips are read first, then the
// channels are replaced, and then the strips are put back by ordinal.
Result<NewTake> Library::replaceTake(std::string_view what, Id<TakeTag> take, const Capture& capture)
{
    return store->onOwnerThread(what, [&] {
        // Checked before the transaction begins, so a bad capture is turned away without taking
        // the write lock.
        capture.check();
        const korvex::sql::Db& db = store->state.connection;
        // Declared before the transaction so that the limit already holds when the transaction
        // starts and asks for the lock.
        const detail::BusyWaitAtMost shortWait(db, storeBusyWaitMs);
        detail::WriteTransaction transaction(db);

        const TakeHeader header = detail::readTakeHeader(*store, take);
        if (header.source != "capture")
            detail::refuse(Refusal::invalid, "only a captured take is re-captured");
        Statement counted(db, "SELECT COUNT(*) AS n FROM take_channel WHERE take_id = :take");
        counted.bind(":take", take.value);
        // COUNT gives a row even when nothing matches, so the result of step needs no check.
        counted.step();
        const std::int64_t n = counted.integer("n");
        const auto m = static_cast<std::int64_t>(capture.channels.size());
        if (n != m)
            detail::refuse(Refusal::invalid, "the take has " + std::to_string(n) + " channels and the new capture "
                                                 + std::to_string(m) + ": a re-capture keeps the take's microphones");

        const auto rig = detail::rigForCapture(*store, header.session, capture.rig);
        // Must be read before the channels are deleted: stripRows joins take_channel for the
        // ordinals and would find nothing afterwards.
        const auto strips = detail::stripRows(*store, take);
        // Equal counts do not prove that the ordinals run from 1 to m. With m = 2, a strip on
        // ordinal 3 would read channels[2] below, past the end of a two-element vector.
        for (const detail::StoredStrip& strip : strips)
            if (strip.ordinal > m)
                detail::refuse(Refusal::invalid, "a mix has a strip on channel " + std::to_string(strip.ordinal)
                                                     + ", which the new capture does not have");

        // The mix and mix_master rows are not touched here, so the mix ids held in strips can be
        // used again for the new strips.
        for (const char* sql : {"DELETE FROM take_channel WHERE take_id = :take",
                                "DELETE FROM take_sweep WHERE take_id = :take"}) {
            Statement gone(db, sql);
            gone.bind(":take", take.value);
            gone.run();
        }
        Statement update(db, "UPDATE take SET captured_at = :captured_at, app_version = :app_version, "
                             "interface = :interface, rig_id = :rig_id WHERE id = :id");
        update.bind(":captured_at", capture.capturedAt);
        update.bind(":app_version", capture.appVersion);
        update.bind(":interface", capture.interface);
        update.bind(":rig_id", valueOf(rig));
        update.bind(":id", take.value);
        update.run();

        const auto channels = detail::insertCaptureRows(*store, take, capture);
        // Ordinals start at 1 and the vector at 0: a strip saved from ordinal 2 goes to
        // channels[1], the new channel with ordinal 2.
        for (const detail::StoredStrip& strip : strips)
            detail::insertStrip(*store, strip.mix, take, channels[static_cast<std::size_t>(strip.ordinal - 1)],
                                strip.strip);
        // Runs after the update, when the take no longer points at the old rig. If the rig was
        // reused, the take still needs it and nothing is dropped.
        if (rig != header.rig)
            detail::dropRigIfUnused(*store, header.session, header.rig);

        transaction.commit();
        return NewTake{take, header.number};
    });
}

// Without a slot the channel stays in the one it has, but the setup is written as a whole: each of
// its columns is overwritten, and none falls back to the stored value.
Result<Done> Library::updateChannel(std::string_view what, Id<ChannelTag> channel,
                                    const std::optional<std::string>& slot, const ChannelSetup& setup)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        Statement found(db, "SELECT input_channel FROM take_channel WHERE id = :id");
        found.bind(":id", channel.value);
        if (!found.step())
            detail::refuse(Refusal::gone, "the channel is not in the library");
        // A null input_channel marks a channel that was imported and not recorded. Its microphone
        // and placement can still be changed, as long as no slot is given.
        if (slot && found.isNull("input_channel"))
            detail::refuse(Refusal::invalid, "an imported IR has no slot");

        // COALESCE keeps the stored slot when :slot_id is null, so this call cannot clear a slot.
        Statement st(db, "UPDATE take_channel SET slot_id = COALESCE(:slot_id, slot_id), "
                         "mic_model_id = :mic_model_id, radius_mm = :radius_mm, aim_deg = :aim_deg, "
                         "angle_deg = :angle_deg, distance_mm = :distance_mm, distance_unit_id = :distance_unit_id "
                         "WHERE id = :id");
        st.bind(":slot_id", store->optionalCodeId(CodeTable::micSlot, slot));
        detail::bindChannelSetup(*store, st, setup);
        st.bind(":id", channel.value);
        // A clash with a unique constraint is turned into this refusal, so no separate query for
        // an occupied slot is needed.
        detail::execUnique(Refusal::invalid, "another channel of the take stands in that slot", st);
        transaction.commit();
    });
}

// Removes one channel, but only from a take made from files. The ordinals of the others are not
// renumbered here: taking out 2 from 1, 2, 3 leaves 1 and 3, so an ordinal is not a count.
Result<Done> Library::removeTakeChannel(std::string_view what, Id<ChannelTag> channel)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        Statement source(db, "SELECT take.source_id AS source_id FROM take_channel "
                             "JOIN take ON take.id = take_channel.take_id WHERE take_channel.id = :id");
        source.bind(":id", channel.value);
        if (!source.step())
            detail::refuse(Refusal::gone, "the channel is not in the library");
        if (store->code(CodeTable::takeSource, source.integer("source_id")) != "file_import")
            detail::refuse(Refusal::invalid, "a captured take keeps every channel it recorded");

        Statement st(db, "DELETE FROM take_channel WHERE id = :id");
        st.bind(":id", channel.value);
        st.run();
        transaction.commit();
    });
}

} // namespace tarn::library
