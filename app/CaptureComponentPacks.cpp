// Opening guitarist's packs: the chooser, a dropped file or the command line,
// the opening on the job thread, and its end on the message thread.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "library/AppStore.h"
#include "model/PackReason.h"
#include "platform/Folders.h"

namespace {

using tarn::packopen::kindOfName;

// Takes a pack from a chosen, dropped or named file to an open session. openPackFile starts a job
// that reads the file, and packOpened receives its outcome. It begins the library import, which
// importSlice then writes in short steps on the message thread until packTaken or packNotTaken
// ends it. importedPack holds the contents and packImport the running import: both live across the
// slices and are dropped together by endImport. The cancel flags are read once and cleared by
// whoever acts on them.
bool packOrZip(const juce::String& name)
{
    const auto kind = kindOfName(name.toStdString());
    return kind == tarn::packopen::kPackName || kind == tarn::packopen::kZipName;
}

} // namespace

void CaptureComponent::openPackChooser()
{
    if (library() == nullptr || blockedByCapture())
        return;
    ChooserRequest request { tarn::tr("Open a pack"),
                             juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                             "*.ferrowpack;*.zip",
                             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    chooseFiles(packChooser, request, [this](const juce::Array<juce::File>& files) {
        if (!files.isEmpty())
            later([this, file = files.getFirst()] { openPackFile(file); });
    });
}

bool CaptureComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // The name is tried first, so the content is looked at only for a file whose name is not that
    // of a pack or a zip. One file at a time is taken, and none while a job or an import runs.
    return library() != nullptr && !job.running() && packImport == nullptr && files.size() == 1
           && (packOrZip(files[0]) || packUnderOtherName(juce::File(files[0])).isNotEmpty());
}

void CaptureComponent::filesDropped(const juce::StringArray& files, int, int)
{
    if (files.size() != 1)
        return;
    // A pack under another name is not opened by the drop: the status line only says how to open
    // it.
    if (packOrZip(files[0]))
        later([this, file = juce::File(files[0])] { openPackFile(file); });
    else if (const auto text = packUnderOtherName(juce::File(files[0])); text.isNotEmpty())
        showLastingStatus(text);
}

// Returns an empty text when the content is not that of a pack, which the callers use as the test
// itself.
juce::String CaptureComponent::packUnderOtherName(const juce::File& file)
{
    if (tarn::packopen::kindOfContent(file.getFullPathName().toStdString()) != tarn::packopen::kPackContent)
        return {};
    return korvex::core::fill(tarn::tr("{file} is a Ferrow pack: open it with Open pack..."),
                              { { "file", file.getFileName() } });
}

void CaptureComponent::startArgumentsLeft(const std::vector<juce::File>& files)
{
    juce::StringArray lines;
    for (const auto& file : files) {
        const auto name = file.getFileName();
        // The files are judged by their content here, whatever their names say, and each gives one
        // line of the status text.
        switch (tarn::packopen::kindOfContent(file.getFullPathName().toStdString())) {
        case tarn::packopen::kPackContent:
            lines.add(packUnderOtherName(file));
            break;
        case tarn::packopen::kLibraryContent:
            lines.add(korvex::core::fill(tarn::tr("{file} is a Ferrow library: open it with Open another library..."),
                                         { { "file", name } }));
            break;
        default:
            lines.add(korvex::core::fill(tarn::tr("{file} was not opened: it is no Ferrow pack."),
                                         { { "file", file.getFullPathName() } }));
            break;
        }
    }
    if (!lines.isEmpty())
        showLastingStatus(lines.joinIntoString("\n"));
}

void CaptureComponent::showJobPanel(const juce::String& title, const juce::String& file, bool measured)
{
    // Left empty for an unmeasured job, so the panel gets no fraction to ask for.
    std::function<double()> fraction;
    if (measured)
        fraction = [this] { return job.progress(); };
    packOpenPanel.begin(title, file, std::move(fraction));
    packOpenPanel.setBounds(getLocalBounds());
    packOpenPanel.setVisible(true);
    packOpenPanel.toFront(true);
    // JUCE expects a component to be on screen when it grabs the focus.
    if (isShowing())
        packOpenPanel.grabKeyboardFocus();
}

