// The gear catalogs: adding, listing, renaming and removing entries, the
// cabinets' stock setups, the lookup lists and the id-to-name maps.

#include "OpenStore.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// Goes through the library's own list call, so the names come back in the order the library lists
// them. A refused read is recorded as a failure but does not stop the test, and the caller then
// gets an empty vector.
template <class Tag>
std::vector<std::string> names(OpenStore& s)
{
    auto listed = s.lib().models<Tag>("The list could not be read");
    EXPECT_TRUE(succeeded(listed));
    std::vector<std::string> out;
    if (listed.ok())
        for (const auto& e : listed.value())
            out.push_back(e.name);
    return out;
}

// Reads the id with plain SQL, not through the library, so a check against it does not depend on
// the calls under test. The name is pasted between single quotes, so it must not contain one
// itself.
template <class Tag>
Id<Tag> idOf(OpenStore& s, const std::string& name)
{
    const std::string table(CatalogKind<Tag>::table);
    return Id<Tag>(s.integer("SELECT id AS n FROM " + table + " WHERE name = '" + name + "'"));
}

} // namespace

TEST(Catalog, ANewLibraryHoldsTheFactoryListsAndStockSetups)
{
    OpenStore s;
    auto mics = s.lib().models<MicModelTag>("The list could not be read");
    auto speakers = s.lib().models<SpeakerModelTag>("The list could not be read");
    auto cabs = s.lib().models<CabModelTag>("The list could not be read");
    auto amps = s.lib().models<AmpModelTag>("The list could not be read");
    // This has to be an ASSERT, because value() is read from each list on the next lines.
    ASSERT_TRUE(mics.ok() && speakers.ok() && cabs.ok() && amps.ok());
    EXPECT_EQ(mics.value().size(), 35u);
    EXPECT_EQ(speakers.value().size(), 22u);
    EXPECT_EQ(cabs.value().size(), 20u);
    // The amp list starts empty, unlike the other three, so a test can fill it and know its whole
    // content.
    EXPECT_TRUE(amps.value().empty());
    for (const auto& e : cabs.value())
        EXPECT_TRUE(e.factory) << e.name;

    auto setups = s.lib().cabSetups("The cabinets' stock setups could not be read");
    ASSERT_TRUE(succeeded(setups));
    ASSERT_EQ(setups.value().size(), 20u);
    // Strictly rising ids also rule out a cabinet appearing twice. The checks below that take the
    // front, the back and index 13 depend on this order.
    for (std::size_t i = 1; i < setups.value().size(); ++i)
        EXPECT_LT(setups.value()[i - 1].id, setups.value()[i].id);
    const CabSetup& first = setups.value().front(); // Orange PPC212V
    EXPECT_EQ(first.instrument, "guitar");
    EXPECT_EQ(first.enclosure, "cabinet");
    EXPECT_EQ(first.speakerCount, 2);
    EXPECT_EQ(first.speakerSize, 12.0);
    // Looked up by name, so the expectation does not depend on the number the speaker was given.
    EXPECT_EQ(first.speakerModel, idOf<SpeakerModelTag>(s, "Neo Creamback"));
    EXPECT_EQ(first.back, "open");
    EXPECT_EQ(first.tweeter, false);
    const CabSetup& last = setups.value().back(); // Ampeg SVT-410HLF
    EXPECT_EQ(last.instrument, "bass");
    EXPECT_EQ(last.speakerSize, 10.0);
    EXPECT_FALSE(last.speakerModel);
    EXPECT_EQ(last.back, "closed");
    EXPECT_EQ(last.tweeter, true);
    const CabSetup& friedman = setups.value()[13];
    // A setup may leave out its enclosure back or its speaker. That is a state of its own,
    // distinct from "open" or "closed".
    EXPECT_FALSE(friedman.back);
    EXPECT_FALSE(friedman.speakerModel);

    auto instruments = s.lib().lookup("The list could not be read", CodeTable::instrument);
    ASSERT_TRUE(succeeded(instruments));
    ASSERT_EQ(instruments.value().size(), 2u);
    EXPECT_EQ(instruments.value()[0].code, "guitar");
    // Guitar precedes bass although it comes later in the alphabet, so this list does not follow
    // the order of its codes.
    EXPECT_EQ(instruments.value()[0].sort, 1);
    EXPECT_EQ(instruments.value()[1].code, "bass");
    auto rooms = s.lib().lookup("The list could not be read", CodeTable::roomKind);
    ASSERT_TRUE(succeeded(rooms));
    EXPECT_EQ(rooms.value().size(), 7u);
    EXPECT_EQ(rooms.value()[2].label, "iso booth");

    auto sizes = s.lib().speakerSizes("The speaker sizes could not be read");
    ASSERT_TRUE(succeeded(sizes));
    std::vector<double> inches;
    for (const auto& z : sizes.value())
        inches.push_back(z.inches);
    // Comparing doubles for equality is sound here, since 6.5 and the whole numbers are held
    // exactly in binary.
    EXPECT_EQ(inches, (std::vector<double>{6.5, 8.0, 10.0, 12.0, 15.0, 18.0}));
    EXPECT_EQ(sizes.value()[0].label, "6.5\"");
}

