#pragma once

// Small helpers of the operation bodies: row ids and change counts of the
// connection, and stored samples. Stored audio is mono (or, for DI samples,
// interleaved) IEEE 754 float32 in little-endian byte order, no header: the
// in-memory float array byte for byte on this platform.

#include "kit/sql/Db.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tarn::library::detail {

static_assert(std::endian::native == std::endian::little, "stored samples are the floats' own bytes");
static_assert(sizeof(float) == 4);

// The reasons for a session or a take that is not there.
inline constexpr const char* kSessionGone = "the session is not in the library";
inline constexpr const char* kTakeGone = "the take is not in the library";

// True when the blob holds exactly frames x channels floats.
bool blobHoldsFloats(std::span<const std::byte> bytes, std::int64_t frames, std::int64_t channels) noexcept;

// The blob's floats, copied once into a vector of exactly their count.
std::vector<float> floatsOf(std::span<const std::byte> bytes);

// The connection's last inserted row id.
std::int64_t lastRowId(const korvex::sql::Db& db) noexcept;

// The rows the connection's last statement changed.
std::int64_t changes(const korvex::sql::Db& db) noexcept;

// Refuses as damaged unless the connection's last statement wrote exactly
// one row into the table: a library whose schema lets an insert of audio
// write nothing (a trigger that ignores the row) never reports it stored.
void requireAudioRow(const korvex::sql::Db& db, std::string_view table);

} // namespace tarn::library::detail
