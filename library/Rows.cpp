/*
 * Checks and copies stored float samples, and reads the connection's last row id and change count,
 * which describe its latest write and so must be read right after it.
 */
#include "library/Rows.h"

#include "library/Refusal.h"

#include "kit/sql/SqliteApi.h"

#include <cstring>

namespace tarn::library::detail {

bool blobHoldsFloats(std::span<const std::byte> bytes, std::int64_t frames, std::int64_t channels) noexcept
{
    // Dividing the limit first keeps the product below from overflowing. For example, 480 frames
    // of 2 channels need exactly 3840 bytes.
    if (frames < 0 || channels <= 0 || frames > INT64_MAX / 4 / channels)
        return false;
    return static_cast<std::uint64_t>(frames * channels * 4) == bytes.size();
}

std::vector<float> floatsOf(std::span<const std::byte> bytes)
{
    std::vector<float> out(bytes.size() / sizeof(float));
    // An empty vector's data may be null, which memcpy must not be given.
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

std::int64_t lastRowId(const korvex::sql::Db& db) noexcept
{
    return sqlite3_last_insert_rowid(db.handle());
}

std::int64_t changes(const korvex::sql::Db& db) noexcept
{
    return sqlite3_changes64(db.handle());
}

void requireAudioRow(const korvex::sql::Db& db, std::string_view table)
{
    if (changes(db) != 1)
        refuse(Refusal::damaged, "the audio was not stored (" + std::string(table) + ")");
}

} // namespace tarn::library::detail
