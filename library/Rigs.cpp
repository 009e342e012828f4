// Rigs, the rig field functions and the radius scans of a session.

#include "library/AppStore.h"
#include "library/RigRows.h"
#include "library/Rows.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

#include <string>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// Compares one field from the stating side only. An unset stating value never differs, a set one
// differs from an unset other, and two set values are compared with ==. So (12, unset) differs
// while (unset, 12) does not. The negated == makes two NaN sizes differ, in step with Rig's own
// equality.
template <class T>
bool differs(const std::optional<T>& stating, const std::optional<T>& other)
{
    return stating && (!other || !(*stating == *other));
}

} // namespace

// Not symmetric: a is the side that states, b the side it is held against. With a = {instrument
// guitar, room unset} and b = {instrument bass, room set} the list is instrument alone; with the
// two swapped it also holds room. The order of the result is simply the order of the checks below,
// so a new field needs its check at the place of its RigField value.
std::vector<RigField> differingFields(const Rig& a, const Rig& b)
{
    std::vector<RigField> fields;
    auto check = [&](bool differ, RigField field) {
        if (differ)
            fields.push_back(field);
    };
    check(differs(a.instrument, b.instrument), RigField::instrument);
    check(differs(a.enclosure, b.enclosure), RigField::enclosure);
    check(differs(a.back, b.back), RigField::back);
    check(differs(a.speakerCount, b.speakerCount), RigField::speakerCount);
    check(differs(a.speakerSize, b.speakerSize), RigField::speakerSize);
    check(differs(a.tweeter, b.tweeter), RigField::tweeter);
    check(differs(a.cabModel, b.cabModel), RigField::cabModel);
    check(differs(a.speakerModel, b.speakerModel), RigField::speakerModel);
    check(differs(a.ampModel, b.ampModel), RigField::ampModel);
    check(differs(a.ampType, b.ampType), RigField::ampType);
    check(differs(a.room, b.room), RigField::room);
    return fields;
}

// isRigComplete, and through it setTakeRig, follow this list: a check added here makes rigs
// without that field unfit for a take, and one removed lets them through.
std::vector<RigField> unstatedFields(const Rig& rig)
{
    std::vector<RigField> fields;
    auto check = [&](bool stated, RigField field) {
        if (!stated)
            fields.push_back(field);
    };
    check(rig.instrument.has_value(), RigField::instrument);
    check(rig.enclosure.has_value(), RigField::enclosure);
    check(rig.back.has_value(), RigField::back);
    check(rig.speakerCount.has_value(), RigField::speakerCount);
    check(rig.speakerSize.has_value(), RigField::speakerSize);
    check(rig.tweeter.has_value(), RigField::tweeter);
    check(rig.cabModel.has_value(), RigField::cabModel);
    check(rig.ampType.has_value(), RigField::ampType);
    return fields;
}

// Derived from the list rather than tested on its own, so the two functions cannot disagree on
// which fields must be stated.
bool isRigComplete(const Rig& rig)
{
    return unstatedFields(rig).empty();
}

