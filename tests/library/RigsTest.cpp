// Rigs: the field functions, saving a session's rig as frozen snapshots,
// pointing a take at a rig, and the radius scans.

#include "OpenStore.h"

#include "library/RigRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// Every field stated; the speaker model, the amp model and the room too.
Rig fullRig()
{
    Rig r;
    r.instrument = "guitar";
    r.enclosure = "cabinet";
    r.cabModel = Id<CabModelTag>(3);
    r.speakerModel = Id<SpeakerModelTag>(1);
    // The amp model is empty here; a test that needs all eleven fields stated sets it on its copy.
    r.ampModel = std::nullopt;
    r.ampType = "tube";
    r.back = "closed";
    r.room = "treated";
    r.speakerCount = 4;
    r.speakerSize = 12.0;
    r.tweeter = false;
    return r;
}

// The eight fields a complete rig needs, nothing else.
Rig completeRig()
{
    // Built from fullRig so that the two agree on the eight required fields. A save of fullRig
    // over this one therefore adds the speaker model and the room and changes nothing else.
    Rig r = fullRig();
    r.speakerModel.reset();
    r.room.reset();
    return r;
}

// ASSERT macros need a function that returns void, so a failure is recorded with EXPECT and a
// default id is returned. The calls that follow then fail as well, but the first message names the
// cause.
Id<SessionTag> made(OpenStore& s, const char* name = "Session")
{
    auto id = s.lib().createSession("The session was not created", name, "Author", "cm");
    EXPECT_TRUE(succeeded(id));
    return id.ok() ? id.value() : Id<SessionTag>();
}

// A captured take of the session, numbered above what it used, on the rig.
Id<TakeTag> capture(OpenStore& s, Id<SessionTag> session, std::optional<Id<RigTag>> rig, bool imported = false)
{
    // The database works out the number inside the INSERT, so the helper does not have to read the
    // session first.
    const std::string number =
        "(SELECT last_take_number + 1 FROM session WHERE id = " + std::to_string(session.value) + ")";
    // The text goes into the SQL unquoted, so "NULL" becomes a real NULL there.
    const std::string rigId = rig ? std::to_string(rig->value) : "NULL";
    // An imported take is written without an interface and without a rig; the rig argument is
    // ignored for it.
    if (imported)
        s.exec("INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES ("
               + std::to_string(session.value) + ", " + number + ", 2, 1700000000000, '0.1.0')");
    else
        s.exec("INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) "
               "VALUES (" + std::to_string(session.value) + ", " + number + ", 1, 1700000000000, '0.1.0', 'Box', "
               + rigId + ")");
    // Relies on the row just inserted having the highest id.
    return Id<TakeTag>(s.integer("SELECT max(id) AS n FROM take"));
}

// The cast lets the id be read through the text helper, which gives NULL as the word "NULL". A
// take that does not exist and a take without a rig both come back as an empty optional.
std::optional<std::int64_t> takeRigOf(OpenStore& s, Id<TakeTag> take)
{
    auto rows = s.texts("SELECT CAST(rig_id AS TEXT) AS n FROM take WHERE id = " + std::to_string(take.value));
    if (rows.empty() || rows[0] == "NULL")
        return std::nullopt;
    return std::stoll(rows[0]);
}

// Turns the fields into their numbers, so expected lists can be written as integers and a failure
// prints readable values.
std::vector<std::int32_t> values(const std::vector<RigField>& fields)
{
    std::vector<std::int32_t> out;
    for (RigField f : fields)
        out.push_back(static_cast<std::int32_t>(f));
    return out;
}

} // namespace

