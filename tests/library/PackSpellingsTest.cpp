// Catalog entries named by a pack's words: found without regard to the case
// of A to Z or added, with the pack's spelling kept for the session.

#include "OpenStore.h"

#include "library/PackSpellings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

// Handed to onOwnerThread by both helpers below, so refusals raised inside the calls carry this
// text.
constexpr const char* kOpen = "The pack was not opened";

// A session opened from a pack, its origin written directly; `seal` tells
// one pack from another.
Id<SessionTag> packSession(OpenStore& s, std::uint8_t seal)
{
    s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Pack', 'Author', 2)");
    const auto id = s.integer("SELECT max(id) AS n FROM session");
    std::array<std::uint8_t, 32> digest{};
    // One differing byte is enough to give each pack a seal of its own; the rest of the origin row
    // is the same for every session made here.
    digest[0] = seal;
    korvex::sql::Statement st(s.db(), "INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, "
                                      "title, author, licence, made_with_version, made_at, file_name) VALUES (:id, "
                                      ":seal, zeroblob(16), 1, 'Pack', 'Author', 'Free', '1.0', 1700000000000, "
                                      "'pack.ferrowpack')");
    // The digest is bound as a span of bytes, so it is stored as a blob and not as text.
    st.bind(":id", id).bind(":seal", std::span<const std::uint8_t>(digest));
    st.run();
    return Id<SessionTag>(id);
}

// Runs on the store's owner thread because ensureEntry works directly on the database handle. The
// tag picks the catalog, and with it the spelling table: microphone, cabinet, speaker or amp.
template <class Tag>
Result<Id<Tag>> ensure(OpenStore& s, Id<SessionTag> session, std::string_view word)
{
    return s.store->onOwnerThread(kOpen, [&] { return detail::ensureEntry<Tag>(s.db(), session, word); });
}

// The reverse of ensure: from an entry back to the word that this session shows for it.
template <class Tag>
Result<std::string> shown(OpenStore& s, Id<SessionTag> session, Id<Tag> entry)
{
    return s.store->onOwnerThread(kOpen, [&] { return detail::shownName<Tag>(s.db(), session, entry); });
}

} // namespace

// Follows one microphone through its cases in order: first met in other capitals, met again in the
// same spelling, and met in a third spelling. The later steps rely on the spelling that the first
// one stored.
TEST(PackSpellings, AWordInOtherCapitalsNamesTheEntryAndIsKeptAsTheSessionsSpelling)
{
    OpenStore s;
    const auto pack = packSession(s, 1);
    const auto other = packSession(s, 2);
    // Counted before the lookup, so that an entry added by mistake would show.
    const auto mics = s.integer("SELECT count(*) AS n FROM mic_model");
    const auto sm57 = s.integer("SELECT id AS n FROM mic_model WHERE name = 'Shure SM57'");

    auto found = ensure<MicModelTag>(s, pack, "SHURE SM57");
    ASSERT_TRUE(succeeded(found));
    EXPECT_EQ(found.value().value, sm57);
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM mic_model"), mics) << "no new entry";
    EXPECT_EQ(s.texts("SELECT name AS n FROM pack_mic_spelling"), std::vector<std::string>{"SHURE SM57"});

    // The catalog and every other session keep the catalog's own word.
    EXPECT_EQ(s.texts("SELECT name AS n FROM mic_model WHERE id = " + std::to_string(sm57)),
              std::vector<std::string>{"Shure SM57"});
    EXPECT_EQ(shown(s, pack, Id<MicModelTag>(sm57)).value(), "SHURE SM57");
    // This session also comes from a pack, but has no spelling of its own for the entry, so the
    // catalog's word is shown.
    EXPECT_EQ(shown(s, other, Id<MicModelTag>(sm57)).value(), "Shure SM57");

    // The same word again for the same entry writes nothing.
    const auto before = s.totalChanges();
    auto again = ensure<MicModelTag>(s, pack, "SHURE SM57");
    ASSERT_TRUE(succeeded(again));
    EXPECT_EQ(again.value().value, sm57);
    EXPECT_EQ(s.totalChanges(), before);

    // Another spelling of an entry the session already spells is refused.
    EXPECT_TRUE(refused(ensure<MicModelTag>(s, pack, "shure sm57"), 2, kOpen,
                        "the pack spells 'shure sm57' in two ways"));
    // The refused word neither replaced the stored spelling nor added a row beside it.
    EXPECT_EQ(s.totalChanges(), before);
}

