// The real web request over HTTPS, against servers of the test's own on
// 127.0.0.1 inside a private network namespace that `main` enters before any
// thread starts. Where the system refuses the namespaces, every test here is
// skipped and says why.

#include "kit/appkit/UpdateChecker.h"

#include "tests/audio/MessagePump.h"
#include "tests/kit/appkit/LocalHttps.h"
#include "tests/kit/appkit/ScriptedRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

using korvex::appkit::UpdateChecker;

namespace {

// Empty until main fills it, which it does not do when tests are only listed. SetUp may
// dereference it because inPrivateNetwork is set only after the keys exist.
std::optional<test::TestPki> pki;
bool inPrivateNetwork = false;
std::string whyNot = "the test program did not try";

// What the checker must ask for with makeChecker's settings: the product, and the current version
// v0.4.0 without its v.
constexpr const char* kPath = "/api/latest?product=ferrow&v=0.4.0";

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!inPrivateNetwork)
            GTEST_SKIP() << "no private network namespace, so no local HTTPS server: " << whyNot;
        juce::MessageManager::getInstance();
        // Set before a checker exists, so it is there for the whole life of the checker's thread.
        // JUCE does not own the logger, so TearDown takes it out before the fixture goes.
        juce::Logger::setCurrentLogger(&watch);
        // 443 and 80 are the default ports of https and http, so addresses without a port lead
        // here.
        https = std::make_unique<test::LocalServer>(443, pki->trustedServer());
        http = std::make_unique<test::LocalServer>(80, nullptr);
        ASSERT_TRUE(https->listening() && http->listening());
    }

    void TearDown() override
    {
        // gtest calls TearDown after a skipped SetUp too, when there is nothing to take down.
        if (!inPrivateNetwork)
            return;
        // The checker goes first, while its servers still run and the logger still listens. The
        // pump after it needs the message manager, so that is deleted last.
        checker.reset();
        https.reset();
        http.reset();
        test::pump();
        juce::Logger::setCurrentLogger(nullptr);
        // The timer thread that the settings' delayed save started goes too.
        juce::DeletedAtShutdown::deleteAll();
        juce::MessageManager::deleteInstance();
        EXPECT_FALSE(watch.killed) << "the checker's thread was killed instead of ending by itself";
    }

    void makeChecker()
    {
        UpdateChecker::Config c;
        c.appId = "HalyardCapture";
        c.currentVersion = "v0.4.0";
        c.timeoutMs = 1000;
        c.intervalMs = 86400000;
        c.product = "ferrow";
        c.site = juce::String("https://") + test::kUpdatesHost;
        c.productPage = c.site + "/audio-tools/ferrow";
        checker = std::make_unique<UpdateChecker>(std::move(c));
    }

    // Blocks until the result has come, running the message loop meanwhile. After 120 s without
    // one the test fails and the caller gets a default Result.
    UpdateChecker::Result check()
    {
        makeChecker();
        std::optional<UpdateChecker::Result> got;
        checker->checkNow([&got](UpdateChecker::Result r) { got = std::move(r); });
        EXPECT_TRUE(test::pumpUntil([&got] { return got.has_value(); }, 120000)) << "no result came";
        return got.value_or(UpdateChecker::Result {});
    }

    test::KillWatch watch;
    std::unique_ptr<test::LocalServer> https;
    std::unique_ptr<test::LocalServer> http;
    std::unique_ptr<UpdateChecker> checker;
};

std::string goodReply(const char* url = "https://updates.test/dl/ferrow-0.5.0")
{
    return test::makerReply("0.5.0", std::string(",\"url\":\"") + url + "\",\"notes\":\"Faster\"");
}

std::string redirect(int status, const std::string& location) { return test::response(status, "Location: " + location + "\r\n"); }

// One server set-up and what the check makes of it.
struct Row {
    // Also part of the test's name in gtest, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::function<void(test::LocalServer& https, test::LocalServer& http)> serve;
    bool known;
    // True once the server has begun to answer, even if the answer is of no use, as with notFound
    // and stallsInTheBody; false when the TLS handshake fails or nothing comes back.
    bool reached;
    std::vector<std::string> paths; // asked of the HTTPS server on its own host, in order
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Served : public WebRequestTest, public ::testing::WithParamInterface<Row> {};

} // namespace

TEST_P(Served, OverHttps)
{
    const Row& row = GetParam();
    row.serve(*https, *http);
    // A bait: a checker that followed redirectToHttp would find a good release here, and both
    // known and the list of plain requests would show it.
    http->route("/good", test::response(200, "", goodReply()));
    const auto r = check();

    EXPECT_EQ(r.known, row.known);
    EXPECT_EQ(r.reached, row.reached);
    if (row.known) {
        EXPECT_TRUE(r.newer);
        EXPECT_EQ(r.version, "0.5.0");
        EXPECT_EQ(r.url, "https://updates.test/dl/ferrow-0.5.0");
        EXPECT_EQ(r.notes, "Faster");
    }
    std::vector<std::string> paths;
    for (const auto& [host, path] : https->requests()) {
        EXPECT_TRUE(juce::String(host).equalsIgnoreCase(test::kUpdatesHost)) << "a request went to " << host << path;
        paths.push_back(path);
    }
    EXPECT_EQ(paths, row.paths);
    EXPECT_TRUE(http->requests().empty()) << "nothing was asked over plain http";
}

