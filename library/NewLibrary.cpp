#include "library/NewLibrary.h"

#include "kit/sql/Db.h"
#include "kit/sql/Migrations.h"
#include "kit/sql/Store.h"
#include "library/FileIdentity.h"
#include "library/Migrations.h"
#include "platform/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace tarn::library::detail {

namespace {

constexpr const char* kNotMade = "the library file could not be made";

bool isRegularFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Removes a making's file and its journal, while the file at the name is the
// one of that identity.
void removeMaking(const std::filesystem::path& making, const std::optional<FileIdentity>& identity)
{
    if (!identity || !(identityAt(making) == identity))
        return;
    const auto journal = siblingPath(making, "-journal");
    if (isRegularFile(journal))
        ::unlink(journal.c_str());
    ::unlink(making.c_str());
}

// The making's name, claimed: a new empty file there, locked from its
// creation. A file of that name that no process holds is what a making that
// died left: it goes, and the name is tried again.
std::unique_ptr<LibraryLock> claim(const std::filesystem::path& making)
{
    using korvex::platform::FileLock;
    for (int attempt = 0; attempt < 4; ++attempt) {
        FileLock made = FileLock::create(making, 0644, LibraryLock::fallbackName);
        if (made.held()) {
            const auto identity = identityOf(made.descriptor());
            if (!identity || !identity->indexKnown)
                refuse(Refusal::io, "the volume cannot tell its files apart", pathDetail(making), 4);
            return std::make_unique<LibraryLock>(std::move(made), *identity);
        }
        if (made.state() == FileLock::State::cannotLock || made.state() == FileLock::State::folderNotWritable)
            throw LibraryLock::refusalFor(LibraryLock::stateOf(made), made.error(), making);
        if (made.state() != FileLock::State::cannotOpen)
            continue; // another process took the new file away before it was locked
        if (made.error() != EEXIST)
            refuse(Refusal::io, kNotMade,
                   pathDetail(making) + ": " + std::error_code(made.error(), std::generic_category()).message());

        if (!isRegularFile(making))
            refuse(Refusal::io, kNotMade, pathDetail(making) + ": something else has that name");
        const auto leftover = identityAt(making);
        if (!leftover)
            continue;
        const LibraryLock old(*leftover, making);
        if (old.state == LibraryLock::held)
            removeMaking(making, leftover);
        else if (old.state != LibraryLock::replaced)
            throw old.refusal(making); // another window is making it now
    }
    refuse(Refusal::io, kNotMade, pathDetail(making) + ": the name was taken again and again");
}

} // namespace

std::filesystem::path makingName(const std::filesystem::path& path)
{
    std::string name = ".";
    name += path.filename().native();
    name += ".new";
    return path.parent_path() / name;
}

std::unique_ptr<LibraryLock> makeLibraryFile(const std::filesystem::path& path)
{
    if (path.has_parent_path()) {
        std::error_code ignored; // making the file then fails with its own error
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
    const auto making = makingName(path);
    auto lock = claim(making);
    const auto identity = identityOf(lock->descriptor());
    try {
        const korvex::sql::Profile& profile = libraryProfile();
        const korvex::sql::Db db = korvex::sql::openStore(making, profile, false, korvex::sql::OpenMode::Create);
        if (sameFile(db, lock->descriptor()) != 0)
            refuse(Refusal::gone, "it was moved or replaced while it was made", pathDetail(making));
        korvex::sql::migrate(db, profile, migrations());
    } catch (...) {
        removeMaking(making, identity); // the connection is closed by now
        throw;
    }

    const auto moved = korvex::platform::moveIntoPlace(making, path, false);
    if (!moved)
        return lock;
    if (identity && identityAt(path) == identity)
        return lock; // in place; only the folder's sync failed
    removeMaking(making, identity);
    if (moved == std::errc::file_exists)
        return nullptr;
    refuse(Refusal::io, "the library file could not be put in place", pathDetail(path) + ": " + moved.message());
}

} // namespace tarn::library::detail
