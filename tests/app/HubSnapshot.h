#pragma once

// The main component in ui_snapshots, over a new library in a data folder of
// its own.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace test::ui {

// Holds the hub and removes its data folder once the hub has gone.
class HubSnapshot : public juce::Component {
public:
    HubSnapshot(std::filesystem::path folder, int page, const std::function<void(CaptureComponent&)>& fill)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
    {
        addAndMakeVisible(*hub_);
        if (page >= 0)
            hub_->showPage(page);
        if (fill)
            fill(*hub_);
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

// The hub over a new library, on that page (-1: the one it shows first), then
// filled by `fill` when there is one.
inline std::unique_ptr<juce::Component> hubOn(int page, const std::function<void(CaptureComponent&)>& fill = {})
{
    char name[] = "/tmp/ferrow-snapshot-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return nullptr;
    const std::filesystem::path folder = name;
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    return std::make_unique<HubSnapshot>(folder, page, fill);
}

} // namespace test::ui
