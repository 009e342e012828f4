// IR files into IR mixes: the empty IR mix the user names, the "+ IRs"
// chooser, and each file read within bounds, brought to the mix's rate, cut
// to two seconds and moved onto the onset of the mix's first IR.

#include "app/CaptureComponent.h"

#include "app/logic/IrImport.h"
#include "app/logic/Version.h"
#include "audio/IrHelpers.h"
#include "audio/Resample.h"
#include "kit/appkit/ui/TextPrompt.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <cmath>

namespace {

// An IR mix starts either empty, from the name asked for by newIrMix, or from files that
// addIrFiles lets the user pick and importIrFiles reads. A new mix is stored by storeIrMix, which
// then selects it, while files for the mix in view are added to its take, which is loaded again.
// Chooser and prompt answer later, so the library and the session are checked both before they
// open and when they answer. Refused files do not stop the others: they are gathered and named in
// the status line.
std::string utf8Of(const juce::String& text)
{
    return text.toStdString();
}

} // namespace

// Exact comparison, first match wins. No match gives no id, which importIrFiles stores as an IR
// without a microphone model.
std::optional<tarn::library::Id<tarn::library::MicModelTag>> CaptureComponent::micModelIdOf(const std::string& name) const
{
    for (const auto& model : micModels)
        if (model.name == name)
            return model.id;
    return std::nullopt;
}

void CaptureComponent::addIrFiles()
{
    if (!features.irImport || library() == nullptr || !session || blockedByCapture())
        return;
    // A full mix is refused before the chooser opens. One with too little room for the files
    // picked is let through, and importIrFiles names those that did not fit.
    if (isIrMix() && takeChannels.size() >= static_cast<std::size_t>(tarn::irimport::maxIrs)) {
        reviewTab.statusLabel.setText(tarn::tr("This IR mix holds eight IRs: start a new IR mix for more."),
                                      juce::dontSendNotification);
        return;
    }
    const auto title = isIrMix() ? tarn::tr("Add IR files to this IR mix") : tarn::tr("IR files for a new IR mix");
    chooseFiles(irChooser,
                { title, {}, "*.wav;*.aif;*.aiff;*.flac",
                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::canSelectMultipleItems },
                [this](const juce::Array<juce::File>& files) {
                    importIrFiles(files);
                    // Runs after every answer of the chooser, also when the import returned early.
                    leaveUnreachablePage();
                });
}

