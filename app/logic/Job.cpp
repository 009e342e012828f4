#include "app/logic/Job.h"

#include <juce_events/juce_events.h>

namespace tarn::ui {

Job::Job()
    : self_(std::make_shared<Job*>(this))
{
}

Job::~Job()
{
    stop();
}

double Job::progress() const noexcept
{
    return run_ != nullptr ? run_->progress.load(std::memory_order_relaxed) : -1.0;
}

bool Job::cancel() noexcept
{
    return run_ != nullptr && !run_->cancel.exchange(true);
}

bool Job::cancelling() const noexcept
{
    return run_ != nullptr && run_->cancel.load();
}

bool Job::launch(Body body)
{
    if (running())
        return false;
    auto run = std::make_shared<JobRun>();
    std::weak_ptr<Job*> owner = self_;
    // The thread holds the run, so its words outlive a Job that stopped
    // waiting for it only after the join.
    thread_ = std::thread([run, owner, body = std::move(body)] {
        auto handOn = body(*run);
        juce::MessageManager::callAsync([run, owner, handOn = std::move(handOn)] {
            if (const auto job = owner.lock())
                (*job)->finished(run.get(), handOn);
        });
    });
    run_ = std::move(run);
    return true;
}

void Job::finished(const JobRun* run, const std::function<void()>& handOn)
{
    // The outcome of a run that was stopped meanwhile is not this run's.
    if (run_.get() != run)
        return;
    if (thread_.joinable())
        thread_.join();
    run_.reset();
    handOn();
}

void Job::stop()
{
    if (run_ == nullptr)
        return;
    run_->cancel.store(true);
    if (thread_.joinable())
        thread_.join();
    run_.reset();
}

} // namespace tarn::ui
