/*
 * Opens a library by one of three routes: a missing default path gets a newly made file, an empty
 * default file is opened directly, and whatever else is there goes through transfer::check and on
 * to openChecked. Each route takes the inter-process lock first, opens the store against a
 * descriptor of the locked file, runs writeProbe, and lets assemble hand over the parts. A journal
 * left by a cut-off write is dealt with before the store opens, because any SQLite connection that
 * reads the file would act on it. Failures travel back as Refusal values, which the functions at
 * the end turn into text for the user.
 */
#include "library/OpenLibrary.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"
#include "library/JournalCheck.h"
#include "library/Migrations.h"
#include "library/NewLibrary.h"

#include <fcntl.h>

#include <string>
#include <system_error>
#include <utility>

namespace tarn::library {

using detail::Refusal;

OpenLibrary& OpenLibrary::operator=(OpenLibrary&& other) noexcept
{
    // Without this test a self-assignment would close the library and then move from emptied
    // members. A defaulted assignment would not do either: it moves in declaration order and so
    // would drop the old registration and lock while the old store was still open. After close()
    // the targets are empty, and the order of the moves no longer matters.
    if (this != &other) {
        close();
        registration = std::move(other.registration);
        lock = std::move(other.lock);
        store = std::move(other.store);
        path = std::move(other.path);
    }
    return *this;
}

void OpenLibrary::close() noexcept
{
    path.clear();
    // The store goes while the lock is still held, so no other process can take the file while
    // this connection is open. The registration outlasts both, so this process counts the file as
    // open until the lock is gone. A second call finds null pointers and does nothing.
    store.reset();
    lock.reset();
    registration.reset();
}

namespace {

constexpr std::string_view kCouldNotOpen = "The library could not be opened";
constexpr std::string_view kNotOpened = "The library was not opened";

std::filesystem::path canonicalOrAsGiven(const std::filesystem::path& path)
{
    // Called once the store is open and probed, so a path that cannot be resolved falls back to
    // the given one instead of failing an open that has succeeded.
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

// A zero would make an error_code that reads as success. Callers can arrive with zero when the
// file did open but its identity could not be read; EIO stands in then.
std::error_code errorOf(int number) { return {number != 0 ? number : EIO, std::generic_category()}; }

// The parts of a library once its store is open and proven writable.
OpenLibrary assemble(std::unique_ptr<detail::LibraryLock> lock, StoreState state, const detail::FileIdentity& identity,
                     std::filesystem::path path)
{
    OpenLibrary library;
    // The entry is made here, after the probe, so an open that fails earlier leaves no
    // registration behind.
    library.registration = std::make_unique<detail::OpenEntry>(identity);
    library.lock = std::move(lock);
    library.store = std::make_unique<AppStore>(std::move(state));
    library.path = std::move(path);
    return library;
}

// A missing default library, made whole under another name and moved into
// place, locked from its making on. Nothing when a file came to the path
// meanwhile: that one is opened as found.
std::optional<Result<OpenLibrary>> makeDefault(const std::filesystem::path& path, const FaultSink& faultSink)
{
    // Declared before the store, so that an early return destroys the store first and lets go of
    // the lock afterwards.
    std::unique_ptr<detail::LibraryLock> lock;
    try {
        lock = detail::makeLibraryFile(path);
    } catch (...) {
        // An engaged optional, even one holding a refusal, ends openFile; only nullopt sends it
        // round its loop for a second look.
        return detail::recordCurrentException(kCouldNotOpen, faultSink);
    }
    if (!lock)
        return std::nullopt;
    const auto identity = detail::identityOf(lock->descriptor());
    if (!identity)
        return detail::refusalOf(Refusal::io, kCouldNotOpen, "the library file could not be read",
                                 detail::pathDetail(path));
    // The lock's descriptor is the held file: the store must be the very file made.
    auto opened = StoreState::openHeld(path, faultSink, lock->descriptor());
    if (!opened.ok())
        return std::move(opened).refusal();
    auto probed = writeProbe(opened.value());
    if (!probed.ok())
        return std::move(probed).refusal();
    return assemble(std::move(lock), std::move(opened).value(), *identity, canonicalOrAsGiven(path));
}

Result<OpenLibrary> schemaIntoEmptyDefault(const std::filesystem::path& path, FaultSink faultSink)
{
    // Asked before the file is opened here: under POSIX, closing any descriptor of a file drops
    // all record locks the process has on it, including those of a SQLite connection already using
    // it.
    if (detail::isOpenHere(path))
        return detail::libraryInUse(kCouldNotOpen, path);
    // Locked before it is held (see LibraryCheck.cpp): the lock is declared
    // first, so that the held file is closed while the lock is still held.
    std::unique_ptr<detail::LibraryLock> lock;
    const auto atPath = detail::identityAt(path);
    // With no identity there is nothing to lock. The code still goes on to the open, so that its
    // error number can explain the failure; if the open succeeds after all, the !atPath test below
    // refuses, since no lock was taken.
    if (atPath) {
        if (auto refused = detail::takeLock(kCouldNotOpen, path, lock, *atPath))
            return std::move(*refused);
    }
    int error = 0;
    detail::HeldFile held = detail::HeldFile::open(path, error, O_RDONLY, 0);
    const auto heldIdentity = held.currentIdentity();
    if (held.fd < 0 || !heldIdentity)
        return detail::fileFault(kCouldNotOpen, errorOf(error), path);
    // The lock was taken for the file seen at the path earlier. If another file was swapped in
    // before the open, the identities differ, and going on would write to a file that the lock
    // does not cover.
    if (!atPath || (heldIdentity->indexKnown && !(*atPath == *heldIdentity)))
        return detail::movedWhileOpened(kCouldNotOpen, path);
    auto opened = StoreState::openHeld(path, std::move(faultSink), held.fd);
    if (!opened.ok())
        return std::move(opened).refusal();
    // The store's connection is idle here, so closing our own descriptor drops
    // no lock of SQLite's.
    const auto identity = held.currentIdentity();
    // The identity is read just before, while the descriptor is still there to ask. The release
    // comes ahead of the probe because the probe's transaction takes SQLite locks, which closing
    // this descriptor would drop.
    held.release();
    auto probed = writeProbe(opened.value());
    if (!probed.ok())
        return std::move(probed).refusal();
    return assemble(std::move(lock), std::move(opened).value(), identity ? *identity : *heldIdentity,
                    canonicalOrAsGiven(path));
}

} // namespace

Result<OpenLibrary> openFile(const std::filesystem::path& path, OpenKind kind, FaultSink faultSink)
{
    try {
        // SQLite would merge a WAL beside the file into it, or into the
        // library made at a missing default path, and would roll a journal
        // beside a missing default into the new library, though no write of
        // that file can have left it: each is refused before any connection
        // sees it.
        std::error_code resolveError;
        // The weak form also resolves a path whose last part does not exist, as with a missing
        // default library. Side files are then looked for beside the real file when the path goes
        // through a link.
        auto resolved = std::filesystem::weakly_canonical(path, resolveError);
        if (resolveError)
            resolved = path;
        if (const auto side = detail::walBeside(resolved))
            return detail::foreignSideFile(kNotOpened, *side);
        // A second look, should a file come to a missing default path while
        // the library is made there.
        for (int look = 0;; ++look) {
            std::error_code error;
            const auto status = std::filesystem::symlink_status(path, error);
            // This comes before the size is read, because a roll-back can change it: a default
            // library whose very first write was cut short goes back to no pages, and is then
            // found empty below. symlink_status does not follow links, so a path that is itself a
            // link skips this step.
            if (kind != OpenKind::anotherFile && !error && status.type() == std::filesystem::file_type::regular
                && detail::exists(detail::siblingPath(path, "-journal"))) {
                if (auto refused = detail::recoverJournal(path, kind == OpenKind::defaultFile))
                    return std::move(*refused);
            }
            // A status that cannot be read counts as missing too; for the default library, making
            // the file then meets the obstacle and reports it. A dangling link is not missing, so
            // no new library is made in its place.
            const bool missing = error || status.type() == std::filesystem::file_type::not_found;
            std::error_code sizeError;
            // An error while reading the size makes this false, so a file of unknown size goes to
            // the check and is never treated as empty.
            const bool empty = !missing && std::filesystem::is_regular_file(path, sizeError) && !sizeError
                && std::filesystem::file_size(path, sizeError) == 0 && !sizeError;
            if (kind == OpenKind::defaultFile && missing) {
                if (const auto journal = detail::sideFileBeside(resolved, {"-journal"}))
                    return detail::foreignSideFile(kNotOpened, *journal);
                // On look 0 a file may turn up during the making, and makeDefault gives nothing.
                // Look 1 should find that file; if the path is missing again, the file is coming
                // and going, and the loop ends here instead of trying for ever.
                if (look > 0)
                    return detail::movedWhileOpened(kCouldNotOpen, path);
                // The sink is passed without being moved, since another look may still need it.
                if (auto made = makeDefault(path, faultSink))
                    return std::move(*made);
                continue;
            }
            if (kind == OpenKind::defaultFile && empty)
                return schemaIntoEmptyDefault(path, std::move(faultSink));
            // A missing or empty file of the other two kinds ends up here as well: it is never
            // made or filled, and the check decides what to say of it.
            break;
        }
        auto checked = transfer::check(path);
        if (!checked.ok())
            return std::move(checked).refusal();
        return openChecked(std::move(checked).value(), kind, std::move(faultSink));
    } catch (...) {
        return detail::asRefusal(kCouldNotOpen);
    }
}

Result<OpenLibrary> openChecked(transfer::Checked checked, OpenKind kind, FaultSink faultSink)
{
    try {
        const auto& path = checked.path;
        if (!checked.lock || checked.lock->state != detail::LibraryLock::held)
            return detail::refusalOf(Refusal::openElsewhere, kNotOpened, "it is open in another window of the app",
                                     detail::pathDetail(path));
        // Looked for again even after openFile: time has passed since then, and this function can
        // also be called directly with a checked file.
        if (const auto side = detail::walBeside(path))
            return detail::foreignSideFile(kNotOpened, *side);
        if (checked.journal) {
            // Both outcomes refuse, and the journal is left alone. The test only picks the reason:
            // a journal from another file, or one that holds an unfinished write of this file.
            if (kind == OpenKind::anotherFile) {
                const auto journal = detail::siblingPath(path, "-journal");
                if (!detail::journalBelongsTo(checked.file.fd, journal))
                    return detail::foreignSideFile(kNotOpened, journal);
                return detail::journalBeside(kNotOpened, path);
            }
            if (auto refused = detail::rollBackCutWrite(path, checked.file.fd, kind == OpenKind::defaultFile))
                return std::move(*refused);
        }
        auto opened = StoreState::openHeld(path, std::move(faultSink), checked.file.fd);
        if (!opened.ok()) {
            // If the path no longer leads to the held file, that explains the failure better than
            // the store's own error, so it is reported instead.
            if (!checked.file.isSameAs(path))
                return detail::movedWhileOpened(kNotOpened, path);
            return std::move(opened).refusal();
        }
        // The store's connection is idle here, so closing our own descriptor
        // drops no lock of SQLite's.
        const auto identity = checked.file.currentIdentity();
        checked.file.release();
        auto probed = writeProbe(opened.value());
        if (!probed.ok())
            return std::move(probed).refusal();
        return assemble(std::move(checked.lock), std::move(opened).value(), identity ? *identity : checked.identity,
                        std::move(checked.path));
    } catch (...) {
        return detail::asRefusal(kNotOpened);
    }
}

Result<Done> writeProbe(StoreState& state)
{
    return state.onOwnerThread(kCouldNotOpen, [&state] {
        const korvex::sql::Db& db = state.connection;
        // Taking the exclusive lock at once makes a competing connection show up here, not at the
        // user's first change.
        db.exec("BEGIN EXCLUSIVE");
        try {
            std::int64_t version = 0;
            {
                // The inner scope ends the read statement before the write and the ROLLBACK. A
                // version of 7 is written back as 7, yet SQLite must still make the header page
                // writable, which a read-only file does not allow.
                korvex::sql::Statement read(db, "PRAGMA user_version");
                if (read.step())
                    version = read.integer("user_version");
            }
            db.exec("PRAGMA user_version = " + std::to_string(version));
        } catch (...) {
            // The plain C call ignores its result on purpose: SQLite may already have rolled back
            // by itself, and a second error must not replace the one being rethrown.
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        db.exec("ROLLBACK");
    });
}

namespace detail {

std::optional<Refusal> takeLock(std::string_view what, const std::filesystem::path& path,
                                std::unique_ptr<LibraryLock>& slot, const FileIdentity& identity)
{
    if (!identity.indexKnown)
        return cannotTellApart(what, path);
    // Tested before the lock is tried, so a library this process already has open is reported as
    // in use, not as a failed lock.
    if (isRegistered(identity))
        return libraryInUse(what, path);
    // The slot belongs to the caller, who declares it ahead of the held file and so decides how
    // long the lock lasts. On a refusal it still contains the lock object, but one that is not
    // held.
    slot = std::make_unique<LibraryLock>(identity, path);
    if (slot->state != LibraryLock::held)
        return lockRefusal(what, *slot, path);
    return std::nullopt;
}

std::optional<Refusal> recoverJournal(const std::filesystem::path& path, bool defaultFile)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return fileFault(kNotOpened, error, path);
    const auto atPath = identityAt(canonical);
    if (atPath && isRegistered(*atPath))
        return libraryInUse(kNotOpened, canonical);
    if (!atPath || !atPath->indexKnown)
        return cannotTellApart(kNotOpened, canonical);
    // Locked before it is held, and held in a narrower scope than the lock.
    LibraryLock lock(*atPath, canonical);
    // This lock covers the roll-back alone and ends with the function; the file is locked anew for
    // the open that follows.
    if (lock.state != LibraryLock::held)
        return lockRefusal(kNotOpened, lock, canonical);
    int openError = 0;
    HeldFile held = HeldFile::open(canonical, openError, O_RDONLY, 0);
    const auto heldIdentity = held.currentIdentity();
    if (held.fd < 0 || !heldIdentity)
        return fileFault(kNotOpened, errorOf(openError), canonical);
    if (!heldIdentity->indexKnown)
        return cannotTellApart(kNotOpened, canonical);
    if (!(*atPath == *heldIdentity))
        return detail::movedWhileOpened(kNotOpened, canonical);
    // The roll-back's connection is closed before the held file is.
    return rollBackCutWrite(canonical, held.fd, defaultFile);
}

std::optional<Refusal> rollBackCutWrite(const std::filesystem::path& path, int descriptor, bool defaultFile)
{
    try {
        // SQLite rolls back whatever journal lies beside the file: one written
        // for another file is never let near it.
        const auto journal = siblingPath(path, "-journal");
        if (!journalBelongsTo(descriptor, journal))
            return foreignSideFile(kNotOpened, journal);
        korvex::sql::Db db = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
        // Asked before the first read, since that read is what starts the roll-back: 0 means the
        // connection has the held file, 1 that it has another one, 2 that the volume cannot tell.
        const int verdict = sameFile(db, descriptor);
        if (verdict == 1)
            return detail::movedWhileOpened(kNotOpened, path);
        if (verdict == 2)
            return cannotTellApart(kNotOpened, path);
        sqlite3_busy_timeout(db.handle(), libraryProfile().busyTimeoutMs);
        // Stays -1 unless a row is read, which keeps a failed read apart from a real count of 0.
        std::int64_t pages = -1;
        {
            // Reading the first page lets SQLite roll the journal back.
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(db.handle(), "PRAGMA page_count", -1, &raw, nullptr) == SQLITE_OK
                && sqlite3_step(raw) == SQLITE_ROW)
                pages = sqlite3_column_int64(raw, 0);
            // If preparing failed, raw is still null, and finalising null does nothing.
            sqlite3_finalize(raw);
        }
        if (pages < 0) {
            Refusal r = refusalOf(Refusal::io, kNotOpened, "the write cut short could not be rolled back",
                                  pathDetail(path) + ": " + sqlite3_errmsg(db.handle()));
            r.sqliteCode = sqlite3_extended_errcode(db.handle());
            return r;
        }
        // No pages means the cut-off write was the file's first. For the default library that is
        // no failure: it returns nullopt, and openFile goes on to treat the file as empty. Any
        // other file has nothing in it to open.
        if (pages == 0 && !defaultFile) {
            Refusal r = refusalOf(Refusal::version, kNotOpened, "the file is not a Ferrow library",
                                  "no pages once rolled back");
            r.fileReason = 1;
            return r;
        }
        return std::nullopt;
    } catch (const korvex::sql::sqlite::StoreError& e) {
        // The file was there when its descriptor was opened, so finding no database now means that
        // the path has changed since.
        if (e.kind == korvex::sql::sqlite::StoreError::NoDatabase)
            return detail::movedWhileOpened(kNotOpened, path);
        Refusal r = refusalOf(Refusal::io, kNotOpened, "the write cut short could not be rolled back",
                              pathDetail(path) + ": " + e.what());
        r.sqliteCode = e.sqliteCode;
        return r;
    } catch (...) {
        return asRefusal(kNotOpened);
    }
}

} // namespace detail

juce::String placeText(const Refusal& refusal, bool copyTarget)
{
    // The place number also settles what refusal.detail has to hold: the folder for 2, the file
    // for 5. Whoever builds such a refusal must fill it accordingly. copyTarget changes the
    // wording of place 1 only.
    switch (refusal.place) {
    case 1:
        return copyTarget ? tr("a journal lies beside that file (a write there is under way, or was cut short) - "
                               "choose another name")
                          : tr("a journal lies beside it (a write there is under way, or was cut short): open it "
                               "once in Ferrow on the computer that was writing it, and do not delete the journal");
    case 2:
        // The placeholder is filled after tr, so the lookup uses a fixed text and a translation
        // may put the folder wherever its grammar needs it.
        return korvex::core::fill(tr("the folder for the app's lock files cannot be written ({folder})"),
                                  {{"folder", juce::String::fromUTF8(refusal.detail.c_str())}});
    case 3: return tr("this volume cannot lock files");
    case 4: return tr("this volume cannot tell its files apart, so the app cannot check that it stays the same file");
    case 5:
        return korvex::core::fill(tr("the file {file} beside it does not belong to this library (it comes from another "
                                     "copy of it, a backup or a sync tool): move it out of the folder, then open the "
                                     "library again"),
                                  {{"file", juce::String::fromUTF8(refusal.detail.c_str())}});
    default: return {};
    }
}

juce::String whyNotOpened(const Refusal& refusal)
{
    // A place is more specific than a code, so it wins. An empty text means that the place has no
    // wording, and the code decides.
    const juce::String place = placeText(refusal, false);
    if (place.isNotEmpty())
        return place;
    switch (refusal.code) {
    case Refusal::gone: return tr("the file is not there (its drive may be unplugged, or it was moved or renamed)");
    case Refusal::inUse: return tr("it is the library in use");
    case Refusal::version:
        // A version refusal is worded by its file reason: reason 3 with migration 4, for example,
        // gives "migration 4 changed". A reason without wording here falls back to the general
        // text of the code.
        switch (refusal.fileReason) {
        case 1: return tr("the file is not a Ferrow library");
        case 2: return tr("a newer version of the app made it");
        case 3:
            return korvex::core::fill(
                tr("it was made with an earlier draft of this app's database layout (migration {n} changed)"),
                {{"n", juce::String(refusal.migration)}});
        case 4: return tr("the file was made with other storage settings");
        default: return codeText(refusal.code);
        }
    default: return codeText(refusal.code);
    }
}

} // namespace tarn::library
