#pragma once

#include "kit/appkit/Product.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace korvex::appkit {

// The code-hosting service's web pages: its releases and revisions.
inline constexpr const char* kCodeHostWeb = "https://github.com";

// Asks, at most once at a time, whether a newer release of the product exists:
// one HTTPS GET on a thread of its own, the reply read into a Result that is
// recorded in the settings and handed to the one waiting callback on the
// message thread. Every failure is a default Result.
class UpdateChecker : private juce::Thread, private juce::AsyncUpdater {
public:
    struct Result {
        bool known = false;   // a reply was understood and names a release
        bool newer = false;   // that release is newer than the running version
        juce::String version; // without a leading "v"
        juce::String url;     // where to get it
        juce::String notes;   // cleaned release notes
        bool reached = false; // the server answered
    };

    // The maker endpoint's reply.
    struct Release {
        bool ok = false;
        std::string version;
        bool outdated = false;
        std::string url;
        std::string notes;
    };

    // One request: connect, then read the body. `cancel` comes from another
    // thread and makes a blocked connect or read return.
    class Request {
    public:
        virtual ~Request() = default;
        virtual bool connect() = 0;
        virtual juce::int32 statusCode() = 0;
        virtual juce::int32 read(void* buffer, juce::int32 bytes) = 0; // 0 or less: nothing more
        virtual bool isComplete() = 0;
        virtual void cancel() = 0;
    };

    class WebRequest;

    using Callback = std::function<void(Result)>;
    using MakeRequest = std::function<std::unique_ptr<Request>(const juce::URL&, const juce::String& headers, int timeoutMs)>;

    struct Config {
        juce::String repository; // "owner/name" on the code-hosting service
        juce::String tagPrefix;  // not empty: the newest listed release whose tag starts with it
        juce::String appId;
        juce::String currentVersion;
        std::function<juce::PropertiesFile*()> settings; // asked afresh at every use; may give null
        juce::String keyLastSeenLatest;
        juce::String keyLastCheckEpoch;
        juce::String keyAutoCheck;
        juce::int64 intervalMs = 0;
        juce::int32 timeoutMs = 0;
        juce::String product;     // not empty: the maker's release endpoint is asked
        juce::String site;        // "https://" + a bare host
        juce::String productPage; // the fallback download link
        MakeRequest makeRequest;  // when set, makes the request in place of a WebRequest
    };

    // The thread is not started; the settings are tidied (a remembered
    // release that is no longer newer is forgotten).
    explicit UpdateChecker(Config config);
    // Cancels a request in flight and waits at most the time-out plus 3000 ms
    // for the thread; a waiting callback is never called.
    ~UpdateChecker() override;

    // Starts a check now. The callback replaces one that was waiting (which is
    // dropped uncalled); a check already running hands its result to it.
    void checkNow(Callback callback);
    // Starts a check only when automatic checks are on and the interval has
    // passed; true when one was started.
    bool checkIfDue(Callback callback);
    // The settings remember a release newer than the running version.
    bool updateAvailable() const;

    // The host the user is told about: the site's host (empty when the site
    // is not a bare https host), or the code-hosting service's.
    juce::String siteHost() const;
    // The fallback download link.
    juce::String releasesPage() const;
    // A privacy text: for the maker's site and a text left at its default, the
    // site template translated with "{site}" filled; otherwise the configured
    // text (translated when it is the default).
    juce::String siteText(const juce::String& configured, const juce::String& defaultText, const juce::String& siteTemplate) const;

    const Config& configuration() const noexcept { return config; }

    // The maker's reply as a Result (the url pinned to the site's host).
    Result readSiteReply(std::string_view body) const;
    // The code-hosting service's reply: one release, or in list mode the
    // newest eligible release whose tag starts with the prefix.
    Result readRepositoryReply(const juce::String& text, bool listMode) const;

private:
    void run() override;
    void handleAsyncUpdate() override;
    Result fetch();
    void record(const Result& result);
    juce::PropertiesFile* settingsFile() const { return config.settings ? config.settings() : nullptr; }

    Config config;
    Callback pending;
    Result last;
    juce::CriticalSection lock;
    Request* current = nullptr; // the request in flight, under `lock`
    // Set by the thread once it has handed its result over: a thread that is
    // only winding down no longer counts as a running check.
    std::atomic<bool> handedOver { true };
};

// A Request over JUCE's web stream. Redirects are followed here, not by the
// stream: at most 3, and only a 301, 302, 303, 307 or 308 whose Location is
// https on the first request's host (or a bare path on it). Any other
// redirect is the answer, with its status.
class UpdateChecker::WebRequest final : public UpdateChecker::Request {
public:
    WebRequest(juce::URL url, juce::String headers, int timeoutMs);
    ~WebRequest() override;

    bool connect() override;
    juce::int32 statusCode() override;
    juce::int32 read(void* buffer, juce::int32 bytes) override;
    bool isComplete() override;
    void cancel() override;

private:
    const juce::URL first;
    const juce::String headers;
    const int timeoutMs;
    const juce::String host;
    std::mutex streamLock; // guards `stream` against `cancel`
    std::unique_ptr<juce::WebInputStream> stream;
    std::atomic<bool> cancelled { false };
    juce::int64 total = 0;
};

// The configuration of this product's checker: the maker's endpoint, a day
// between automatic checks, a 5 s time-out. `settings` is left for the owner.
UpdateChecker::Config updateCheckerConfig(const Product& product, juce::String version);

} // namespace korvex::appkit