TEST(RigFields, UnstatedAndDifferingFieldsInTheirOrder)
{
    const Rig empty;
    // 7, 8 and 10 are absent: the speaker model, the amp model and the room may stay empty in a
    // complete rig.
    EXPECT_EQ(values(unstatedFields(empty)), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 9}));
    EXPECT_FALSE(isRigComplete(empty));
    EXPECT_TRUE(unstatedFields(completeRig()).empty());
    EXPECT_TRUE(isRigComplete(completeRig()));
    Rig noTweeter = completeRig();
    noTweeter.tweeter.reset();
    EXPECT_EQ(values(unstatedFields(noTweeter)), std::vector<std::int32_t>{5});
    EXPECT_FALSE(isRigComplete(noTweeter));

    Rig all = fullRig();
    all.ampModel = Id<AmpModelTag>(1);
    // The comparison has a direction: a field that the first rig leaves empty does not count,
    // whatever the second one says. Swapping the arguments reports all eleven, because the empty
    // rig lacks what the first one states.
    EXPECT_TRUE(differingFields(empty, all).empty());
    EXPECT_EQ(values(differingFields(all, empty)), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(differingFields(all, all).empty());

    Rig other = all;
    other.speakerCount = 2;
    other.tweeter = true;
    other.room = "studio";
    // Numbers come out in field order, not in the order of the assignments above: speaker count 3,
    // tweeter 5, room 10.
    EXPECT_EQ(values(differingFields(all, other)), (std::vector<std::int32_t>{3, 5, 10}));
    EXPECT_EQ(values(differingFields(completeRig(), all)), std::vector<std::int32_t>{}) << "additions only";

    // NaN is unequal to itself, so a rig with a NaN size differs from its own copy in field 4 and
    // does not compare equal. Code that skips a write for an equal rig cannot take such a rig as
    // unchanged.
    Rig nan = completeRig();
    nan.speakerSize = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(values(differingFields(nan, nan)), std::vector<std::int32_t>{4});
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(completeRig() == completeRig());
}

// Walks one session through the life of its rig: none, saved, edited in place, frozen by a take,
// replaced by a new row. The order matters, since each save depends on whether a take already
// names the session's current rig.
TEST(Rigs, SavedInPlaceUntilATakeUsesThenSnapshotsStayUntouched)
{
    OpenStore s;
    Library& lib = s.lib();
    const char* save = "The rig was not saved";
    const auto session = made(s);

    auto none = lib.currentRig("The session's rig could not be read", session);
    ASSERT_TRUE(succeeded(none));
    // A session without a rig is a success that holds an empty optional, not a refusal.
    EXPECT_FALSE(none.value());

    Rig a = completeRig();
    auto first = lib.setRig(save, session, a);
    ASSERT_TRUE(succeeded(first));
    const Id<RigTag> id1 = first.value();
    auto current = lib.currentRig("The session's rig could not be read", session);
    ASSERT_TRUE(succeeded(current));
    ASSERT_TRUE(current.value());
    EXPECT_EQ(current.value()->id, id1);
    EXPECT_TRUE(current.value()->rig == a);

    // The same rig again writes nothing.
    const auto written = s.totalChanges();
    auto again = lib.setRig(save, session, a);
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again.value(), id1);
    // The same id would also come back from an update that writes equal values; the unchanged
    // count of changes rules that out.
    EXPECT_EQ(s.totalChanges(), written);

    // A different rig before any capture edits the same row.
    Rig b = fullRig();
    auto edited = lib.setRig(save, session, b);
    ASSERT_TRUE(succeeded(edited));
    EXPECT_EQ(edited.value(), id1);
    // One row is left, so the old values were overwritten and not kept beside the new ones. That
    // is allowed because no take names them yet.
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM rig"), 1);

    // A take now references the rig: an equal save is still that row, a
    // different one a new row that the session points at.
    const auto take = capture(s, session, id1);
    const auto beforeEqual = s.totalChanges();
    auto equal = lib.setRig(save, session, b);
    ASSERT_TRUE(succeeded(equal));
    EXPECT_EQ(equal.value(), id1);
    EXPECT_EQ(s.totalChanges(), beforeEqual);

    Rig c = b;
    c.speakerCount = 2;
    auto snapshot = lib.setRig(save, session, c);
    ASSERT_TRUE(succeeded(snapshot));
    const Id<RigTag> id2 = snapshot.value();
    EXPECT_NE(id2, id1);
    // Both halves are needed: the take still names the first row, and below that row still holds
    // b. Changing the row in place would pass this line and fail the later one.
    EXPECT_EQ(takeRigOf(s, take), id1.value);
    auto old = lib.rig("The rig could not be read", id1);
    ASSERT_TRUE(succeeded(old));
    EXPECT_TRUE(old.value() == b) << "the take's snapshot is untouched";
    current = lib.currentRig("The session's rig could not be read", session);
    ASSERT_TRUE(succeeded(current));
    EXPECT_EQ(current.value()->id, id2);
    EXPECT_TRUE(current.value()->rig == c);

    // The new row is edited in place again until a take uses it.
    Rig d = c;
    d.room = "garage";
    auto inPlace = lib.setRig(save, session, d);
    ASSERT_TRUE(succeeded(inPlace));
    EXPECT_EQ(inPlace.value(), id2);
    // Still two rows: the first is held by the take, the second has no take and was edited.
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM rig"), 2);
}

