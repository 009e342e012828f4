// A library that another process is writing: writes wait for the busy
// time-out and are refused with code 0, changing nothing; reads go on.

#include "OpenStore.h"
#include "TestFiles.h"

#include "kit/sql/SqliteApi.h"
#include "library/Migrations.h"

#include <gtest/gtest.h>

using namespace tarn::library;
using librarytest::OpenStore;
using librarytest::succeeded;

TEST(BusyLibrary, WritesAreRefusedAsBusyAndChangeNothingWhileReadsGoOn)
{
    const auto path = librarytest::scratchDir() / "library.db";
    {
        OpenStore made(path);
        ASSERT_TRUE(succeeded(made.lib().createSession("The session was not created", "Kept", "Me", "cm")));
    }
    // Another process holds "BEGIN IMMEDIATE" on the file until it is let go;
    // it starts while this process has no connection open.
    librarytest::Child writer(librarytest::holdWriteLock(path, false));
    char holding = 0;
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');

    OpenStore s(path);
    // The profile waits five seconds; a short wait shows the same refusal.
    sqlite3_busy_timeout(s.db().handle(), 50);
    const std::string before = librarytest::contentDigest(s, {"session", "rig", "speaker_model"});
    Library& lib = s.lib();
    const Id<SessionTag> kept(1);

    const auto busy = [](const auto& result) {
        return !result.ok() && result.refusal().code == 0 && result.refusal().sqliteCode == SQLITE_BUSY;
    };
    EXPECT_TRUE(busy(lib.createSession("The session was not created", "New", "Me", "cm")));
    EXPECT_TRUE(busy(lib.renameSession("The session was not renamed", kept, "Renamed")));
    EXPECT_TRUE(busy(lib.removeSession("The session was not deleted for good", kept)));
    EXPECT_TRUE(busy(lib.setRig("The rig was not saved", kept, Rig{})));
    EXPECT_TRUE(busy(lib.addModel<SpeakerModelTag>("The speaker was not added", "New speaker")));
    const auto refusal = lib.trashSession("The session was not deleted", kept);
    ASSERT_FALSE(refusal.ok());
    EXPECT_EQ(refusal.refusal().message,
              "The session was not deleted: the library is busy in another window or program; try again");

    auto listed = lib.listSessions("The sessions could not be read");
    ASSERT_TRUE(succeeded(listed));
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].name, "Kept");
    EXPECT_TRUE(succeeded(lib.currentRig("The session's rig could not be read", kept)));
    EXPECT_TRUE(succeeded(lib.models<SpeakerModelTag>("The list could not be read")));
    EXPECT_EQ(librarytest::contentDigest(s, {"session", "rig", "speaker_model"}), before);
}
