// Importing an opened pack as a session of its own, in one write
// transaction: the session and its origin, the catalog entries the pack
// names with its spellings, the rigs, the takes with their sweeps,
// microphones, measurements and IRs, and the author's mixes, locked. The
// import is written in pieces, so that its caller can turn its loop between
// them; the row writers reuse their prepared statements across the rows.

#include "library/PackImport.h"

#include "library/AppStore.h"
#include "library/FileIdentity.h"
#include "library/PackSpellings.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "library/TakeRows.h"

#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "model/PackRules.h"
#include "platform/Files.h"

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
    const auto reused = store.prepared(
        "INSERT INTO take_sweep (take_id, f1_hz, f2_hz, sweep_s, tail_s) "
        "VALUES (:take_id, :f1_hz, :f2_hz, :sweep_s, :tail_s)");
    Statement& st = *reused;
    st.bind(":take_id", take.value);
    st.bind(":f1_hz", entry.f1Hz);
    st.bind(":f2_hz", entry.f2Hz);
    st.bind(":sweep_s", entry.sweepS);
    st.bind(":tail_s", entry.tailS);
    st.run();
}

} // namespace

// SQLite keeps the undo record of each statement (its sub-journal) in memory
// up to a size and in a temporary file beyond it, and once one statement of a
// transaction has passed that size, every later statement of it writes
// there, page by page. A strip of an author's mix fires the schema's
// triggers and so keeps such a record; tens of thousands of them through a
// file cost more than the rest of the import. Held in memory, each record is
// dropped when its statement ends. Set only around the import's transaction
// (the setting takes effect as a transaction begins).
struct PackImport::MemoryTemp
{
    explicit MemoryTemp(const korvex::sql::Db& db_)
        : db(db_)
    {
        db.exec("PRAGMA temp_store = MEMORY");
    }
    MemoryTemp(const MemoryTemp&) = delete;
    MemoryTemp& operator=(const MemoryTemp&) = delete;
    ~MemoryTemp() { sqlite3_exec(db.handle(), "PRAGMA temp_store = DEFAULT", nullptr, nullptr, nullptr); }

    const korvex::sql::Db& db;
};

PackImport::PackImport(AppStore& store_, const pack::Contents& contents_)
    : store(&store_)
    , contents(&contents_)
{
    for (const pack::TakeEntry& entry : contents->takes)
        pieces += 1 + entry.channels.size() + entry.mixes.size();
    ++pieces; // the commit
}

PackImport::~PackImport()
{
    close();
}

void PackImport::close() noexcept
{
    transaction.reset(); // rolled back unless it was committed
    memoryTemp.reset();
    store->state.importOpen = false;
}

std::size_t PackImport::takeCount() const noexcept
{
    return contents->takes.size();
}

double PackImport::fraction() const noexcept
{
    return done ? 1.0 : static_cast<double>(piecesWritten) / static_cast<double>(pieces);
}

void PackImport::begin(const pack::Seal& seal, const std::string& fileName)
{
    const korvex::sql::Db& db = store->state.connection;
    memoryTemp = std::make_unique<MemoryTemp>(db);
    db.exec("BEGIN IMMEDIATE");
    transaction = std::make_unique<korvex::sql::RollbackGuard>(db);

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
        transaction->commit();
        close();
        result = ImportedPack{ *known, true };
        done = true;
        return;
    }

    store->state.importOpen = true;
    if (const int descriptor = detail::connectionDescriptor(db); descriptor >= 0)
        sizeAtBegin = korvex::platform::openFileSize(descriptor).value_or(-1);
    result.session = insertSession(*store, contents->card);
    // The origin first: the spellings the catalog lookups write refer to it.
    insertOrigin(*store, result.session, contents->card, seal, fileName);
}

Result<bool> PackImport::step(std::string_view what, std::chrono::steady_clock::duration budget)
{
    return store->state.onOwnerThreadInImport(what, [&] {
        if (done)
            return true;
        if (!transaction)
            detail::refuse(Refusal::internal, "the import was refused before and is over");
        const auto start = std::chrono::steady_clock::now();
        try {
            do
                writePiece();
            while (!done && std::chrono::steady_clock::now() - start < budget);
        } catch (...) {
            close(); // rolled back: nothing of the pack stays
            throw;
        }
        return done;
    });
}

// The bytes of the file one piece waits for on their way to the device, and
// every how many bytes the device is asked to keep what it holds.
constexpr std::int64_t kSettleBytes = 1 << 20;
constexpr std::int64_t kSyncBytes = 16 << 20;

bool PackImport::settle()
{
    const int descriptor = detail::connectionDescriptor(store->state.connection);
    if (descriptor < 0 || sizeAtBegin < 0)
        return false;
    if (settled < 0)
        settled = syncedTo = sizeAtBegin;
    if (settled >= settleEnd) {
        settleEnd = korvex::platform::openFileSize(descriptor).value_or(0);
        if (settled >= settleEnd)
            return false;
    }
    const std::int64_t length = std::min(kSettleBytes, settleEnd - settled);
    // A failure here is the commit's sync's to report.
    (void)korvex::platform::waitWriteback(descriptor, settled, length);
    settled += length;
    // A device that keeps written data in a cache of its own empties it at
    // every sync: a sync now and then keeps the commit's short.
    if (settled - syncedTo >= kSyncBytes) {
        (void)korvex::platform::syncData(descriptor);
        syncedTo = settled;
    }
    return true;
}