// The cases with code 2 are stopped with a reason that names the field or the value. The two with
// code 3 carry the general sentences that stand for a CHECK and a foreign-key violation, so there
// the database's own rules do the refusing.
TEST(Rigs, SaveRefusesWhatCannotBeStoredAndChangesNothing)
{
    struct Case
    {
        const char* name;
        // A lambda without captures converts to this plain pointer; one with captures would not
        // compile here.
        void (*change)(Rig&);
        std::int32_t code;
        const char* reason;
    };
    // NaN and infinity get the reason about finite numbers and not the one about offered sizes, so
    // the finite check has to run first.
    const std::vector<Case> cases = {
        {"size 11", [](Rig& r) { r.speakerSize = 11.0; }, 2, "the speaker size is not one the library offers"},
        {"size NaN", [](Rig& r) { r.speakerSize = std::nan(""); }, 2, "the speaker size is not a finite number"},
        {"size inf", [](Rig& r) { r.speakerSize = HUGE_VAL; }, 2, "the speaker size is not a finite number"},
        {"instrument", [](Rig& r) { r.instrument = "banjo"; }, 2, "unknown instrument 'banjo'"},
        {"room", [](Rig& r) { r.room = "cave"; }, 2, "unknown room_kind 'cave'"},
        {"count", [](Rig& r) { r.speakerCount = 10; }, 3, "a value is outside what the library accepts"},
        {"cab", [](Rig& r) { r.cabModel = Id<CabModelTag>(999); }, 3,
         "it names something that is not in the library, or that is still in use"},
    };
    OpenStore s;
    const auto session = made(s);
    // A rig is in place before the cases run and no take names it, so a bad save that got through
    // would overwrite that row and change the digest.
    ASSERT_TRUE(succeeded(s.lib().setRig("The rig was not saved", session, completeRig())));
    const std::string before = librarytest::contentDigest(s, {"rig", "session"});
    for (const Case& c : cases) {
        // Starts again from a complete rig for each case, so exactly one field is wrong and the
        // reason can be tied to it.
        Rig r = completeRig();
        c.change(r);
        EXPECT_TRUE(refused(s.lib().setRig("The rig was not saved", session, r), c.code, "The rig was not saved",
                            c.reason))
            << c.name;
        EXPECT_EQ(librarytest::contentDigest(s, {"rig", "session"}), before) << c.name;
    }
    EXPECT_TRUE(refused(s.lib().setRig("The rig was not saved", Id<SessionTag>(9), completeRig()), 1,
                        "The rig was not saved", "the session is not in the library"));
    EXPECT_TRUE(refused(s.lib().rig("The rig could not be read", Id<RigTag>(9)), 1, "The rig could not be read",
                        "the rig is not in the library"));
}

TEST(Rigs, ASessionPointingAtAMissingRigIsNeverToldItsRigWasSaved)
{
    OpenStore s;
    const auto session = made(s);
    s.exec("PRAGMA foreign_keys = OFF; UPDATE session SET rig_id = 42; PRAGMA foreign_keys = ON;");
    EXPECT_TRUE(refused(s.lib().currentRig("The session's rig could not be read", session), 6,
                        "The session's rig could not be read", "the session points at a rig that is not there"));
    // Reading reports damage with code 6, while saving says that the rig is missing, with code 1.
    // An update that matches no row is no error in SQL, so without a check the save would report
    // success with nothing stored.
    EXPECT_TRUE(refused(s.lib().setRig("The rig was not saved", session, completeRig()), 1, "The rig was not saved",
                        "the rig is not in the library"));
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM rig"), 0);
}

