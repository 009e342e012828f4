// The Capture page as the main component fills it, in ui_snapshots: a session
// of one's own and one opened from a pack, six places on behind an open back,
// two radius scans open, meters showing the noise's levels.

#include "tests/app/HubSnapshot.h"
#include "tests/ui/Snapshots.h"

#include "library/Rig.h"

#include <array>

namespace {

void sixPlaces(CaptureComponent& hub, bool fromPack)
{
    hub.stopTimer(); // no device: the tick would take the inputs away
    auto& lib = *hub.library();
    const auto id = lib.createSession("made", "Studio A, 1x12 open back", "Vorlane", "cm").value();
    hub.loadCatalog();
    hub.openSession(id);
    tarn::library::Rig rig;
    rig.back = "open";
    hub.sessionTab.form.showRig(rig);
    hub.features.radiusScan = true;

    const std::array<const char*, 6> models { "Shure SM57", "Sennheiser e906", "Royer R-121", "",
                                              "AKG C414", "Sennheiser MD421" };
    for (std::size_t i = 0; i < models.size(); ++i) {
        hub.places[i].on = true;
        hub.places[i].model = models[i];
    }
    hub.places[0].scanOn = true;
    hub.places[0].scanStepMm = 5.0;
    hub.places[0].scanStartMm = 20.0;
    hub.places[0].scanEndMm = 60.0;
    hub.places[0].radiusMm = 30.0;
    hub.places[2].scanOn = true;
    hub.places[2].scanStepMm = 2.5;
    hub.places[2].scanStartMm = 25.0;
    hub.places[2].aimDeg = 15.0;
    hub.inputCount = 6;
    hub.inputOf = { 0, 1, 2, -1, 4, 5 };
    hub.selectedPlace = 1;
    if (fromPack)
        hub.setReadOnly(true);
    hub.refreshCaptureTab();

    const std::array<float, 6> levels { -18.0f, -24.5f, -9.0f, -120.0f, -31.0f, -14.0f };
    for (std::size_t i = 0; i < levels.size(); ++i)
        hub.meters[i] = { levels[i], levels[i], 0 };
    hub.updateMeters();
    hub.pulseMissing(1.0);
    hub.showPage(CaptureComponent::capturePage);
}

std::function<std::unique_ptr<juce::Component>()> capturePage(bool fromPack)
{
    return [fromPack] { return test::ui::hubOn(-1, [fromPack](CaptureComponent& hub) { sixPlaces(hub, fromPack); }); };
}

const test::ui::AddSnapshots added {
    { "app/capture-own-session", 1280, 880, capturePage(false) },
    { "app/capture-own-session", 1040, 760, capturePage(false) },
    { "app/capture-pack-session", 1280, 880, capturePage(true) },
};

} // namespace
