#pragma once

// The seal: a SHA-256 over a pack's content, stored in pack_seal as the last
// write. It names the pack and catches damage or changes made after it was
// written; it holds no secret and proves nothing about who made it.

#include "kit/sql/Db.h"
#include "model/PackModel.h"

namespace tarn::pack {

// The digest of the store as it stands: the migration records (version, name,
// sha256 in version order), then every table but schema_migrations and
// pack_seal in byte-wise name order through korvex::sql::hashTable with the
// stamps included. Frozen with the format. Throws StoreError.
Seal seal(const korvex::sql::Db& db);

namespace detail {

// The reader's check of a copy against a pristine store of the same format:
// the seeded lookup rows must be the pristine store's (refusal 7), the copy
// must hold a seal of 32 bytes (refusal 9) and its content must match it
// (refusal 9). Returns the stored seal.
Seal checkSeal(const korvex::sql::Db& copy, const korvex::sql::Db& pristine);

} // namespace detail

} // namespace tarn::pack
