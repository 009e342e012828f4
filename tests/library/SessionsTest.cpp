// Sessions: life cycle, listing orders, the deleted sessions' sizes and the
// session's texts.

#include "OpenStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// Gives the id of a new session. A value-returning function cannot use the ASSERT macros, so a
// failed creation is recorded as a test failure and the caller gets a default id and runs on. On a
// fresh store the ids count up from 1 in the order of the calls, which the SQL in later tests
// relies on.
Id<SessionTag> made(OpenStore& s, const char* name = "Session")
{
    auto id = s.lib().createSession("The session was not created", name, "Author", "cm");
    EXPECT_TRUE(succeeded(id));
    return id.ok() ? id.value() : Id<SessionTag>();
}

// Each value picks both a text in phrase() and a library call in run(), so a new operation needs a
// case in both switches.
enum class Op { trash, restore, remove, noteOpened, find, rename, author, unit, notes, cab };

// The text is handed to the library with the call and comes back as the start of the refusal's
// message, before a colon and the reason.
const char* phrase(Op op)
{
    switch (op) {
    case Op::trash: return "The session was not deleted";
    case Op::restore: return "The session was not restored";
    case Op::remove: return "The session was not deleted for good";
    case Op::noteOpened: return "The session could not be opened";
    case Op::find: return "The session could not be read";
    case Op::rename: return "The session was not renamed";
    case Op::author: return "The author was not saved";
    case Op::unit: return "The distance unit was not saved";
    case Op::notes: return "The notes were not saved";
    case Op::cab: return "The cab's name was not saved";
    }
    // Only a value outside the enumerators gets here. With no default case in the switch, the
    // compiler can warn about an enumerator that was left out.
    return "";
}

// Runs the operation and gives its refusal, or nothing when it succeeded.
std::optional<detail::Refusal> run(OpenStore& s, Op op, Id<SessionTag> id)
{
    // Generic, because the calls do not all have to return the same result type. It drops the
    // value of a success, so the callers see one type for every operation.
    auto refusalOf = [](auto result) -> std::optional<detail::Refusal> {
        if (result.ok())
            return std::nullopt;
        return std::move(result).refusal();
    };
    Library& lib = s.lib();
    const char* what = phrase(op);
    switch (op) {
    case Op::trash: return refusalOf(lib.trashSession(what, id));
    case Op::restore: return refusalOf(lib.restoreSession(what, id));
    case Op::remove: return refusalOf(lib.removeSession(what, id));
    case Op::noteOpened: return refusalOf(lib.noteOpened(what, id));
    case Op::find: return refusalOf(lib.findSession(what, id));
    // This is the default name made() gives, so on a session created that way the rename changes
    // no text. The RenameToItsOwnName case depends on the two staying equal.
    case Op::rename: return refusalOf(lib.renameSession(what, id, "Session"));
    case Op::author: return refusalOf(lib.setAuthor(what, id, "Someone"));
    case Op::unit: return refusalOf(lib.setDistanceUnit(what, id, "in"));
    case Op::notes: return refusalOf(lib.setNotes(what, id, "notes"));
    case Op::cab: return refusalOf(lib.setExportCab(what, id, "or412"));
    }
    // An empty optional reads as success, so an operation without a case above would count as
    // having succeeded.
    return std::nullopt;
}

// One sequence on a fresh session: every step in before has to succeed, then op alone is judged
// against code and reason.
struct LifeCase
{
    const char* name;
    std::vector<Op> before;
    Op op;
    std::int32_t code; // -1: succeeds
    // The part of the message after the phrase and the colon; not looked at when code is -1.
    const char* reason;
};

// Expected for a removed session under every operation but restore, and also for a session that is
// merely deleted when it is trashed again or opened.
constexpr const char* kGone = "the session is not in the library";
// Restore gives this one reason both for a live session and for one that was removed for good.
constexpr const char* kNotDeleted = "the session is not among the deleted ones";