namespace detail {

TakeHeader readTakeHeader(const AppStore& store, Id<TakeTag> take)
{
    // st only refers to the statement that stKept holds, so stKept has to stay in scope until the
    // last column is read.
    const auto stKept = store.prepared("SELECT session_id, number, source_id, rig_id FROM take WHERE id = :id");
    Statement& st = *stKept;
    st.bind(":id", take.value);
    if (!st.step())
        refuse(Refusal::gone, kTakeGone);
    TakeHeader header;
    header.session = Id<SessionTag>(st.integer("session_id"));
    header.number = int32Column(st, "number");
    // The source is stored as a lookup row id and handed on as its code, so callers can compare it
    // with text such as "capture".
    header.source = store.code(CodeTable::takeSource, st.integer("source_id"));
    header.rig = idOf<RigTag>(st.optionalInteger("rig_id"));
    return header;
}

// An empty result means that the session exists but has no rig; a missing session throws instead.
// scans, setScan and clearScan call this for that refusal alone and drop the id.
std::optional<Id<RigTag>> sessionRigId(const AppStore& store, Id<SessionTag> session)
{
    Statement st(store.state.connection, "SELECT rig_id FROM session WHERE id = :id");
    st.bind(":id", session.value);
    if (!st.step())
        refuse(Refusal::gone, detail::kSessionGone);
    return idOf<RigTag>(st.optionalInteger("rig_id"));
}

// Does not look at which session the row belongs to; where that matters the caller checks it, as
// setTakeRig does. A missing row comes back empty rather than refused because callers answer it
// differently: currentRig reports damage, rig reports it gone.
std::optional<Rig> readRig(const AppStore& store, Id<RigTag> rig)
{
    const auto stKept = store.prepared(
        "SELECT id, instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, "
        "amp_type_id, cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter "
        "FROM rig WHERE id = :id");
    Statement& st = *stKept;
    st.bind(":id", rig.value);
    if (!st.step())
        return std::nullopt;
    Rig r;
    r.instrument = store.optionalCode(CodeTable::instrument, st.optionalInteger("instrument_id"));
    r.enclosure = store.optionalCode(CodeTable::enclosure, st.optionalInteger("enclosure_id"));
    r.cabModel = idOf<CabModelTag>(st.optionalInteger("cab_model_id"));
    r.speakerModel = idOf<SpeakerModelTag>(st.optionalInteger("speaker_model_id"));
    r.ampModel = idOf<AmpModelTag>(st.optionalInteger("amp_model_id"));
    r.ampType = store.optionalCode(CodeTable::ampType, st.optionalInteger("amp_type_id"));
    r.back = store.optionalCode(CodeTable::cabBack, st.optionalInteger("cab_back_id"));
    r.room = store.optionalCode(CodeTable::roomKind, st.optionalInteger("room_kind_id"));
    // NULL is tested first, so an unstated count stays unset instead of being read as a number.
    if (!st.isNull("speaker_count"))
        r.speakerCount = int32Column(st, "speaker_count");
    r.speakerSize = st.optionalReal("speaker_size_in");
    // Three states come out of one column: NULL leaves the field unset, 0 is false and any other
    // number is true.
    if (const auto tweeter = st.optionalInteger("has_tweeter"))
        r.tweeter = *tweeter != 0;
    return r;
}

// Shared by the INSERT of insertRig and the UPDATE of setRig, which is why both use the same
// parameter names. Parameters beyond the rig's fields (:session_id, :id) are left to the caller.
// Both callers run the statement only after this returns, so a refusal here writes nothing.
void bindRig(const AppStore& store, Statement& st, const Rig& rig)
{
    st.bind(":instrument_id", store.optionalCodeId(CodeTable::instrument, rig.instrument));
    st.bind(":enclosure_id", store.optionalCodeId(CodeTable::enclosure, rig.enclosure));
    // The model fields are row ids already and need no lookup, unlike the text codes around them.
    st.bind(":cab_model_id", valueOf(rig.cabModel));
    st.bind(":speaker_model_id", valueOf(rig.speakerModel));
    st.bind(":amp_model_id", valueOf(rig.ampModel));
    st.bind(":amp_type_id", store.optionalCodeId(CodeTable::ampType, rig.ampType));
    st.bind(":cab_back_id", store.optionalCodeId(CodeTable::cabBack, rig.back));
    st.bind(":room_kind_id", store.optionalCodeId(CodeTable::roomKind, rig.room));
    std::optional<std::int64_t> count;
    if (rig.speakerCount)
        count = *rig.speakerCount;
    st.bind(":speaker_count", count);
    // The rig row keeps the inches themselves, not a speaker_size id, so this query only proves
    // that the size is offered. The match is by value: 12.0 passes when a row holds 12, while
    // 12.01 would need a row of its own. Finiteness comes first because SQLite binds NaN as NULL,
    // which equals no row and would give the wrong reason for the refusal.
    if (rig.speakerSize) {
        requireFinite(*rig.speakerSize, "the speaker size");
        Statement size(store.state.connection, "SELECT id FROM speaker_size WHERE inches = :inches");
        size.bind(":inches", *rig.speakerSize);
        if (!size.step())
            refuse(Refusal::invalid, "the speaker size is not one the library offers");
    }
    // Stands outside the check above so that the parameter is bound for an unset size as well.
    bindFinite(st, ":speaker_size_in", rig.speakerSize, "the speaker size");
    std::optional<std::int64_t> tweeter;
    if (rig.tweeter)
        tweeter = *rig.tweeter ? 1 : 0;
    st.bind(":has_tweeter", tweeter);
}

Id<RigTag> insertRig(const AppStore& store, Id<SessionTag> session, const Rig& rig)
{
    const auto& db = store.state.connection;
    Statement st(db,
                 "INSERT INTO rig (session_id, instrument_id, enclosure_id, cab_model_id, speaker_model_id, "
                 "amp_model_id, amp_type_id, cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter) "
                 "VALUES (:session_id, :instrument_id, :enclosure_id, :cab_model_id, :speaker_model_id, "
                 ":amp_model_id, :amp_type_id, :cab_back_id, :room_kind_id, :speaker_count, :speaker_size_in, "
                 ":has_tweeter)");
    st.bind(":session_id", session.value);
    bindRig(store, st, rig);
    st.run();
    // Has to be read straight after the run: another insert on this connection would replace the
    // id.
    return Id<RigTag>(lastRowId(db));
}

bool rigUsedByTake(const AppStore& store, Id<SessionTag> session, Id<RigTag> rig)
{
    Statement st(store.state.connection,
                 "SELECT EXISTS (SELECT 1 FROM take WHERE session_id = :session_id AND rig_id = :rig_id) AS used");
    st.bind(":session_id", session.value);
    st.bind(":rig_id", rig.value);
    // SELECT EXISTS yields exactly one row, holding 0 or 1, so the result of step needs no test.
    st.step();
    return st.integer("used") != 0;
}

// The conditions are part of the DELETE, so the test and the removal are one statement. A rig
// still in use matches no row, which is a normal outcome and not a refusal. A caller that moves a
// take to another rig must do so first: while the take still names the old one, nothing is
// deleted.
void dropRigIfUnused(const AppStore& store, Id<SessionTag> session, std::optional<Id<RigTag>> rig)
{
    if (!rig)
        return;
    Statement st(store.state.connection,
                 "DELETE FROM rig WHERE id = :id AND session_id = :session_id "
                 "AND NOT EXISTS (SELECT 1 FROM take WHERE session_id = :s2 AND rig_id = :r2) "
                 "AND NOT EXISTS (SELECT 1 FROM session WHERE id = :s3 AND rig_id = :r3)");
    st.bind(":id", rig->value);
    st.bind(":session_id", session.value);
    st.bind(":s2", session.value);
    st.bind(":r2", rig->value);
    st.bind(":s3", session.value);
    st.bind(":r3", rig->value);
    st.run();
}

} // namespace detail

