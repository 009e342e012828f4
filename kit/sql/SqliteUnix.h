#pragma once

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The descriptor under a file of the unix VFS (from SQLITE_FCNTL_FILE_POINTER),
 * or -1 when the file is not one of that VFS or is not open. The descriptor
 * stays SQLite's: never close it. */
int korvex_sqlite_unix_fd(sqlite3_file* file);

#ifdef __cplusplus
}
#endif
