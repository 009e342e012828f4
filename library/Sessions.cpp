// The library's operations on sessions.

#include "library/AppStore.h"
#include "library/Rows.h"
#include "library/Writes.h"

#include "kit/core/Text.h"
#include "kit/sql/Statement.h"

#include <string>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// SQL text, not a value: it is pasted into a statement and evaluated when that runs. The fraction
// is multiplied before the cast, so 1.234 seconds becomes 1234 and not 1000.
constexpr const char* kNowMs = "CAST(unixepoch('subsec') * 1000 AS INTEGER)";

// sessionOf reads columns by these aliases, so a field added there needs its column here. The
// trailing space lets callers append their WHERE directly.
const std::string kSessionColumns =
    "SELECT s.id AS id, s.name AS name, s.author AS author, s.distance_unit_id AS distance_unit_id, "
    "s.rig_id AS rig_id, s.last_take_number AS last_take_number, s.last_opened_at AS last_opened_at, "
    "s.deleted_at AS deleted_at, s.notes AS notes, s.export_cab AS export_cab, s.created_at AS created_at, "
    "s.updated_at AS updated_at FROM session AS s ";

// Reads the row the statement stands on and does not step, so it serves both a single lookup and
// the loop of listSessions.
Session sessionOf(const AppStore& store, Statement& st)
{
    Session s;
    s.id = Id<SessionTag>(st.integer("id"));
    s.name = st.text("name");
    s.author = st.text("author");
    s.distanceUnit = store.code(CodeTable::lengthUnit, st.integer("distance_unit_id"));
    s.rigId = idOf<RigTag>(st.optionalInteger("rig_id"));
    s.lastTakeNumber = detail::int32Column(st, "last_take_number");
    s.lastOpenedAt = st.optionalInteger("last_opened_at");
    s.deletedAt = st.optionalInteger("deleted_at");
    s.notes = st.optionalText("notes");
    s.exportCab = st.optionalText("export_cab");
    s.createdAt = st.integer("created_at");
    s.updatedAt = st.integer("updated_at");
    return s;
}

// Has no condition on deleted_at, so findSession also returns a session that is in the trash.
Session readSession(const AppStore& store, Id<SessionTag> session)
{
    Statement st(store.state.connection, kSessionColumns + "WHERE s.id = :id");
    st.bind(":id", session.value);
    if (!st.step())
        detail::refuse(Refusal::gone, detail::kSessionGone);
    return sessionOf(store, st);
}

// Works on single bytes and plain ASCII ranges, independent of the locale. A letter such as é is
// two bytes in UTF-8, neither of them in a range, and is rejected.
bool cabWordByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// An UPDATE of one column of the session row.
template <class Value>
void setColumn(const AppStore& store, Id<SessionTag> session, const char* column, const Value& value)
{
    // SQL cannot bind a column name, so it is joined into the text: "notes" gives UPDATE session
    // SET notes = :value. Callers pass literals only, and that must stay so; the value itself is
    // bound. Sessions in the trash are changed as well, and only a missing row is refused.
    const auto& db = store.state.connection;
    Statement st(db, std::string("UPDATE session SET ") + column + " = :value WHERE id = :id");
    st.bind(":value", value);
    st.bind(":id", session.value);
    detail::runOnRow(db, st, detail::kSessionGone);
}

} // namespace

// SQLite sorts NULL as the smallest value, so in descending order sessions that were never opened
// come last, the newest of them first. The id settles equal times.
Result<std::vector<Session>> Library::listSessions(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection,
                     kSessionColumns
                         + "WHERE s.deleted_at IS NULL ORDER BY s.last_opened_at DESC, s.created_at DESC, s.id DESC");
        std::vector<Session> sessions;
        while (st.step())
            sessions.push_back(sessionOf(*store, st));
        return sessions;
    });
}

Result<std::vector<DeletedSession>> Library::listTrash(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        // The sizes are added up in SQL, so no samples are loaded. Two channels with 480 float
        // samples each make 3840 bytes. A sum over no rows is NULL, which coalesce turns into 0
        // for a session without audio.
        Statement st(store->state.connection,
                     "SELECT s.id AS id, s.name AS name, s.deleted_at AS deleted_at, "
                     "(SELECT count(*) FROM take AS t WHERE t.session_id = s.id) AS takes, "
                     "(SELECT coalesce(sum(length(d.samples)), 0) FROM take AS t "
                     "JOIN take_channel AS c ON c.take_id = t.id JOIN audio AS a ON a.channel_id = c.id "
                     "JOIN audio_data AS d ON d.audio_id = a.id WHERE t.session_id = s.id) AS bytes "
                     "FROM session AS s WHERE s.deleted_at IS NOT NULL ORDER BY s.deleted_at DESC, s.id DESC");
        std::vector<DeletedSession> sessions;
        while (st.step()) {
            DeletedSession d;
            d.id = Id<SessionTag>(st.integer("id"));
            d.name = st.text("name");
            d.deletedAt = st.integer("deleted_at");
            d.takes = detail::int32Column(st, "takes");
            d.bytes = st.integer("bytes");
            sessions.push_back(std::move(d));
        }
        return sessions;
    });
}

