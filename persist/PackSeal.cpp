/*
 * Computes a pack's content digest and checks a copy against the one stored in it. checkSeal first
 * compares the seeded lists with a pristine store's, then reads the stored seal, and last
 * recomputes it with seal.
 */
#include "persist/PackSeal.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"

#include <cstring>
#include <string>

namespace tarn::pack {

namespace {

constexpr std::string_view kRecords = "schema_migrations";
constexpr std::string_view kSealTable = "pack_seal";

korvex::core::Digest tableDigest(const korvex::sql::Db& db, const std::string& table)
{
    korvex::core::Sha256 hasher;
    // Leaves the stamps out, unlike seal: the pristine store is created during the read, so its
    // stamps need not equal the pack's.
    korvex::sql::hashTable(db, table, hasher, false);
    return hasher.finish();
}

} // namespace

Seal seal(const korvex::sql::Db& db)
{
    korvex::core::Sha256 hasher;
    korvex::sql::hashQuery(db, "SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version", hasher);
    for (const auto& table : korvex::sql::tables(db)) {
        // The records are already hashed above in version order, and the seal's own table cannot
        // be part of the digest it stores.
        if (table != kRecords && table != kSealTable)
            korvex::sql::hashTable(db, table, hasher, true);
    }
    return hasher.finish();
}

namespace detail {

Seal checkSeal(const korvex::sql::Db& copy, const korvex::sql::Db& pristine)
{
    for (const auto& table : korvex::sql::tables(pristine)) {
        // A table that is empty in the pristine store is no fixed list; its rows are the pack's
        // own content.
        if (table == kRecords || !korvex::sql::hasRows(pristine, table))
            continue;
        // Counts come first, so a table of the wrong length is refused without being hashed.
        if (korvex::sql::rowCount(copy, table) != korvex::sql::rowCount(pristine, table)
            || tableDigest(copy, table) != tableDigest(pristine, table))
            refuse(kLayoutChanged, "its fixed lists are not a pack's", "the seeded rows of " + table + " differ");
    }

    Seal stored{};
    {
        korvex::sql::Statement st(copy, "SELECT content_sha256 FROM main.pack_seal WHERE id = 1");
        if (!st.step())
            refuse(kSealMismatch, "the pack has no seal", "pack_seal is empty");
        // The length must be proven here, as the memcpy below reads a full digest.
        if (sqlite3_column_type(st.handle(), 0) != SQLITE_BLOB || st.blob("content_sha256").size() != stored.size())
            refuse(kSealMismatch, "the pack has no seal", "a seal of the wrong length");
        const auto bytes = st.blob("content_sha256");
        std::memcpy(stored.data(), bytes.data(), stored.size());
    }

    const Seal computed = seal(copy);
    if (computed != stored)
        refuse(kSealMismatch, "its content does not match its seal: it was damaged or changed after it was made",
               "stored " + korvex::core::toHex(stored, 12) + ", computed " + korvex::core::toHex(computed, 12));
    return stored;
}

} // namespace detail

} // namespace tarn::pack
