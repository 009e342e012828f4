#pragma once

// Reading a pack file that anybody may have made: a private copy of it,
// checked object by object against a pristine store made from the program's
// own pack migrations, on a hardened connection that runs nothing the file
// holds and writes nothing, under step, time and size limits, then read into
// its contents.

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Store.h"
#include "model/PackModel.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tarn::pack {

// The verified contents of the pack file, or why it was refused (the
// message begins "The pack could not be opened: "). The given file is only
// ever read as bytes: the checks run on a copy in an owner-only folder made
// under `tempParent`, which is removed when the read ends. Runs on a thread
// of its own with a 64 MiB stack (for SQLite's parsing of a hostile schema)
// and waits for it. Never throws.
Result<Opened> read(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                    const ReadLimits& limits);

// As read, for a file that the caller made for this read alone in a private
// folder on the file system of `tempParent` (a zip's extracted entry): it is
// moved into the reader's folder rather than copied, so that the temporary
// folder never holds its bytes twice. The file is gone when the read ends.
Result<Opened> readMoved(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                         const ReadLimits& limits);

namespace detail {

// read against the given chain of pack migrations (tests inject a longer one);
// `moveIn` as readMoved.
Result<Opened> read(const std::filesystem::path& pack, const std::filesystem::path& tempParent,
                    const ReadLimits& limits, std::span<const korvex::sql::Migration> chain,
                    bool moveIn = false);

// The copy opened for reading only (query_only: every write is refused), with
// SQLite's defensive mode on and an untrusted schema, triggers and views off
// (each read back; code 11 when one does not take), cell size checks, tight limits (4096 bytes a value and a statement,
// expression depth 100, 64 columns, 4 compound terms, 8 function arguments,
// nothing attached) and `budget` as its progress handler every 4 instructions.
// The budget gets `steps` and a deadline `timeoutMs` from now, and the schema
// is parsed under them before this returns.
korvex::sql::Db openHardened(const std::filesystem::path& path, korvex::sql::StepBudget& budget,
                             std::uint64_t timeoutMs, std::uint64_t steps);

// The copy holds the runner's schema_migrations table, as the pristine store
// does: code 3 for tables without it, 8 for an empty store, 7 for another.
void requirePackStore(const korvex::sql::Db& copy, const korvex::sql::Db& pristine);

// At most `limit` migration records in version order; a damaged record or
// one out of order refuses with code 6.
std::vector<korvex::sql::AppliedMigration> readMigrationRecords(const korvex::sql::Db& copy, std::int64_t limit);

// integrity_check and foreign_key_check find nothing (code 8).
void requireIntact(const korvex::sql::Db& copy);

// Every rig and catalog row is used, and the counts stay within a pack's:
// 500 takes, 6 channels a take, 32 mixes a take, 6 strips a mix (code 8).
void requireNoSpareRows(const korvex::sql::Db& copy);

} // namespace detail

} // namespace tarn::pack
