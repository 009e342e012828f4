// The main component in ui_snapshots, over a new library in a data folder of
// its own.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"
#include "tests/ui/Snapshots.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Holds the hub and removes its data folder once the hub has gone.
class HubSnapshot : public juce::Component {
public:
    explicit HubSnapshot(std::filesystem::path folder)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
    {
        addAndMakeVisible(*hub_);
    }
    ~HubSnapshot() override
    {
        hub_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void resized() override { hub_->setBounds(getLocalBounds()); }

private:
    std::filesystem::path folder_;
    std::unique_ptr<CaptureComponent> hub_;
};

std::unique_ptr<juce::Component> hub()
{
    char name[] = "/tmp/ferrow-snapshot-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return nullptr;
    const std::filesystem::path folder = name;
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    return std::make_unique<HubSnapshot>(folder);
}

const test::ui::AddSnapshots added {
    { "app/hub", 1040, 760, hub },
    { "app/hub", 1280, 880, hub },
    { "app/hub", 1920, 1080, hub },
};

} // namespace
