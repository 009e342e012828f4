/*
 * Opens the library's SQLite file and turns the connection into a StoreState that is ready for
 * use. open makes a missing file when it may, hands the path to openExistingStore, and has
 * loadCodes fill the lookup cache before the state is given out. openExistingStore opens the path
 * twice, first as a probe and then under the library profile, and with a descriptor it checks the
 * file's identity both times. What is thrown on the way is recorded and comes back as a failed
 * Result.
 */
#include "library/StoreState.h"

#include "kit/sql/Migrations.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "library/FileIdentity.h"
#include "library/LibraryFile.h"
#include "library/Migrations.h"
#include "library/NewLibrary.h"

#include <string>
#include <system_error>

namespace tarn::library {

namespace {

constexpr const char* kCouldNotOpen = "The library could not be opened";

} // namespace

StoreState::StoreState(korvex::sql::Db connection_, std::filesystem::path path_, FaultSink faultSink_,
                       std::uint32_t ownerThread_)
    : connection(std::move(connection_))
    , path(std::move(path_))
    , faultSink(std::move(faultSink_))
    , ownerThread(ownerThread_)
{
}

StoreState::StoreState(StoreState&& other) noexcept
    : connection(std::move(other.connection))
    , path(std::move(other.path))
    , faultSink(std::move(other.faultSink))
    , ownerThread(other.ownerThread)
    , codes(std::move(other.codes))
{
    // A moved-from path is valid but its content is unspecified, so the source is emptied by hand
    // and keeps no stale path, sink or codes.
    other.path.clear();
    other.faultSink = nullptr;
    other.codes.clear();
}

StoreState& StoreState::operator=(StoreState&& other) noexcept
{
    // Assigning a state to itself would otherwise clear the members it had just moved.
    if (this != &other) {
        codes = std::move(other.codes);
        faultSink = std::move(other.faultSink);
        path = std::move(other.path);
        ownerThread = other.ownerThread;
        connection = std::move(other.connection); // the old connection closes last
        other.codes.clear();
        other.faultSink = nullptr;
        other.path.clear();
    }
    return *this;
}

Result<StoreState> StoreState::open(const std::filesystem::path& path, FaultSink faultSink, bool existing,
                                    int descriptor)
{
    const std::uint32_t owner = korvex::platform::currentThreadId();
    // Stays 0 unless an identity check fails; then it picks the refusal at the end.
    int verdict = 0;
    try {
        korvex::sql::Db db;
        if (!existing && !detail::exists(path)) {
            // Made whole under another name and moved into place; its lock is
            // let go before any connection is opened on it (holding it is the
            // opening's business).
            detail::makeLibraryFile(path);
        }
        // A file that may be created here is not tied to a descriptor: -1 turns off both identity
        // checks, whatever the caller passed.
        auto opened = detail::openExistingStore(path, existing ? descriptor : -1, verdict);
        if (opened)
            db = std::move(*opened);
        if (db.handle() != nullptr) {
            // The sink is copied, not moved, because the catch block still needs it when loadCodes
            // throws.
            StoreState state(std::move(db), path, faultSink, owner);
            state.loadCodes();
            return Result<StoreState>(std::move(state));
        }
    } catch (...) {
        return detail::recordCurrentException(kCouldNotOpen, faultSink);
    }

    // Reached only without a connection, after an identity check gave a verdict other than 0: 2
    // means the files could not be told apart, any other value that the path leads to a different
    // file.
    const detail::Refusal refusal = verdict == 2 ? detail::cannotTellApart(kCouldNotOpen, path)
                                                 : detail::movedWhileOpened(kCouldNotOpen, path);
    detail::recordRefusal(faultSink, refusal);
    return refusal;
}

Result<StoreState> StoreState::openHeld(const std::filesystem::path& path, FaultSink faultSink, int descriptor)
{
    return open(path, std::move(faultSink), true, descriptor);
}

void StoreState::loadCodes()
{
    // Starts from empty maps, so a second call rebuilds the cache instead of adding to it.
    codes.assign(kCodeTables, CodeMaps{});
    for (std::size_t t = 0; t < kCodeTables; ++t) {
        // A SQL parameter cannot stand for a table name, so the name is joined into the text; it
        // comes from tableName, not from input.
        korvex::sql::Statement rows(connection,
                                    std::string("SELECT id, code FROM ") + tableName(static_cast<CodeTable>(t)));
        CodeMaps& maps = codes[t];
        while (rows.step()) {
            const std::int64_t id = rows.integer("id");
            std::string code = rows.text("code");
            // byId gets a copy before byCode takes the string itself; the other way round, byId
            // would store a moved-from code.
            maps.byId.emplace(id, code);
            maps.byCode.emplace(std::move(code), id);
        }
    }

    // All audio in the library is 32-bit float.
    korvex::sql::Statement format(connection, "SELECT bytes_per_sample FROM sample_format WHERE code = :code");
    format.bind(":code", "f32le");
    // A missing row is refused just like one whose size is not 4.
    if (!format.step() || format.integer("bytes_per_sample") != 4)
        detail::refuse(detail::Refusal::version, "the library's sample format is not float32");
}

namespace detail {

std::optional<korvex::sql::Db> openExistingStore(const std::filesystem::path& path, int descriptor,
                                                 int& sameFileVerdict)
{
    {
        // The probe has its own block so that it is closed before the profile's connection is
        // opened.
        korvex::sql::Db probe = korvex::sql::openConnection(path, korvex::sql::OpenMode::Existing);
        if (descriptor >= 0) {
            sameFileVerdict = sameFile(probe, descriptor);
            if (sameFileVerdict != 0)
                return std::nullopt;
        }
        // An empty file gets the settings the profile requires before it is
        // opened under the profile.
        sqlite3_file* file = nullptr;
        // Starts at -1 so that a size that could not be read is not taken for an empty file.
        sqlite3_int64 size = -1;
        if (sqlite3_file_control(probe.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
            && file != nullptr && file->pMethods != nullptr && file->pMethods->xFileSize(file, &size) == SQLITE_OK
            && size == 0) {
            const korvex::sql::Profile& profile = libraryProfile();
            sqlite3_busy_timeout(probe.handle(), profile.busyTimeoutMs);
            korvex::sql::applyFileSettings(probe, profile);
        }
    }

    korvex::sql::Db db = openLibraryStore(path);
    if (descriptor >= 0) {
        // The path was opened anew and another file may have taken its place since the probe, so
        // the first verdict does not cover this connection.
        sameFileVerdict = sameFile(db, descriptor);
        if (sameFileVerdict != 0)
            return std::nullopt;
    }
    // Before anything of the file's own runs (a migration's writes would fire
    // its triggers), its schema must be what its recorded migrations make.
    requireMigratedSchema(db, path);
    korvex::sql::migrate(db, libraryProfile(), migrations());
    return db;
}

} // namespace detail

} // namespace tarn::library
