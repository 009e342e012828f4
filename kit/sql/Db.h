#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

struct sqlite3;

namespace korvex::sql {

// How a file is opened. Every open is serialized (full mutex) and gives
// extended result codes.
enum class OpenMode : std::int32_t {
    Create = 0,   // read-write, created when missing
    Existing = 1, // read-write, the file must exist
    ReadOnly = 2,
};

// One open SQLite connection, owned. Closed with SQLite's deferred close, so
// the connection goes away once its last statement is finalised.
class Db {
public:
    Db() noexcept = default;
    explicit Db(sqlite3* handle) noexcept;
    Db(Db&& other) noexcept;
    Db& operator=(Db&& other) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    ~Db();

    sqlite3* handle() const noexcept { return handle_; }

    // Runs a script of any number of statements; throws ScriptFailed.
    void exec(std::string_view sql) const;

private:
    sqlite3* handle_ = nullptr;
};

// Opens the file at `path` (handed to SQLite as UTF-8) in `mode`. Throws
// NoDatabase when there is no database to open, OpenFailed otherwise.
Db openConnection(const std::filesystem::path& path, OpenMode mode);

} // namespace korvex::sql
