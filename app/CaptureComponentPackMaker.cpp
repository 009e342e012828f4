// What the pack maker asks of the main component.

#include "app/CaptureComponent.h"

#include "app/Version.h"
#include "export/ReportRows.h"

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
    host.selection = [this] { return exportTab.selection(); };
    host.ratesLine = [this] { return tarn::ui::PackMaker::ratesLine(exportTab); };
    host.captureBusy = [this] { return captureRunning(); };
    host.authorSaved = [this](const std::string& author) {
        if (session)
            session->author = author;
        exportTab.authorEditor.setText(juce::String::fromUTF8(author.c_str()), false);
    };
    host.version = tarn::kVersionText;
    return host;
}

// The hub's seams reach the maker's chooser and boxes.
tarn::ui::PackMaker::Seams CaptureComponent::packSeams()
{
    tarn::ui::PackMaker::Seams out;
    if (seams.chooseFiles)
        out.chooseSave = [choose = seams.chooseFiles](const juce::String& title, const juce::File& initial,
                                                      const juce::String& patterns) {
            const auto files = choose({ title, initial, patterns,
                                        juce::FileBrowserComponent::saveMode
                                            | juce::FileBrowserComponent::canSelectFiles });
            return files.isEmpty() ? juce::File() : files.getFirst();
        };
    out.boxShown = seams.boxShown;
    return out;
}
