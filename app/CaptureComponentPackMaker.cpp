// What the pack maker asks of the main component.

#include "app/CaptureComponent.h"

#include "app/logic/Version.h"
#include "export/ReportRows.h"

// Builds the callbacks through which the pack maker reads and changes this component, and starts
// the maker from the Export page. The host's functions capture the component and look up the
// library, session and selection at each call, so the maker sees the present state, and they must
// not outlive the component. An author saved in the maker comes back through authorSaved, which
// updates the open session and the Export page together.
tarn::ui::PackMaker::Host CaptureComponent::packHost()
{
    tarn::ui::PackMaker::Host host;
    host.library = [this] { return holder.store.get(); };
    host.session = [this]() -> std::optional<tarn::library::Id<tarn::library::SessionTag>> {
        if (!session)
            return std::nullopt;
        return session->id;
    };
    host.takeTitle = [](const tarn::library::Take& take) { return tarn::takeTitle(take); };
    host.micModelName = [this](std::optional<tarn::library::Id<tarn::library::MicModelTag>> model) {
        return juce::String::fromUTF8(micModelName(model).c_str());
    };
    host.selection = [this] { return exportTab.selection(); };
    host.ratesLine = [this] { return tarn::ui::PackMaker::ratesLine(exportTab); };
    host.captureBusy = [this] { return captureRunning(); };
    host.useSessionRig = [this](tarn::library::Id<tarn::library::TakeTag> take) { useSessionRigForTake(take); };
    host.authorSaved = [this](const std::string& author) {
        if (session)
            session->author = author;
        // The false keeps the editor from sending its change message, so the refreshes below are
        // called by hand.
        exportTab.authorEditor.setText(juce::String::fromUTF8(author.c_str()), false);
        // What the author's editor shows on a change of its own.
        showExportCode();
        refreshNamesPreview();
    };
    host.exportCode = [this] { return exportCode(); };
    host.version = tarn::kVersionText;
    return host;
}

// The hub's seams reach the maker's chooser and boxes, as they stand when
// the maker asks.
tarn::ui::PackMaker::Seams CaptureComponent::packSeams()
{
    // A seam that is not set leaves its function empty in the result.
    tarn::ui::PackMaker::Seams out;
    if (seams.chooseFiles)
        out.chooseSave = [this](const juce::String& title, const juce::File& initial, const juce::String& patterns) {
            const auto files = seams.chooseFiles(
                { title, initial, patterns,
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles });
            // An empty file stands for a chooser closed without a choice.
            return files.isEmpty() ? juce::File() : files.getFirst();
        };
    if (seams.boxShown)
        out.boxShown = [this](juce::AlertWindow& box) { seams.boxShown(box); };
    return out;
}

// The Export page's "Make pack...".
void CaptureComponent::makePack()
{
    // A blocked export only refreshes the page's choices and never reaches the maker.
    if (exportBlocker(2) != 0) {
        refreshExportChoices();
        return;
    }
    saveExportCab();
    packMaker.open(this);
}
