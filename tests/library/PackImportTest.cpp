// Writing pack records: the author's card kept between builds.

#include "OpenStore.h"

#include "library/PackRepository.h"

#include <gtest/gtest.h>

using namespace tarn::library;
using librarytest::contentDigest;
using librarytest::OpenStore;
using librarytest::refused;
using librarytest::succeeded;

namespace {

constexpr const char* kKeep = "The pack's card was not kept";

std::int64_t addSession(OpenStore& s)
{
    s.exec("INSERT INTO session (name, author, distance_unit_id) VALUES ('Cab day', 'Ada', 2)");
    return s.integer("SELECT max(id) AS n FROM session");
}

} // namespace

TEST(KeepCard, FirstBuildGetsAFreshUidAndRevisionOneThenTheUidStaysAndTheRevisionRises)
{
    OpenStore s;
    const Id<SessionTag> session(addSession(s));
    const Id<SessionTag> other(addSession(s));
    PackCard given{{}, "Blue Room", "Free for any use", std::nullopt, "Shot at noon", 0};
    given.uid.fill(0xab); // never read
    given.lastRevision = 41;

    auto first = s.store->packs.keepCard(kKeep, session, given);
    ASSERT_TRUE(succeeded(first));
    EXPECT_EQ(first.value().lastRevision, 1);
    EXPECT_NE(first.value().uid, given.uid);
    EXPECT_EQ(s.integer("SELECT length(pack_uid) AS n FROM pack_card"), 16);

    // Another session's card has a uid of its own.
    auto another = s.store->packs.keepCard(kKeep, other, given);
    ASSERT_TRUE(succeeded(another));
    EXPECT_NE(another.value().uid, first.value().uid);

    const PackCard changed{{}, "Blue Room II", "CC BY 4.0", "Thanks to the band", std::nullopt, 0};
    auto second = s.store->packs.keepCard(kKeep, session, changed);
    ASSERT_TRUE(succeeded(second));
    EXPECT_EQ(second.value(), (PackCard{first.value().uid, "Blue Room II", "CC BY 4.0", "Thanks to the band",
                                        std::nullopt, 2}));
    EXPECT_EQ(s.store->packs.card("The pack's card could not be read", session).value(), second.value());

    // A card the schema refuses (a blank at the title's end) keeps nothing:
    // the revision stays where it was.
    const PackCard blank{{}, "Blue Room ", "CC BY 4.0", std::nullopt, std::nullopt, 0};
    auto refusedWrite = s.store->packs.keepCard(kKeep, session, blank);
    ASSERT_FALSE(refusedWrite.ok());
    EXPECT_EQ(refusedWrite.refusal().code, 3);
    EXPECT_EQ(s.store->packs.card("x", session).value()->lastRevision, 2);
}

TEST(KeepCard, ASessionOpenedFromAPackIsRefusedAndNothingIsWritten)
{
    OpenStore s;
    const auto id = addSession(s);
    s.exec("INSERT INTO pack_origin (session_id, content_sha256, pack_uid, revision, title, author, licence, "
           "made_with_version, made_at, file_name) VALUES (" + std::to_string(id)
           + ", zeroblob(32), zeroblob(16), 1, 'P', 'A', 'L', '1', 1, 'p.ferrowpack')");
    const auto before = contentDigest(s, {"session", "pack_card", "pack_origin"});
    EXPECT_TRUE(refused(s.store->packs.keepCard(kKeep, Id<SessionTag>(id), PackCard{{}, "T", "L", {}, {}, 0}), 3, kKeep,
                        "a session opened from a pack is not packed again"));
    EXPECT_EQ(contentDigest(s, {"session", "pack_card", "pack_origin"}), before);
}
