/*
 * Opens a pack on a big-stack thread and turns it into an Opened value or a Refused one.
 * readChecked drives the work: the raw header is judged first, then the file is copied or moved
 * into a private folder, and the copy is compared with a pristine store built there from the
 * migrations. One StepBudget is shared by the connections to the copy and is refilled or loosened
 * between stages. The order matters, because each check relies on the ones before it: layout
 * before content, the seal before any migration, the rules before the contents are read. Refusals
 * travel as exceptions up to readBody, which turns them into results.
 */
#include "persist/PackReader.h"

#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "model/PackRules.h"
#include "persist/PackContentsReader.h"
#include "persist/PackErrors.h"
#include "persist/PackFormat.h"
#include "persist/PackSeal.h"
#include "persist/PackSource.h"
#include "persist/PrivateFolder.h"
#include "platform/Thread.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

namespace tarn::pack {

namespace detail {

namespace {

using Clock = std::chrono::steady_clock;
using korvex::sql::Db;
using korvex::sql::Statement;
using korvex::sql::StepBudget;

constexpr std::string_view kContext = "The pack could not be opened";
// 64 x 2^20 = 67108864 bytes; the detail given when the thread fails to start repeats this size in
// words.
constexpr std::size_t kReaderStack = std::size_t{64} << 20;
constexpr std::string_view kLayout = "its layout is not a pack's: something in it was added, removed or changed";
constexpr std::string_view kFormatRecord = "its record of the pack format is not this app's";
constexpr std::string_view kNoPack = "the file holds no pack";
constexpr std::string_view kDamagedReason = "the file is damaged or incomplete";

// Serves both as the ceiling for step counts and as the row limit for listing a pristine store,
// whose size the program itself decides.
constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

// (objects + 16) x perObject / 4 progress steps: the handler runs every 4
// instructions while the schema is read.
std::uint64_t stepsFor(std::int64_t objects, std::uint64_t perObject)
{
    // A negative count is taken as 0, so there are at least 16 slots and the division below cannot
    // be by zero. For 20 objects at 1000 each: 36 x 1000 / 4 = 9000.
    const auto slots = static_cast<std::uint64_t>(objects < 0 ? 0 : objects) + 16;
    // Tested by division before multiplying, since the product could wrap to a small number and
    // leave far too few steps. Such a request gets the largest count instead.
    if (perObject > std::numeric_limits<std::uint64_t>::max() / slots)
        return std::numeric_limits<std::uint64_t>::max();
    return slots * perObject / 4;
}

// The budget counts in signed 64 bits. A larger unsigned value would turn negative in the cast, so
// it is cut to the largest signed one.
std::int64_t clampSteps(std::uint64_t steps)
{
    return steps > static_cast<std::uint64_t>(kUnlimited) ? kUnlimited : static_cast<std::int64_t>(steps);
}

Clock::time_point deadlineIn(std::uint64_t ms)
{
    // A huge timeout would overflow the clock's range when added to now. Whatever reaches the room
    // left becomes the latest time point, which in effect means no deadline; a smaller one also
    // fits the signed cast.
    const auto now = Clock::now();
    const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    if (ms >= static_cast<std::uint64_t>(room.count()))
        return Clock::time_point::max();
    return now + std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

// Sets a connection option and reads it back; one that does not take refuses.
void configure(const Db& db, int option, int value)
{
    // Starts at a value that neither 0 nor 1 equals, so a call that reports success without
    // writing the setting back is still refused.
    int now = -1;
    if (sqlite3_db_config(db.handle(), option, value, &now) != SQLITE_OK || now != value)
        refuse(kInternal, "an internal error", "a connection setting did not take");
}

// The copy, hardened and for reading only, with the budget as its progress
// handler; the budget itself is left as it is. The file is opened for writing
// and every write refused by query_only: SQLite keeps no CHECK constraints of
// a file it opened read-only, so that integrity_check could not verify them,
// and the pack's bounds on phases, shifts, filters and text sizes are CHECKs.
Db openForChecks(const std::filesystem::path& path, StepBudget& budget)
{
    // These settings stand before the schema is parsed on purpose by parseSchema, so that the
    // parse already happens under them.
    Db db = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
    configure(db, SQLITE_DBCONFIG_DEFENSIVE, 1);
    configure(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0);
    configure(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0);
    configure(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0);
    db.exec("PRAGMA query_only = ON");
    if (korvex::sql::pragmaInteger(db, "query_only", "query_only") != 1)
        refuse(kInternal, "an internal error", "a connection setting did not take");
    db.exec("PRAGMA cell_size_check = ON");
    sqlite3* handle = db.handle();
    // Tight enough for a schema but too small for audio data; widen raises the first two once the
    // layout has been accepted.
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, 4096);
    sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, 4096);
    sqlite3_limit(handle, SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(handle, SQLITE_LIMIT_COLUMN, 64);
    sqlite3_limit(handle, SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(handle, SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(handle, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_progress_handler(handle, 4, korvex::sql::progressBudget, &budget);
    return db;
}

// Parses the schema now, under whatever limits and budget stand.
void parseSchema(const Db& db)
{
    // Preparing a statement that names a table makes SQLite load the whole schema. The statement
    // is not stepped, so no row is read; an error in the schema surfaces here and not in some
    // later query.
    const Statement parse(db, "SELECT 1 AS one FROM main.sqlite_schema LIMIT 0");
}

// The limits of the checks that read the content: a value up to 4 MiB (an IR
// of two seconds at 384 kHz is 3 MB), statements up to 64 KiB, the handler
// every 1000 instructions.
void widen(const Db& db, StepBudget& budget)
{
    // Call this only after the layout has matched a pristine store's. Until then the small limits
    // bound what a strange schema can cost. From here a budget step stands for 1000 instructions,
    // not 4.
    sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 4194304);
    sqlite3_limit(db.handle(), SQLITE_LIMIT_SQL_LENGTH, 65536);
    sqlite3_progress_handler(db.handle(), 1000, korvex::sql::progressBudget, &budget);
}

std::int64_t integerOf(const Db& db, const char* sql, const char* column)
{
    Statement st(db, sql);
    // A missing row throws instead of passing for 0, which the callers would read as a real count
    // or a passed check.
    if (!st.step())
        throw korvex::sql::sqlite::StoreError(korvex::sql::sqlite::StoreError::StepFailed,
                                              std::string(sql) + " returned no row", 0);
    return st.integer(column);
}

// A new store under the pack profile, made by the migrations of `chain`.
Db pristineStore(const std::filesystem::path& path, std::span<const korvex::sql::Migration> chain)
{
    // A shorter chain gives a store of an older format, which is how readChecked gets a match for
    // a pack made before the newest step.
    Db db = korvex::sql::openStore(path, packProfile(), false, korvex::sql::OpenMode::Create);
    korvex::sql::migrate(db, packProfile(), chain);
    return db;
}

// The rules the schema's triggers keep while a pack is written: a reader
// runs with triggers off, so they are asked again of the rows.
void requireRules(const Db& copy)
{
    // Each EXISTS yields 0 or 1, so one row answers four rules. A pack's distance unit must be one
    // meant for sessions. Radius, angle and aim are all set for a slot on the grille and all null
    // elsewhere. A rear microphone needs an open cab back. All IRs of a take share one sample
    // rate: 48000 beside 96000 in the same take sets rate to 1.
    Statement st(copy,
                 "SELECT EXISTS (SELECT 1 AS bad FROM pack p JOIN length_unit u ON u.id = p.distance_unit_id "
                 "WHERE u.for_session IS NOT 1) AS unit, EXISTS (SELECT 1 AS bad FROM channel c JOIN mic_slot m "
                 "ON m.id = c.slot_id WHERE (c.radius_mm IS NOT NULL) <> (m.on_grille = 1) OR (c.angle_deg IS NOT "
                 "NULL) <> (m.on_grille = 1) OR (c.aim_deg IS NOT NULL) <> (m.on_grille = 1)) AS placement, EXISTS "
                 "(SELECT 1 AS bad FROM channel c JOIN mic_slot m ON m.id = c.slot_id JOIN take t ON t.id = "
                 "c.take_id JOIN rig r ON r.id = t.rig_id JOIN cab_back b ON b.id = r.cab_back_id WHERE m.code = "
                 "'rear' AND b.code <> 'open') AS rear, EXISTS (SELECT 1 AS bad FROM ir i JOIN channel c ON c.id = "
                 "i.channel_id JOIN channel d ON d.take_id = c.take_id JOIN ir j ON j.channel_id = d.id WHERE "
                 "j.sample_rate <> i.sample_rate) AS rate");
    if (!st.step())
        return;
    for (const char* rule : {"unit", "placement", "rear", "rate"})
        if (st.integer(rule) != 0)
            refuse(kDamaged, "the pack breaks one of a pack's rules", std::string("rule: ") + rule);
}

bool cancelled(const ReadLimits& limits)
{
    // A null flag means the caller offers no way to cancel.
    return limits.cancel != nullptr && limits.cancel->load();
}

// The body in the order of its checks; every refusal is thrown.
Opened readChecked(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                   const ReadLimits& limits, std::span<const korvex::sql::Migration> chain, bool moveIn)
{
    // The format number is the count of migration steps, so a chain of five reads packs of formats
    // 1 to 5.
    const auto newest = static_cast<std::int32_t>(chain.size());
    SourceFile source(pack);
    // Sixteen-odd header fields are judged on the original file, before a folder is made or a byte
    // copied, so a wrong file is turned away cheaply.
    const std::uint32_t userVersion = requireHeader(source.header(), newest);
    if (source.size() > limits.maxBytes)
        refuse(kTooLarge, "the file is larger than a pack can be", std::to_string(source.size()) + " bytes");

    // Declared ahead of the connections to the files inside it, so on every way out those are
    // closed before the folder is removed.
    const PrivateFolder folder(tempParent, true, limits.log);
    const auto copyPath = folder.path() / "pack.ferrowpack";
    const std::uint64_t bytes = moveIn ? source.moveTo(copyPath, limits.maxBytes, limits.cancel)
                                       : source.copyTo(copyPath, limits.maxBytes, limits.cancel);
    // Uses the bytes that really arrived in the copy, not the size seen at opening, because the
    // source could change in between.
    requireLength(source.header(), bytes);

    Db pristine = pristineStore(folder.path() / "pristine.db", chain);
    // The step allowance grows with the number of objects a real pack has, not with the number the
    // given file claims.
    const std::int64_t objects = integerOf(pristine, "SELECT count(*) AS n FROM sqlite_schema", "n");

    // Must stay declared before the copy, whose progress handler points at it. It starts empty;
    // openHardened fills in the steps and the deadline.
    StepBudget budget{0, Clock::time_point::max(), limits.cancel};
    const auto start = Clock::now();
    Db copy = openHardened(copyPath, budget, limits.openTimeoutMs, stepsFor(objects, limits.openStepsPerObject));
    // Fresh steps for the layout checks, still counted in units of 4 instructions. The deadline
    // from openHardened keeps running.
    budget.stepsLeft = clampSteps(stepsFor(objects, limits.layoutStepsPerObject));

    requirePackStore(copy, pristine);
    // One record more than the chain has: a surplus record is then visible to planMigrations,
    // while a table with millions of rows is not read through.
    const auto records = readMigrationRecords(copy, newest + 1);
    const std::int32_t applied = korvex::sql::planMigrations(chain, records).applied;
    if (applied < 1)
        refuse(kDamaged, std::string(kNoPack), "no migration recorded");
    // The format is stored twice, in the header and in the records, and both must agree. A header
    // saying 3 over records that end at 2 is refused.
    if (static_cast<std::uint32_t>(applied) != userVersion)
        refuse(kUnknownStep, std::string(kFormatRecord),
               "user_version " + std::to_string(userVersion) + ", records up to " + std::to_string(applied));
    // The layout and the seeded rows must be compared with the pack's own format. With five steps
    // known and three applied, a second store is built from the first three, under another name
    // because pristine.db already exists.
    if (applied < newest)
        pristine = pristineStore(folder.path() / ("pristine-" + std::to_string(applied) + ".db"),
                                 chain.first(static_cast<std::size_t>(applied)));

    const auto expected = korvex::sql::schemaObjects(pristine, kUnlimited, "");
    // Asking for one object more than expected is enough to expose an extra one as a difference,
    // without listing a bloated schema in full.
    if (korvex::sql::schemaObjects(copy, static_cast<std::int64_t>(expected.size()) + 1, "") != expected)
        refuse(kLayoutChanged, std::string(kLayout), "sqlite_schema differs from a pristine store's");

    widen(copy, budget);
    // This allowance is not renewed further down: the content checks, a migration and the reading
    // of the contents all draw on it.
    budget.stepsLeft = clampSteps(limits.checkSteps);
    requireIntact(copy);
    // The open timeout covers everything up to the integrity check. After it, the steps and the
    // cancel flag are the limits left in the budget.
    budget.deadline = Clock::time_point::max();
    requireNoSpareRows(copy);
    // Has to precede the migration: the seal covers the migration records and the tables as the
    // pack was written, so bringing it to a newer format would change the digest.
    const Seal sealed = checkSeal(copy, pristine);

    if (applied < newest) {
        // Only now, with every check passed, is the copy opened for writing:
        // to bring it to the newest format. Triggers and views are on for it.
        copy = Db();
        {
            Db writable = korvex::sql::openStore(copyPath, packProfile(), false, korvex::sql::OpenMode::Existing);
            configure(writable, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1);
            configure(writable, SQLITE_DBCONFIG_ENABLE_VIEW, 1);
            sqlite3_progress_handler(writable.handle(), 1000, korvex::sql::progressBudget, &budget);
            korvex::sql::migrate(writable, packProfile(), chain);
        }
        copy = openForChecks(copyPath, budget);
        widen(copy, budget);
        parseSchema(copy);
    }

    // Asked after any migration, so the query needs to know only the newest format's tables.
    requireRules(copy);
    Opened opened;
    // Measures from the opening of the copy to the end of the rules, leaving out the file copy,
    // the first pristine store and the reading of the contents.
    opened.checkMicros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    opened.contents = readContents(copy);
    if (auto broken = firstBrokenRule(opened.contents, limits.maxBytes); !broken.empty())
        refuse(kDamaged, "the pack holds what a pack cannot hold", std::move(broken));
    // A last look at the flag, so that a cancel arriving while the contents were read is not
    // answered with a finished pack.
    if (cancelled(limits))
        refuse(kCancelled, "it was cancelled", "");
    // Both values describe the file as it was given: the seal it carried and the format before any
    // migration, not those of the upgraded copy.
    opened.seal = sealed;
    opened.formatStep = applied;
    return opened;
}

// The body: its result, never an exception.
Result<Opened> readBody(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                        const ReadLimits& limits, std::span<const korvex::sql::Migration> chain, bool moveIn) noexcept
{
    try {
        return readChecked(pack, tempParent, limits, chain, moveIn);
    } catch (...) {
        // A cancel can surface as an interrupted statement or another error, so the flag decides
        // before the exception does: once it is set, the answer is a cancellation.
        if (!cancelled(limits))
            return translateCurrent(kContext, true);
        try {
            return makeRefused(kContext, kCancelled, "it was cancelled", "", 0);
        } catch (...) {
            return Refused{kReadFailed, "out of memory", std::string(), 0};
        }
    }
}

} // namespace

Db openHardened(const std::filesystem::path& path, StepBudget& budget, std::uint64_t timeoutMs, std::uint64_t steps)
{
    Db db = openForChecks(path, budget);
    // Set after the connection is ready, so that the whole timeout and all the steps go to the
    // parse and to what follows.
    budget.deadline = deadlineIn(timeoutMs);
    budget.stepsLeft = clampSteps(steps);
    parseSchema(db);
    return db;
}

void requirePackStore(const Db& copy, const Db& pristine)
{
    // One match is expected; a limit of two lets a second one show up as a difference.
    const auto found = korvex::sql::schemaObjects(copy, 2, "schema_migrations");
    if (found.empty()) {
        // Without the migrations table, other objects mean some other program's database, while no
        // objects at all mean an empty store. The two get different refusals.
        if (integerOf(copy, "SELECT EXISTS (SELECT 1 AS one FROM main.sqlite_schema) AS objects", "objects") != 0)
            refuse(kNotPack, "it is not a Ferrow pack", "tables but no schema_migrations");
        refuse(kDamaged, std::string(kNoPack), "an empty store");
    }
    if (found != korvex::sql::schemaObjects(pristine, 2, "schema_migrations"))
        refuse(kLayoutChanged, std::string(kLayout), "schema_migrations is not the runner's table");
}

std::vector<korvex::sql::AppliedMigration> readMigrationRecords(const Db& copy, std::int64_t limit)
{
    Statement st(copy, "SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version LIMIT :n");
    st.bind(":n", limit);
    std::vector<korvex::sql::AppliedMigration> records;
    sqlite3_stmt* row = st.handle();
    while (st.step()) {
        // SQLite may hold any type in a column, and its accessors convert silently, so the stored
        // type is tested before the value is used. Anything but an integer becomes 0, which the
        // range check refuses.
        const bool integer = sqlite3_column_type(row, 0) == SQLITE_INTEGER;
        const std::int64_t version = integer ? sqlite3_column_int64(row, 0) : 0;
        const bool digest = sqlite3_column_type(row, 2) == SQLITE_BLOB && sqlite3_column_bytes(row, 2) == 32;
        if (version < 1 || version > std::numeric_limits<std::int32_t>::max() || !digest)
            refuse(kUnknownStep, std::string(kFormatRecord), "a damaged record");
        // Versions must strictly rise: 1, 2, 2 is refused at the third record. Gaps are not judged
        // here.
        if (!records.empty() && version <= records.back().version)
            refuse(kUnknownStep, std::string(kFormatRecord), "records out of order or twice");
        korvex::sql::AppliedMigration record;
        record.version = static_cast<std::int32_t>(version);
        // A null name is kept as an empty one. The text is fetched before its length, as the
        // length then counts the UTF-8 form just fetched.
        if (sqlite3_column_type(row, 1) != SQLITE_NULL) {
            const auto* text = sqlite3_column_text(row, 1);
            record.name.assign(text != nullptr ? reinterpret_cast<const char*>(text) : "",
                               text != nullptr ? static_cast<std::size_t>(sqlite3_column_bytes(row, 1)) : 0);
        }
        // Stays within the blob because the digest test above let through exactly 32 bytes.
        std::memcpy(record.sha256.data(), sqlite3_column_blob(row, 2), record.sha256.size());
        records.push_back(std::move(record));
    }
    return records;
}

void requireIntact(const Db& copy)
{
    {
        // The argument 1 stops the check at the first problem, which is enough to refuse and keeps
        // the cost down.
        Statement st(copy, "PRAGMA main.integrity_check(1)");
        const std::string answer = st.step() ? st.text("integrity_check") : std::string("no answer");
        if (answer != "ok")
            refuse(kDamaged, std::string(kDamagedReason), "integrity_check: " + answer);
    }
    Statement st(copy, "PRAGMA main.foreign_key_check");
    if (st.step())
        refuse(kDamaged, std::string(kDamagedReason), "foreign_key_check: a row in " + st.text("table"));
}

void requireNoSpareRows(const Db& copy)
{
    // Looks for a rig that no take uses, a microphone model that no channel uses, and speaker, cab
    // or amp models that no rig uses. One hit makes the sum of the ORs 1.
    if (integerOf(copy,
                  "SELECT EXISTS (SELECT 1 AS bad FROM rig r WHERE NOT EXISTS (SELECT 1 AS used FROM take t WHERE "
                  "t.rig_id = r.id)) OR EXISTS (SELECT 1 AS bad FROM mic_model m WHERE NOT EXISTS (SELECT 1 AS used "
                  "FROM channel c WHERE c.mic_model_id = m.id)) OR EXISTS (SELECT 1 AS bad FROM speaker_model m WHERE "
                  "NOT EXISTS (SELECT 1 AS used FROM rig r WHERE r.speaker_model_id = m.id)) OR EXISTS (SELECT 1 AS "
                  "bad FROM cab_model m WHERE NOT EXISTS (SELECT 1 AS used FROM rig r WHERE r.cab_model_id = m.id)) "
                  "OR EXISTS (SELECT 1 AS bad FROM amp_model m WHERE NOT EXISTS (SELECT 1 AS used FROM rig r WHERE "
                  "r.amp_model_id = m.id)) AS unused",
                  "unused")
        != 0)
        refuse(kDamaged, "the pack holds rows nothing in it uses", "an unreferenced rig or catalog row");

    // The inner queries count per take or per mix and the outer ones keep the largest count: takes
    // with 2, 7 and 3 channels give 7. With no rows max is null, which coalesce turns into 0.
    Statement st(copy, "SELECT (SELECT count(*) FROM take) AS takes, (SELECT coalesce(max(n), 0) FROM (SELECT "
                       "count(*) AS n FROM channel GROUP BY take_id)) AS channels, (SELECT coalesce(max(n), 0) FROM "
                       "(SELECT count(*) AS n FROM mix GROUP BY take_id)) AS mixes, (SELECT coalesce(max(n), 0) FROM "
                       "(SELECT count(*) AS n FROM mix_strip GROUP BY mix_id)) AS strips");
    if (!st.step())
        return;
    const std::int64_t takes = st.integer("takes");
    const std::int64_t channels = st.integer("channels");
    const std::int64_t mixes = st.integer("mixes");
    const std::int64_t strips = st.integer("strips");
    if (takes > static_cast<std::int64_t>(PackModel::kMaxTakes)
        || channels > static_cast<std::int64_t>(PackModel::kMaxChannels)
        || mixes > static_cast<std::int64_t>(PackModel::kMaxMixes)
        || strips > static_cast<std::int64_t>(PackModel::kMaxStrips))
        refuse(kDamaged, "the pack holds more than a pack can hold",
               "takes " + std::to_string(takes) + ", most channels " + std::to_string(channels) + ", most mixes "
                   + std::to_string(mixes) + ", most strips " + std::to_string(strips));
}

Result<Opened> read(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                    const ReadLimits& limits, std::span<const korvex::sql::Migration> chain, bool moveIn)
{
    // Stays empty if the thread does not run or if storing the result throws, so the code below
    // can tell that from a refusal, which is a result too.
    std::optional<Result<Opened>> result;
    const auto error = korvex::platform::runWithStack(kReaderStack, [&] {
        try {
            result.emplace(readBody(pack, tempParent, limits, chain, moveIn));
        } catch (...) {
        }
    });
    if (!error && result)
        return std::move(*result);
    try {
        return makeRefused(kContext, kReadFailed, "the reader could not start", "no thread with a 64 MiB stack", 0);
    } catch (...) {
        return Refused{kReadFailed, "out of memory", std::string(), 0};
    }
}

} // namespace detail

Result<Opened> read(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                    const ReadLimits& limits)
{
    try {
        // The try also covers migrations(), which runs outside the guarded body.
        return detail::read(pack, tempParent, limits, migrations());
    } catch (...) {
        return detail::translateCurrent("The pack could not be opened", true);
    }
}

Result<Opened> readMoved(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                         const ReadLimits& limits)
{
    try {
        return detail::read(pack, tempParent, limits, migrations(), true);
    } catch (...) {
        return detail::translateCurrent("The pack could not be opened", true);
    }
}

} // namespace tarn::pack
