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
    HubSnapshot(std::filesystem::path folder, int page, const std::function<void(CaptureComponent&)>& fill)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
    {
        addAndMakeVisible(*hub_);
        if (fill && hub_->library() != nullptr)
            fill(*hub_);
        if (page >= 0)
            hub_->showPage(page);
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

// The hub over a new library, filled, on that page (-1: the one it shows first).
std::unique_ptr<juce::Component> hubOn(int page, const std::function<void(CaptureComponent&)>& fill = {})
{
    char name[] = "/tmp/ferrow-snapshot-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return nullptr;
    const std::filesystem::path folder = name;
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    return std::make_unique<HubSnapshot>(folder, page, fill);
}

std::unique_ptr<juce::Component> hub()
{
    return hubOn(-1);
}

// Three sessions, one of them open with its notes and a rig half described,
// and one deleted.
void sessions(CaptureComponent& hub)
{
    using namespace tarn::library;
    auto& lib = *hub.library();
    const auto make = [&lib](const char* name) { return lib.createSession("made", name, "Vorlane", "cm").value(); };
    make("Studio A, 1x12 open back");
    make("Garage combo");
    const auto open = make("Bedroom 4x12");
    lib.setNotes("notes", open, "Amp on the floor, mics 2 cm off the grille. Try the room mic higher next time.");
    lib.trashSession("trash", make("First try"));

    hub.loadCatalog();
    hub.openSession(open);
    hub.refreshSession(true);
}

std::unique_ptr<juce::Component> sessionPage()
{
    return hubOn(CaptureComponent::sessionPage, sessions);
}

const test::ui::AddSnapshots added {
    { "app/hub", 1040, 760, hub },
    { "app/hub", 1280, 880, hub },
    { "app/hub", 1920, 1080, hub },
    { "app/session-page", 1040, 760, sessionPage },
    { "app/session-page", 1280, 880, sessionPage },
};

} // namespace
