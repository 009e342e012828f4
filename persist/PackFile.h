#pragma once

// The pack file writer: a pack's contents into a new, sealed pack file.

#include "kit/sql/Db.h"
#include "model/PackModel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarn::packexport {

using Log = std::function<void(const std::string&)>;

// Writes `contents` as a new pack file at `target` and returns its seal. The
// file is written, sealed and measured in a scratch folder beside the target,
// then moved to its name with write-through; the target is never replaced,
// and a refusal leaves nothing behind. The file may be at most `byteLimit`
// bytes. `log` goes to the scratch folder for its clean-up line. Every failure
// is a refusal whose message begins "The pack was not written: ".
pack::Result<pack::Seal> writePackFile(const std::filesystem::path& target, const pack::Contents& contents,
                                       std::uint64_t byteLimit, Log log);

namespace detail {

// The context of one write: the connection, the ids found or inserted so far
// (keyed by table, 0x1F and the code or name, compared byte for byte) and the
// rigs written so far with their row ids.
struct Rows
{
    const korvex::sql::Db& db;
    std::unordered_map<std::string, std::int64_t> ids;
    std::vector<std::pair<pack::RigEntry, std::int64_t>> rigs;
};

// The id of a lookup row by its code; an unknown code refuses with code 0,
// "unknown " + word + " '" + code + "'".
std::int64_t lookupId(Rows& rows, std::string_view table, std::string_view code, std::string_view word);

// The id of a catalog name, inserted the first time it is asked for. Names
// that differ only in case are two keys here and collide in the catalog.
std::int64_t catalogId(Rows& rows, std::string_view table, std::string_view name);

// writePackFile with `beforeMove` called just before the finished file is
// moved to its name (tests put a file there).
pack::Result<pack::Seal> writePackFile(const std::filesystem::path& target, const pack::Contents& contents,
                                       std::uint64_t byteLimit, Log log, const std::function<void()>& beforeMove);

} // namespace detail

} // namespace tarn::packexport