void CaptureComponent::openPackFile(const juce::File& file)
{
    if (startWaits) {
        // There is room for one file: a later one replaces it while the start still waits.
        packAfterStart = file; // opened once the library is
        return;
    }
    if (library() == nullptr || blockedByCapture())
        return;
    // The job covers the reading of the file and packImport the writing into the library, so both
    // are checked. An export also uses the job, and jobKind tells which notice fits.
    if (job.running() || packImport != nullptr) {
        showNotice(jobKind == JobKind::opening || packImport != nullptr
                       ? tarn::tr("A pack is being opened: wait for it, then open the next one.")
                       : tarn::tr("The export is still running: wait for it, then open the pack."));
        return;
    }
    // Opening a pack switches the packs feature on. packsNote remembers to say so with the next
    // message that passes through withPacksNote.
    if (!features.packs) {
        setPacksEnabled(true);
        packsNote = true;
    }
    showJobPanel(tarn::tr("Opening the pack"),
                 juce::String::fromUTF8(korvex::core::escapeControls(file.getFileName().toStdString()).c_str()), false);

    // The path and the phase hook are copied into the job, so its thread does not read them from
    // the component.
    const std::filesystem::path path = file.getFullPathName().toStdString();
    auto phase = seams.jobPhase;
    jobKind = JobKind::opening;
    // Cleared before the start, so that an earlier cancel cannot end this opening.
    openCancelled = false;
    try {
        job.start<tarn::packopen::Outcome>(
            [path, phase](tarn::ui::JobRun& run) {
                if (phase)
                    phase("open", run);
                tarn::pack::ReadLimits limits;
                // The opener watches the job's own flag, so cancelling the job reaches it in the
                // middle of reading.
                limits.cancel = &run.cancel;
                limits.log = tarn::logLine;
                std::filesystem::path temporary;
                try {
                    temporary = korvex::platform::temporaryBase();
                } catch (...) {
                    // The opener refuses in words when it finds no folder to work in.
                }
                return tarn::packopen::open(path, temporary, limits);
            },
            [this](tarn::packopen::Outcome outcome) {
                jobKind = JobKind::none;
                // The exchange stands first so that the flag is cleared even when the outcome has
                // no contents. A cancel that came too late for the opener is turned into its
                // cancelled refusal here, and packOpened has one case to handle.
                if (std::exchange(openCancelled, false) && outcome.contents) {
                    // Cancelled after the opener's last look at its flag.
                    outcome.contents.reset();
                    outcome.refused.code = tarn::pack::detail::kCancelled;
                }
                packOpened(std::move(outcome));
            });
    } catch (const std::system_error& error) {
        jobNotStarted(error);
    }
}

// Adds the note once and clears the flag. With the flag set, an empty text gives the note alone;
// with it clear, the text comes back unchanged, so an empty result means there is nothing to say.
juce::String CaptureComponent::withPacksNote(const juce::String& text)
{
    if (!packsNote)
        return text;
    packsNote = false;
    const auto note = tarn::tr("Guitarist's packs are on now (Setup): Make pack... is on the Export page.");
    return text.isEmpty() ? note : text + " " + note;
}

namespace {

// Handed to the library calls as it stands and translated only for the title of the failure box.
constexpr const char* kNotOpened = "The pack was not opened";

} // namespace

void CaptureComponent::packOpened(tarn::packopen::Outcome outcome)
{
    // A stranger's file name, shown and logged with its control characters
    // escaped, so that none of them can reorder or hide what is around it.
    const std::string shownName = korvex::core::escapeControls(outcome.fileName);
    const auto fileName = juce::String::fromUTF8(shownName.c_str());
    if (!outcome.contents) {
        packOpenPanel.end();
        if (outcome.refused.code == tarn::pack::detail::kCancelled) {
            showStatus(withPacksNote(tarn::tr("The pack was not opened: the opening was cancelled.")));
            return;
        }
        // The failure itself goes into a box, so the note about the packs gets the status line.
        if (const auto note = withPacksNote({}); note.isNotEmpty())
            showStatus(note);
        tarn::logLine("pack: " + shownName + " not opened: " + korvex::core::escapeControls(outcome.refused.detail));
        showPackFailure(tarn::packopen::reasonText(outcome.kind, outcome.refused), fileName);
        return;
    }
    // The state is checked again because the library or the capture may have changed while the job
    // ran.
    if (library() == nullptr || blockedByCapture()) {
        packOpenPanel.end();
        // Dropped here so that the note does not turn up later beside a message about something
        // else.
        packsNote = false;
        return;
    }

    // What was typed on the Session page goes in first: nothing else is
    // stored while the import holds the library.
    flushSessionNotes();
    // Moved into the member before the import begins, so that the contents stay in place across
    // the slices. The reference below is good only until endImport resets importedPack.
    importedPack = std::make_unique<tarn::packopen::Outcome>(std::move(outcome));
    const auto& opened = *importedPack->contents;
    auto begun = holder.store->packs.beginImport(kNotOpened, opened.contents, opened.seal, importedPack->fileName);
    if (!begun) {
        packNotTaken(begun.refusal());
        return;
    }
    packImport = std::move(begun).value();
    importCancelled = false;
    // A new number makes any timer left over from an earlier import do nothing when it fires.
    ++importRun;
    // An import that is finished already needs no counting panel: the first slice goes straight to
    // its end.
    if (!packImport->finished()) {
        // The panel stays up over the window, counting the takes.
        packOpenPanel.begin(tarn::tr("Opening the pack"), fileName,
                            [this] { return packImport != nullptr ? packImport->fraction() : 1.0; });
    }
    importSlice();
}

