#pragma once

// The one way the project's code includes SQLite. Debian's own, older
// sqlite3.h sits in /usr/include on every machine; this guard makes sure the
// pinned amalgamation's header is the one compiled against.
#include <sqlite3.h>

static_assert(SQLITE_VERSION_NUMBER >= 3054001,
              "SQLite 3.54.1 or newer is required: the pinned amalgamation was not found first on the include path");

namespace korvex::sql {

inline constexpr int kMinimumSqliteVersion = 3054001;

// True when the SQLite linked into the process is at least the pinned version.
inline bool linkedSqliteIsSupported() noexcept
{
    return sqlite3_libversion_number() >= kMinimumSqliteVersion;
}

} // namespace korvex::sql