// Words that match no entry are added to the catalog. Three catalogs are tried: a plain new word,
// two words that differ only in an accented letter, and a word that the schema rejects.
TEST(PackSpellings, AWordTheCatalogLacksBecomesAUserEntryUnderThatWord)
{
    OpenStore s;
    const auto pack = packSession(s, 1);
    auto amp = ensure<AmpModelTag>(s, pack, "Blue Valve 50");
    ASSERT_TRUE(succeeded(amp));
    // The 0 after the slash is the factory flag, which marks the entry as the user's.
    EXPECT_EQ(s.texts("SELECT name || '/' || factory AS n FROM amp_model WHERE id = "
                      + std::to_string(amp.value().value)),
              std::vector<std::string>{"Blue Valve 50/0"});
    // The spelling is stored even though it equals the new entry's name; the session therefore
    // keeps its word if the entry is renamed later.
    EXPECT_EQ(s.texts("SELECT name AS n FROM pack_amp_spelling"), std::vector<std::string>{"Blue Valve 50"});

    // Case folding covers A to Z only: "É" and "é" are two entries.
    auto upper = ensure<SpeakerModelTag>(s, pack, "Éclat 12");
    auto lower = ensure<SpeakerModelTag>(s, pack, "éclat 12");
    ASSERT_TRUE(succeeded(upper));
    ASSERT_TRUE(succeeded(lower));
    // Both words went in for the same session without a refusal for two spellings, which also
    // shows that they count as separate entries.
    EXPECT_NE(upper.value(), lower.value());

    // A word the catalog refuses (a blank at one end) ends in the schema's rule.
    auto blank = ensure<CabModelTag>(s, pack, "Stack 412 ");
    ASSERT_FALSE(blank.ok());
    EXPECT_EQ(blank.refusal().code, 3);
}

TEST(PackSpellings, ARenamedEntryStillShowsThePacksWordInItsSession)
{
    OpenStore s;
    const auto pack = packSession(s, 1);
    // This session has no origin row and no spellings, so it shows whatever the catalog says at
    // the moment.
    s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Own', 'Author', 2)");
    const Id<SessionTag> own(s.integer("SELECT max(id) AS n FROM session"));
    auto cab = ensure<CabModelTag>(s, pack, "Stack 412");
    ASSERT_TRUE(succeeded(cab));
    ASSERT_TRUE(succeeded(s.lib().renameModel<CabModelTag>("The cabinet was not renamed", cab.value(), "My 4x12")));
    // The rename changes the catalog row only. The pack's session reads its stored spelling first
    // and so still shows "Stack 412".
    EXPECT_EQ(shown(s, pack, cab.value()).value(), "Stack 412");
    EXPECT_EQ(shown(s, own, cab.value()).value(), "My 4x12");
    // An id without a catalog row is refused with code 6; no empty name is returned for it.
    EXPECT_TRUE(refused(shown(s, pack, Id<CabModelTag>(999999)), 6, kOpen,
                        "a row names a catalog entry that is not there"));
}

// Speaker, amp and room are absent from the description and must stay absent in the rig, without
// any catalog entry or spelling being made for them.
TEST(PackSpellings, ARigStatingNoSpeakerOrAmpLooksUpOnlyItsCabinet)
{
    OpenStore s;
    const auto pack = packSession(s, 1);
    const tarn::pack::RigEntry description{"guitar", "combo", "BLUE COMBO", std::nullopt, std::nullopt,
                                           "solid_state", "open", std::nullopt, 1, 10.0, true};
    // The returned rig holds catalog ids in place of the words for cabinet, speaker and amp; the
    // other values are carried over as they are.
    auto rig = s.store->onOwnerThread(kOpen, [&] { return detail::rigOfPack(s.db(), pack, description); });
    ASSERT_TRUE(succeeded(rig));
    const Rig& r = rig.value();
    EXPECT_EQ(r.instrument, "guitar");
    EXPECT_EQ(r.enclosure, "combo");
    ASSERT_TRUE(r.cabModel);
    EXPECT_FALSE(r.speakerModel);
    EXPECT_FALSE(r.ampModel);
    EXPECT_EQ(r.ampType, "solid_state");
    EXPECT_EQ(r.back, "open");
    EXPECT_FALSE(r.room);
    EXPECT_EQ(r.speakerCount, 1);
    EXPECT_EQ(r.speakerSize, 10.0);
    EXPECT_EQ(r.tweeter, true);
    EXPECT_EQ(s.integer("SELECT count(*) AS n FROM pack_cab_spelling"), 1);
    // Counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(s.integer("SELECT (SELECT count(*) FROM pack_speaker_spelling) + "
                        "(SELECT count(*) FROM pack_amp_spelling) AS n"),
              0);
}