TEST(Catalog, ListsInNameOrderWithoutRegardToCase)
{
    OpenStore s;
    // Added out of order on purpose. Sorting by byte value would give A, C, a2, b, because
    // capitals come before small letters, so only a comparison that ignores case yields the list
    // expected below.
    for (const char* name : {"b", "A", "C", "a2"})
        ASSERT_TRUE(succeeded(s.lib().addModel<AmpModelTag>("The amp was not added", name)));
    EXPECT_EQ(names<AmpModelTag>(s), (std::vector<std::string>{"A", "a2", "b", "C"}));
}

TEST(Catalog, AddingTrimsAndRefusesATakenOrEmptyName)
{
    struct Case
    {
        std::string name;
        std::int32_t code; // -1: added
        const char* reason;
    };
    // The first row shows that trimming happens before the comparison: without its spaces and tab
    // the name equals a factory entry. The next two differ from that entry only in case. The
    // accented row is accepted because its last letter is a two-byte UTF-8 character, not an "e".
    const std::vector<Case> cases = {
        {"  Alnico Blue\t", 4, "the name is taken"},
        {"alnico blue", 4, "the name is taken"},
        {"ALNICO BLUE", 4, "the name is taken"},
        {" \t ", 2, "the name is empty"},
        {std::string(201, 's'), 3, "a value is outside what the library accepts"},
        {"Alnico Blu\xc3\xa9", -1, ""},  // differs by a letter outside A to Z
        {" Fresh Speaker ", -1, ""},
    };
    // One store serves all rows, so an accepted row stays in the table for the rows after it.
    OpenStore s;
    const char* what = "The speaker was not added";
    for (const Case& c : cases) {
        // Names the row in a failure message, cut to 30 characters so that the 201-character name
        // does not fill the output.
        SCOPED_TRACE(c.name.substr(0, 30));
        // Counted again for each row, because accepted rows make the table grow.
        const auto before = s.integer("SELECT count(*) AS n FROM speaker_model");
        auto added = s.lib().addModel<SpeakerModelTag>(what, c.name);
        if (c.code >= 0) {
            EXPECT_TRUE(refused(added, c.code, what, c.reason));
            EXPECT_EQ(s.integer("SELECT count(*) AS n FROM speaker_model"), before);
        } else {
            ASSERT_TRUE(succeeded(added));
            // An entry added through the library is marked as not factory, unlike the cabinets of
            // a new library.
            EXPECT_EQ(s.integer("SELECT factory AS n FROM speaker_model WHERE id = "
                                + std::to_string(added.value().value)),
                      0);
        }
    }
    const auto listed = names<SpeakerModelTag>(s);
    // The row was given with a space on both sides, so finding it without them proves that the
    // trimmed form is what was stored.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Fresh Speaker"), listed.end());
    // A microphone is added under its own phrase and kind.
    EXPECT_TRUE(refused(s.lib().addModel<MicModelTag>("The microphone was not added", "shure sm57"), 4,
                        "The microphone was not added", "the name is taken"));
}