Result<std::optional<SessionRig>> Library::currentRig(std::string_view what, Id<SessionTag> session)
{
    // The return type is spelled out because the body returns both nullopt and a SessionRig, from
    // which none could be deduced.
    return store->onOwnerThread(what, [&]() -> std::optional<SessionRig> {
        const auto id = detail::sessionRigId(*store, session);
        if (!id)
            return std::nullopt;
        auto rig = detail::readRig(*store, *id);
        // A session without a rig was answered above; an id that leads to no row is a broken
        // library, hence damaged rather than gone.
        if (!rig)
            detail::refuse(Refusal::damaged, "the session points at a rig that is not there");
        return SessionRig{*id, std::move(*rig)};
    });
}

Result<Rig> Library::rig(std::string_view what, Id<RigTag> rig)
{
    return store->onOwnerThread(what, [&] {
        auto found = detail::readRig(*store, rig);
        if (!found)
            detail::refuse(Refusal::gone, "the rig is not in the library");
        // Moves the value out of the optional, so the body yields a Rig and not an optional one.
        return std::move(*found);
    });
}

// A rig that takes refer to is not rewritten, so what was stated for them stays. Say the session
// has rig 5 and a take uses it: changing the room adds row 6, points the session at it and leaves
// the take on 5. A second change before any take uses 6 updates row 6 in place. The returned id is
// therefore new only when a row was added.
Result<Id<RigTag>> Library::setRig(std::string_view what, Id<SessionTag> session, const Rig& rig)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        // Opened before the reads, so the choice between updating and adding rests on the same
        // state that the write then changes.
        detail::WriteTransaction transaction(db);
        const auto current = detail::sessionRigId(*store, session);
        if (current) {
            const bool used = detail::rigUsedByTake(*store, session, *current);
            const auto stored = detail::readRig(*store, *current);
            // Compared with the stored row, so stating the same rig again keeps its id even when
            // takes use it. A row that is missing counts as not the same.
            const bool same = stored && *stored == rig;
            if (!used || same) {
                if (!same) {
                    Statement st(db,
                                 "UPDATE rig SET instrument_id = :instrument_id, enclosure_id = :enclosure_id, "
                                 "cab_model_id = :cab_model_id, speaker_model_id = :speaker_model_id, "
                                 "amp_model_id = :amp_model_id, amp_type_id = :amp_type_id, "
                                 "cab_back_id = :cab_back_id, room_kind_id = :room_kind_id, "
                                 "speaker_count = :speaker_count, speaker_size_in = :speaker_size_in, "
                                 "has_tweeter = :has_tweeter WHERE id = :id");
                    detail::bindRig(*store, st, rig);
                    st.bind(":id", current->value);
                    // The session names a row that is not there: nothing was saved.
                    detail::runOnRow(db, st, "the rig is not in the library");
                }
                transaction.commit();
                return *current;
            }
        }
        // Reached when the session has no rig, or when takes use the current one and the new one
        // differs. The row is added first because the session needs its id; a refusal after this
        // point leaves the transaction uncommitted.
        const Id<RigTag> added = detail::insertRig(*store, session, rig);
        Statement point(db, "UPDATE session SET rig_id = :rig_id WHERE id = :id");
        point.bind(":rig_id", added.value);
        point.bind(":id", session.value);
        detail::runOnRow(db, point, detail::kSessionGone);
        transaction.commit();
        return added;
    });
}