class SessionLifeCycle : public ::testing::TestWithParam<LifeCase>
{
};

} // namespace

// A success only has to come without a refusal. A refusal has to match in code and full message,
// leave the digest as it was and put its message last in the store's records.
TEST_P(SessionLifeCycle, EndsWithItsCodeAndReasonAndARefusalChangesNothing)
{
    const LifeCase& c = GetParam();
    OpenStore s;
    const auto id = made(s);
    made(s, "Other"); // never touched by the sequence
    // run() gives an empty optional on success, hence ASSERT_FALSE. A failing preparation ends the
    // test here, since the judged operation would otherwise start from the wrong state.
    for (Op op : c.before)
        ASSERT_FALSE(run(s, op, id)) << phrase(op);
    // Taken after the preparing steps, so that a later difference can only come from the judged
    // operation.
    const std::string before = librarytest::contentDigest(s, {"session"});

    const auto refusal = run(s, c.op, id);
    if (c.code < 0) {
        EXPECT_FALSE(refusal) << refusal->message;
        return;
    }
    // Has to stop the test when there is no refusal, because the lines below dereference it.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, c.code);
    // For TrashTwice the whole message is "The session was not deleted: the session is not in the
    // library".
    EXPECT_EQ(refusal->message, std::string(phrase(c.op)) + ": " + c.reason);
    EXPECT_EQ(librarytest::contentDigest(s, {"session"}), before);
    ASSERT_FALSE(s.records->empty());
    EXPECT_EQ(s.records->back(), refusal->message) << "logged once, without a detail";
}

// A deleted session can still be found, renamed, restored and removed, but not trashed again or
// opened; a live one can be removed without being trashed first. After removal every operation is
// refused with code 1. The name of a case becomes the suffix of its test, so it has to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SessionLifeCycle,
    ::testing::Values(
        LifeCase{"TrashTwice", {Op::trash}, Op::trash, 1, kGone},
        LifeCase{"RestoreLive", {}, Op::restore, 1, kNotDeleted},
        LifeCase{"OpenDeleted", {Op::trash}, Op::noteOpened, 1, kGone},
        LifeCase{"RestoreDeleted", {Op::trash}, Op::restore, -1, ""},
        LifeCase{"RestoreTwice", {Op::trash, Op::restore}, Op::restore, 1, kNotDeleted},
        LifeCase{"OpenRestored", {Op::trash, Op::restore}, Op::noteOpened, -1, ""},
        LifeCase{"FindDeleted", {Op::trash}, Op::find, -1, ""},
        LifeCase{"RenameDeleted", {Op::trash}, Op::rename, -1, ""},
        LifeCase{"RenameToItsOwnName", {}, Op::rename, -1, ""},
        LifeCase{"RemoveLive", {}, Op::remove, -1, ""},
        LifeCase{"RemoveDeleted", {Op::trash}, Op::remove, -1, ""},
        LifeCase{"RemoveTwice", {Op::remove}, Op::remove, 1, kGone},
        LifeCase{"FindRemoved", {Op::remove}, Op::find, 1, kGone},
        LifeCase{"OpenRemoved", {Op::remove}, Op::noteOpened, 1, kGone},
        LifeCase{"TrashRemoved", {Op::remove}, Op::trash, 1, kGone},
        LifeCase{"RestoreRemoved", {Op::remove}, Op::restore, 1, kNotDeleted},
        LifeCase{"RenameRemoved", {Op::remove}, Op::rename, 1, kGone},
        LifeCase{"AuthorRemoved", {Op::remove}, Op::author, 1, kGone},
        LifeCase{"UnitRemoved", {Op::remove}, Op::unit, 1, kGone},
        LifeCase{"NotesRemoved", {Op::remove}, Op::notes, 1, kGone},
        LifeCase{"CabRemoved", {Op::remove}, Op::cab, 1, kGone}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sessions, CreateTrimsAndReadsBackAsStored)
{
    OpenStore s;
    auto id = s.lib().createSession("The session was not created", "  Room A \t", "\tMe ", "in");
    ASSERT_TRUE(succeeded(id));
    auto found = s.lib().findSession("The session could not be read", id.value());
    ASSERT_TRUE(succeeded(found));
    // Refers into found, which has to stay alive to the end of the test. It keeps the values read
    // before the session is opened below.
    const Session& got = found.value();
    EXPECT_EQ(got.id, id.value());
    EXPECT_EQ(got.name, "Room A");
    EXPECT_EQ(got.author, "Me");
    EXPECT_EQ(got.distanceUnit, "in");
    EXPECT_FALSE(got.rigId);
    EXPECT_EQ(got.lastTakeNumber, 0);
    EXPECT_FALSE(got.lastOpenedAt);
    EXPECT_FALSE(got.deletedAt);
    EXPECT_FALSE(got.notes);
    EXPECT_FALSE(got.exportCab);
    // Unix time in seconds is near 1.7 thousand million and would fail this bound; in milliseconds
    // it passes.
    EXPECT_GT(got.createdAt, 1'600'000'000'000);
    // A new session carries the same stamp in both fields, so an equal pair means it has not been
    // changed since.
    EXPECT_EQ(got.updatedAt, got.createdAt);

    auto opened = s.lib().noteOpened("The session could not be opened", id.value());
    ASSERT_TRUE(succeeded(opened));
    ASSERT_TRUE(opened.value().lastOpenedAt);
    // Not strictly greater, because creation and opening can fall on the same clock tick.
    EXPECT_GE(*opened.value().lastOpenedAt, got.createdAt);
}