TEST(Catalog, RenameCorrectsTheNameUnderTheSameId)
{
    OpenStore s;
    Library& lib = s.lib();
    const char* what = "The name was not changed";
    const auto blue = idOf<SpeakerModelTag>(s, "Alnico Blue");
    // The new name differs from the old only in case. The taken-name rule must not count the entry
    // being renamed, or a correction like this would be refused as a duplicate of itself.
    EXPECT_TRUE(succeeded(lib.renameModel<SpeakerModelTag>(what, blue, "alnico blue")));
    EXPECT_EQ(idOf<SpeakerModelTag>(s, "alnico blue"), blue);
    // Differs only in case from the factory speaker V30, so another entry's name is protected
    // regardless of case.
    EXPECT_TRUE(refused(lib.renameModel<SpeakerModelTag>(what, blue, "v30"), 4, what, "the name is taken"));
    EXPECT_TRUE(refused(lib.renameModel<SpeakerModelTag>(what, blue, "\t"), 2, what, "the name is empty"));

    // A factory cabinet that a rig uses keeps its id: the rig now names it so.
    s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('S', 'A', 2);"
           "INSERT INTO rig (session_id, cab_model_id) VALUES (1, 4);");
    // The rig stores the cabinet's id, not its name, so the join below finds the new name without
    // any change to the rig.
    EXPECT_TRUE(succeeded(lib.renameModel<CabModelTag>(what, Id<CabModelTag>(4), "My 1960A")));
    EXPECT_EQ(s.texts("SELECT c.name AS n FROM rig JOIN cab_model AS c ON c.id = rig.cab_model_id"),
              std::vector<std::string>{"My 1960A"});

    // No such entry: the empty name is refused first, then the missing row.
    EXPECT_TRUE(refused(lib.renameModel<AmpModelTag>(what, Id<AmpModelTag>(77), ""), 2, what, "the name is empty"));
    // The same missing id with a usable name gets past the name check and is refused with code 1
    // instead of 2.
    EXPECT_TRUE(refused(lib.renameModel<AmpModelTag>(what, Id<AmpModelTag>(77), "Plexi"), 1, what,
                        "the amp is not in the list"));
}

TEST(Catalog, RemoveRefusesAnEntryInUseAnywhereAndClearsStockSpeakers)
{
    OpenStore s;
    Library& lib = s.lib();
    const char* what = "The entry was not removed";
    // A cabinet used only by the rig of a session in Deleted sessions.
    s.exec("INSERT INTO session (name, author, distance_unit_id, deleted_at) VALUES ('Gone', 'A', 2, 5);"
           "INSERT INTO rig (session_id, cab_model_id) VALUES (1, 3);");
    // Taken over both tables before the attempt, so a refused removal that altered the cabinet or
    // the rig would show up as a different digest.
    const std::string before = librarytest::contentDigest(s, {"cab_model", "rig"});
    EXPECT_TRUE(refused(lib.removeModel<CabModelTag>(what, Id<CabModelTag>(3)), 5, what,
                        "the cabinet is used by a take or a rig"));
    EXPECT_EQ(librarytest::contentDigest(s, {"cab_model", "rig"}), before);

    // A factory cabinet nothing names goes for good.
    EXPECT_TRUE(succeeded(lib.removeModel<CabModelTag>(what, Id<CabModelTag>(1))));
    EXPECT_TRUE(refused(lib.removeModel<CabModelTag>(what, Id<CabModelTag>(1)), 1, what,
                        "the cabinet is not in the list"));
    // The 20 factory cabinets less the one just removed. The refused removal of cabinet 3 took
    // nothing away.
    EXPECT_EQ(names<CabModelTag>(s).size(), 19u);

    // V30, named only in stock setups, goes and leaves those setups without a speaker.
    const auto v30 = idOf<SpeakerModelTag>(s, "V30");
    // Being named in a stock setup does not count as use, whereas being named by a rig does.
    EXPECT_TRUE(succeeded(lib.removeModel<SpeakerModelTag>(what, v30)));
    auto setups = lib.cabSetups("The cabinets' stock setups could not be read");
    ASSERT_TRUE(succeeded(setups));
    const CabSetup& ppc212 = setups.value().front(); // id 2 now leads
    EXPECT_EQ(ppc212.id, Id<CabModelTag>(2));
    EXPECT_FALSE(ppc212.speakerModel);
    // Only the link to the speaker is cleared; the rest of the setup, such as the count of 2,
    // stays.
    EXPECT_EQ(ppc212.speakerCount, 2);

    // A speaker that a take's rig names cannot go; nor a microphone on a channel (through the schema).
    s.exec("INSERT INTO rig (session_id, speaker_model_id) VALUES (1, 2);");
    EXPECT_TRUE(refused(lib.removeModel<SpeakerModelTag>(what, Id<SpeakerModelTag>(2)), 5, what,
                        "the speaker is used by a take or a rig"));
}

