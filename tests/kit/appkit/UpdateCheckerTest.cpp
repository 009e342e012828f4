/*
 * Runs the update checker against scripted requests and a scratch settings file, without a
 * network. The fixture builds a checker from a config, starts checks and pumps the message loop
 * until the callback brings a result; the shared trace records what the requests were asked and
 * how they ended. The tests cover the request itself, what each kind of reply does to the result
 * and the stored keys, overlapping and abandoned checks, the schedule, and the path that asks a
 * code host. A test that needs stored values puts them in place before it makes the checker,
 * because construction already reads them.
 */
#include "kit/appkit/UpdateChecker.h"

#include "tests/Scratch.h"
#include "tests/audio/MessagePump.h"
#include "tests/kit/appkit/ScriptedRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using korvex::appkit::UpdateChecker;
using test::Script;
using test::Trace;

namespace {

// In milliseconds: 24 * 60 * 60 * 1000. It serves both as the configured interval and as the unit
// for the stamps in the schedule cases.
constexpr juce::int64 kDay = 86400000;

// Owns everything a checker touches: the settings, the trace and the logger that notices a killed
// thread. The config's settings callback reads the fixture's pointer, so the checker must go
// before the settings do.
class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the message manager on this thread, which makes it the message thread. It has to
        // exist before a checker can hand over results through it.
        juce::MessageManager::getInstance();
        // JUCE keeps a plain pointer to the logger and does not own it, so TearDown takes it out
        // again before `watch` is destroyed.
        juce::Logger::setCurrentLogger(&watch);
        folder = juce::File(testsupport::scratchFolder().string());
        settings = openSettings(folder.getChildFile("settings.xml"));
    }

    void TearDown() override
    {
        // The order matters. The checker goes first, while the settings it may still ask for
        // exist; destroying the settings writes pending changes; then the pump runs what is left
        // in the queue. The logger stays installed through all this so that a thread killed on the
        // way is noticed.
        checker.reset();
        settings.reset();
        test::pump();
        juce::Logger::setCurrentLogger(nullptr);
        // The timer thread that the settings' delayed save started goes too.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
        EXPECT_FALSE(watch.killed) << "the checker's thread was killed instead of ending by itself";
    }

    static std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file)
    {
        // A PropertiesFile loads its file when constructed and saves pending changes when
        // destroyed. A second object on the same path therefore shows what is really on disk, not
        // what `settings` holds in memory.
        return std::make_unique<juce::PropertiesFile>(file, juce::PropertiesFile::Options {});
    }

    // The common setup: the maker's endpoint, a running version of 0.4.0 and a one second
    // time-out. Tests change single fields of the returned copy before they pass it to make().
    UpdateChecker::Config config(UpdateChecker::MakeRequest makeRequest)
    {
        UpdateChecker::Config c;
        c.appId = "Halyard Capture";
        c.currentVersion = "v0.4.0";
        // Looked up at each call, so a test that replaces `settings` before making its checker
        // gets the new object used.
        c.settings = [this] { return settings.get(); };
        c.keyLastSeenLatest = "updateLastSeenLatest";
        c.keyLastCheckEpoch = "updateLastCheckEpoch";
        c.keyAutoCheck = "updateAutoCheck";
        c.intervalMs = kDay;
        c.timeoutMs = 1000;
        c.product = "ferrow";
        c.site = "https://updates.example";
        c.productPage = "https://updates.example/audio-tools/ferrow";
        c.makeRequest = std::move(makeRequest);
        return c;
    }

    // Hands the requests the trace that is current at this moment. A test that wants fresh counts
    // must replace `trace` before calling this.
    void make(Script script) { make(config(test::scripted(std::move(script), trace))); }
    // The new checker is constructed before the assignment destroys the previous one, so for a
    // moment both exist. Tests that can't have that reset `checker` first.
    void make(UpdateChecker::Config c) { checker = std::make_unique<UpdateChecker>(std::move(c)); }

    // A manual check and its result.
    UpdateChecker::Result check()
    {
        // Empty until the callback runs, which tells "no result yet" from a result that says
        // nothing is known. If none comes within 60 seconds the test fails and goes on with a
        // default result.
        std::optional<UpdateChecker::Result> got;
        checker->checkNow([&got](UpdateChecker::Result r) { got = std::move(r); });
        EXPECT_TRUE(test::pumpUntil([&got] { return got.has_value(); }, 60000)) << "no result came";
        return got.value_or(UpdateChecker::Result {});
    }

    // Gives an empty string for a key that is absent, so a comparison with "" in the tests also
    // covers a key that was never written or was removed.
    juce::String value(const char* key) { return settings->getValue(key); }
    int made()
    {
        // Requests are made and counted off this thread, hence the lock.
        const std::lock_guard g(trace->m);
        return trace->made;
    }

    test::KillWatch watch;
    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::unique_ptr<UpdateChecker> checker;
};

} // namespace