// The bad values are written past the database's rules, to show that reading checks them again and
// reports damage instead of returning them.
TEST(Rigs, StoredRigValuesBeyondWhatTheLibraryKnowsAreDamage)
{
    OpenStore s;
    const auto session = made(s);
    auto saved = s.lib().setRig("The rig was not saved", session, completeRig());
    ASSERT_TRUE(succeeded(saved));
    s.exec("PRAGMA foreign_keys = OFF; UPDATE rig SET amp_type_id = 9; PRAGMA foreign_keys = ON;");
    EXPECT_TRUE(refused(s.lib().rig("The rig could not be read", saved.value()), 6, "The rig could not be read",
                        "a row names an unknown amp_type"));
    // The amp type is set back to a known one first, or its refusal would hide the second.
    // 4294967297 is 2^32 + 1: cut to 32 bits it would read as 1, a believable speaker count, so
    // the range has to be checked before narrowing.
    s.exec("PRAGMA ignore_check_constraints = ON; UPDATE rig SET amp_type_id = 1, speaker_count = 4294967297;"
           "PRAGMA ignore_check_constraints = OFF;");
    EXPECT_TRUE(refused(s.lib().rig("The rig could not be read", saved.value()), 6, "The rig could not be read",
                        "a stored value is out of range (speaker_count)"));
}

namespace {

struct TakeRigCase
{
    const char* name;
    // Which rig the take is pointed at: 0 its own, 1 one that adds fields,
    // 2 one with another speaker count, 3 another session's, 4 an incomplete
    // one, 5 no such rig.
    int target;
    // If false, the take is captured without a rig, and there is nothing that the new rig could
    // contradict.
    bool takeHasRig;
    bool imported;
    std::int32_t code; // -1: succeeds
    // Ignored for the cases that succeed.
    const char* reason;
};

class SetTakeRig : public ::testing::TestWithParam<TakeRigCase>
{
};

} // namespace

TEST_P(SetTakeRig, PointsOnlyAtACompleteRigOfTheSessionThatAddsFields)
{
    const TakeRigCase& c = GetParam();
    OpenStore s;
    const auto session = made(s);
    const auto other = made(s, "Other");
    // The rows are inserted directly because setRig would edit the session's one rig in place as
    // long as no take uses it, and several rigs side by side are needed here.
    auto own = detail::insertRig(*s.store, session, completeRig());
    Rig adds = completeRig();
    // Differs from the take's own rig in two fields which that one leaves empty, so nothing it
    // states is contradicted.
    adds.speakerModel = Id<SpeakerModelTag>(5);
    adds.ampModel = std::nullopt;
    adds.room = "bedroom";
    Rig count = completeRig();
    count.speakerCount = 2;
    Rig incomplete = completeRig();
    incomplete.ampType.reset();
    // The position is the target number of the cases, so the order must match the list at
    // TakeRigCase.
    const Id<RigTag> targets[] = {
        own,
        detail::insertRig(*s.store, session, adds),
        detail::insertRig(*s.store, session, count),
        detail::insertRig(*s.store, other, adds),
        detail::insertRig(*s.store, session, incomplete),
        Id<RigTag>(999),
    };
    const auto take = capture(s, session, c.takeHasRig ? std::optional(own) : std::nullopt, c.imported);
    // Taken after the capture, so the take itself is part of the state that a refusal must leave
    // alone.
    const std::string before = librarytest::contentDigest(s, {"rig", "take", "session"});
    const auto written = s.totalChanges();

    const char* what = "The take's rig was not changed";
    auto result = s.lib().setTakeRig(what, take, targets[c.target]);
    if (c.code >= 0) {
        EXPECT_TRUE(refused(result, c.code, what, c.reason));
        EXPECT_EQ(librarytest::contentDigest(s, {"rig", "take", "session"}), before);
        return;
    }
    ASSERT_TRUE(succeeded(result));
    EXPECT_EQ(takeRigOf(s, take), targets[c.target].value);
    // The take's former rig goes when nothing names it any more.
    const bool ownLeft = s.integer("SELECT count(*) AS n FROM rig WHERE id = " + std::to_string(own.value)) == 1;
    // The former rig is removed if the take had one and moved away from it. In AdditionsOnly it
    // goes. In OwnRig the take still names it, and in TakeWithoutRig it was never the take's rig,
    // so it stays although no take uses it.
    EXPECT_EQ(ownLeft, c.target == 0 || !c.takeHasRig);
    if (c.target == 0) {
        EXPECT_EQ(s.totalChanges(), written) << "nothing written";
    }
}