TEST(Catalog, AUserCabinetStatesNoStockSetup)
{
    OpenStore s;
    auto added = s.lib().addModel<CabModelTag>("The cabinet was not added", "Home 1x12");
    ASSERT_TRUE(succeeded(added));
    auto setups = s.lib().cabSetups("The cabinets' stock setups could not be read");
    ASSERT_TRUE(succeeded(setups));
    // The setups run in id order and this cabinet was added last, so it is expected at the back.
    // It is listed even though it has no setup to state.
    const CabSetup& mine = setups.value().back();
    EXPECT_EQ(mine.id, added.value());
    // The chain is true as soon as one field holds something, so this single check requires all
    // seven to be unset.
    EXPECT_FALSE(mine.instrument || mine.enclosure || mine.speakerCount || mine.speakerSize || mine.speakerModel
                 || mine.back || mine.tweeter);
}

TEST(Catalog, StoredSortsAndCountsBeyond32BitsAreDamage)
{
    OpenStore s;
    // Each number lies just outside what 32 bits can hold, and a plain narrowing would hide it:
    // 4294967296 would become 0, -2147483649 would become 2147483647 and 2147483648 would become
    // -2147483648. Check constraints are switched off only around the speaker_count update, so
    // that the table accepts it, and are back on before the library reads.
    s.exec("UPDATE instrument SET sort = 4294967296 WHERE code = 'bass';"
           "UPDATE speaker_size SET sort = -2147483649 WHERE inches = 8.0;"
           "PRAGMA ignore_check_constraints = ON; UPDATE cab_model SET speaker_count = 2147483648 WHERE id = 5;"
           "PRAGMA ignore_check_constraints = OFF;");
    // One bad row refuses the whole list instead of being skipped, and the reason names the column
    // at fault.
    EXPECT_TRUE(refused(s.lib().lookup("The list could not be read", CodeTable::instrument), 6,
                        "The list could not be read", "a stored value is out of range (sort)"));
    EXPECT_TRUE(refused(s.lib().speakerSizes("The speaker sizes could not be read"), 6,
                        "The speaker sizes could not be read", "a stored value is out of range (sort)"));
    EXPECT_TRUE(refused(s.lib().cabSetups("The cabinets' stock setups could not be read"), 6,
                        "The cabinets' stock setups could not be read",
                        "a stored value is out of range (speaker_count)"));
}

TEST(Catalog, NameMapsReportARefusalInTheSlotAndKeepItOnSuccess)
{
    OpenStore s;
    std::optional<detail::Refusal> failure;
    detail::Refusal earlier;
    earlier.code = 99;
    // Seeded with a code of its own, so that it is visible whether a call replaced the content of
    // the slot or left it alone.
    failure = earlier;

    std::map<Id<MicModelTag>, std::string> mics;
    // Calling from a second thread is what provokes the refusal. The join follows at once, so the
    // captured map and slot are never used by two threads at the same time.
    std::thread([&] { mics = micModelNames(s.lib(), failure); }).join();
    EXPECT_TRUE(mics.empty());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, 11) << "the refusal replaced the one in the slot";
    // The caller's phrase and the reason are joined with a colon. The phrase comes from the
    // helper, since the test passes none.
    EXPECT_EQ(failure->message, "The list could not be read: the library is used from the message thread only");

    // Back on the test's own thread the call succeeds, with the earlier refusal still in the slot.
    // A caller can therefore run several lookups in a row and check for failure once at the end.
    const auto cabs = cabModelNames(s.lib(), failure);
    EXPECT_EQ(cabs.size(), 20u);
    EXPECT_EQ(cabs.at(Id<CabModelTag>(1)), "Orange PPC212V");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, 11) << "a success leaves the slot as it was";

    // The other half of the rule: a success does not fill an empty slot either.
    std::optional<detail::Refusal> none;
    EXPECT_EQ(micModelNames(s.lib(), none).at(Id<MicModelTag>(1)), "Shure SM57");
    EXPECT_FALSE(none);
}
