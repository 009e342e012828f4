/*
 * Asks a server for the latest release on a background thread, remembers a newer one in the
 * settings file and reports to a callback. checkNow, directly or through checkIfDue, starts the
 * thread; run stores what fetch returns in last and triggers an async update, and
 * handleAsyncUpdate then records the result and calls the waiting callback. A non-empty
 * config.product selects the maker's site, an empty one the code-hosting service, and each has its
 * own reply reader. The lock guards the pointer to the running request, so that the destructor can
 * cancel it.
 */
#include "kit/appkit/UpdateChecker.h"

#include "kit/appkit/Texts.h"
#include "kit/appkit/UpdateRules.h"
#include "kit/core/Template.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace korvex::appkit {

namespace {

// The code-hosting service, for the kit's other kind of endpoint.
constexpr const char* kCodeHostApi = "https://api.github.com";
constexpr const char* kCodeHostWebHost = "github.com";
constexpr const char* kCodeHostAccept = "Accept: application/vnd.github+json";
constexpr const char* kCodeHostApiVersion = "X-GitHub-Api-Version: 2022-11-28";

// A reply is read up to 1 MiB. One that fills this limit ends the read loop without being marked
// complete, so on the maker's path it is discarded.
constexpr std::size_t kMaxBody = 1048576;
constexpr int kReadStep = 1024;

// The length is passed because a view need not end in a zero byte.
juce::String fromView(std::string_view text) { return juce::String::fromUTF8(text.data(), static_cast<int>(text.size())); }

juce::String nowText() { return juce::String(juce::Time::currentTimeMillis()); }

// The nesting depth of a JSON text, counted outside strings: JUCE's parser
// recurses once per level, so a hostile reply must not reach it deeply nested.
bool nestingWithin(const juce::String& text, int limit)
{
    // For [{"a":"[["}] the depth reaches 2, since the brackets inside the string are not counted.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const auto c : text) {
        if (inString) {
            // A character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// True only for a real JSON false; a missing field or the text "false" does not qualify.
bool isFalse(const juce::var& v) { return v.isBool() && !static_cast<bool>(v); }

} // namespace

// ------------------------------------------------------------------- configuration

UpdateChecker::Config updateCheckerConfig(const Product& product, juce::String version)
{
    UpdateChecker::Config c;
    c.appId = fromView(product.appId);
    c.currentVersion = std::move(version);
    // These names are the keys in the user's settings file; renaming one loses the value stored
    // under the old name.
    c.keyLastSeenLatest = "updateLastSeenLatest";
    c.keyLastCheckEpoch = "updateLastCheckEpoch";
    c.keyAutoCheck = "updateAutoCheck";
    c.intervalMs = 86400000;
    c.timeoutMs = 5000;
    c.product = fromView(product.slug);
    c.site = fromView(kMakerSite);
    c.productPage = fromView(product.page);
    return c;
}

// ------------------------------------------------------------------- the checker

UpdateChecker::UpdateChecker(Config configuration)
    : juce::Thread(configuration.appId + " UpdateChecker")
    , config(std::move(configuration))
{
    // Clamped once here because fetch and the destructor both derive their waits from it: 200
    // becomes 1000 and 60000 becomes 30000.
    config.timeoutMs = std::clamp(config.timeoutMs, 1000, 30000);

    // A remembered release that the running version has caught up with, or
    // a text that is no version at all, is forgotten.
    if (auto* file = settingsFile())
        file->reload();
    if (auto* file = settingsFile()) {
        const auto stored = file->getValue(config.keyLastSeenLatest);
        // newerThan takes the running version first. With 1.4.0 running, a stored 1.4.0 is removed
        // and a stored 1.5.0 is kept.
        if (stored.isNotEmpty() && !newerThan(config.currentVersion.toStdString(), stored.toStdString())) {
            file->removeValue(config.keyLastSeenLatest);
            file->saveIfNeeded();
        }
    }
}

UpdateChecker::~UpdateChecker()
{
    // The exit flag is set before the lock is taken. A worker that has not yet published its
    // request sees the flag under the same lock and gives up; one that has is cancelled through
    // current.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl(lock);
        if (current != nullptr)
            current->cancel();
    }
    stopThread(config.timeoutMs + 3000);
    // This comes after the thread has been stopped, because until then the worker could still
    // trigger another update.
    cancelPendingUpdate();
}

void UpdateChecker::checkNow(Callback callback)
{
    // Only one callback is kept: a second call replaces the first one's callback, which is then
    // not called.
    pending = std::move(callback);
    // A check under way, or a result waiting for delivery, goes to this
    // callback. A thread that has handed its result over is only ending.
    if (isThreadRunning() && !handedOver)
        return;
    if (isUpdatePending())
        return;
    if (isThreadRunning())
        waitForThreadToExit(-1);
    // Cleared before the start, since a quick thread could otherwise set it first and have it
    // overwritten.
    handedOver = false;
    if (!startThread()) {
        handedOver = true;
        // With no thread to deliver anything, the callback gets an empty result at once, within
        // this call. The exchange clears pending first, so the callback may itself ask for a new
        // check.
        if (auto waiting = std::exchange(pending, nullptr))
            waiting(Result {});
    }
}

bool UpdateChecker::checkIfDue(Callback callback)
{
    auto* file = settingsFile();
    // Automatic checks count as switched on until the setting says otherwise. On a false return
    // the callback is dropped uncalled.
    if (file == nullptr || !file->getBoolValue(config.keyAutoCheck, true))
        return false;
    if (auto* again = settingsFile())
        if (!checkDue(again->getValue(config.keyLastCheckEpoch, "0"), juce::Time::currentTimeMillis(), config.intervalMs))
            return false;
    checkNow(std::move(callback));
    return true;
}

bool UpdateChecker::updateAvailable() const
{
    const auto* file = settingsFile();
    if (file == nullptr)
        return false;
    // Answers from the remembered release without a request, and compares again because the stored
    // value may predate the running version.
    const auto stored = file->getValue(config.keyLastSeenLatest);
    return stored.isNotEmpty() && newerThan(config.currentVersion.toStdString(), stored.toStdString());
}

juce::String UpdateChecker::siteHost() const
{
    if (config.product.isEmpty())
        return kCodeHostWebHost;
    const auto site = config.site.toStdString();
    const auto host = siteRuleHost(site);
    // An address that fails the site rule gives an empty host, which makes fetch refuse to send
    // anything.
    return host ? fromView(*host) : juce::String();
}

juce::String UpdateChecker::releasesPage() const
{
    if (config.product.isNotEmpty())
        return config.productPage.isNotEmpty() ? config.productPage : config.site;
    return juce::String(kCodeHostWeb) + "/" + config.repository + (config.tagPrefix.isNotEmpty() ? "/releases" : "/releases/latest");
}

juce::String UpdateChecker::siteText(const juce::String& configured, const juce::String& defaultText, const juce::String& siteTemplate) const
{
    // The untouched default gives way to the template that names the site; a text the application
    // configured is kept.
    if (config.product.isNotEmpty() && configured == defaultText)
        return core::fill(tr(siteTemplate.toRawUTF8()), { { "site", siteHost() } });
    return translatedDefault(configured, defaultText);
}

void UpdateChecker::run()
{
    auto result = fetch();
    if (!threadShouldExit()) {
        // last is written before the update is triggered, so handleAsyncUpdate finds the finished
        // result.
        last = std::move(result);
        triggerAsyncUpdate();
    }
    // Set as the very last step: it tells checkNow that a thread still running has nothing more to
    // deliver and can be waited for.
    handedOver = true;
}

UpdateChecker::Result UpdateChecker::fetch()
{
    const bool maker = config.product.isNotEmpty();
    const auto agent = "User-Agent: " + config.appId.removeCharacters(" ") + "-UpdateChecker";
    juce::String address;
    juce::String headers;
    if (maker) {
        // The product goes into the query unescaped, so it is checked before the address is built.
        if (!productIdOk(config.product.toStdString()) || siteHost().isEmpty())
            return {};
        address = config.site + "/api/latest?product=" + config.product + "&v=" + juce::String(normalVersion(config.currentVersion.toStdString()));
        headers = agent + "\r\nAccept: application/json";
    } else {
        // The latest-release endpoint names a single release whatever its tag, so with a tag
        // prefix up to 20 releases are fetched and filtered later.
        address = juce::String(kCodeHostApi) + "/repos/" + config.repository
            + (config.tagPrefix.isNotEmpty() ? "/releases?per_page=20" : "/releases/latest");
        headers = agent + "\r\n" + kCodeHostAccept + "\r\n" + kCodeHostApiVersion;
    }
    const auto url = juce::URL::createWithoutParsing(address);

    std::unique_ptr<Request> request = config.makeRequest ? config.makeRequest(url, headers, config.timeoutMs)
                                                          : std::make_unique<WebRequest>(url, headers, config.timeoutMs);
    if (request == nullptr)
        return {};
    {
        // Checking the flag and publishing the request under one lock leaves no gap in which the
        // destructor could miss it.
        const juce::ScopedLock sl(lock);
        if (threadShouldExit())
            return {};
        current = request.get();
    }

    // Connecting and reading run without the lock, or the destructor could not get in to cancel
    // them.
    const bool connected = request->connect();
    std::string body;
    bool complete = false;
    if (connected && request->statusCode() == 200) {
        // The limit covers the whole body: with a timeout of 5000 ms, reading stops after 10
        // seconds even if bytes keep trickling in.
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 2.0 * config.timeoutMs;
        const auto beforeDeadline = [deadline] { return juce::Time::getMillisecondCounterHiRes() < deadline; };
        char buffer[kReadStep];
        while (body.size() < kMaxBody && !threadShouldExit() && beforeDeadline()) {
            const int wanted = static_cast<int>(std::min<std::size_t>(kReadStep, kMaxBody - body.size()));
            const int got = request->read(buffer, wanted);
            if (got > 0) {
                // The count is capped at what was asked for, so a request object that reports more
                // cannot cause a read past the buffer.
                body.append(buffer, static_cast<std::size_t>(std::min(got, wanted)));
                continue;
            }
            // A read without bytes is either the end or a failure, and isComplete tells them
            // apart.
            complete = request->isComplete() && beforeDeadline();
            break;
        }
    }
    {
        const juce::ScopedLock sl(lock);
        // Cleared under the lock before the request is destroyed, so the destructor cannot cancel
        // a dead object.
        current = nullptr;
    }
    request.reset();

    Result result;
    result.reached = connected;
    if (threadShouldExit() || body.empty())
        return result;
    if (maker) {
        if (complete)
            result = readSiteReply(body);
    } else {
        // Well-formed UTF-8 up to the end or the first zero byte.
        const auto text = std::string_view(body).substr(0, body.find('\0'));
        if (platform::utf8CodePoints(text))
            result = readRepositoryReply(fromView(text), config.tagPrefix.isNotEmpty());
    }
    // Set again because the readers build a fresh Result, which drops the value stored above.
    result.reached = true;
    return result;
}

void UpdateChecker::handleAsyncUpdate()
{
    // Recorded before the callback runs, so that a callback asking updateAvailable gets the new
    // answer.
    record(last);
    if (auto waiting = std::exchange(pending, nullptr))
        waiting(last);
}

void UpdateChecker::record(const Result& result)
{
    if (result.known) {
        if (auto* file = settingsFile()) {
            if (result.newer && result.version.isNotEmpty()) {
                file->setValue(config.keyLastSeenLatest, result.version);
                file->setValue(config.keyLastCheckEpoch, nowText());
            } else {
                // A known release that is not newer also clears an older reminder.
                file->removeValue(config.keyLastSeenLatest);
            }
            file->saveIfNeeded();
        }
    }
    // On the maker's path a server that answered at all counts as a check.
    if (result.known || (config.product.isNotEmpty() && result.reached)) {
        if (auto* file = settingsFile()) {
            file->setValue(config.keyLastCheckEpoch, nowText());
            file->saveIfNeeded();
        }
    }
}

// ------------------------------------------------------------------- replies

UpdateChecker::Result UpdateChecker::readSiteReply(std::string_view body) const
{
    const auto release = readRelease(body);
    if (!release.ok)
        return {};
    Result r;
    r.known = true;
    r.version = fromView(release.version);
    const auto site = config.site.toStdString();
    const auto host = siteRuleHost(site);
    // A link that is not on the site's own host is replaced by the releases page.
    r.url = host && linkOnHost(release.url, *host) ? fromView(release.url) : releasesPage();
    r.notes = fromView(cleanNotes(release.notes));
    r.newer = newerThan(config.currentVersion.toStdString(), release.version);
    return r;
}

UpdateChecker::Result UpdateChecker::readRepositoryReply(const juce::String& text, bool listMode) const
{
    if (!nestingWithin(text, 64))
        return {};
    const auto parsed = juce::JSON::parse(text);
    juce::var release;
    juce::String versionText;
    if (listMode) {
        const auto* list = parsed.getArray();
        if (list == nullptr)
            return {};
        // The tags are all stored before any view of them is taken, because entries holds views
        // into these strings and a growing vector would leave them dangling.
        std::vector<std::string> tags;
        tags.reserve(static_cast<std::size_t>(list->size()));
        for (const auto& entry : *list)
            tags.push_back(entry.getProperty("tag_name", {}).toString().toStdString());
        std::vector<std::pair<std::string_view, bool>> entries;
        for (int k = 0; k < list->size(); ++k) {
            const auto& entry = list->getReference(k);
            entries.emplace_back(tags[static_cast<std::size_t>(k)], isFalse(entry.getProperty("draft", {})) && isFalse(entry.getProperty("prerelease", {})));
        }
        const int index = newestTag(entries, config.tagPrefix.toStdString());
        if (index < 0)
            return {};
        release = list->getReference(index);
        // With the prefix "reverb-", the tag "reverb-v1.4.0" leaves "v1.4.0", and stripV then
        // gives "1.4.0".
        versionText = fromView(tags[static_cast<std::size_t>(index)]).substring(config.tagPrefix.length());
    } else {
        release = parsed;
        versionText = release.getProperty("tag_name", {}).toString();
    }
    if (!release.isObject())
        return {};
    const auto v = stripV(versionText);
    // A tag that is not a strict version yields an unknown result, so it never reaches the
    // settings.
    if (!isStrictVersion(v.toStdString()))
        return {};
    Result r;
    r.known = true;
    r.version = v;
    r.url = release.getProperty("html_url", {}).toString();
    if (r.url.isEmpty())
        r.url = releasesPage();
    r.notes = release.getProperty("name", {}).toString();
    r.newer = newerThan(config.currentVersion.toStdString(), v.toStdString());
    return r;
}

} // namespace korvex::appkit