// ------------------------------------------------------------------- the request

TEST_F(CheckerTest, AsksTheMakersEndpointOnce)
{
    // The reply doesn't matter here, so a bare 404 is enough. The expected values show the version
    // without its "v" and the app id without its blank.
    make(Script { .status = 404 });
    const auto r = check();
    EXPECT_EQ(made(), 1);
    EXPECT_EQ(trace->url, "https://updates.example/api/latest?product=ferrow&v=0.4.0");
    EXPECT_EQ(trace->headers, "User-Agent: HalyardCapture-UpdateChecker\r\nAccept: application/json");
    EXPECT_EQ(trace->timeoutMs, 1000);
    EXPECT_TRUE(r.reached);
}

TEST_F(CheckerTest, TimeOutClamped)
{
    // Values below 1000 are raised to it and values above 30000 lowered to it; 5000 passes
    // unchanged. The failing connect ends each check early, after the time-out has been recorded.
    for (const auto& [asked, used] : std::vector<std::pair<int, int>> { { 0, 1000 }, { 999, 1000 }, { 5000, 5000 }, { 30000, 30000 }, { 60000, 30000 } }) {
        auto c = config(test::scripted(Script { .connects = false }, trace));
        c.timeoutMs = asked;
        make(std::move(c));
        check();
        EXPECT_EQ(trace->timeoutMs, used) << asked;
    }
}

TEST_F(CheckerTest, NoRequestForABadProductOrSite)
{
    // Each row breaks one rule: a capital in the product, a slash after the host, http in place of
    // https. The callback still gets a result, with neither `known` nor `reached` set.
    for (const auto& [product, site] : std::vector<std::pair<const char*, const char*>> {
             { "Ferrow", "https://updates.example" }, { "ferrow", "https://updates.example/" }, { "ferrow", "http://updates.example" } }) {
        auto c = config(test::failIfCalled());
        c.product = product;
        c.site = site;
        make(std::move(c));
        const auto r = check();
        EXPECT_FALSE(r.known || r.reached) << product << " " << site;
    }
    // No stamp is written, so a check that could not even ask does not postpone the next due one.
    EXPECT_EQ(value("updateLastCheckEpoch"), "");
}

// ------------------------------------------------------------------- outcomes

namespace {

// One script and what it must lead to. `known` means the reply was understood, `reached` that a
// server answered, and `epochMoves` that the time of the check was stored. An empty lastSeenBefore
// means the key is not set at all.
struct Outcome {
    const char* name;
    Script script;
    bool known;
    bool reached;
    bool epochMoves;
    const char* lastSeenBefore = "";
    const char* lastSeenAfter = "";
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Outcome.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }

// Blanks after the object are allowed in a reply, so padding changes its size and nothing else.
// `size` must not be smaller than the body, or the unsigned subtraction wraps round.
std::string padded(const std::string& body, std::size_t size) { return body + std::string(size - body.size(), ' '); }

class Outcomes : public CheckerTest, public ::testing::WithParamInterface<Outcome> {};

} // namespace