// The two bad units are refused differently: "ft" is unknown and gives code 2, while "mm" is a
// known unit that sessions are not offered and gives code 3.
TEST(Sessions, CreateRefusesWhatCannotBeKept)
{
    struct Case
    {
        const char* name;
        const char* author;
        const char* unit;
        std::int32_t code;
        const char* reason;
    };
    // The cases hold a bare pointer into this string, so it has to outlive them and stay
    // unchanged.
    const std::string longName(201, 'x');
    const std::vector<Case> cases = {
        {" \t ", "Me", "cm", 2, "the session name is empty"},
        {"Room", "\t", "cm", 2, "the author is empty"},
        {"Room", "Me", "ft", 2, "unknown length_unit 'ft'"},
        {"Room", "Me", "mm", 3, "the distance unit is not one a session is offered"},
        {longName.c_str(), "Me", "cm", 3, "a value is outside what the library accepts"},
    };
    OpenStore s;
    for (const Case& c : cases) {
        EXPECT_TRUE(refused(s.lib().createSession("The session was not created", c.name, c.author, c.unit), c.code,
                            "The session was not created", c.reason))
            << c.reason;
    }
    // No refused creation may leave a row behind, and none of the cases succeeds.
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM session"), 0);
}

TEST(Sessions, LiveSessionsListTheLastOpenedFirstThenTheNeverOpenedNewestFirst)
{
    OpenStore s;
    const auto a = made(s, "A");
    const auto b = made(s, "B");
    const auto c = made(s, "C");
    const auto d = made(s, "D");
    const auto e = made(s, "E");
    const auto f = made(s, "F");
    // Fixed stamps replace the real ones, which could coincide when sessions are made in quick
    // succession. A and B get the oldest creation stamp, so sorting by creation alone would put
    // them last. F has the latest opening and would come first if deleted sessions were not left
    // out.
    s.exec("UPDATE session SET last_opened_at = 10, created_at = 1 WHERE name = 'A';"
           "UPDATE session SET last_opened_at = 20, created_at = 1 WHERE name = 'B';"
           "UPDATE session SET created_at = 7 WHERE name = 'C';"
           "UPDATE session SET created_at = 9 WHERE name = 'D';"
           "UPDATE session SET created_at = 9 WHERE name = 'E';"
           "UPDATE session SET last_opened_at = 30, deleted_at = 40 WHERE name = 'F';");
    auto listed = s.lib().listSessions("The sessions could not be read");
    ASSERT_TRUE(succeeded(listed));
    std::vector<Id<SessionTag>> order;
    for (const Session& x : listed.value())
        order.push_back(x.id);
    // Equal creation stamps fall back on the id, newest first; F is deleted.
    EXPECT_EQ(order, (std::vector<Id<SessionTag>>{b, a, e, d, c}));
    (void)f;

    // Opening A moves it to the front.
    ASSERT_TRUE(succeeded(s.lib().noteOpened("The session could not be opened", a)));
    // The opening stamp is now the current time, far above B's 20, so A overtakes B.
    listed = s.lib().listSessions("The sessions could not be read");
    ASSERT_TRUE(succeeded(listed));
    EXPECT_EQ(listed.value().front().id, a);
}

