// The main component in ui_snapshots, over a new library in a data folder of
// its own.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"
#include "tests/ui/Snapshots.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Holds the hub and removes its data folder once the hub has gone.
class HubSnapshot : public juce::Component {
public:
    HubSnapshot(std::filesystem::path folder, int page, std::function<void(CaptureComponent&)> then)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
        , then_(std::move(then))
    {
        addAndMakeVisible(*hub_);
        if (page >= 0)
            hub_->showPage(page);
    }
    ~HubSnapshot() override
    {
        hub_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void resized() override
    {
        hub_->setBounds(getLocalBounds());
        if (then_)
            then_(*hub_);
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<CaptureComponent> hub_;
    std::function<void(CaptureComponent&)> then_;
};

// The hub over a new library, on that page (-1: the one it shows first),
// then `then` once it has its size.
std::unique_ptr<juce::Component> hubOn(int page, std::function<void(CaptureComponent&)> then = {})
{
    char name[] = "/tmp/ferrow-snapshot-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return nullptr;
    const std::filesystem::path folder = name;
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    return std::make_unique<HubSnapshot>(folder, page, std::move(then));
}

std::unique_ptr<juce::Component> hub()
{
    return hubOn(-1);
}

std::unique_ptr<juce::Component> sessionPage()
{
    return hubOn(CaptureComponent::sessionPage);
}

// The panel over the window while a job runs: endless, or at 40 %.
std::function<std::unique_ptr<juce::Component>()> panelFor(const char* title, const char* file, bool measured)
{
    return [=] {
        return hubOn(-1, [=](CaptureComponent& hub) {
            hub.showJobPanel(title, file, false);
            if (measured)
                hub.packOpenPanel.progress = 0.4;
        });
    };
}

const test::ui::AddSnapshots added {
    { "app/hub", 1040, 760, hub },
    { "app/hub", 1280, 880, hub },
    { "app/hub", 1920, 1080, hub },
    { "app/session-page", 1040, 760, sessionPage },
    { "app/session-page", 1280, 880, sessionPage },
    { "app/job-opening", 1040, 760, panelFor("Opening the pack", "Blue Room.zip", false) },
    { "app/job-exporting", 1040, 760, panelFor("Exporting the files", "/home/ada/IRs/Blue Room", true) },
    { "app/job-bundling", 1280, 880, panelFor("Making the bundle", "Blue Room_bundle.zip", true) },
};

} // namespace