Result<Session> Library::findSession(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] { return readSession(*store, session); });
}

// The texts and the unit are settled before the INSERT, so a refusal there writes nothing. The
// write is a single statement and needs no explicit transaction.
Result<Id<SessionTag>> Library::createSession(std::string_view what, std::string_view name, std::string_view author,
                                              std::string_view distanceUnit)
{
    return store->onOwnerThread(what, [&] {
        const std::string cleanName = detail::cleanText(name, "the session name");
        const std::string cleanAuthor = detail::cleanText(author, "the author");
        const std::int64_t unit = store->codeId(CodeTable::lengthUnit, distanceUnit);
        const auto& db = store->state.connection;
        Statement st(db, "INSERT INTO session (name, author, distance_unit_id) VALUES (:name, :author, :unit)");
        st.bind(":name", cleanName);
        st.bind(":author", cleanAuthor);
        st.bind(":unit", unit);
        st.run();
        return Id<SessionTag>(detail::lastRowId(db));
    });
}

// A session in the trash gets the same refusal as a missing one. The row is read again after the
// update, so the returned session carries the new opening time.
Result<Session> Library::noteOpened(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        Statement st(db, std::string("UPDATE session SET last_opened_at = ") + kNowMs
                             + " WHERE id = :id AND deleted_at IS NULL");
        st.bind(":id", session.value);
        detail::runOnRow(db, st, detail::kSessionGone);
        return readSession(*store, session);
    });
}

// Only marks the row, which restoreSession can undo. Trashing a session twice is refused, so the
// first deletion time stands.
Result<Done> Library::trashSession(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        Statement st(db, std::string("UPDATE session SET deleted_at = ") + kNowMs
                             + " WHERE id = :id AND deleted_at IS NULL");
        st.bind(":id", session.value);
        detail::runOnRow(db, st, detail::kSessionGone);
    });
}

Result<Done> Library::restoreSession(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        // The condition makes restoring a session that is not deleted a refusal instead of a
        // silent success.
        Statement st(db, "UPDATE session SET deleted_at = NULL WHERE id = :id AND deleted_at IS NOT NULL");
        st.bind(":id", session.value);
        detail::runOnRow(db, st, "the session is not among the deleted ones");
    });
}

// Deletes the row itself, whether or not the session was trashed before; restoreSession has
// nothing to bring back afterwards.
Result<Done> Library::removeSession(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        Statement st(db, "DELETE FROM session WHERE id = :id");
        st.bind(":id", session.value);
        detail::runOnRow(db, st, detail::kSessionGone);
        transaction.commit();
    });
}

Result<Done> Library::renameSession(std::string_view what, Id<SessionTag> session, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        setColumn(*store, session, "name", detail::cleanText(name, "the session name"));
    });
}

Result<Done> Library::setAuthor(std::string_view what, Id<SessionTag> session, std::string_view author)
{
    return store->onOwnerThread(what, [&] {
        setColumn(*store, session, "author", detail::cleanText(author, "the author"));
    });
}

Result<Done> Library::setDistanceUnit(std::string_view what, Id<SessionTag> session, std::string_view distanceUnit)
{
    return store->onOwnerThread(what, [&] {
        // The column holds the lookup row id, so the code is translated before it is written.
        setColumn(*store, session, "distance_unit_id", store->codeId(CodeTable::lengthUnit, distanceUnit));
    });
}

Result<Done> Library::setNotes(std::string_view what, Id<SessionTag> session, std::string_view notes)
{
    return store->onOwnerThread(what, [&] {
        const std::string_view trimmed = korvex::core::trimBlanks(notes);
        // Notes that are empty after trimming are stored as NULL, so clearing the field and never
        // having written notes read back the same.
        std::optional<std::string> value;
        if (!trimmed.empty())
            value = std::string(trimmed);
        setColumn(*store, session, "notes", value);
    });
}

Result<Done> Library::setExportCab(std::string_view what, Id<SessionTag> session, std::string_view word)
{
    return store->onOwnerThread(what, [&] {
        const std::string_view trimmed = korvex::core::trimBlanks(word);
        // Measured after trimming and in bytes, so 32 allowed characters with a blank on each side
        // still pass. Because length is tested first, a long word with other characters is refused
        // for its length.
        if (trimmed.size() > 32)
            detail::refuse(Refusal::invalid, "the cab's name for the files is longer than 32 characters");
        // A blank inside the word is refused here, since trimming takes only the outer ones. An
        // empty word passes the loop and clears the column below.
        for (const char c : trimmed)
            if (!cabWordByte(c))
                detail::refuse(Refusal::invalid, "the cab's name for the files takes letters, digits and dashes only");
        std::optional<std::string> value;
        if (!trimmed.empty())
            value = std::string(trimmed);
        setColumn(*store, session, "export_cab", value);
    });
}

} // namespace tarn::library
