// The header, the navigation chain and the Setup panel in ui_snapshots.

#include "app/widgets/AppHeader.h"
#include "app/widgets/NavChain.h"
#include "app/panels/SetupPanel.h"

#include "tests/app/QuietChecker.h"
#include "tests/ui/Snapshots.h"

#include <memory>

namespace {

// The header as the main component fills it, with the checker it needs.
struct Header : juce::Component {
    // The session and device texts are set here, but the size is not: the header takes its bounds
    // in resized(), so one struct serves all three picture widths.
    Header()
    {
        header.setSessions({ { "Marshall 4x12 with SM57 and R121", "Bass cab" }, 0, { "3 takes", "" }, { 1, 2 } });
        header.setDevice(juce::String::fromUTF8("Scarlett 18i20 USB \xc2\xb7 96 kHz"), false);
        addAndMakeVisible(header);
    }
    void resized() override { header.setBounds(getLocalBounds()); }

    // Must be declared before the header, which is built from a reference to it; members are
    // destroyed in reverse order, so the checker also outlives the header.
    test::QuietChecker checker;
    tarn::ui::AppHeader header { *checker.checker };
};

std::unique_ptr<juce::Component> chain()
{
    // Shows a different state on three of the steps: Capture is current, Mix is hovered and Export
    // is closed. Step 0 gives up the current mark first, so that two steps do not carry it.
    auto c = std::make_unique<tarn::ui::NavChain>();
    c->names = { "Session", "Capture", "Mix", "Export" };
    c->steps[0].current = false;
    c->steps[1].current = true;
    c->steps[3].open = false;
    c->setHover(2);
    return c;
}

std::unique_ptr<juce::Component> setup(int outputs)
{
    auto panel = std::make_unique<tarn::ui::SetupPanel>();
    tarn::ui::SetupPanel::View v;
    v.types = { "ALSA", "JACK" };
    v.typeIndex = 0;
    v.inputs = { "Scarlett 18i20 USB; Direct hardware device" };
    v.outputs = v.inputs;
    v.inputIndex = v.outputIndex = 0;
    // Names count from 1 while activeOutputs counts from 0, so { 0, 1 } below ticks "Output 1" and
    // "Output 2".
    for (int i = 0; i < outputs; ++i)
        v.channels.add("Output " + juce::String(i + 1));
    v.activeOutputs = { 0, 1 };
    v.manyTypes = v.separate = true;
    // The output count also picks the story: 2 gives the healthy panel, while 18 gives the one
    // with the fallback device, its long note and the attention mark.
    v.notChosen = outputs > 2;
    v.canAskAgain = outputs > 2;
    v.note = outputs > 2 ? "Scarlett could not be opened: the device is busy.\nThe system's default device, \"Speakers\", "
                           "is open at 48 kHz: pick your interface above, or use this one, to capture at 96 kHz."
                         : "The app gets the audio at 96 kHz.";
    v.attention = outputs > 2;
    panel->show(v);
    // The tick goes to the button itself, not through the View, and dontSendNotification keeps its
    // listeners from running.
    panel->irImport.setToggleState(true, juce::dontSendNotification);
    return panel;
}

} // namespace

// Not static: the linker keeps it, and its constructor adds the pictures.
extern const test::ui::AddSnapshots headerSnapshots;
// A const object at namespace scope has internal linkage unless an earlier declaration says
// extern, so the line above has to stay.
const test::ui::AddSnapshots headerSnapshots {
    { "app/header", 1040, 70, [] { return std::make_unique<Header>(); } },
    { "app/header", 1280, 70, [] { return std::make_unique<Header>(); } },
    { "app/header", 1920, 70, [] { return std::make_unique<Header>(); } },
    { "app/nav-chain", 520, 36, chain },
    { "app/setup-2-outputs", 0, 0, [] { return setup(2); } },
    { "app/setup-18-outputs", 0, 0, [] { return setup(18); } },
};
