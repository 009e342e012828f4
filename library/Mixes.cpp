// IR mixes: named settings of a take's mixer, one strip per channel and a
// master. An author's mix from an opened pack is locked by the schema.

#include "library/AppStore.h"
#include "library/Rows.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <map>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

// Works in two passes: the first query makes the mixes with their masters, then the strips of the
// whole take are read once and handed out to their mixes by id.
Result<std::vector<Mix>> Library::listMixes(std::string_view what, Id<TakeTag> take)
{
    return store->onOwnerThread(what, [&] {
        detail::requireTake(*store, take);
        // The LEFT JOIN keeps a mix whose master row is missing, with mastered null, so that it is
        // refused as damaged below; an inner join would silently drop it from the list.
        const auto stKept = store->prepared(
            "SELECT mix.id AS id, mix.name AS name, mix.from_pack AS from_pack, "
            "mix_master.mix_id AS mastered, mix_master.gain_db AS gain_db, mix_master.hpf_on AS hpf_on, "
            "mix_master.hpf_hz AS hpf_hz, mix_master.hpf_slope_db AS hpf_slope_db, "
            "mix_master.lpf_on AS lpf_on, mix_master.lpf_hz AS lpf_hz, "
            "mix_master.lpf_slope_db AS lpf_slope_db "
            "FROM mix LEFT JOIN mix_master ON mix_master.mix_id = mix.id "
            "WHERE mix.take_id = :take ORDER BY mix.id");
        Statement& st = *stKept;
        st.bind(":take", take.value);
        std::vector<Mix> mixes;
        std::map<std::int64_t, std::size_t> byId;
        while (st.step()) {
            Mix mix;
            mix.id = Id<MixTag>(st.integer("id"));
            mix.take = take;
            mix.name = st.text("name");
            if (st.isNull("mastered"))
                detail::refuse(Refusal::damaged, "the mix '" + mix.name + "' has no master");
            mix.fromPack = st.integer("from_pack") != 0;
            mix.master.gainDb = st.real("gain_db");
            mix.master.hpf = detail::filterColumns(st, "hpf");
            mix.master.lpf = detail::filterColumns(st, "lpf");
            // Holds the position in the vector, taken before the push, and not a pointer, which a
            // later push_back could leave dangling. The first mix gets 0, the second 1.
            byId.emplace(mix.id.value, mixes.size());
            mixes.push_back(std::move(mix));
        }
        // Strips are appended in the order stripRows gives them, and that becomes their order in
        // each mix. A mix without strips keeps an empty list.
        for (const detail::StoredStrip& row : detail::stripRows(*store, take)) {
            const auto found = byId.find(row.mix.value);
            if (found != byId.end())
                mixes[found->second].strips.push_back(ChannelStrip{row.channel, row.strip});
        }
        return mixes;
    });
}

