// The one long job at a time: its outcome arrives on the message thread after
// the thread was joined, a second start is refused, cancel asks once, and a
// Job that goes stops its work and drops the outcome.

#include "app/logic/Job.h"

#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using tarn::ui::Job;
using tarn::ui::JobRun;

// Work that reports progress and waits for cancel or release.
struct Held {
    std::atomic<bool> release { false };
    std::atomic<bool> started { false };
    std::thread::id thread;

    std::function<std::string(JobRun&)> work()
    {
        return [this](JobRun& run) {
            thread = std::this_thread::get_id();
            run.progress.store(0.25);
            started = true;
            while (!release && !run.cancel)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::string(run.cancel ? "cancelled" : "done");
        };
    }
};

} // namespace

TEST(Job, TheOutcomeArrivesOnTheMessageThreadOnceTheRunIsOver)
{
    Job job;
    Held held;
    std::optional<std::string> outcome;
    bool runningWhenDone = true;
    EXPECT_EQ(job.progress(), -1.0);
    ASSERT_TRUE(job.start<std::string>(held.work(), [&](std::string s) {
        runningWhenDone = job.running();
        outcome = std::move(s);
    }));
    ASSERT_TRUE(test::pumpUntil([&] { return held.started.load(); }, 10000));
    EXPECT_TRUE(job.running());
    EXPECT_EQ(job.progress(), 0.25);
    EXPECT_NE(held.thread, std::this_thread::get_id());

    // One job at a time: the second start runs nothing.
    bool secondRan = false;
    EXPECT_FALSE(job.start<int>([&](JobRun&) { secondRan = true; return 0; }, [](int) {}));

    held.release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, "done");
    EXPECT_FALSE(runningWhenDone) << "the run ended before its outcome was handed on";
    EXPECT_FALSE(secondRan);

    // A new job may start from the outcome's call on.
    std::optional<int> next;
    ASSERT_TRUE(job.start<int>([](JobRun&) { return 7; }, [&](int n) { next = n; }));
    ASSERT_TRUE(test::pumpUntil([&] { return next.has_value(); }, 10000));
    EXPECT_EQ(*next, 7);
}

TEST(Job, CancelAsksOnceAndTheWorkSeesIt)
{
    Job job;
    Held held;
    std::optional<std::string> outcome;
    EXPECT_FALSE(job.cancel()) << "nothing to cancel";
    ASSERT_TRUE(job.start<std::string>(held.work(), [&](std::string s) { outcome = std::move(s); }));
    ASSERT_TRUE(test::pumpUntil([&] { return held.started.load(); }, 10000));
    EXPECT_TRUE(job.cancel());
    EXPECT_FALSE(job.cancel()) << "the second cancel finds the flag set";
    EXPECT_TRUE(job.cancelling());
    ASSERT_TRUE(test::pumpUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(*outcome, "cancelled");
    EXPECT_FALSE(job.cancelling());
}

TEST(Job, AJobThatGoesOrStopsJoinsItsWorkAndDropsTheOutcome)
{
    for (const bool destroy : { true, false }) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        Held held;
        bool handedOn = false;
        std::atomic<bool> workEnded { false };
        auto job = std::make_unique<Job>();
        ASSERT_TRUE(job->start<std::string>(
            [&](JobRun& run) {
                auto s = held.work()(run);
                workEnded = true;
                return s;
            },
            [&](std::string) { handedOn = true; }));
        ASSERT_TRUE(test::pumpUntil([&] { return held.started.load(); }, 10000));
        if (destroy)
            job.reset();
        else
            job->stop();
        EXPECT_TRUE(workEnded) << "the thread was joined before this returned";
        std::optional<int> next;
        if (!destroy) {
            // The stopped run's call, still on its way, finds a new run and
            // leaves it alone.
            ASSERT_TRUE(job->start<int>([](JobRun&) { return 3; }, [&](int n) { next = n; }));
            ASSERT_TRUE(test::pumpUntil([&] { return next.has_value(); }, 10000));
            EXPECT_EQ(*next, 3);
        }
        test::pumpUntil(nullptr, 50);
        EXPECT_FALSE(handedOn);
    }
}
