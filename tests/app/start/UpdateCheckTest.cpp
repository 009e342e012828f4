/*
 * Runs the update check against scripted replies, with no network, and checks the request it
 * sends, its once-a-day limit and what the settings keep from one run to the next. The fixture
 * gives each test a JUCE message manager and a data folder that does not exist yet. Results arrive
 * through callbacks, so the tests pump messages until they come; the shared trace records what was
 * asked.
 */
#include "app/start/UpdateCheck.h"

#include "tests/Scratch.h"
#include "tests/audio/MessagePump.h"
#include "tests/kit/appkit/ScriptedRequest.h"

#include <gtest/gtest.h>

#include <optional>

using korvex::appkit::UpdateChecker;
using tarn::UpdateCheck;
using test::Script;

namespace {

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the manager on this thread, which makes it the message thread that the pumping
        // below relies on.
        juce::MessageManager::getInstance();
        data = juce::File(testsupport::scratchFolder().string()).getChildFile("not/made/yet");
    }

    void TearDown() override
    {
        // The order matters: waiting messages are delivered first, then JUCE's shutdown objects go
        // while the manager still exists, and the manager goes last.
        test::pump();
        // The timer thread that the settings' delayed save started goes too.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
    }

    // Turns the callback into a return value. If no answer comes within a minute, the test is
    // marked failed and a default Result is returned, so the caller can go on.
    static UpdateChecker::Result check(UpdateChecker& checker)
    {
        std::optional<UpdateChecker::Result> got;
        checker.checkNow([&got](UpdateChecker::Result r) { got = std::move(r); });
        EXPECT_TRUE(test::pumpUntil([&got] { return got.has_value(); }, 60000));
        return got.value_or(UpdateChecker::Result {});
    }

    juce::String onDisk(const char* key)
    {
        // A fresh PropertiesFile reads the file itself, so this shows what was saved and not what
        // a live UpdateCheck holds in memory.
        return juce::PropertiesFile(data.getChildFile("settings.xml"), juce::PropertiesFile::Options {}).getValue(key);
    }

    juce::File data;
    std::shared_ptr<test::Trace> trace = std::make_shared<test::Trace>();
};

} // namespace

TEST_F(UpdateCheckTest, AsksTheMakersEndpointForThisProduct)
{
    // A 404 still counts as reached, because the server did answer. The version goes in as
    // "v0.4.0" and leaves in the address without its "v".
    UpdateCheck update(data, "v0.4.0", test::scripted(Script { .status = 404 }, trace));
    EXPECT_EQ(update.settings.getFile(), data.getChildFile("settings.xml"));
    EXPECT_TRUE(data.isDirectory()) << "the data folder is made with its parents";

    EXPECT_TRUE(check(update.checker).reached);
    const juce::String site = korvex::appkit::kMakerSite.data();
    EXPECT_EQ(trace->url, site + "/api/latest?product=ferrow&v=0.4.0");
    EXPECT_EQ(trace->headers, "User-Agent: HalyardCapture-UpdateChecker\r\nAccept: application/json");
    EXPECT_EQ(trace->timeoutMs, 5000);
    EXPECT_EQ(update.checker.releasesPage(), site + "/audio-tools/ferrow");

    // Once a day.
    const auto now = juce::Time::currentTimeMillis();
    // A day is 86400000 ms. This puts the last check one minute short of a day ago, so none is
    // due; exactly one day, below, is enough.
    update.settings.setValue("updateLastCheckEpoch", juce::String(now - 86400000 + 60000));
    EXPECT_FALSE(update.checker.checkIfDue({}));
    update.settings.setValue("updateLastCheckEpoch", juce::String(now - 86400000));
    EXPECT_TRUE(update.checker.checkIfDue({}));
    // Two requests in all: the one from check() and the one that was due. The refused checkIfDue()
    // made none.
    EXPECT_TRUE(trace->waitFor([](test::Trace& t) { return t.made == 2 && t.destroyed == 2; }));
}

TEST_F(UpdateCheckTest, TheOutcomeOutlivesTheRun)
{
    {
        UpdateCheck update(data, "v0.4.0", test::scripted(Script { .body = test::makerReply("0.5.0") }, trace));
        EXPECT_TRUE(check(update.checker).newer);
        EXPECT_TRUE(update.checker.updateAvailable());
        update.settings.setValue("library.path", "/data/library.db"); // not saved by hand
    }
    EXPECT_EQ(onDisk("updateLastSeenLatest"), "0.5.0");
    EXPECT_GT(onDisk("updateLastCheckEpoch").getLargeIntValue(), 0);
    EXPECT_EQ(onDisk("library.path"), "/data/library.db") << "the settings are written when they go";

    {
        // No request is allowed here, so the answer has to come from the version saved by the
        // first block.
        UpdateCheck older(data, "v0.4.0", test::failIfCalled());
        EXPECT_TRUE(older.checker.updateAvailable());
    }
    {
        UpdateCheck updated(data, "v0.5.0", test::failIfCalled());
        EXPECT_FALSE(updated.checker.updateAvailable());
    }
    EXPECT_EQ(onDisk("updateLastSeenLatest"), "") << "a start of the release seen forgets it";
}
