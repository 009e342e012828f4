// The Export page in ui_snapshots: a session without takes, one ready to
// export, and one whose takes are held back.

#include "tests/app/ExportFixtures.h"
#include "tests/app/HubSnapshot.h"
#include "tests/library/CaptureData.h"
#include "tests/ui/Snapshots.h"

namespace {

namespace lib = tarn::library;

// The value decides which captures fill() stores: empty stores none, ready stores one with a full
// rig and microphone models, and heldBack stores that same one plus two that lack data.
enum class Shown { empty, ready, heldBack };

// Fills the hub's library with a session in that state and shows its Export page.
void fill(CaptureComponent& hub, Shown shown)
{
    auto* library = hub.library();
    if (library == nullptr)
        return;
    const auto mic = library->addModel<lib::MicModelTag>("add", "Beyer M160").value();
    const auto cab = library->addModel<lib::CabModelTag>("add", "V30 (2x12)").value();
    const auto id = library->createSession("make", "Friday", "Ada Lovelace", "cm").value();
    hub.session = library->findSession("find", id).value();
    hub.exportTab.authorEditor.setText("Ada Lovelace", false);
    hub.showExportCode();
    const auto rig = test::exporting::completeRig(cab);
    library->setRig("rig", id, rig);
    auto& form = hub.sessionTab.form;
    form.setLists(test::exporting::formLists(*library));
    // picksFor() reads form.lists, so setLists() has to run first.
    form.setPicks(CabForm::picksFor(form.lists, rig));

    // Stores one capture with the given number of microphones. A nullopt rig leaves the take
    // without one, and models == false leaves every channel without a microphone model.
    const auto store = [&](int mics, std::optional<lib::Rig> shotWith, bool models) {
        auto data = librarytest::makeCapture(mics);
        data.capture.rig = std::move(shotWith);
        for (auto& channel : data.capture.channels)
            channel.setup.micModel = models ? std::optional(mic) : std::nullopt;
        library->commitCapture("store", id, data.capture);
    };
    if (shown != Shown::empty)
        store(4, rig, true);
    if (shown == Shown::heldBack) {
        store(2, std::nullopt, false);
        // A copy, so that the session and the first take keep the complete rig while this one
        // loses its tweeter and enclosure.
        auto partial = rig;
        partial.tweeter.reset();
        partial.enclosure.reset();
        store(1, partial, true);
    }
    // Read after the last store(), otherwise the list would miss takes.
    hub.takes = library->listTakes("list", id).value();
    // The last take is selected, or -1 when there is none: with three takes listed the index is 2.
    hub.selectedTake = shown == Shown::empty ? -1 : static_cast<int>(hub.takes.size()) - 1;
    hub.micModels = library->models<lib::MicModelTag>("l").value();
    // The gates are refreshed last, once the session, takes, selection and models are in place.
    hub.refreshExportGate();
    hub.refreshPageGates();
}

std::unique_ptr<juce::Component> exportPage(Shown shown)
{
    return test::ui::hubOn(CaptureComponent::exportPage, [shown](CaptureComponent& hub) { fill(hub, shown); });
}

std::unique_ptr<juce::Component> empty() { return exportPage(Shown::empty); }
std::unique_ptr<juce::Component> ready() { return exportPage(Shown::ready); }
std::unique_ptr<juce::Component> heldBack() { return exportPage(Shown::heldBack); }

// Each state is registered at two sizes under one name, so only the size tells such a pair apart.
const test::ui::AddSnapshots added {
    { "app/export-empty", 1040, 760, empty },
    { "app/export-empty", 1280, 880, empty },
    { "app/export-ready", 1040, 760, ready },
    { "app/export-ready", 1280, 880, ready },
    { "app/export-held-back", 1040, 760, heldBack },
    { "app/export-held-back", 1280, 880, heldBack },
};

} // namespace
