#include "library/LibraryCopy.h"

#include "kit/core/Paths.h"
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "library/AppStore.h"
#include "library/Library.h"
#include "library/LibraryFile.h"
#include "library/Migrations.h"
#include "library/Writes.h"

#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarn::library {

using detail::Refusal;

namespace {

std::string errnoDetail(const std::filesystem::path& path, int error)
{
    return detail::pathDetail(path) + ": " + std::strerror(error);
}

constexpr const char* kCameMeanwhile = "a file with that name came while the copy was written";
constexpr const char* kCannotTellApart = "the volume cannot tell its files apart";

// The name of the n-th partial copy: ".partial", then ".partial-2" and on.
std::filesystem::path partialName(const std::filesystem::path& target, unsigned long long n)
{
    return detail::siblingPath(target, n == 1 ? std::string(".partial") : ".partial-" + std::to_string(n));
}

// Whether another process holds a POSIX lock on the descriptor's file, the
// trace of an SQLite connection inside a transaction.
bool lockedByAnother(int fd)
{
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool isRegularFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The number n of a partial copy's name after the target's name: ".partial"
// is 1, ".partial-" + n (n from 2, in plain decimal) is n; 0 for anything else.
unsigned long long partialNumber(std::string_view rest)
{
    constexpr std::string_view kPartial = ".partial";
    if (rest.substr(0, kPartial.size()) != kPartial)
        return 0;
    rest.remove_prefix(kPartial.size());
    if (rest.empty())
        return 1;
    if (rest.size() < 2 || rest.size() > 19 || rest[0] != '-' || rest[1] == '0')
        return 0;
    unsigned long long n = 0;
    for (const char c : rest.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + static_cast<unsigned long long>(c - '0');
    }
    return n >= 2 ? n : 0;
}

// Removes what exports to the target that did not finish left beside it:
// partial copies under exactly our names and their journals, regular files
// only, and a partial copy only when no process holds it (an export writing
// it holds it locked; a connection to it holds SQLite's locks). A journal
// goes with its partial copy, or alone when its partial copy is gone.
// Nothing else is touched, and what cannot be removed stays for the next time.
void removeLeftPartials(const std::filesystem::path& target)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const std::string base = target.filename().string();
    std::vector<unsigned long long> numbers;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string entryName = entry->path().filename().native();
        std::string_view name = entryName;
        if (name.substr(0, base.size()) != base)
            continue;
        name.remove_prefix(base.size());
        constexpr std::string_view kJournal = "-journal";
        if (name.size() > kJournal.size() && name.substr(name.size() - kJournal.size()) == kJournal)
            name.remove_suffix(kJournal.size());
        if (const auto n = partialNumber(name))
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    for (const auto n : numbers) {
        const auto partial = partialName(target, n);
        const auto journal = detail::siblingPath(partial, "-journal");
        if (detail::exists(partial)) {
            const auto identity = detail::identityAt(partial);
            if (!isRegularFile(partial) || !identity)
                continue;
            const korvex::platform::FileLock held(partial, {identity->volumeSerial, identity->fileIndex},
                                                  detail::LibraryLock::fallbackName);
            if (!held.held() || lockedByAnother(held.descriptor()))
                continue;
            if (isRegularFile(journal))
                ::unlink(journal.c_str());
            if (detail::identityAt(partial) == identity)
                ::unlink(partial.c_str());
        } else if (isRegularFile(journal)) {
            ::unlink(journal.c_str());
        }
    }
}

// Locks a new partial copy as a library is locked: an flock on it, or where
// flock is not safe, the named lock of its identity, kept in byName. False
// when another process has it: another export's clearing took it away. Where
// neither lock can be kept, the copy is written unlocked.
bool lockPartial(int fd, std::unique_ptr<korvex::platform::NamedLock>& byName)
{
    if (korvex::platform::flockIsLocal(fd))
        return korvex::platform::lockExclusive(fd) != std::errc::resource_unavailable_try_again;
    const auto identity = detail::identityOf(fd);
    if (!identity)
        return true;
    byName = std::make_unique<korvex::platform::NamedLock>(detail::LibraryLock::nameOf(*identity));
    if (byName->held())
        return true;
    const bool taken = byName->state() == korvex::platform::NamedLock::State::heldElsewhere;
    byName.reset();
    return !taken;
}

} // namespace

namespace detail {

std::optional<FileIdentity> checkExportTarget(const std::filesystem::path& target, const AppStore& store,
                                              std::int32_t replace)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(target, error);
    if (error && error != std::errc::no_such_file_or_directory)
        refuse(Refusal::io, "the place could not be read", pathDetail(target) + ": " + error.message());
    if (error || status.type() == std::filesystem::file_type::not_found)
        return std::nullopt;