// Some cases break two rules and so fix the order of the checks. ImportedTake aims at another
// session's rig but is refused for being imported. IncompleteRig lacks the amp type that the
// take's own rig states, yet the reason is the unstated field. ChangedCount and TakeWithoutRig
// share a target: the other speaker count matters just when the take has a rig to compare.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetTakeRig,
    ::testing::Values(
        TakeRigCase{"OwnRig", 0, true, false, -1, ""},
        TakeRigCase{"AdditionsOnly", 1, true, false, -1, ""},
        TakeRigCase{"TakeWithoutRig", 2, false, false, -1, ""},
        TakeRigCase{"ChangedCount", 2, true, false, 2, "the rig says otherwise on a field the take's own rig states"},
        TakeRigCase{"OtherSessionsRig", 3, true, false, 1, "the rig is not one of the take's session"},
        TakeRigCase{"NoSuchRig", 5, true, false, 1, "the rig is not one of the take's session"},
        TakeRigCase{"IncompleteRig", 4, true, false, 2,
                    "the rig leaves a field unstated: a take is pointed only at a complete rig"},
        TakeRigCase{"ImportedTake", 3, false, true, 2, "an IR mix takes no rig: its IRs were not shot here"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Rigs, SetTakeRigOnAMissingTake)
{
    OpenStore s;
    const char* what = "The take's rig was not changed";
    // Neither the take nor the rig exists in the empty store; the reason names the take, so that
    // is looked up first.
    EXPECT_TRUE(refused(s.lib().setTakeRig(what, Id<TakeTag>(5), Id<RigTag>(1)), 1, what,
                        "the take is not in the library"));
}

// A session holds at most one scan per slot, so saving to a slot again replaces the whole scan.
TEST(Scans, SetReplacesReadsInSlotOrderAndClears)
{
    OpenStore s;
    Library& lib = s.lib();
    const auto session = made(s);
    const char* set = "The scan was not saved";
    // The values after the slot are step, end, start and current stop, in that order; the end is
    // the one that may be empty.
    ASSERT_TRUE(succeeded(lib.setScan(set, session, SessionScan{"grille_c", 5.0, 100.0, 10.0, 20.0})));
    ASSERT_TRUE(succeeded(lib.setScan(set, session, SessionScan{"grille_a", 2.5, std::nullopt, 0.0, 7.5})));
    // Has no end, unlike the first scan on this slot. A save that skipped empty values would leave
    // the old 100.0 in place.
    ASSERT_TRUE(succeeded(lib.setScan(set, session, SessionScan{"grille_c", 10.0, std::nullopt, 30.0, 40.0})));
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM session_scan"), 2);

    auto read = lib.scans("The session's scans could not be read", session);
    ASSERT_TRUE(succeeded(read));
    ASSERT_EQ(read.value().size(), 2u);
    // grille_c was saved first but comes second, so the order follows the slot and not the time of
    // saving. Both references point into the result and must not be used after read is assigned
    // again below.
    const SessionScan& a = read.value()[0];
    const SessionScan& c = read.value()[1];
    EXPECT_EQ(a.slot, "grille_a");
    EXPECT_EQ(a.stepMm, 2.5);
    EXPECT_FALSE(a.endMm);
    EXPECT_EQ(a.startMm, 0.0);
    EXPECT_EQ(a.currentMm, 7.5);
    EXPECT_EQ(c.slot, "grille_c");
    EXPECT_EQ(c.stepMm, 10.0);
    EXPECT_FALSE(c.endMm) << "the second save cleared the end";
    EXPECT_EQ(c.startMm, 30.0);
    EXPECT_EQ(c.currentMm, 40.0);

    const char* stop = "The scan was not stopped";
    EXPECT_TRUE(succeeded(lib.clearScan(stop, session, "grille_c")));
    EXPECT_TRUE(succeeded(lib.clearScan(stop, session, "grille_d"))) << "no scan there is no failure";
    read = lib.scans("The session's scans could not be read", session);
    ASSERT_TRUE(succeeded(read));
    ASSERT_EQ(read.value().size(), 1u);
    EXPECT_EQ(read.value()[0].slot, "grille_a");
}

TEST(Scans, RefusalsOfScansLeaveThemAsTheyWere)
{
    struct Case
    {
        SessionScan scan;
        std::int32_t code;
        const char* reason;
    };
    const double nan = std::nan("");
    // Cases with two NaN values show which is reported first: the step before the start, and the
    // start before the current stop. The slot "room" is a known one and gets past the name check,
    // but is refused because it is not on the grille. A step of 0.5 is too small and one of 50.01
    // too large, while the 5.0 of the other rows is accepted.
    const std::vector<Case> cases = {
        {{"grille_z", 5.0, std::nullopt, 0.0, 0.0}, 2, "unknown mic_slot 'grille_z'"},
        {{"room", 5.0, std::nullopt, 0.0, 0.0}, 3, "a scan runs on a grille slot"},
        {{"grille_b", 0.5, std::nullopt, 0.0, 0.0}, 3, "a value is outside what the library accepts"},
        {{"grille_b", 50.01, std::nullopt, 0.0, 0.0}, 3, "a value is outside what the library accepts"},
        {{"grille_b", nan, std::nullopt, nan, 0.0}, 2, "the scan's step is not a finite number"},
        {{"grille_b", 5.0, std::nullopt, nan, nan}, 2, "the scan's start is not a finite number"},
        {{"grille_b", 5.0, std::nullopt, 0.0, HUGE_VAL}, 2, "the scan's current stop is not a finite number"},
        {{"grille_b", 5.0, nan, 0.0, 0.0}, 2, "the scan's end is not a finite number"},
        {{"grille_b", 5.0, 10000.5, 0.0, 0.0}, 3, "a value is outside what the library accepts"},
    };
    OpenStore s;
    const auto session = made(s);
    const char* what = "The scan was not saved";
    // Uses the same slot as most of the cases, so a bad scan that got through would replace this
    // one and show in the digest.
    ASSERT_TRUE(succeeded(s.lib().setScan(what, session, SessionScan{"grille_b", 5.0, 60.0, 0.0, 5.0})));
    const std::string before = librarytest::contentDigest(s, {"session_scan"});
    for (const Case& c : cases) {
        EXPECT_TRUE(refused(s.lib().setScan(what, session, c.scan), c.code, what, c.reason)) << c.reason;
        EXPECT_EQ(librarytest::contentDigest(s, {"session_scan"}), before) << c.reason;
    }
    // The scan itself is valid, so the missing session is the one reason to refuse.
    EXPECT_TRUE(refused(s.lib().setScan(what, Id<SessionTag>(7), SessionScan{"grille_b", 5.0, {}, 0.0, 0.0}), 1,
                        what, "the session is not in the library"));
    // An empty slot can be cleared without complaint, but a slot name that does not exist is
    // refused, so a misspelt name is not mistaken for a scan that has already stopped.
    EXPECT_TRUE(refused(s.lib().clearScan("The scan was not stopped", session, "grille_z"), 2,
                        "The scan was not stopped", "unknown mic_slot 'grille_z'"));
    EXPECT_TRUE(refused(s.lib().clearScan("The scan was not stopped", Id<SessionTag>(7), "grille_b"), 1,
                        "The scan was not stopped", "the session is not in the library"));
    // An unknown session is refused here too, so a caller can tell it from a session that has no
    // scans.
    EXPECT_TRUE(refused(s.lib().scans("The session's scans could not be read", Id<SessionTag>(7)), 1,
                        "The session's scans could not be read", "the session is not in the library"));
}
