// The main component in ui_snapshots, over a new library in a data folder of
// its own.

#include "tests/app/HubSnapshot.h"
#include "tests/app/TakeFixtures.h"
#include "tests/model/PackFixture.h"
#include "tests/ui/Snapshots.h"

#include <cmath>

namespace {

using test::ui::hubOn;

std::unique_ptr<juce::Component> hub(const std::function<void(CaptureComponent&)>& prepare = {})
{
    return hubOn(-1, prepare);
}

// The Mix page with three captured channels: the second strip selected with
// both filters on, the spectra, the legend and the live analyser's curve.
void spectraOnTheMixPage(CaptureComponent& hub)
{
    const char* slots[] = { "grille_a", "grille_c", "room" };
    for (int i = 0; i < 3; ++i) {
        tarn::library::TakeChannel channel;
        channel.ordinal = i + 1;
        channel.slot = slots[i];
        channel.input = i + 1;
        channel.setup.radiusMm = 25.0 * i;
        channel.setup.distanceMm = 20.0 + 480.0 * (i / 2);
        hub.takeChannels.push_back(channel);
        // A cab-like response: a decaying resonance with a reflection.
        std::vector<float> ir(2048, 0.0f);
        for (std::size_t k = 0; k < ir.size(); ++k)
            ir[k] = static_cast<float>(std::exp(-0.02 * static_cast<double>(k))
                                       * std::sin(0.35 * static_cast<double>(k) * (1.0 + 0.3 * i)));
        ir[40 + 30 * static_cast<std::size_t>(i)] += 0.4f;
        hub.channelIrs.push_back(std::move(ir));
    }
    hub.labelChannels();
    hub.rebuildMixer();
    auto& strip = *hub.reviewTab.strips[1];
    strip.hpfButton.setToggleState(true, juce::dontSendNotification);
    strip.lpfButton.setToggleState(true, juce::dontSendNotification);
    strip.hpfHz = 90.0;
    strip.lpfHz = 7000.0;
    hub.setSelectedStrip(&strip);
    hub.showPage(CaptureComponent::mixPage);
    // The live input plays; the analyser's curve has settled.
    hub.engine.source.start(2);
    auto live = hub.reviewTab.spectrum.curves.back().points;
    for (auto& v : live)
        v = v * 0.8 - 4.0;
    for (int i = 0; i < 12; ++i)
        hub.reviewTab.spectrum.setLiveCurve(live);
}

// The Mix page with a stored take of `channels` channels in the mixer:
// captured ones up to four, IR files beyond.
std::function<void(CaptureComponent&)> mixPage(int channels)
{
    return [channels](CaptureComponent& hub) {
        constexpr const char* what = "snapshot";
        auto& lib = *hub.library();
        const auto session = lib.createSession(what, "Blue room", "Ada", "cm").value();
        const auto ir = packfixture::ir(256);
        if (channels <= 4) {
            const std::vector<const char*> slots { "grille_a", "grille_b", "grille_c", "room" };
            test::takes::capture(lib, session, { slots.begin(), slots.begin() + channels }, ir);
        } else {
            std::vector<std::string> files;
            for (int i = 0; i < channels; ++i)
                files.push_back("Cab " + std::to_string(i + 1) + ".wav");
            test::takes::importIrs(lib, session, files, ir);
        }
        hub.session = lib.findSession(what, session).value();
        hub.takes = lib.listTakes(what, session).value();
        hub.selectTake(hub.takes.back().id);
        hub.showPage(CaptureComponent::mixPage);
    };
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

// Four sessions, one of them open with its notes and a rig half described,
// and one deleted, on the Session page.
void sessionsOnTheSessionPage(CaptureComponent& hub)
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
    hub.showPage(CaptureComponent::sessionPage);
}

const test::ui::AddSnapshots added {
    { "app/hub", 1040, 760, [] { return hub(); } },
    { "app/hub", 1280, 880, [] { return hub(); } },
    { "app/hub", 1920, 1080, [] { return hub(); } },
    { "app/mix-spectra", 1280, 880, [] { return hub(spectraOnTheMixPage); } },
    { "app/mix-1-strip", 1280, 880, [] { return hub(mixPage(1)); } },
    { "app/mix-3-strips", 1280, 880, [] { return hub(mixPage(3)); } },
    { "app/mix-8-strips", 1280, 880, [] { return hub(mixPage(8)); } },
    { "app/session-page", 1040, 760, [] { return hub(sessionsOnTheSessionPage); } },
    { "app/session-page", 1280, 880, [] { return hub(sessionsOnTheSessionPage); } },
    { "app/job-opening", 1040, 760, panelFor("Opening the pack", "Blue Room.zip", false) },
    { "app/job-exporting", 1040, 760, panelFor("Exporting the files", "/home/ada/IRs/Blue Room", true) },
    { "app/job-bundling", 1280, 880, panelFor("Making the bundle", "Blue Room_bundle.zip", true) },
};

} // namespace