    std::error_code sameError;
    const bool same = std::filesystem::equivalent(target, store.state.path, sameError);
    if ((same && !sameError) || isOpenHere(target))
        refuse(Refusal::inUse, "it is the library in use");

    if (replace != 0 && status.type() == std::filesystem::file_type::regular) {
        // By stat: the file at the target may be one that SQLite holds.
        if (const auto identity = identityAt(target)) {
            if (!identity->indexKnown)
                refuse(Refusal::io, kCannotTellApart, {}, 4);
            return identity;
        }
    }
    refuse(Refusal::nameTaken, "a file with that name is already there");
}

void requireNoSideFiles(const std::filesystem::path& target)
{
    if (const auto side = sideFileBeside(target, {"-journal", "-wal", "-shm"}))
        refuse(Refusal::busy, std::string(kJournalBeside), pathDetail(*side), 1);
}

BusyTimeoutBack::~BusyTimeoutBack() { sqlite3_busy_timeout(db, libraryProfile().busyTimeoutMs); }

void HeldFile::sortLeftover(const std::filesystem::path& partial, ExportOutcome& outcome)
{
    const auto copy = currentIdentity();

    // What stands at the partial path now, opened without blocking and
    // without following a link: only a regular file can be the copy.
    int error = 0;
    std::optional<FileIdentity> there;
    bool empty = false;
    {
        HeldFile found = HeldFile::open(partial, error, O_RDONLY | O_NOFOLLOW, 0);
        if (found.fd < 0) {
            if (error == 0 || error == ELOOP) {
                // A folder, a link, a device: never a copy of ours.
                outcome.leftAlone.push_back(partial);
            }
            return; // gone, or not to be opened: nothing to say about it
        }
        there = found.currentIdentity();
        struct stat info {};
        empty = ::fstat(found.fd, &info) == 0 && info.st_size == 0;
    }

    if (copy && copy->indexKnown && there && there->indexKnown) {
        if (!(*copy == *there)) {
            outcome.leftAlone.push_back(partial);
            return;
        }
        release();
        // By stat, just before: the file at the path must still be the copy.
        if (identityAt(partial) != copy || ::unlink(partial.c_str()) != 0)
            outcome.leftBehind.push_back(partial);
        return;
    }
    // Without both identities the file cannot be told to be the copy: an
    // empty one is what an export leaves when it fails at once.
    if (copy || !empty)
        outcome.leftAlone.push_back(partial);
    else
        outcome.leftBehind.push_back(partial);
}

} // namespace detail

