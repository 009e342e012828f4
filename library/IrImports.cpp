// Takes made from IR files shot elsewhere: no sweep, no interface, no
// measurements; each channel one file with only its IR. Eight IRs at most.

#include "library/AppStore.h"
#include "library/RigRows.h"
#include "library/TakeRows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace detail {

// Takes the count already in the take and the count to be added, so a new take and a growing one
// share one limit: 6 held and 2 more make 8 and pass, 6 and 3 make 9 and are refused.
void requireIrRoom(std::int64_t held, std::int64_t adding)
{
    constexpr std::int64_t kMostIrs = 8;
    if (held + adding > kMostIrs)
        refuse(Refusal::invalid, "an imported take holds at most " + std::to_string(kMostIrs) + " IRs; it would hold "
                                     + std::to_string(held + adding));
}

} // namespace detail

Result<NewTake> Library::importTake(std::string_view what, Id<SessionTag> session, const Import& import)
{
    return store->onOwnerThread(what, [&] {
        // A new take holds nothing yet, so the import's own count decides, before any transaction
        // is begun. An import without files passes and gives a take with no channels.
        detail::requireIrRoom(0, static_cast<std::int64_t>(import.files.size()));
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        // Read inside the transaction that also inserts the take, so the number and the row that
        // uses it belong to one unit of work.
        const std::int32_t number = detail::nextTakeNumber(*store, session);
        const auto rig = detail::rigForCapture(*store, session, import.rig);
        const auto name = detail::takeName(import.name);
        const Id<TakeTag> take = detail::insertTake(*store, session, number, name, "file_import", import.capturedAt,
                                                    import.appVersion, std::nullopt, rig);
        std::vector<Id<ChannelTag>> channels;
        // Raised before each use, so three files get the ordinals 1, 2 and 3 in the order given.
        std::int32_t ordinal = 0;
        for (const IrFile& file : import.files) {
            const Id<ChannelTag> channel = detail::insertChannel(*store, take, ++ordinal, std::nullopt, std::nullopt,
                                                                 file.fileName, file.setup);
            detail::insertAudio(*store, channel, "ir", import.sampleRate, file.samples);
            channels.push_back(channel);
        }
        // Comes after the loop because it needs the ids of all the channels.
        detail::insertMainMix(*store, take, channels);

        transaction.commit();
        return NewTake{take, number};
    });
}

Result<std::vector<Id<ChannelTag>>> Library::addIrs(std::string_view what, Id<TakeTag> take,
                                                     std::span<const IrFile> files, std::int32_t sampleRate)
{
    return store->onOwnerThread(what, [&] {
        if (files.empty())
            detail::refuse(Refusal::invalid, "no IR file was given");
        const korvex::sql::Db& db = store->state.connection;
        detail::WriteTransaction transaction(db);

        const TakeHeader header = detail::readTakeHeader(*store, take);
        // The same source word that importTake stores.
        if (header.source != "file_import")
            detail::refuse(Refusal::invalid,
                           "a captured take keeps what it recorded; IR files go into an imported take");

        // Count and highest ordinal are read apart because removing an IR leaves a gap: with
        // ordinals 1, 2 and 5 left, n is 3, so five more fit, and the next one gets 6. MAX over no
        // rows is NULL, which COALESCE turns into 0, so a take without channels starts at 1.
        Statement held(db, "SELECT COUNT(*) AS n, COALESCE(MAX(ordinal), 0) AS last FROM take_channel "
                           "WHERE take_id = :take");
        held.bind(":take", take.value);
        // An aggregate without GROUP BY gives exactly one row, even for no channels, so the result
        // of the step needs no test.
        held.step();
        detail::requireIrRoom(held.integer("n"), static_cast<std::int64_t>(files.size()));
        std::int32_t ordinal = detail::int32Column(held, "last");

        // One row is enough, since importTake stores a single rate for all its files and this test
        // holds later ones to it. A take without audio gives no row, and any rate is accepted.
        Statement rate(db, "SELECT audio.sample_rate AS sample_rate FROM audio "
                           "JOIN take_channel ON take_channel.id = audio.channel_id "
                           "WHERE take_channel.take_id = :take LIMIT 1");
        rate.bind(":take", take.value);
        if (rate.step() && rate.integer("sample_rate") != sampleRate)
            detail::refuse(Refusal::invalid, "the take's IRs are at " + std::to_string(rate.integer("sample_rate"))
                                                 + " Hz: the files are brought to that rate first");

        std::vector<std::int64_t> mixes;
        Statement listed(db, "SELECT id FROM mix WHERE take_id = :take ORDER BY id");
        listed.bind(":take", take.value);
        while (listed.step())
            mixes.push_back(listed.integer("id"));

        std::vector<Id<ChannelTag>> added;
        for (const IrFile& file : files) {
            const Id<ChannelTag> channel = detail::insertChannel(*store, take, ++ordinal, std::nullopt, std::nullopt,
                                                                 file.fileName, file.setup);
            detail::insertAudio(*store, channel, "ir", sampleRate, file.samples);
            // Two mixes and three files make six new strips.
            for (const std::int64_t mix : mixes)
                detail::insertStrip(*store, Id<MixTag>(mix), take, channel, korvex::blend::Strip{});
            added.push_back(channel);
        }

        transaction.commit();
        return added;
    });
}

} // namespace tarn::library