INSTANTIATE_TEST_SUITE_P(
    Local, Served,
    ::testing::Values(
        Row { "good", [](auto& s, auto&) { s.route(kPath, test::response(200, "Content-Type: application/json\r\n", goodReply())); },
              true, true, { kPath } },
        Row { "chunkedWithoutLength",
              [](auto& s, auto&) {
                  const auto body = goodReply();
                  const auto half = body.size() / 2;
                  // A chunk is its length in hexadecimal, a line end, the data and a line end, so
                  // 26 bytes start with 1a; a chunk of length 0 ends the body. Sending two makes
                  // the client join the parts.
                  auto chunk = [](const std::string& part) {
                      char size[16];
                      std::snprintf(size, sizeof size, "%zx", part.size());
                      return std::string(size) + "\r\n" + part + "\r\n";
                  };
                  s.route(kPath, test::response(200, "Transfer-Encoding: chunked\r\n", chunk(body.substr(0, half)) + chunk(body.substr(half)) + "0\r\n\r\n"));
              },
              true, true, { kPath } },
        Row { "certificateOfAnotherCa",
              [](auto& s, auto&) {
                  // The handshake fails before a request is sent, so no path is recorded and
                  // reached stays false.
                  s.useTls(pki->untrustedServer());
                  s.route(kPath, test::response(200, "", goodReply()));
              },
              false, false, {} },
        Row { "notFound", [](auto&, auto&) {}, false, true, { kPath } },
        Row { "cutShort", [](auto& s, auto&) { s.route(kPath, test::response(200, "Content-Length: 5000\r\n", goodReply())); }, false, true, { kPath } },
        Row { "redirectToHttp", [](auto& s, auto&) { s.route(kPath, redirect(302, "http://updates.test/good")); }, false, true, { kPath } },
        Row { "redirectToAnotherHost", [](auto& s, auto&) { s.route(kPath, redirect(302, "https://other.test/good")); }, false, true, { kPath } },
        Row { "redirectWithAPort", [](auto& s, auto&) { s.route(kPath, redirect(302, "https://updates.test:443/good")); }, false, true, { kPath } },
        Row { "redirectWithAUser", [](auto& s, auto&) { s.route(kPath, redirect(307, "https://me@updates.test/good")); }, false, true, { kPath } },
        Row { "threeHopsOnTheHost",
              [](auto& s, auto&) {
                  s.route(kPath, redirect(302, "/one"));
                  s.route("/one", redirect(301, "https://UPDATES.test/two?x=1"));
                  s.route("/two?x=1", redirect(308, "https://updates.test/three"));
                  s.route("/three", test::response(200, "", goodReply()));
              },
              true, true, { kPath, "/one", "/two?x=1", "/three" } },
        Row { "aFourthHopIsNotFollowed",
              [](auto& s, auto&) {
                  // The first request and three hops make four requests. The reply to /three would
                  // start a fourth hop, so /four is never asked although a good answer waits
                  // there.
                  s.route(kPath, redirect(303, "/one"));
                  s.route("/one", redirect(307, "/two"));
                  s.route("/two", redirect(302, "/three"));
                  s.route("/three", redirect(302, "/four"));
                  s.route("/four", test::response(200, "", goodReply()));
              },
              false, true, { kPath, "/one", "/two", "/three" } },
        Row { "neverAnswers", [](auto& s, auto&) { s.silent(kPath); }, false, false, { kPath } },
        Row { "stallsInTheBody",
              [](auto& s, auto&) { s.silent(kPath, "HTTP/1.1 200 OK\r\nServer: ferrow-test\r\nContent-Length: 5000\r\n\r\n{\"schema\":1,"); },
              false, true, { kPath } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, LinkOffTheSiteBecomesTheProductPage)
{
    https->route(kPath, test::response(200, "", goodReply("https://other.test/dl")));
    EXPECT_EQ(check().url, "https://updates.test/audio-tools/ferrow");
}

TEST_F(WebRequestTest, DestroyedWhileTheServerSaysNothing)
{
    https->silent(kPath);
    makeChecker();
    bool called = false;
    checker->checkNow([&called](UpdateChecker::Result) { called = true; });
    // Waits for the request to arrive, so the checker is destroyed while it waits for the reply,
    // not before it has started.
    ASSERT_TRUE(test::pumpUntil([this] { return !https->requests().empty(); }, 60000));
    checker.reset();
    // The empty condition leaves 200 ms of pumping, time for a late callback to show itself.
    // TearDown then checks that the thread was not killed.
    test::pumpUntil({}, 200);
    EXPECT_FALSE(called);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) {
        // A client that gives up closes its connection; a server writing to it could then raise
        // SIGPIPE, which by default ends the program.
        std::signal(SIGPIPE, SIG_IGN);
        // Web clients such as libcurl read these, and a proxy would take the requests away from
        // the local servers.
        for (const char* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            ::unsetenv(proxy);
        pki.emplace();
        inPrivateNetwork = test::enterPrivateNetwork(pki->trustedCaPem(), whyNot);
    }
    return RUN_ALL_TESTS();
}