Result<Done> Library::exportTo(std::string_view what, const std::filesystem::path& target, std::int32_t replace,
                               detail::HeldFile& partial, std::filesystem::path& partialPath, bool& moved)
{
    AppStore& s = *store;
    return s.onOwnerThread(what, [&] {
        const auto before = detail::checkExportTarget(target, s, replace);
        detail::requireNoSideFiles(target);

        // What exports to this target that did not finish left beside it.
        removeLeftPartials(target);

        // The partial copy: a new file under the first free name, locked while
        // it is written, so that no other export takes it for a leftover. The
        // named lock that stands in for the flock where flock is not safe is
        // let go as the export ends; a partial copy left then is the caller's
        // to remove.
        std::unique_ptr<korvex::platform::NamedLock> partialByName;
        for (unsigned long long n = 1; partial.fd < 0; ++n) {
            partialPath = partialName(target, n);
            int error = 0;
            partial = detail::HeldFile::open(partialPath, error, O_RDWR | O_CREAT | O_EXCL, 0644);
            if (partial.fd >= 0) {
                // Taken away by another export's clearing before it was locked:
                // that export removes it, and this one goes on to the next name.
                // Where no lock can be kept, nothing clears it either.
                if (!lockPartial(partial.fd, partialByName) || !partial.isSameAs(partialPath)) {
                    partial.release();
                    partialByName.reset();
                    continue;
                }
                break;
            }
            if (error == EEXIST)
                continue;
            const auto failed = partialPath;
            partialPath.clear();
            detail::refuse(Refusal::io, "the copy could not be made there", errnoDetail(failed, error));
        }

        {
            korvex::sql::Statement vacuum(s.state.connection, "VACUUM INTO :file");
            vacuum.bind(":file", korvex::core::utf8Path(partialPath));
            while (vacuum.step()) {
            }
        }

        {
            // The copy runs its own triggers while the deleted sessions go, so
            // it is hardened as every store is before it runs anything.
            const auto copy = korvex::sql::openConnection(partialPath, korvex::sql::OpenMode::Existing);
            korvex::sql::harden(copy, korvex::core::utf8Path(partialPath));
            copy.exec("PRAGMA foreign_keys = ON");
            copy.exec("PRAGMA secure_delete = ON");
            detail::WriteTransaction transaction(copy);
            copy.exec("DELETE FROM session WHERE deleted_at IS NOT NULL");
            transaction.commit();
            copy.exec("PRAGMA incremental_vacuum");
        }

        if (partial.fd < 0 || ::fsync(partial.fd) != 0)
            detail::refuse(Refusal::io, "the copy could not be written to the drive",
                           errnoDetail(partialPath, partial.fd < 0 ? EBADF : errno));
        const auto held = partial.currentIdentity();
        if (held && !held->indexKnown)
            detail::refuse(Refusal::io, kCannotTellApart, {}, 4);
        if (!partial.isSameAs(partialPath))
            detail::refuse(Refusal::io, "the partial copy was replaced while it was written");

        const auto after = detail::checkExportTarget(target, s, replace);
        if (after && (!before || !(*after == *before)))
            detail::refuse(Refusal::nameTaken, kCameMeanwhile);

        std::unique_ptr<detail::LibraryLock> targetLock;
        if (after) {
            // A library that another window or program has open is not replaced.
            targetLock = std::make_unique<detail::LibraryLock>(*after, target);
            if (targetLock->state == detail::LibraryLock::replaced)
                detail::refuse(Refusal::nameTaken, kCameMeanwhile);
            if (targetLock->state != detail::LibraryLock::held)
                throw targetLock->refusal(target);
            if (lockedByAnother(targetLock->descriptor()))
                detail::refuse(Refusal::openElsewhere, "another program has it open", detail::pathDetail(target));
        }
        detail::requireNoSideFiles(target);

        // Without replacing, the move is a rename that never overwrites: a file
        // that appeared at the target meanwhile stays as it is. The partial
        // copy stays held, and locked, until it is in place.
        const auto error = korvex::platform::moveIntoPlace(partialPath, target, after.has_value());
        partial.release();
        if (error) {
            const auto there = detail::identityAt(target);
            if (there && partial.identity && *there == *partial.identity) {
                // In place, but the folder could not be flushed.
                moved = true;
                partialPath.clear();
                detail::refuse(Refusal::io, "the copy could not be written to the drive",
                               detail::pathDetail(target) + ": " + error.message());
            }
            if (error == std::errc::file_exists || error == std::errc::directory_not_empty)
                detail::refuse(Refusal::nameTaken, kCameMeanwhile);
            detail::refuse(Refusal::io, "the copy could not be put in place",
                           detail::pathDetail(target) + ": " + error.message());
        }
        moved = true;
        partialPath.clear();
    });
}

Result<bool> Library::reclaimSpace(std::string_view what, std::int32_t pages)
{
    AppStore& s = *store;
    return s.onOwnerThread(what, [&] {
        if (pages <= 0)
            detail::refuse(Refusal::invalid, "at least one page is given back at a time");
        const korvex::sql::Db& db = s.state.connection;
        // A step that would have to wait for another connection fails at once.
        sqlite3_busy_timeout(db.handle(), 0);
        detail::BusyTimeoutBack back(db.handle());
        {
            korvex::sql::Statement vacuum(db, "PRAGMA incremental_vacuum(" + std::to_string(pages) + ")");
            while (vacuum.step()) {
            }
        }
        korvex::sql::Statement count(db, "PRAGMA freelist_count");
        return count.step() && count.integer("freelist_count") > 0;
    });
}

} // namespace tarn::library

namespace tarn {

library::Result<library::Done> exportCopy(library::Library& library, const std::filesystem::path& target,
                                          bool replace, library::ExportOutcome* outcome)
{
    using library::ExportOutcome;
    library::detail::HeldFile partial;
    std::filesystem::path partialPath;
    bool moved = false;
    const auto result = library.exportTo("The library was not exported", target, replace ? 1 : 0, partial,
                                         partialPath, moved);

    // The copy is at the target under its name also when only the flush of
    // its folder failed: then the name may not survive a power cut.
    ExportOutcome sorted;
    if (result.ok())
        sorted.state = ExportOutcome::confirmed;
    else if (moved)
        sorted.state = ExportOutcome::unconfirmed;
    else if (!partialPath.empty())
        partial.sortLeftover(partialPath, sorted);
    if (outcome != nullptr)
        *outcome = std::move(sorted);
    partial.release();
    if (moved)
        return library::Done{};
    return result;
}

} // namespace tarn