TEST(Sessions, DeletedSessionsShowTheirTakesAndTheBytesOfAllTheirAudio)
{
    OpenStore s;
    // The SQL below names the sessions by number, so this order matters: Full is 1, Empty is 2 and
    // Live is 3. The same holds for takes, channels and audio, whose ids follow the order of their
    // inserts: channel 4 belongs to Full's second take and channel 3 to Live's only one.
    const auto full = made(s, "Full");
    const auto empty = made(s, "Empty");
    const auto live = made(s, "Live");
    // Two takes of Full: one with a raw recording and an IR on each of two
    // channels, one imported IR; Live has audio that must not be counted.
    s.exec("INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) VALUES "
           "(1, 1, 1, 1700000000000, '0.1.0', 'Interface');"
           "INSERT INTO take (session_id, number, source_id, captured_at, app_version) VALUES "
           "(1, 2, 2, 1700000000000, '0.1.0');"
           "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface) VALUES "
           "(3, 1, 1, 1700000000000, '0.1.0', 'Interface');"
           "INSERT INTO take_channel (take_id, ordinal, slot_id, radius_mm, aim_deg, angle_deg, input_channel) "
           "VALUES (1, 1, 1, 20.0, 0.0, 90.0, 1), (1, 2, 2, 40.0, 0.0, 90.0, 2), (3, 1, 1, 20.0, 0.0, 90.0, 1);"
           "INSERT INTO take_channel (take_id, ordinal, source_file_name) VALUES (2, 1, 'cab.wav');"
           "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES "
           "(1, 1, 1, 48000, 1000), (1, 2, 1, 48000, 10), (2, 1, 1, 48000, 1000), (2, 2, 1, 48000, 12),"
           "(4, 2, 1, 44100, 7), (3, 2, 1, 48000, 99);"
           "INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(4000)), (2, zeroblob(40)),"
           "(3, zeroblob(4000)), (4, zeroblob(48)), (5, zeroblob(28)), (6, zeroblob(396));"
           "UPDATE session SET deleted_at = 100 WHERE id = 1;"
           "UPDATE session SET deleted_at = 200 WHERE id = 2;");
    auto trash = s.lib().listTrash("The deleted sessions could not be read");
    ASSERT_TRUE(succeeded(trash));
    ASSERT_EQ(trash.value().size(), 2u);
    const DeletedSession& first = trash.value()[0];
    const DeletedSession& second = trash.value()[1];
    // The latest deletion comes first: Empty was deleted at 200 and Full at 100, although Full is
    // the older session.
    EXPECT_EQ(first.id, empty);
    EXPECT_EQ(first.name, "Empty");
    EXPECT_EQ(first.deletedAt, 200);
    // A session without takes still has to be listed, with zeros for its count and size.
    EXPECT_EQ(first.takes, 0);
    EXPECT_EQ(first.bytes, 0);
    EXPECT_EQ(second.id, full);
    // Full has five audio rows spread over three channels, so counting takes across the joined
    // rows would give 5 instead of 2.
    EXPECT_EQ(second.takes, 2);
    // The sizes of the sample blobs, four bytes to a frame here, add up to 8116. Live's 396 bytes
    // would make it 8512.
    EXPECT_EQ(second.bytes, 4000 + 40 + 4000 + 48 + 28);
    (void)live;
}

