#pragma once

// Requests that play a script in place of the network, for the update
// checker's request seam, and a record of what the checker did with them.

#include "kit/appkit/UpdateChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace test {

using korvex::appkit::UpdateChecker;

struct Script {
    enum class Block { None, Connect, Read };

    bool connects = true;
    int status = 200;
    std::string body = {};
    bool complete = true;
    // Where the request waits until it is cancelled or the test releases it.
    Block block = Block::None;
    // Once the body has been read, the next read sleeps this long and gives 0.
    int stallMs = 0;
};

// Shared by the test and every request it scripted.
struct Trace {
    std::mutex m;
    std::condition_variable cv;
    int made = 0;
    bool blocked = false;  // a request waits at its block
    bool released = false; // the test let it go on
    int cancels = 0;
    int returnedFromBlock = 0; // blocked calls that came back (none was killed)
    int destroyed = 0;
    juce::String url;
    juce::String headers;
    int timeoutMs = 0;

    void release()
    {
        const std::lock_guard g(m);
        released = true;
        cv.notify_all();
    }

    // Waits (generously) until `condition` holds under the lock.
    template <typename Condition> bool waitFor(Condition condition)
    {
        std::unique_lock g(m);
        return cv.wait_for(g, std::chrono::seconds(60), [&] { return condition(*this); });
    }
};

class ScriptedRequest final : public UpdateChecker::Request {
public:
    ScriptedRequest(Script s, std::shared_ptr<Trace> t)
        : script(std::move(s))
        , trace(std::move(t))
    {
    }

    ~ScriptedRequest() override
    {
        const std::lock_guard g(trace->m);
        ++trace->destroyed;
        trace->cv.notify_all();
    }

    bool connect() override
    {
        if (script.block == Script::Block::Connect && !waitAtBlock())
            return false;
        return script.connects;
    }

    juce::int32 statusCode() override { return script.status; }

    juce::int32 read(void* buffer, juce::int32 bytes) override
    {
        if (script.block == Script::Block::Read && !waitAtBlock())
            return 0;
        if (position == script.body.size()) {
            if (script.stallMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::exchange(script.stallMs, 0)));
            return 0;
        }
        const auto n = std::min(script.body.size() - position, static_cast<std::size_t>(std::max(bytes, 0)));
        std::memcpy(buffer, script.body.data() + position, n);
        position += n;
        return static_cast<juce::int32>(n);
    }

    bool isComplete() override { return script.complete; }

    void cancel() override
    {
        const std::lock_guard g(trace->m);
        ++trace->cancels;
        cancelled = true;
        trace->cv.notify_all();
    }

private:
    // False when cancelled while waiting.
    bool waitAtBlock()
    {
        script.block = Script::Block::None;
        std::unique_lock g(trace->m);
        trace->blocked = true;
        trace->cv.notify_all();
        trace->cv.wait(g, [this] { return cancelled || trace->released; });
        trace->blocked = false;
        ++trace->returnedFromBlock;
        trace->cv.notify_all();
        return !cancelled;
    }

    Script script;
    std::shared_ptr<Trace> trace;
    std::size_t position = 0;
    bool cancelled = false; // under trace->m
};

// A seam that plays the script for every request and records them.
inline UpdateChecker::MakeRequest scripted(Script script, std::shared_ptr<Trace> trace)
{
    return [script = std::move(script), trace = std::move(trace)](const juce::URL& url, const juce::String& headers, int timeoutMs) {
        {
            const std::lock_guard g(trace->m);
            ++trace->made;
            trace->url = url.toString(true);
            trace->headers = headers;
            trace->timeoutMs = timeoutMs;
        }
        return std::make_unique<ScriptedRequest>(script, trace);
    };
}

// A seam for checkers that must never ask.
inline UpdateChecker::MakeRequest failIfCalled()
{
    return [](const juce::URL& url, const juce::String&, int) -> std::unique_ptr<UpdateChecker::Request> {
        ADD_FAILURE() << "a request was made: " << url.toString(true);
        return nullptr;
    };
}

// Installed as JUCE's logger, catches its note that a thread had to be
// killed (its stop ran out of time).
class KillWatch final : public juce::Logger {
public:
    void logMessage(const juce::String& message) override
    {
        if (message.contains("killing thread"))
            killed = true;
    }
    std::atomic<bool> killed { false };
};

// A maker's reply naming `latest`.
inline std::string makerReply(const std::string& latest, const std::string& more = "")
{
    return "{\"schema\":1,\"latest\":\"" + latest + "\",\"outdated\":false" + more + "}";
}

} // namespace test
