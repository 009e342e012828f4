// The main component in ui_snapshots, over a new library in a data folder of
// its own.

#include "tests/app/HubSnapshot.h"
#include "tests/ui/Snapshots.h"

namespace {

using test::ui::hubOn;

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