TEST(Sessions, NotesAndTheCabWordAreTrimmedAndBounded)
{
    struct Case
    {
        bool cab; // else the notes
        std::string input;
        const char* stored; // nullptr: NULL
        std::int32_t code;  // -1: succeeds
        const char* reason;
    };
    // Blanks and line breaks go from both ends but stay inside the notes, and a text with nothing
    // left is stored as NULL. The cab word passes at 32 characters and fails at 33. The 33
    // underscores break both the length and the character rule and expect the length reason, which
    // fixes the order of the two checks.
    const std::vector<Case> cases = {
        {false, " a \n", "a", -1, ""},
        {false, "\r\n  \t", nullptr, -1, ""},
        {false, "first line\n\tsecond", "first line\n\tsecond", -1, ""},
        {false, std::string(20001, 'n'), nullptr, 3, "a value is outside what the library accepts"},
        {true, " or-412 \r\n", "or-412", -1, ""},
        {true, std::string(32, 'a'), "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", -1, ""},
        {true, "", nullptr, -1, ""},
        {true, std::string(33, 'a'), nullptr, 2, "the cab's name for the files is longer than 32 characters"},
        {true, std::string(33, '_'), nullptr, 2, "the cab's name for the files is longer than 32 characters"},
        {true, "or_412", nullptr, 2, "the cab's name for the files takes letters, digits and dashes only"},
        {true, "or 412", nullptr, 2, "the cab's name for the files takes letters, digits and dashes only"},
        {true, "caf\xc3\xa9", nullptr, 2, "the cab's name for the files takes letters, digits and dashes only"},
    };
    OpenStore s;
    const auto id = made(s);
    for (const Case& c : cases) {
        // Cut short because one of the inputs is 20001 characters long.
        SCOPED_TRACE(c.input.substr(0, 40));
        // Start from a stored value, so that clearing and refusing both show.
        s.exec("UPDATE session SET notes = 'old', export_cab = 'old' WHERE id = 1");
        const char* what = c.cab ? "The cab's name was not saved" : "The notes were not saved";
        // Both setters have to return compatible types for this conditional expression to compile.
        auto result = c.cab ? s.lib().setExportCab(what, id, c.input) : s.lib().setNotes(what, id, c.input);
        // Read straight from the row and not through the library, so the check does not depend on
        // how the library reads the value back. A null column comes back as the text "NULL".
        const auto stored = s.texts(std::string("SELECT ") + (c.cab ? "export_cab" : "notes")
                                    + " AS n FROM session WHERE id = 1");
        if (c.code < 0) {
            EXPECT_TRUE(succeeded(result));
            EXPECT_EQ(stored, std::vector<std::string>{c.stored != nullptr ? c.stored : "NULL"});
        } else {
            EXPECT_TRUE(refused(result, c.code, what, c.reason));
            EXPECT_EQ(stored, std::vector<std::string>{"old"});
        }
    }
}