// Saves by name within the take: a name already there overwrites that mix and keeps its id, a new
// name makes a new mix. Strips and master are replaced as a whole, and the id is returned in both
// cases.
Result<Id<MixTag>> Library::saveMix(std::string_view what, Id<TakeTag> take, std::string_view name,
                                    const korvex::blend::Master& master, const std::vector<ChannelStrip>& strips)
{
    return store->onOwnerThread(what, [&] {
        const std::string cleaned = detail::cleanText(name, "the mix name");
        // Compares each pair once, for three strips 0-1, 0-2 and 1-2, before the transaction
        // begins, so a duplicate is refused with nothing written.
        for (std::size_t i = 0; i < strips.size(); ++i)
            for (std::size_t j = i + 1; j < strips.size(); ++j)
                if (strips[i].channel == strips[j].channel)
                    detail::refuse(Refusal::invalid, "two strips name the same channel");

        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        detail::requireTake(*store, take);

        Statement existing(db, "SELECT id FROM mix WHERE take_id = :take AND name = :name");
        existing.bind(":take", take.value);
        existing.bind(":name", cleaned);
        Id<MixTag> mix;
        if (existing.step()) {
            mix = Id<MixTag>(existing.integer("id"));
            // The row was found by this same name, but SQLite runs update triggers even when a
            // value stays the same. Any rule the schema sets on updating a mix row therefore
            // applies before the strips are deleted.
            Statement touch(db, "UPDATE mix SET name = :name WHERE id = :id");
            touch.bind(":name", cleaned);
            touch.bind(":id", mix.value);
            touch.run();
            // Clears the old strips first, so a channel left out of the new list does not keep its
            // earlier settings. An empty list leaves the mix without strips.
            Statement clear(db, "DELETE FROM mix_strip WHERE mix_id = :id");
            clear.bind(":id", mix.value);
            clear.run();
        } else {
            mix = detail::insertMix(*store, take, cleaned, false);
        }

        for (const ChannelStrip& strip : strips) {
            try {
                detail::insertStrip(*store, mix, take, strip.channel, strip.strip);
            } catch (const korvex::sql::sqlite::StoreError& error) {
                // 787 is SQLite's extended code for a failed foreign key (19 + 3 * 256). It is
                // reported only while foreign keys are enforced, which openLibraryStore asks for;
                // other store errors pass on unchanged.
                if (error.sqliteCode != 787)
                    throw;
                detail::refuse(Refusal::invalid, "a strip names a channel that is not this take's");
            }
        }

        detail::requireSlopes(*store, master.hpf, master.lpf);
        // A new mix gets its master row inserted, an overwritten one has the row updated in place,
        // where excluded stands for the values offered to the insert. Writing it on every save is
        // what lets listMixes treat a missing master as damage.
        Statement upsert(db, "INSERT INTO mix_master (mix_id, gain_db, hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, "
                             "lpf_slope_db) VALUES (:mix_id, :gain_db, :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, "
                             ":lpf_hz, :lpf_slope_db) ON CONFLICT (mix_id) DO UPDATE SET gain_db = excluded.gain_db, "
                             "hpf_on = excluded.hpf_on, hpf_hz = excluded.hpf_hz, "
                             "hpf_slope_db = excluded.hpf_slope_db, lpf_on = excluded.lpf_on, "
                             "lpf_hz = excluded.lpf_hz, lpf_slope_db = excluded.lpf_slope_db");
        upsert.bind(":mix_id", mix.value);
        detail::bindFinite(upsert, ":gain_db", master.gainDb, "the master gain");
        detail::bindFilters(upsert, master.hpf, master.lpf);
        upsert.run();

        // Comes after the last write, so a refusal or error at an earlier step leaves before the
        // commit is reached.
        transaction.commit();
        return mix;
    });
}

// Unlike saveMix, which overwrites a mix of the same name, this refuses a name that another mix of
// the take holds.
Result<Done> Library::renameMix(std::string_view what, Id<MixTag> mix, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        const std::string cleaned = detail::cleanText(name, "the mix name");
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        // The mix itself is excluded, so giving it its present name is allowed. With mixes 3 Clean
        // and 4 Dark in one take, renaming 4 to Clean finds 3 and is refused, while renaming 4 to
        // Dark finds nothing. An unknown id also finds nothing here and is left for runOnRow to
        // refuse.
        Statement taken(db, "SELECT other.id AS id FROM mix AS this JOIN mix AS other "
                            "ON other.take_id = this.take_id AND other.id <> this.id "
                            "WHERE this.id = :id AND other.name = :name");
        taken.bind(":id", mix.value);
        taken.bind(":name", cleaned);
        if (taken.step())
            detail::refuse(Refusal::nameTaken, "the take already has a mix called '" + cleaned + "'");

        Statement rename(db, "UPDATE mix SET name = :name WHERE id = :id");
        rename.bind(":name", cleaned);
        rename.bind(":id", mix.value);
        detail::runOnRow(db, rename, "the mix is not in the library");
        transaction.commit();
    });
}

Result<Done> Library::removeMix(std::string_view what, Id<MixTag> mix)
{
    return store->onOwnerThread(what, [&] {
        // Only the mix row is named; its strips and master are left to the schema's foreign keys.
        // As a single statement it takes effect whole or not at all, without a transaction of its
        // own.
        Statement st(store->state.connection, "DELETE FROM mix WHERE id = :id");
        st.bind(":id", mix.value);
        detail::runOnRow(store->state.connection, st, "the mix is not in the library");
    });
}

} // namespace tarn::library
