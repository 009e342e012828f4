#include "library/FileIdentity.h"

#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/SqliteUnix.h"

namespace tarn::library::detail {

std::optional<FileIdentity> identityOf(const std::optional<korvex::platform::FileId>& id) noexcept
{
    if (!id)
        return std::nullopt;
    return FileIdentity{id->device, id->inode, id->inode != 0};
}

std::optional<FileIdentity> identityOf(int descriptor) noexcept
{
    return identityOf(korvex::platform::fileIdOf(descriptor));
}

int connectionDescriptor(const korvex::sql::Db& db) noexcept
{
    if (db.handle() == nullptr)
        return -1;
    // The unix VFS has no file control for the descriptor; the file object of
    // the main database gives it through the accessor compiled with SQLite.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK)
        return -1;
    return korvex_sqlite_unix_fd(file);
}

int sameFileVerdict(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) noexcept
{
    if (!a || !b)
        return 1;
    if (!a->indexKnown || !b->indexKnown)
        return 2;
    return *a == *b ? 0 : 1;
}

int sameFile(const korvex::sql::Db& db, int descriptor) noexcept
{
    return sameFileVerdict(identityOf(descriptor), identityOf(connectionDescriptor(db)));
}

} // namespace tarn::library::detail