void CaptureComponent::importIrFiles(const juce::Array<juce::File>& files)
{
    auto* lib = library();
    // The chooser may answer while a capture has started meanwhile.
    if (files.isEmpty() || lib == nullptr || !session || blockedByCapture())
        return;

    // Into the IR mix in view, or a new one.
    const bool intoMix = isIrMix();
    // -1 and 0.0 mean "not known yet". They stay so for a new mix and for a mix without IRs, and
    // the first file accepted sets both. The onset counts samples at targetRate, so the two belong
    // together.
    std::int64_t referenceOnset = -1;
    double targetRate = 0.0;
    int room = tarn::irimport::maxIrs;
    if (intoMix) {
        // With a limit of eight and five IRs in the mix, three more fit.
        room -= static_cast<int>(takeChannels.size());
        if (!channelIrs.empty()) {
            referenceOnset = static_cast<std::int64_t>(tq::onsetOf(channelIrs.front(), mixRate));
            targetRate = mixRate;
        }
    }

    const auto names = micModelNames();
    std::vector<std::string> modelNames;
    for (const auto& name : names)
        modelNames.push_back(utf8Of(name));

    // Owns the samples that the entries of accepted point to, so it has to outlive the call that
    // stores them.
    std::vector<std::vector<float>> kept;
    std::vector<tarn::library::IrFile> accepted;
    juce::StringArray skipped;
    juce::StringArray packs; // the lines for packs under other names
    for (const auto& file : files) {
        const auto name = file.getFileName();
        // Counts accepted files, not files looked at: a damaged file takes no room from those
        // after it.
        if (static_cast<int>(accepted.size()) >= room) {
            skipped.add(name + " (" + tarn::tr("the mix is full") + ")");
            continue;
        }
        // Only the first channel and the first seconds are read; the header
        // is not trusted.
        auto read = readDiFile(formats, file, tarn::irimport::readSeconds, 1);
        // A read that was cut short is refused as damaged, so no partial IR gets into the mix. A
        // problem found earlier keeps its own reason.
        if (read.problem == DiFile::Problem::none && read.cutShort)
            read.problem = DiFile::Problem::damaged;
        if (read.problem != DiFile::Problem::none) {
            // A file that cannot be read as audio may be a pack with another extension. It then
            // gets its own line instead of a place in the skipped list.
            if (const auto pack = packUnderOtherName(file); pack.isNotEmpty()) {
                packs.add(pack);
                continue;
            }
            const auto reason = diFileProblemReason(read.problem);
            skipped.add(reason.isEmpty() ? name : name + " " + reason);
            continue;
        }
        // Set only after the checks above, so a refused file never decides the rate. In a new mix,
        // a first file at 44100 Hz makes a second one at 48000 Hz be resampled to 44100.
        if (targetRate <= 0.0)
            targetRate = read.sampleRate;
        auto fitted = tarn::irimport::fitIrToOnset(tq::resample(read.samples, read.sampleRate, targetRate),
                                                   targetRate, referenceOnset, tarn::irimport::keptSeconds);
        // Measured on the fitted IR rather than on the file, so later files are aligned to the
        // first one as it is stored.
        if (referenceOnset < 0)
            referenceOnset = static_cast<std::int64_t>(tq::onsetOf(fitted, targetRate));
        kept.emplace_back(fitted.begin(), fitted.end());

        tarn::library::IrFile ir;
        ir.fileName = utf8Of(name);
        // The guess sees the file name without its extension and the known model names. An empty
        // guess leaves the model unset and does not refuse the file.
        if (const auto model = tarn::irimport::guessMicModel(utf8Of(file.getFileNameWithoutExtension()), modelNames);
            !model.empty())
            ir.setup.micModel = micModelIdOf(model);
        accepted.push_back(std::move(ir));
    }
    // The views are made once every IR is kept: the list no longer moves.
    for (std::size_t i = 0; i < accepted.size(); ++i)
        accepted[i].samples = kept[i];

    // Stays 0 when a new mix got no file. The value is then unused, since the first branch below
    // stores nothing.
    const auto rate = static_cast<std::int32_t>(std::round(targetRate));
    // Counted before accepted is moved into the import, after which its size says nothing.
    const auto n = juce::String(static_cast<int>(accepted.size()));
    juce::String text;
    if (accepted.empty()) {
        text = tarn::tr("No IR was added.");
    } else if (intoMix) {
        const char* notAdded = "The IRs were not added";
        // The mixer is read again from the library: edits not stored yet go
        // first, and a refused save keeps them in view with nothing added.
        if (mixEdited && saveMix(true))
            return;
        const auto take = takes[static_cast<std::size_t>(selectedTake)].id;
        // A refusal ends the import here: libraryFailed reports it, and the list of skipped files
        // is not shown.
        if (auto added = lib->addIrs(notAdded, take, accepted, rate); !added.ok()) {
            libraryFailed(tarn::tr(notAdded), added.refusal());
            return;
        }
        loadTake(selectedTake);
        text = korvex::core::fill(tarn::tr("{n} IRs added, onset-aligned to the mix's first."), { { "n", n } });
    } else {
        // No name is set, so a mix made from files starts unnamed.
        tarn::library::Import import;
        import.sampleRate = rate;
        import.files = std::move(accepted);
        if (!storeIrMix("The IRs were not imported", std::move(import)))
            return;
        text = korvex::core::fill(tarn::tr("A new IR mix with {n} IRs, onset-aligned to its first."), { { "n", n } });
    }
    // Reached also when no IR was added, so the skipped files and packs still get into the status
    // line.
    refreshExportGate();
    if (!skipped.isEmpty())
        text << "  " << tarn::tr("Skipped:") << " " << skipped.joinIntoString(", ") << ".";
    for (const auto& pack : packs)
        text << "  " << pack;
    reviewTab.statusLabel.setText(text, juce::dontSendNotification);
}

// Needs an open library and a session, which it does not check itself. On false the failure has
// already been reported, so callers just return.
bool CaptureComponent::storeIrMix(const char* notStored, tarn::library::Import import)
{
    import.capturedAt = juce::Time::currentTimeMillis();
    import.appVersion = tarn::kVersionText;
    auto made = library()->importTake(notStored, session->id, import);
    if (!made.ok()) {
        libraryFailed(tarn::tr(notStored), made.refusal());
        return false;
    }
    // The list is read before the selection, because the new take's id is not in the old list.
    readTakes(std::nullopt);
    selectTake(made.value().id);
    return true;
}

void CaptureComponent::newIrMix()
{
    if (library() == nullptr || !session || blockedByCapture())
        return;
    // The kit's prompt, answered also for an empty name: that makes an
    // unnamed IR mix.
    auto box = korvex::appkit::detail::promptBox(tarn::tr("New IR mix name"), {}, true);
    // The box now belongs to the dialog slot, and the callback may run after it is gone. The safe
    // pointer turns null then, and no mix is made.
    juce::Component::SafePointer<juce::AlertWindow> shown(box.get());
    showBox(dialogSlot, std::move(box), [this, shown](int result) {
        if (result != 1 || shown == nullptr)
            return;
        // Trimmed, so a name of blanks counts as an empty one.
        makeIrMix(shown->getTextEditorContents("v").trim());
    });
}

void CaptureComponent::makeIrMix(const juce::String& name)
{
    if (library() == nullptr || !session)
        return;
    // Neither files nor a rate are given. For a mix without IRs, importIrFiles takes the rate and
    // the onset from the first file it accepts.
    tarn::library::Import import;
    import.name = utf8Of(name);
    if (!storeIrMix("The IR mix was not made", std::move(import)))
        return;
    refreshExportGate();
    // With the import switched off addIrFiles returns at once, so the hint points to Setup instead
    // of the button.
    reviewTab.statusLabel.setText(features.irImport
                                      ? tarn::tr("The IR mix is empty: add IR files with + IRs.")
                                      : tarn::tr("IR files from elsewhere are off: switch them on in Setup."),
                                  juce::dontSendNotification);
}