TEST(Sessions, DistanceUnitAuthorAndNameChanges)
{
    OpenStore s;
    const auto id = made(s);
    Library& lib = s.lib();
    EXPECT_TRUE(refused(lib.setDistanceUnit("The distance unit was not saved", id, "mm"), 3,
                        "The distance unit was not saved", "the distance unit is not one a session is offered"));
    EXPECT_TRUE(refused(lib.setDistanceUnit("The distance unit was not saved", id, "ft"), 2,
                        "The distance unit was not saved", "unknown length_unit 'ft'"));
    EXPECT_TRUE(succeeded(lib.setDistanceUnit("The distance unit was not saved", id, "in")));
    EXPECT_TRUE(refused(lib.setAuthor("The author was not saved", id, " \t"), 2, "The author was not saved",
                        "the author is empty"));
    EXPECT_TRUE(succeeded(lib.setAuthor("The author was not saved", id, " Someone Else\t")));
    EXPECT_TRUE(refused(lib.renameSession("The session was not renamed", id, ""), 2, "The session was not renamed",
                        "the session name is empty"));
    EXPECT_TRUE(succeeded(lib.renameSession("The session was not renamed", id, "Room B ")));
    // Each field saw its refused attempts before the accepted one, so this read shows the last
    // accepted values, trimmed at the ends with the inner blanks kept.
    auto found = lib.findSession("The session could not be read", id);
    ASSERT_TRUE(succeeded(found));
    EXPECT_EQ(found.value().distanceUnit, "in");
    EXPECT_EQ(found.value().author, "Someone Else");
    EXPECT_EQ(found.value().name, "Room B");
}

TEST(Sessions, RemovingASessionTakesEverythingItOwns)
{
    OpenStore s;
    const auto id = made(s);
    made(s, "Kept");
    // The session names a rig that names the session in turn, and the take names the same rig, so
    // removal has to cope with rows that refer to each other in both directions.
    s.exec("INSERT INTO rig (session_id, cab_back_id) VALUES (1, 2);"
           "UPDATE session SET rig_id = 1 WHERE id = 1;"
           "INSERT INTO take (session_id, number, source_id, captured_at, app_version, interface, rig_id) VALUES "
           "(1, 1, 1, 1700000000000, '0.1.0', 'Interface', 1);"
           "INSERT INTO take_channel (take_id, ordinal, slot_id, distance_mm, distance_unit_id, input_channel) "
           "VALUES (1, 1, 6, 500.0, 2, 1);"
           "INSERT INTO audio (channel_id, role_id, format_id, sample_rate, frames) VALUES (1, 2, 1, 48000, 2);"
           "INSERT INTO audio_data (audio_id, samples) VALUES (1, zeroblob(8));"
           "INSERT INTO session_scan (session_id, slot_id, start_mm, current_mm, step_mm) VALUES (1, 1, 0, 0, 5);");
    ASSERT_TRUE(succeeded(s.lib().removeSession("The session was not deleted for good", id)));
    // Packs five counts into one number. 1000 means that only the session Kept is left; a
    // surviving rig would give 1100, a take 1010, and an audio blob or a scan 1001.
    EXPECT_EQ(s.integer("SELECT (SELECT count(*) FROM session) * 1000 + (SELECT count(*) FROM rig) * 100 + "
                        "(SELECT count(*) FROM take) * 10 + (SELECT count(*) FROM audio_data) + "
                        "(SELECT count(*) FROM session_scan) AS n"),
              1000);
}

TEST(Sessions, StoredValuesBeyondWhatARowMayHoldAreDamage)
{
    OpenStore s;
    made(s);
    // One more than a signed 32-bit integer can hold. SQLite stores integers in up to 64 bits, so
    // the write succeeds and the range has to be checked on reading.
    s.exec("UPDATE session SET last_take_number = 2147483648");
    EXPECT_TRUE(refused(s.lib().listSessions("The sessions could not be read"), 6, "The sessions could not be read",
                        "a stored value is out of range (last_take_number)"));

    OpenStore t(librarytest::scratchDir() / "unit.db");
    made(t);
    t.exec("DROP TRIGGER session_unit_update; PRAGMA foreign_keys = OFF;"
           "UPDATE session SET distance_unit_id = 99; PRAGMA foreign_keys = ON;");
    // Id 1 is the only session in this store.
    EXPECT_TRUE(refused(t.lib().findSession("The session could not be read", Id<SessionTag>(1)), 6,
                        "The session could not be read", "a row names an unknown length_unit"));
}
