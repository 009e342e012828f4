/* The SQLite amalgamation and the one accessor that needs its private
 * structures, compiled as one translation unit. */
#include "sqlite3.c"

#include "SqliteUnix.h"

/* The unix VFS offers no file control for the descriptor under a connection,
 * so it is read from the unixFile that SQLITE_FCNTL_FILE_POINTER gives. Only
 * files made by the unix VFS's own method tables are looked into. */
int korvex_sqlite_unix_fd(sqlite3_file* file)
{
    if (file == 0 || file->pMethods == 0)
        return -1;
    if (file->pMethods != &posixIoMethods
        && file->pMethods != &nolockIoMethods
        && file->pMethods != &dotlockIoMethods)
        return -1;
    return ((const unixFile*) file)->h;
}
