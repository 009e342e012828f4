// The Export page in ui_snapshots: a session without takes, one ready to
// export, and one whose takes are held back.

#include "app/CaptureComponent.h"

#include "tests/app/QuietSettings.h"
#include "tests/library/CaptureData.h"
#include "tests/ui/Snapshots.h"

#include <cstdlib>
#include <filesystem>

namespace {

namespace lib = tarn::library;

// The state decides how many takes fill() stores: none for empty, one for ready, three for
// heldBack, where the first of the three is the same complete take that ready has.
enum class Shown { empty, ready, heldBack };

lib::Rig completeRig(lib::Id<lib::CabModelTag> cab)
{
    lib::Rig r;
    r.instrument = "guitar";
    r.enclosure = "cabinet";
    r.cabModel = cab;
    r.ampType = "tube";
    r.back = "closed";
    r.speakerCount = 2;
    r.speakerSize = 12.0;
    r.tweeter = false;
    return r;
}

// The catalog's lists in the rig form, showing the rig.
void formShows(CaptureComponent& hub, lib::Library& library, const lib::Rig& rig)
{
    CabForm::Lists l;
    l.instruments = library.lookup("l", lib::CodeTable::instrument).value();
    l.enclosures = library.lookup("l", lib::CodeTable::enclosure).value();
    l.backs = library.lookup("l", lib::CodeTable::cabBack).value();
    l.ampTypes = library.lookup("l", lib::CodeTable::ampType).value();
    l.rooms = library.lookup("l", lib::CodeTable::roomKind).value();
    l.speakerSizes = library.speakerSizes("l").value();
    l.cabModels = library.models<lib::CabModelTag>("l").value();
    l.speakerModels = library.models<lib::SpeakerModelTag>("l").value();
    l.ampModels = library.models<lib::AmpModelTag>("l").value();
    auto& form = hub.sessionTab.form;
    // The lists go in first because picksFor() matches the rig against form.lists; l has been
    // moved from by then and must not be read again.
    form.setLists(std::move(l));
    form.setPicks(CabForm::picksFor(form.lists, rig));
}

// Fills the hub's library with a session in that state and shows its Export page.
void fill(CaptureComponent& hub, Shown shown)
{
    // Without a library the page stays as the hub built it, and no state is filled in.
    auto* library = hub.library();
    if (library == nullptr)
        return;
    const auto mic = library->addModel<lib::MicModelTag>("add", "Beyer M160").value();
    const auto cab = library->addModel<lib::CabModelTag>("add", "V30 (2x12)").value();
    const auto id = library->createSession("make", "Friday", "Ada Lovelace", "cm").value();
    hub.session = library->findSession("find", id).value();
    hub.exportTab.authorEditor.setText("Ada Lovelace", false);
    hub.showExportCode();
    const auto rig = completeRig(cab);
    library->setRig("rig", id, rig);
    formShows(hub, *library, rig);

    // Stores one take with the given number of channels. A nullopt rig stores the take without
    // one, and models == false clears the microphone model on every channel.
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
        // Works on a copy, so the take differs from the complete rig in just two fields, the
        // tweeter and the enclosure, while its microphone model is still set.
        auto partial = rig;
        partial.tweeter.reset();
        partial.enclosure.reset();
        store(1, partial, true);
    }
    hub.takes = library->listTakes("list", id).value();
    // Selects the last take listed: three takes give index 2, one gives 0, and the empty session
    // gets -1 for no selection.
    hub.selectedTake = shown == Shown::empty ? -1 : static_cast<int>(hub.takes.size()) - 1;
    hub.micModels = library->models<lib::MicModelTag>("l").value();
    hub.showPage(CaptureComponent::exportPage);
    // Comes last, once the session, takes, selection and microphone models it may draw on are all
    // in place.
    hub.refreshExportGate();
}

// Holds the hub and removes its data folder once the hub has gone.
class ExportSnapshot : public juce::Component {
public:
    // folder_ is declared before hub_ and so is initialised first; the library path has to be
    // built from the member, since the parameter has been moved from.
    ExportSnapshot(std::filesystem::path folder, Shown shown)
        : folder_(std::move(folder))
        , hub_(std::make_unique<CaptureComponent>(folder_ / "library.db"))
    {
        addAndMakeVisible(*hub_);
        fill(*hub_, shown);
    }
    ~ExportSnapshot() override
    {
        // Members are destroyed only after this body ends, so without the explicit reset the
        // folder would be deleted under a hub that still has its library there.
        hub_.reset();
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which would end the
        // program inside a destructor.
        std::filesystem::remove_all(folder_, ignored);
    }
    void resized() override { hub_->setBounds(getLocalBounds()); }

private:
    std::filesystem::path folder_;
    std::unique_ptr<CaptureComponent> hub_;
};

std::unique_ptr<juce::Component> exportPage(Shown shown)
{
    // A writable array, because mkdtemp replaces the six X characters in place and name then holds
    // the path of the new folder.
    char name[] = "/tmp/ferrow-snapshot-XXXXXX";
    if (::mkdtemp(name) == nullptr)
        return nullptr;
    const std::filesystem::path folder = name;
    // The settings and the data folder variable must be in place before the hub is constructed
    // below. The variable is process-wide, so each call points it at its own new folder.
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    return std::make_unique<ExportSnapshot>(folder, shown);
}

std::unique_ptr<juce::Component> empty() { return exportPage(Shown::empty); }
std::unique_ptr<juce::Component> ready() { return exportPage(Shown::ready); }
std::unique_ptr<juce::Component> heldBack() { return exportPage(Shown::heldBack); }

// Each of the three states appears at two sizes, and every entry calls its function for a fresh
// component with its own folder.
const test::ui::AddSnapshots added {
    { "app/export-empty", 1040, 760, empty },
    { "app/export-empty", 1280, 880, empty },
    { "app/export-ready", 1040, 760, ready },
    { "app/export-ready", 1280, 880, ready },
    { "app/export-held-back", 1040, 760, heldBack },
    { "app/export-held-back", 1280, 880, heldBack },
};

} // namespace
