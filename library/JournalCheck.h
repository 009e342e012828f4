#pragma once

// Whether a hot rollback journal was written for the database file beside it.
// A journal does not name its database: SQLite rolls back whatever journal
// lies beside a file, so one moved there from another file (a copy's, a
// backup's, a sync tool's) would write that file's old pages into the
// library and cut it to that file's size. Before the program lets SQLite roll
// a journal back, it reads the journal the way SQLite would play it back and
// compares it with the file.

#include <filesystem>

namespace tarn::library::detail {

// Whether the journal at `journal` belongs to the database file held by
// `database` (read with pread only, its position untouched), so that rolling
// it back restores that file. A journal that SQLite would not play back (an
// empty one, one whose first byte is zero, one beside an empty file) belongs
// to it as well: nothing of it reaches the file. Any other journal belongs to
// the file only when
// - its header is whole (magic, sector size) and its page size is the file's;
// - every page it would restore lies within the size the file had when the
//   journal began, and that size agrees with the file: with page 1 among the
//   restored pages, the file's page 1 is that page as it was (same change
//   counter, same header) or the one the cut write made of it (the counter
//   one higher), with the same page size and application id; without page 1,
//   the file's page 1 was not touched, so its database size is the journal's;
// - for a file that was empty when the journal began, the file holds nothing
//   but that one write (its change counter is at most 1).
bool journalBelongsTo(int database, const std::filesystem::path& journal);

} // namespace tarn::library::detail