void PackImport::writePiece()
{
    // What the import has written so far goes to the device a megabyte a
    // piece before more is written: the system never holds so much of it
    // waiting that a write of the import is held back for long, and the
    // commit's sync, one piece that cannot be cut, finds little left to wait
    // for.
    if (settle())
        return;
    if (take == contents->takes.size()) {
        finish();
        ++piecesWritten;
        return;
    }
    const pack::TakeEntry& entry = contents->takes[take];
    if (!headWritten) {
        writeTakeHead(entry);
        headWritten = true;
    } else if (channel < entry.channels.size()) {
        writeChannel(entry.channels[channel++], entry.sampleRate);
    } else {
        writeMix(entry.mixes[mix++]);
    }
    ++piecesWritten;
    if (headWritten && channel == entry.channels.size() && mix == entry.mixes.size()) {
        ++take;
        headWritten = false;
        channel = 0;
        mix = 0;
        byOrdinal.clear();
    }
}

Id<RigTag> PackImport::rigOf(const pack::RigEntry& entry)
{
    // Takes shot with one rig share one rig row; the same words make the
    // same rig, so they need no second look at the catalogs.
    const auto sameWords =
        std::find_if(rigsByEntry.begin(), rigsByEntry.end(), [&](const auto& r) { return r.first == entry; });
    if (sameWords != rigsByEntry.end())
        return sameWords->second;
    const Rig rig = detail::rigOfPack(store->state.connection, result.session, entry);
    const auto same = std::find_if(rigs.begin(), rigs.end(), [&](const auto& r) { return r.first == rig; });
    const Id<RigTag> id = same != rigs.end() ? same->second : detail::insertRig(*store, result.session, rig);
    if (same == rigs.end())
        rigs.emplace_back(rig, id);
    rigsByEntry.emplace_back(entry, id);
    return id;
}

void PackImport::writeTakeHead(const pack::TakeEntry& entry)
{
    const Id<RigTag> rigId = rigOf(entry.rig);
    lastRig = rigId;
    takeId = detail::insertTake(*store, result.session, entry.number, entry.name, "capture", entry.capturedAt,
                                entry.appVersion, entry.interface, rigId);
    insertSweep(*store, takeId, entry);
}

void PackImport::writeChannel(const pack::ChannelEntry& entry, std::int32_t sampleRate)
{
    ChannelSetup setup;
    auto mic = mics.find(entry.micModel);
    if (mic == mics.end())
        mic = mics.emplace(entry.micModel,
                           detail::ensureEntry<MicModelTag>(store->state.connection, result.session, entry.micModel))
                  .first;
    setup.micModel = mic->second;
    setup.radiusMm = entry.radiusMm;
    setup.aimDeg = entry.aimDeg;
    setup.angleDeg = entry.angleDeg;
    setup.distanceMm = entry.distanceMm;
    setup.distanceUnit = entry.unit;
    const Id<ChannelTag> id =
        detail::insertChannel(*store, takeId, entry.ordinal, entry.slot, entry.inputChannel, std::nullopt, setup);
    ChannelMeasurements measured;
    measured.gatePeakDbfs = entry.gatePeakDbfs;
    measured.gateSnr = entry.gateSnr;
    measured.snrDb = entry.snrDb;
    measured.latencySamples = entry.latencySamples;
    measured.delaySamples = entry.delaySamples;
    measured.clipRun = entry.clipRun;
    measured.irLength = entry.irLen;
    detail::insertMeasurements(*store, id, measured);
    detail::insertAudio(*store, id, "ir", sampleRate, entry.samples);
    byOrdinal.emplace(entry.ordinal, id);
}

// An author's mix: strips first, the master last, which locks the mix.
void PackImport::writeMix(const pack::MixEntry& entry)
{
    const Id<MixTag> id = detail::insertMix(*store, takeId, entry.name, true);
    for (const pack::StripEntry& strip : entry.strips) {
        const auto found = byOrdinal.find(strip.ordinal);
        if (found == byOrdinal.end())
            detail::refuse(Refusal::internal, "a strip names a microphone the take does not have");
        detail::insertStrip(*store, id, takeId, found->second, strip.strip);
    }
    detail::insertMaster(*store, id, entry.master);
}

void PackImport::finish()
{
    const auto point = store->prepared("UPDATE session SET rig_id = :rig_id WHERE id = :id");
    point->bind(":rig_id", valueOf(lastRig));
    point->bind(":id", result.session.value);
    point->run();
    transaction->commit();
    close();
    done = true;
}

Result<std::unique_ptr<PackImport>> PackRepository::beginImport(std::string_view what, const pack::Contents& contents,
                                                                const pack::Seal& seal, std::string_view fileName)
{
    return store->onOwnerThread(what, [&] {
        // Whatever the reader found, the contents come from a stranger: every
        // value is judged here before anything is written.
        const std::string broken = pack::firstBrokenRule(contents, kImportMaxBytes);
        if (!broken.empty())
            detail::refuse(Refusal::invalid, broken);
        const std::string file = detail::cleanText(fileName, "the pack's file name");
        std::unique_ptr<PackImport> run(new PackImport(*store, contents));
        run->begin(seal, file);
        return run;
    });
}

Result<ImportedPack> PackRepository::importPack(std::string_view what, const pack::Contents& contents,
                                                const pack::Seal& seal, std::string_view fileName)
{
    auto run = beginImport(what, contents, seal, fileName);
    if (!run)
        return Result<ImportedPack>(run.refusal());
    for (;;) {
        const auto written = run.value()->step(what, std::chrono::steady_clock::duration::max());
        if (!written)
            return Result<ImportedPack>(written.refusal());
        if (written.value())
            return Result<ImportedPack>(run.value()->imported());
    }
}

} // namespace tarn::library
