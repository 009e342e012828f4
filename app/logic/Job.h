#pragma once

// One long job at a time on a worker thread, owned on the message thread: a
// pack being opened, files being exported, a bundle or a pack being made.
//
// The work runs on its own thread with the run's shared words: a cancel flag
// that the window sets (an atomic exchange) and a progress value that the
// window polls. The work never touches the window or the library. Its outcome
// comes back by a posted call, which joins the thread and ends the run before
// it hands the outcome on; a call that arrives after the Job is gone does
// nothing. Destroying the Job asks a running job to stop and joins it.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace tarn::ui {

// What a running job shares with the window.
struct JobRun {
    // Set means stop as soon as you can.
    std::atomic<bool> cancel { false };
    // How far the job got, from 0 to 1; -1 while it cannot say (an endless bar).
    std::atomic<double> progress { -1.0 };
};

class Job {
public:
    Job();
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // From start until the outcome is handed on (or stop).
    bool running() const noexcept { return run_ != nullptr; }
    // The running job's progress; -1 without a job.
    double progress() const noexcept;
    // Asks the running job to stop; true only for the call that asked first.
    bool cancel() noexcept;
    bool cancelling() const noexcept;

    // Runs `work` on a new thread; `done` gets its outcome on the message
    // thread. False, and nothing runs, while a job runs already. Throws
    // std::system_error when the thread cannot start. `work` must not throw.
    template <class Outcome>
    bool start(std::function<Outcome(JobRun&)> work, std::function<void(Outcome)> done)
    {
        return launch([work = std::move(work), done = std::move(done)](JobRun& run) -> std::function<void()> {
            auto outcome = std::make_shared<Outcome>(work(run));
            return [done, outcome] { done(std::move(*outcome)); };
        });
    }

    // Asks a running job to stop and waits for its thread; its outcome is
    // dropped. Nothing when no job runs.
    void stop();

private:
    // The body gives back what the message thread does with the outcome.
    using Body = std::function<std::function<void()>(JobRun&)>;
    bool launch(Body body);
    void finished(const JobRun* run, const std::function<void()>& handOn);

    std::shared_ptr<JobRun> run_;
    std::thread thread_;
    // Posted calls hold it weakly: gone means the Job is gone.
    std::shared_ptr<Job*> self_;
};

} // namespace tarn::ui