void CaptureComponent::importSlice()
{
    if (packImport == nullptr)
        return;
    const auto fileName = juce::String::fromUTF8(korvex::core::escapeControls(importedPack->fileName).c_str());
    // A cancel takes effect between two slices. Ending the import here rolls back the takes
    // written so far.
    if (std::exchange(importCancelled, false)) {
        endImport();
        showStatus(withPacksNote(tarn::tr("The pack was not opened: the opening was cancelled.")));
        return;
    }
    // Each step gets a limited time, so that the window can answer between the slices. A true
    // value means the whole pack is in.
    const auto written = packImport->step(kNotOpened, std::chrono::milliseconds(importSliceMs));
    if (!written) {
        packNotTaken(written.refusal());
        return;
    }
    if (written.value()) {
        // Both are read before endImport, which destroys the import they come from.
        const auto imported = packImport->imported();
        const auto packTakes = packImport->takeCount();
        endImport();
        packTaken(imported, packTakes);
        return;
    }
    packOpenPanel.fileLabel.setText(
        korvex::core::fill(tarn::tr("{file}: take {n} of {count}"),
                           { { "file", fileName },
                             { "n", juce::String(static_cast<juce::int64>(packImport->takesWritten())) },
                             { "count", juce::String(static_cast<juce::int64>(packImport->takeCount())) } }),
        juce::dontSendNotification);
    // The next slice comes from the timer, not from a posted call: JUCE's
    // Linux loop runs every posted call, new ones too, before it reads the
    // display's events again, so posted slices would keep clicks (Cancel)
    // and exposures waiting until the end.
    juce::Timer::callAfterDelay(1, [hub = juce::Component::SafePointer<CaptureComponent>(this), run = importRun] {
        if (hub != nullptr && hub->importRun == run)
            hub->importSlice();
    });
}

void CaptureComponent::packNotTaken(const tarn::library::detail::Refusal& refusal)
{
    // The name is copied first because endImport drops the pack that holds it.
    const std::string shownName = korvex::core::escapeControls(importedPack->fileName);
    endImport();
    if (const auto note = withPacksNote({}); note.isNotEmpty())
        showStatus(note);
    tarn::logLine("pack: " + shownName + " not taken: " + refusal.message + " ["
                  + korvex::core::escapeControls(refusal.detail) + "]");
    // Both codes blame the pack and share one text; the other codes are explained by the library's
    // own wording.
    const bool broken = refusal.code == 2 || refusal.code == 3; // invalid, rule
    showPackFailure(broken ? tarn::tr("the pack breaks one of the library's rules")
                           : tarn::library::codeText(refusal.code),
                    juce::String::fromUTF8(shownName.c_str()));
}

void CaptureComponent::showPackFailure(const juce::String& reason, const juce::String& shownName)
{
    showBox(packFailureBox,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::tr(kNotOpened), reason + ".\n\n" + shownName,
                    { tarn::tr("OK") }),
            {});
}

void CaptureComponent::endImport()
{
    // The import goes before the contents it was begun from.
    packImport.reset(); // rolled back unless it was taken in whole
    importedPack.reset();
    importCancelled = false;
    packOpenPanel.end();
}

void CaptureComponent::packTaken(tarn::library::ImportedPack imported, std::size_t packTakes)
{
    const auto [sessionId, openedBefore] = imported;
    // A pack opened before adds nothing to the catalog, so the reload is left out.
    if (!openedBefore)
        loadCatalog();
    // The texts below need the session and its takes in place, so they are made only after it has
    // opened.
    if (!openImportedSession(sessionId))
        return;
    showPage(mixPage);

    const auto name = session ? juce::String::fromUTF8(korvex::core::escapeControls(session->name).c_str())
                              : juce::String();
    juce::String text;
    // With 12 takes in the pack and 10 left in the session, the text says that some were deleted.
    if (openedBefore && takes.size() < packTakes)
        text = tarn::tr("This pack was opened before: its session \"{name}\" is open, without the takes deleted from "
                        "it. To bring the pack in afresh, delete that session first.");
    else if (openedBefore)
        text = tarn::tr("This pack was opened before: its session \"{name}\" is open.");
    else
        text = tarn::tr("The pack is open as the session \"{name}\".");
    reviewTab.statusLabel.setText(withPacksNote(korvex::core::fill(text, { { "name", name } })),
                                  juce::dontSendNotification);
}

bool CaptureComponent::openImportedSession(tarn::library::Id<tarn::library::SessionTag> id)
{
    // The session list is read again first, so that it holds the session the import has just
    // written.
    readSessions();
    return openSession(id);
}

juce::String CaptureComponent::openPackReport()
{
    return packMaker.openReport();
}