TEST_P(Outcomes, ReachTheResultAndTheSettings)
{
    const auto& o = GetParam();
    if (*o.lastSeenBefore != '\0')
        settings->setValue("updateLastSeenLatest", o.lastSeenBefore);
    make(o.script);
    // Taken before the check starts, so that the stored stamp must lie between this moment and the
    // one at which it is compared.
    const auto before = juce::Time::currentTimeMillis();
    const auto r = check();

    EXPECT_EQ(r.known, o.known);
    EXPECT_EQ(r.reached, o.reached);
    EXPECT_EQ(made(), 1);
    const auto epoch = value("updateLastCheckEpoch");
    if (o.epochMoves) {
        EXPECT_GE(epoch.getLargeIntValue(), before);
        EXPECT_LE(epoch.getLargeIntValue(), juce::Time::currentTimeMillis());
    } else {
        EXPECT_EQ(epoch, "");
    }
    EXPECT_EQ(value("updateLastSeenLatest"), o.lastSeenAfter);
    // A result that isn't known must carry no leftovers of the reply, such as the version from a
    // body that was cut short.
    if (!o.known) {
        EXPECT_TRUE(r.version.isEmpty() && r.url.isEmpty() && r.notes.isEmpty() && !r.newer);
    }
}

// The three flags are known, reached and epochMoves. Only the failed connect leaves the stamp
// alone; a 404, a broken body or a late one still counts as a check on this path. A body must stay
// below 1048576 bytes: 1048575 is read, 1048576 is refused although its text is valid. The stall
// of 2500 ms passes the 1000 ms time-out, so even a whole body comes too late. An understood reply
// with nothing newer clears the stored 0.4.5, while a rejected one keeps it.
INSTANTIATE_TEST_SUITE_P(
    Scripted, Outcomes,
    ::testing::Values(
        Outcome { "connectFails", Script { .connects = false }, false, false, false },
        Outcome { "notFound", Script { .status = 404, .body = "missing" }, false, true, true },
        Outcome { "serverError", Script { .status = 500 }, false, true, true },
        Outcome { "newer", Script { .body = test::makerReply("0.5.0") }, true, true, true, "", "0.5.0" },
        Outcome { "sameVersionForgetsTheLastSeen", Script { .body = test::makerReply("0.4.0") }, true, true, true, "0.4.5", "" },
        Outcome { "rejectedReply", Script { .body = "{}" }, false, true, true, "0.4.5", "0.4.5" },
        Outcome { "emptyBody", Script {}, false, true, true },
        Outcome { "cutShort", Script { .body = test::makerReply("0.5.0"), .complete = false }, false, true, true },
        Outcome { "encodedBody", Script { .body = std::string("\x1f\x8b\x08\x00\x00\x00", 6) }, false, true, true },
        Outcome { "justUnderTheCap", Script { .body = padded(test::makerReply("0.5.0"), 1048575) }, true, true, true, "", "0.5.0" },
        Outcome { "exactlyTheCap", Script { .body = padded(test::makerReply("0.5.0"), 1048576) }, false, true, true },
        Outcome { "overTheCap", Script { .body = padded(test::makerReply("0.5.0"), 1048577) }, false, true, true },
        Outcome { "stallPastTheDeadline", Script { .body = test::makerReply("0.5.0"), .stallMs = 2500 }, false, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckerTest, NewerReleaseRemembered)
{
    make(Script { .body = test::makerReply("0.5.0", ",\"url\":\"https://updates.example/dl\",\"notes\":\"Faster\"") });
    // False before the check, as nothing is stored yet, so the true further down must come from
    // the reply.
    EXPECT_FALSE(checker->updateAvailable());
    const auto r = check();
    EXPECT_TRUE(r.known && r.newer && r.reached);
    EXPECT_EQ(r.version, "0.5.0");
    EXPECT_EQ(r.url, "https://updates.example/dl");
    EXPECT_EQ(r.notes, "Faster");
    EXPECT_TRUE(checker->updateAvailable());

    // Saved to the file at once, not only when the settings go.
    EXPECT_EQ(openSettings(folder.getChildFile("settings.xml"))->getValue("updateLastSeenLatest"), "0.5.0");
}

// ------------------------------------------------------------------- one check at a time

TEST_F(CheckerTest, TwoCallsOnlyTheSecondCalledOnce)
{
    // Blocking in connect keeps the first check in flight until release(), so the second call is
    // sure to meet it.
    make(Script { .body = test::makerReply("0.5.0"), .block = Script::Block::Connect });
    int first = 0;
    int second = 0;
    checker->checkNow([&first](UpdateChecker::Result) { ++first; });
    // Without this wait the second call could come before the request was made, and the test would
    // not cover a check that is under way.
    ASSERT_TRUE(trace->waitFor([](Trace& t) { return t.blocked; }));
    checker->checkNow([&second](UpdateChecker::Result r) {
        EXPECT_TRUE(r.known);
        ++second;
    });
    trace->release();
    EXPECT_TRUE(test::pumpUntil([&second] { return second > 0; }, 60000));
    // Pumps for a while longer, so that a second delivery or a late call of the first callback has
    // time to show up in the counts.
    test::pumpUntil({}, 200);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The second call takes over the running check's answer instead of starting a request of its
    // own.
    EXPECT_EQ(made(), 1);
}

TEST_F(CheckerTest, ACheckAskedFromTheLastCallbackRuns)
{
    make(Script { .status = 404 });
    int second = 0;
    // By the time the callback runs, the first check must already count as finished. Otherwise the
    // inner call would join it and wait for an answer that has already been delivered; two
    // requests prove that a new check began.
    checker->checkNow([this, &second](UpdateChecker::Result) { checker->checkNow([&second](UpdateChecker::Result) { ++second; }); });
    EXPECT_TRUE(test::pumpUntil([&second] { return second > 0; }, 60000));
    EXPECT_EQ(second, 1);
    EXPECT_EQ(made(), 2);
}

TEST_F(CheckerTest, DestroyedWhileBlockedCallsNothing)
{
    for (const auto block : { Script::Block::Connect, Script::Block::Read }) {
        // A new trace for each round, set before make() hands it on, so the counts compared with 1
        // below start from zero.
        trace = std::make_shared<Trace>();
        make(Script { .body = test::makerReply("0.5.0"), .block = block });
        bool called = false;
        checker->checkNow([&called](UpdateChecker::Result) { called = true; });
        ASSERT_TRUE(trace->waitFor([](Trace& t) { return t.blocked; }));
        // Nobody releases the script here, so a cancel is the only thing that lets the blocked
        // call return. The destructor has to send it from this thread while the other one waits.
        checker.reset();
        test::pumpUntil({}, 200);
        EXPECT_FALSE(called);
        // Taken after the pumping, not before: the requests lock the same mutex when they are
        // cancelled or destroyed.
        const std::lock_guard g(trace->m);
        EXPECT_EQ(trace->cancels, 1);
        EXPECT_EQ(trace->returnedFromBlock, 1) << "the blocked call returned by itself";
        EXPECT_EQ(trace->destroyed, 1);
    }
}

TEST_F(CheckerTest, DestroyedWithAResultWaitingCallsNothing)
{
    make(Script { .body = test::makerReply("0.5.0") });
    bool called = false;
    checker->checkNow([&called](UpdateChecker::Result) { called = true; });
    // The request's destruction shows that the fetch is over. No messages have been pumped since
    // checkNow(), so its result can't have been delivered when the checker goes.
    ASSERT_TRUE(trace->waitFor([](Trace& t) { return t.destroyed == 1; }));
    checker.reset();
    test::pumpUntil({}, 200);
    EXPECT_FALSE(called);
    EXPECT_EQ(value("updateLastSeenLatest"), "") << "an undelivered result is not recorded";
}

// ------------------------------------------------------------------- schedule and settings

namespace {

// A schedule case: `prepare` edits the settings before the checker is made, and `started` is what
// checkIfDue() must return.
struct Due {
    const char* name;
    std::function<void(juce::PropertiesFile&)> prepare;
    bool started;
};

void PrintTo(const Due& d, std::ostream* os) { *os << d.name; }

class DueChecks : public CheckerTest, public ::testing::WithParamInterface<Due> {};

// Stores a last check that lies `ms` before now. A negative value puts it in the future: -3 *
// 3600000 gives a stamp three hours ahead.
void stampAgo(juce::PropertiesFile& f, juce::int64 ms) { f.setValue("updateLastCheckEpoch", juce::String(juce::Time::currentTimeMillis() - ms)); }

} // namespace

TEST_P(DueChecks, AtMostOncePerInterval)
{
    GetParam().prepare(*settings);
    make(Script { .status = 404 });
    bool called = false;
    // The return value says whether a check was started. Only then is there a callback to wait
    // for, and only then may a request be counted.
    EXPECT_EQ(checker->checkIfDue([&called](UpdateChecker::Result) { called = true; }), GetParam().started);
    if (GetParam().started) {
        EXPECT_TRUE(test::pumpUntil([&called] { return called; }, 60000));
    }
    EXPECT_EQ(made(), GetParam().started ? 1 : 0);
}

// The stamp exactly a day old is safe from timing, as the clock only adds to its age; the one that
// is too young has a minute to spare, so a slow run doesn't make it due. A stamp a few hours ahead
// still postpones, but one further ahead than an interval is ignored, or a clock once set wrong
// would stop the checks for decades.
INSTANTIATE_TEST_SUITE_P(
    Schedule, DueChecks,
    ::testing::Values(
        Due { "noKeys", [](juce::PropertiesFile&) {}, true },
        Due { "exactlyAnIntervalAgo", [](juce::PropertiesFile& f) { stampAgo(f, kDay); }, true },
        Due { "aMinuteShort", [](juce::PropertiesFile& f) { stampAgo(f, kDay - 60000); }, false },
        Due { "justChecked", [](juce::PropertiesFile& f) { stampAgo(f, 0); }, false },
        Due { "aFewHoursAheadPostpones", [](juce::PropertiesFile& f) { stampAgo(f, -3 * 3600000); }, false },
        Due { "decadesAhead", [](juce::PropertiesFile& f) { stampAgo(f, -30 * 365 * kDay); }, true },
        Due { "notDigits", [](juce::PropertiesFile& f) { f.setValue("updateLastCheckEpoch", "yesterday"); }, true },
        Due { "autoCheckOff", [](juce::PropertiesFile& f) { f.setValue("updateAutoCheck", false); }, false },
        Due { "autoCheckOn", [](juce::PropertiesFile& f) { f.setValue("updateAutoCheck", true); }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckerTest, ManualCheckRunsWithAutoCheckOff)
{
    // The switch governs checkIfDue() alone; checkNow() goes ahead without regard to it.
    settings->setValue("updateAutoCheck", false);
    make(Script { .status = 404 });
    EXPECT_FALSE(checker->checkIfDue({}));
    EXPECT_EQ(made(), 0);
    EXPECT_TRUE(check().reached);
    EXPECT_EQ(made(), 1);
}

TEST_F(CheckerTest, LastSeenTidiedAtConstruction)
{
    struct Row {
        const char* running;
        const char* stored;
        bool kept;
    };
    // A stored release is kept only if it has three parts and is newer than the running version.
    // "1.2" is dropped for its form, 0.5.0 for a program that is already at 0.5.0 or 0.6.0. "dev"
    // is no version and counts as older, so 0.5.0 stays. A kept value is left as spelled, "v0.5.0"
    // with its "v".
    for (const auto& [running, stored, kept] : std::vector<Row> {
             { "v0.4.0", "0.5.0", true }, { "v0.5.0", "0.5.0", false }, { "0.6.0", "0.5.0", false },
             { "v0.4.0", "1.2", false }, { "v0.4.0", "v0.5.0", true }, { "dev", "0.5.0", true } }) {
        // Written to the file by another object: construction reads the file again.
        {
            // The block ends this object's life, and its destructor writes the file before the
            // checker is constructed.
            auto other = openSettings(folder.getChildFile("settings.xml"));
            other->setValue("updateLastSeenLatest", stored);
        }
        auto c = config(test::failIfCalled());
        c.currentVersion = running;
        make(std::move(c));
        EXPECT_EQ(checker->updateAvailable(), kept) << running << " " << stored;
        EXPECT_EQ(value("updateLastSeenLatest"), kept ? stored : "") << running << " " << stored;
        EXPECT_EQ(openSettings(folder.getChildFile("settings.xml"))->containsKey("updateLastSeenLatest"), kept)
            << "a removed key is saved at once";
        // Ends this round's checker before the next round rewrites the file it works with.
        checker.reset();
    }
}

TEST_F(CheckerTest, NoSettingsNoScheduleButTheCheckRuns)
{
    auto c = config(test::scripted(Script { .body = test::makerReply("0.5.0") }, trace));
    // Without settings there is nowhere to keep a stamp or a release. The schedule therefore never
    // starts a check, and updateAvailable() stays false even after a manual one found 0.5.0.
    c.settings = [] { return nullptr; };
    make(std::move(c));
    EXPECT_FALSE(checker->checkIfDue({}));
    EXPECT_EQ(made(), 0);
    EXPECT_TRUE(check().known);
    EXPECT_FALSE(checker->updateAvailable());
}

TEST_F(CheckerTest, UnwritableSettingsStillCheck)
{
    // A plain file stands where the settings' folder would have to be, so the settings file can't
    // be created whatever rights the test runs with.
    const auto blocker = folder.getChildFile("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    settings = openSettings(blocker.getChildFile("settings.xml"));
    make(Script { .body = test::makerReply("0.5.0") });
    EXPECT_TRUE(checker->checkIfDue({}));
    // No callback was given, so the test watches for the stored value instead. It lives in memory,
    // where setting it works although saving fails.
    EXPECT_TRUE(test::pumpUntil([this] { return value("updateLastSeenLatest").isNotEmpty(); }, 60000));
    EXPECT_TRUE(checker->updateAvailable());
    EXPECT_TRUE(check().known) << "a manual check and its callback run too";
    // Confirms the setup: the settings really could not be written.
    EXPECT_FALSE(settings->save());
}

// ------------------------------------------------------------------- the code-hosting path

TEST_F(CheckerTest, CodeHostingPath)
{
    // Clearing the product and naming a repository switches the checker to the code host. The
    // prefix picks the request: without one it asks for the latest release, with one for a list of
    // 20 from which the newest matching tag is chosen.
    auto hosted = [this](const char* prefix, std::string body) {
        auto c = config(test::scripted(Script { .body = std::move(body) }, trace));
        c.product = {};
        c.repository = "owner/name";
        c.tagPrefix = prefix;
        make(std::move(c));
        return check();
    };
    auto r = hosted("", R"({"tag_name":"v0.5.0","html_url":"https://github.com/owner/name/releases/tag/v0.5.0","name":"Five"})");
    EXPECT_TRUE(r.known && r.newer && r.reached);
    EXPECT_EQ(trace->url, "https://api.github.com/repos/owner/name/releases/latest");
    EXPECT_TRUE(trace->headers.startsWith("User-Agent: HalyardCapture-UpdateChecker\r\nAccept: application/vnd.github+json\r\n"));
    EXPECT_EQ(value("updateLastSeenLatest"), "0.5.0");

    settings->removeValue("updateLastCheckEpoch");
    settings->saveIfNeeded(); // each checker reads the file again
    // The explicit length is needed because the literal starts with a zero byte: 1 + 8 letters
    // makes 9. Without it the string would be empty and the case would test nothing.
    r = hosted("app-", R"([{"tag_name":"app-v0.6.0","draft":false,"prerelease":false}])" + std::string("\0trailing", 9));
    EXPECT_TRUE(r.known) << "the text ends at its first zero byte";
    EXPECT_EQ(r.version, "0.6.0");
    EXPECT_EQ(trace->url, "https://api.github.com/repos/owner/name/releases?per_page=20");

    // Clears the stamp of the understood reply before, so that the empty value at the end shows
    // that this reply wrote none.
    settings->removeValue("updateLastCheckEpoch");
    settings->saveIfNeeded(); // each checker reads the file again
    // \xC3 opens a two-byte character, but \x28 can't continue it. The JSON around it is well
    // formed and the tag is good, so the refusal comes from the bad UTF-8 alone.
    r = hosted("", "{\"tag_name\":\"v0.5.0\",\"name\":\"\xC3\x28\"}");
    EXPECT_FALSE(r.known);
    EXPECT_TRUE(r.reached);
    EXPECT_EQ(value("updateLastCheckEpoch"), "") << "on this path only an understood reply counts as a check";
}
