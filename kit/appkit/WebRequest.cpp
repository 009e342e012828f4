#include "kit/appkit/UpdateChecker.h"

#include "kit/appkit/UpdateRules.h"

#include <utility>

namespace korvex::appkit {

namespace {

constexpr int kMaxRedirects = 3;

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// The host of an https address, up to its path, query or fragment.
juce::String httpsHost(const juce::String& address)
{
    if (!address.startsWith("https://"))
        return {};
    const auto rest = address.substring(8);
    const int end = rest.indexOfAnyOf("/?#");
    return end < 0 ? rest : rest.substring(0, end);
}

// Where a redirect may lead: https on the same host, or a bare path on it.
juce::String redirectTarget(const juce::String& location, const juce::String& host)
{
    if (host.isEmpty())
        return {};
    const auto target = location.startsWithChar('/') && !location.startsWith("//") ? "https://" + host + location : location;
    return linkOnHost(target.toStdString(), host.toStdString()) ? target : juce::String();
}

} // namespace

UpdateChecker::WebRequest::WebRequest(juce::URL url, juce::String headerLines, int timeout)
    : first(std::move(url))
    , headers(std::move(headerLines))
    , timeoutMs(timeout)
    , host(httpsHost(first.toString(true)))
{
}

UpdateChecker::WebRequest::~WebRequest() = default;

bool UpdateChecker::WebRequest::connect()
{
    // JUCE's curl layer would follow any redirect, https to http included, so
    // it is asked to follow none and each hop is checked here.
    auto url = first;
    for (int hop = 0;; ++hop) {
        std::unique_ptr<juce::WebInputStream> previous;
        {
            const std::lock_guard guard(streamLock);
            if (cancelled)
                return false;
            previous = std::exchange(stream, std::make_unique<juce::WebInputStream>(url, false));
            stream->withExtraHeaders(headers).withConnectionTimeout(timeoutMs).withNumRedirectsToFollow(0);
        }
        previous.reset();
        // The curl layer also "connects" to a host that never answered; only
        // a reply's status line counts.
        if (!stream->connect(nullptr) || cancelled || stream->getStatusCode() <= 0)
            return false;
        if (!isRedirect(stream->getStatusCode()) || hop == kMaxRedirects)
            return true;
        const auto next = redirectTarget(stream->getResponseHeaders()["Location"].trim(), host);
        if (next.isEmpty())
            return true;
        url = juce::URL::createWithoutParsing(next);
    }
}

juce::int32 UpdateChecker::WebRequest::statusCode() { return stream != nullptr ? stream->getStatusCode() : 0; }

juce::int32 UpdateChecker::WebRequest::read(void* buffer, juce::int32 bytes)
{
    if (cancelled || stream == nullptr)
        return 0;
    const int got = stream->read(buffer, bytes);
    if (got > 0)
        total += got;
    return got;
}

bool UpdateChecker::WebRequest::isComplete()
{
    if (cancelled || stream == nullptr || stream->isError() || !stream->isExhausted())
        return false;
    return bodyComplete(total, stream->getTotalLength(), stream->getResponseHeaders()["Content-Encoding"]);
}

void UpdateChecker::WebRequest::cancel()
{
    cancelled.exchange(true);
    const std::lock_guard guard(streamLock);
    if (stream != nullptr)
        stream->cancel();
}

} // namespace korvex::appkit
