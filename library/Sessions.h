#pragma once

#include "library/Ids.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarn::library {

// One session row as the pages read it.
struct Session
{
    Id<SessionTag> id;
    std::string name;
    std::string author;
    std::string distanceUnit;              // a length_unit code: "cm" or "in"
    std::optional<Id<RigTag>> rigId;        // empty while no rig has been described
    std::int32_t lastTakeNumber = 0;        // the highest take number handed out
    std::optional<std::int64_t> lastOpenedAt; // Unix ms; empty when never opened
    std::optional<std::int64_t> deletedAt;    // Unix ms; empty while live
    std::optional<std::string> notes;
    std::optional<std::string> exportCab;   // empty: the cab model's name is used
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

// One entry of the deleted sessions.
struct DeletedSession
{
    Id<SessionTag> id;
    std::string name;
    std::int64_t deletedAt = 0;
    std::int32_t takes = 0;  // the session's takes
    std::int64_t bytes = 0;  // all audio stored for them
};

} // namespace tarn::library