// Lets a take's rig be filled in but not contradicted. The checks go from the take to the rig: the
// take exists and was captured, the rig belongs to its session, the rig is complete, and it agrees
// with what the take's present rig states.
Result<Done> Library::setTakeRig(std::string_view what, Id<TakeTag> take, Id<RigTag> rig)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        const TakeHeader header = detail::readTakeHeader(*store, take);
        if (header.source != "capture")
            detail::refuse(Refusal::invalid, "an IR mix takes no rig: its IRs were not shot here");
        {
            // Tests ownership, which readRig does not, so a rig of another session is refused even
            // though its row exists.
            Statement st(db, "SELECT id FROM rig WHERE id = :id AND session_id = :session_id");
            st.bind(":id", rig.value);
            st.bind(":session_id", header.session.value);
            if (!st.step())
                detail::refuse(Refusal::gone, "the rig is not one of the take's session");
        }
        const auto given = detail::readRig(*store, rig);
        if (!given || !isRigComplete(*given))
            detail::refuse(Refusal::invalid,
                           "the rig leaves a field unstated: a take is pointed only at a complete rig");
        if (header.rig) {
            const auto own = detail::readRig(*store, *header.rig);
            // The take's own rig is the stating side, so fields it leaves open may be filled. If
            // it says guitar with no room, a guitar rig with a room passes and a bass rig does
            // not. It also works the other way: if it states a room and the given rig leaves the
            // room open, the given rig is refused although it counts as complete.
            if (!own || !differingFields(*own, *given).empty())
                detail::refuse(Refusal::invalid, "the rig says otherwise on a field the take's own rig states");
            // Pointing a take at the rig it already has succeeds without a write, but only after
            // the checks above, so an incomplete rig is refused here too.
            if (*header.rig == rig) {
                transaction.commit();
                return;
            }
        }
        Statement point(db, "UPDATE take SET rig_id = :rig_id WHERE id = :id");
        point.bind(":rig_id", rig.value);
        point.bind(":id", take.value);
        detail::runOnRow(db, point, detail::kTakeGone);
        // Runs after the take has been moved, since until then the take itself would keep its
        // former rig in use. A take that had no rig passes an empty id, and nothing happens.
        detail::dropRigIfUnused(*store, header.session, header.rig);
        transaction.commit();
    });
}

