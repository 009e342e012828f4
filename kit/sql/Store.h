#pragma once

#include "kit/sql/Db.h"
#include "kit/sql/StoreError.h"

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

namespace korvex::sql {

enum class JournalMode : std::int32_t {
    Delete = 0,
    Truncate = 1,
    Persist = 2,
    Wal = 3,
};

// The text SQLite's journal_mode pragma takes and reports; "?" for others.
const char* journalModeName(JournalMode mode) noexcept;

// A store's storage profile: set on a new file, checked on every open.
struct Profile {
    std::int32_t applicationId = 0; // four ASCII letters read big-endian; never 0
    std::int32_t pageSize = 0;      // a power of two from 512 to 65536
    std::int32_t autoVacuum = 0;    // 0 none, 1 full, 2 incremental
    JournalMode journalMode = JournalMode::Delete;
    std::int32_t synchronous = 0; // 0 off, 1 normal, 2 full, 3 extra
    bool fullfsync = false;       // kept with the profile; nothing reads it
    std::int32_t busyTimeoutMs = 0; // not negative
};

// Opens the file under `profile`: a new or empty file (OpenMode::Create only)
// gets the profile's page size, auto-vacuum mode and application id; every
// file is checked against the profile, hardened (defensive, untrusted schema)
// and verified again. Throws StoreError; a failure leaves no connection open.
Db openStore(const std::filesystem::path& path, const Profile& profile, bool foreignKeys, OpenMode mode);

// The hardening every connection to a file of ours gets before it runs
// anything the file holds (triggers, views): defensive mode and an untrusted
// schema. Throws OpenFailed.
void harden(const Db& db, std::string_view storeName);

// openStore as a call without arguments over the four given, held by
// reference: they must outlive the call, so temporaries are refused.
template <class P, class R, class F, class M>
    requires std::is_lvalue_reference_v<P> && std::is_lvalue_reference_v<R> && std::is_lvalue_reference_v<F>
             && std::is_lvalue_reference_v<M> && std::same_as<std::remove_cvref_t<P>, std::filesystem::path>
             && std::same_as<std::remove_cvref_t<R>, Profile> && std::same_as<std::remove_cvref_t<F>, bool>
             && std::same_as<std::remove_cvref_t<M>, OpenMode>
auto openStoreCall(P&& path, R&& profile, F&& foreignKeys, M&& mode)
{
    return [&path, &profile, &foreignKeys, &mode]() { return openStore(path, profile, foreignKeys, mode); };
}

// Checks an open connection against the profile; throws ProfileMismatch
// naming the first setting that differs.
void verifyProfile(const Db& db, const Profile& profile, bool foreignKeys, std::string_view storeName, bool readOnly);
// The settings the file itself keeps: application id, page size, auto-vacuum.
void requireFileSettings(const Db& db, const Profile& profile, std::string_view storeName);
// Gives a file without pages the profile's page size, auto-vacuum mode and
// application id, in one transaction: the file then has all three or none.
void applyFileSettings(const Db& db, const Profile& profile);
void requireForeignKeys(const Db& db, bool wanted, std::string_view storeName);
// Throws ProfileMismatch when the two texts differ.
void requireSetting(sqlite::ProfileMismatch::Setting setting, std::string_view needed, std::string_view has,
                    std::string_view storeName);

// "PRAGMA <pragma>", stepped once, the named column read; StepFailed when the
// pragma gives no row.
std::int64_t pragmaInteger(const Db& db, std::string_view pragma, std::string_view column);
std::string pragmaText(const Db& db, std::string_view pragma, std::string_view column);

// What the progress callback works on, owned by whoever installs it.
struct StepBudget {
    std::int64_t stepsLeft = 0;
    std::chrono::steady_clock::time_point deadline {};
    const std::atomic<bool>* cancel = nullptr;
};

// SQLite progress handler over a StepBudget: 0 lets the statement go on, 1
// interrupts it (budget spent, deadline passed, or cancelled).
int progressBudget(void* budget);

} // namespace korvex::sql
