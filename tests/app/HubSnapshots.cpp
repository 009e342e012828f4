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

const test::ui::AddSnapshots added {
    { "app/hub", 1040, 760, hub },
    { "app/hub", 1280, 880, hub },
    { "app/hub", 1920, 1080, hub },
    { "app/session-page", 1040, 760, sessionPage },
    { "app/session-page", 1280, 880, sessionPage },
};

} // namespace