Result<std::vector<SessionScan>> Library::scans(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&] {
        // Called for its refusal only: without it a missing session would look like one that has
        // no scans.
        detail::sessionRigId(*store, session);
        // The join to mic_slot supplies the sort order of the slots; the id settles ties, so the
        // order is stable between calls.
        Statement st(store->state.connection,
                     "SELECT c.slot_id AS slot_id, c.step_mm AS step_mm, c.end_mm AS end_mm, c.start_mm AS start_mm, "
                     "c.current_mm AS current_mm FROM session_scan AS c JOIN mic_slot AS m ON m.id = c.slot_id "
                     "WHERE c.session_id = :session ORDER BY m.sort, m.id");
        st.bind(":session", session.value);
        std::vector<SessionScan> scans;
        while (st.step()) {
            SessionScan scan;
            scan.slot = store->code(CodeTable::micSlot, st.integer("slot_id"));
            scan.stepMm = st.real("step_mm");
            scan.endMm = st.optionalReal("end_mm");
            scan.startMm = st.real("start_mm");
            scan.currentMm = st.real("current_mm");
            scans.push_back(std::move(scan));
        }
        return scans;
    });
}

// Keeps one scan per session and slot by trying an update first and inserting only when no row
// matched.
Result<Done> Library::setScan(std::string_view what, Id<SessionTag> session, const SessionScan& scan)
{
    return store->onOwnerThread(what, [&] {
        const std::int64_t slot = store->codeId(CodeTable::micSlot, scan.slot);
        const auto& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        detail::sessionRigId(*store, session);
        // Binds either statement, since both name the same parameters. The finite checks matter
        // because SQLite would take a NaN as NULL; for the end, NULL already means that the scan
        // runs until it is stopped.
        auto bindValues = [&](Statement& st) {
            st.bind(":session_id", session.value);
            st.bind(":slot_id", slot);
            detail::requireFinite(scan.stepMm, "the scan's step");
            detail::requireFinite(scan.startMm, "the scan's start");
            detail::requireFinite(scan.currentMm, "the scan's current stop");
            st.bind(":step_mm", scan.stepMm);
            st.bind(":start_mm", scan.startMm);
            st.bind(":current_mm", scan.currentMm);
            detail::bindFinite(st, ":end_mm", scan.endMm, "the scan's end");
        };
        Statement update(db,
                         "UPDATE session_scan SET step_mm = :step_mm, end_mm = :end_mm, start_mm = :start_mm, "
                         "current_mm = :current_mm WHERE session_id = :session_id AND slot_id = :slot_id");
        bindValues(update);
        update.run();
        // SQLite counts the rows an UPDATE matches, even if the values are unchanged, so 0 means
        // there is no row for this slot. Saving an identical scan counts 1 and adds nothing. The
        // count belongs to the latest write, so no other may come between.
        if (detail::changes(db) == 0) {
            Statement insert(db,
                             "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm, end_mm) "
                             "VALUES (:session_id, :slot_id, :start_mm, :current_mm, :step_mm, :end_mm)");
            bindValues(insert);
            insert.run();
        }
        transaction.commit();
    });
}

Result<Done> Library::clearScan(std::string_view what, Id<SessionTag> session, std::string_view slot)
{
    return store->onOwnerThread(what, [&] {
        const std::int64_t slotId = store->codeId(CodeTable::micSlot, slot);
        const auto& db = store->state.connection;
        detail::WriteTransaction transaction(db);
        detail::sessionRigId(*store, session);
        Statement st(db, "DELETE FROM session_scan WHERE session_id = :session_id AND slot_id = :slot_id");
        st.bind(":session_id", session.value);
        st.bind(":slot_id", slotId);
        // Run without a row check: clearing a slot that has no scan succeeds, while a missing
        // session was refused above.
        st.run();
        transaction.commit();
    });
}

} // namespace tarn::library
