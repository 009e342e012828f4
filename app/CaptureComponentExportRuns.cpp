// The Export page's two long runs: the take in view into an empty folder, and
// the session bundle on the desktop. The library is read here, on the message
// thread; the files, the reports and the zip are written on the job thread
// under the panel, which can cancel them.

#include "app/CaptureComponent.h"

#include "app/logic/ExportJobs.h"
#include "export/BundleReport.h"
#include "export/ExportFolder.h"
#include "export/ReportRows.h"
#include "export/Verdict.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"

namespace {

// The byte count is passed along instead of relying on a terminator, and the bytes are read as
// UTF-8, so a session name with accented letters reaches the report and the file name intact.
juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// Why the take in view cannot leave now: it is held back, or its mix has
// edits that could not be saved (only a take that may leave saves them).
// Empty when it can.
juce::String whyNotNow(CaptureComponent& hub)
{
    // Not a pure query: when the take is not held back, the second branch runs and may save the
    // mix. Callers therefore ask once, keep the text and show it.
    auto row = hub.heldBackInView();
    return row.isNotEmpty() ? row : hub.saveUnsavedMix();
}

} // namespace

// The form fills the meta first; author and unit are set after it, so they win over anything the
// form put in those two fields.
tarn::SessionMeta CaptureComponent::exportMeta()
{
    tarn::SessionMeta meta;
    sessionTab.form.words(meta);
    meta.author = exportTab.authorEditor.getText().toStdString();
    meta.unit = usesInches() ? "in" : "cm";
    return meta;
}

// The result has two levels, and callers must test both. No value means the library refused and
// the user has already been told. A value holding a null pointer means there is no library or no
// take in view: exportIrFiles() then has nothing to export, while exportBundle() goes on without a
// take. Otherwise the pointer owns the prepared take.
std::optional<std::shared_ptr<tarn::takeexport::Prepared>> CaptureComponent::prepareTakeInView()
{
    auto* lib = library();
    // The sign is tested before the cast, because -1 as a size would be a huge number. With 3
    // takes the indexes 0 to 2 pass and 3 is turned away.
    if (lib == nullptr || selectedTake < 0 || static_cast<std::size_t>(selectedTake) >= takes.size())
        return std::shared_ptr<tarn::takeexport::Prepared>();
    tarn::takeexport::Request request;
    request.selection = exportTab.selection();
    request.author = exportMeta().author;
    request.usesInches = usesInches();
    request.rawAllowed = !fromPack;
    request.exportCode = exportCode();
    // Runs before session->exportCab is read just below, so that the request carries the name as
    // it stands after the save.
    saveExportCab();
    // With no session or no stored name, request.cabName keeps its default.
    if (session && session->exportCab)
        request.cabName = *session->exportCab;
    // The mix in view is the one rendered (else the take's "Main", else its first).
    std::optional<tarn::library::Id<tarn::library::MixTag>> mix;
    if (const auto* shown = takeMixes.shownMix())
        mix = shown->id;
    auto prepared = tarn::takeexport::prepare(*lib, takes[static_cast<std::size_t>(selectedTake)], mix, request);
    if (!prepared) {
        libraryFailed(tarn::tr("The take could not be opened"), prepared.refusal());
        return std::nullopt;
    }
    // A shared pointer lets the job's lambda hold the take by copying a pointer, while the
    // contents are moved and not copied.
    return std::make_shared<tarn::takeexport::Prepared>(std::move(prepared).value());
}

void CaptureComponent::chooseExportFolder(const juce::File& start)
{
    const ChooserRequest request { tarn::tr("Export deliverables into an empty folder"), start, {},
                                   juce::FileBrowserComponent::openMode
                                       | juce::FileBrowserComponent::canSelectDirectories };
    chooseFiles(exportChooser, request, [this](const juce::Array<juce::File>& chosen) {
        // A cancelled picker gives an empty list or a default File. Both end here without a
        // message.
        if (!chosen.isEmpty() && chosen.getFirst() != juce::File())
            exportIrFiles(chosen.getFirst());
    });
}

// Nothing has been started at this point, so there is no job state to undo. A new choice goes
// through exportIrFiles() again, and a second full folder is refused in the same way.
void CaptureComponent::refuseFullFolder(const juce::File& folder, int n)
{
    exportTab.statusLabel.setText(tarn::tr("Nothing was exported: the folder was not empty."),
                                  juce::dontSendNotification);
    const auto message = korvex::core::fill(
        tarn::tr("{folder} already holds {n} item(s). Export writes only into an EMPTY folder, so nothing gets mixed "
                 "up or overwritten. Pick an empty folder, or make a new one in the folder picker."),
        { { "folder", folder.getFullPathName() }, { "n", juce::String(n) } });
    showBox(dialogSlot,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::tr("This folder is not empty"), message,
                    { tarn::tr("Choose another folder..."), tarn::tr("Cancel") }),
            [this, folder](int answer) {
                // Answer 1 is the first button. The picker reopens at the refused folder, where
                // the user can make a new one inside it; any other answer leaves things as they
                // are.
                if (answer == 1)
                    chooseExportFolder(folder);
            });
}

// Called after the last check that can still turn the run away, and before job.start(). Each call
// must be matched by endExportJob(), either from the job's completion callback or through
// jobNotStarted().
void CaptureComponent::startExportJob(JobKind kind)
{
    jobKind = kind;
    for (auto* button : { &exportTab.filesButton, &exportTab.bundleButton, &exportTab.packButton })
        button->setEnabled(false);
}

// The buttons are not enabled here directly: that is left to refreshExportChoices(), which comes
// last, when jobKind is already none and the panel has been ended.
void CaptureComponent::endExportJob()
{
    jobKind = JobKind::none;
    packOpenPanel.end();
    refreshExportChoices();
}

// Stands in for the completion callback when job.start() throws: without it the buttons would stay
// disabled and the panel open. The system's own wording goes to the log, and the user gets a plain
// sentence.
void CaptureComponent::jobNotStarted(const std::system_error& error)
{
    endExportJob();
    tarn::logLine(std::string("job: no thread: ") + error.what());
    showStatus(tarn::tr("Nothing was done: the system could not start the work (too many threads?)."));
}

// The checks run from the cheapest to the dearest: a running job, the folder, the selection, the
// mix, then the reading of the library. All of them come before startExportJob(), so an early
// return leaves the buttons as they were.
void CaptureComponent::exportIrFiles(const juce::File& folder)
{
    // The folder arrives through a picker's callback, so another job may have begun since it was
    // opened. The late choice is then dropped.
    if (job.running())
        return;
    // The button belongs to the previous export's result. It goes before any check, so that an
    // early return does not leave it beside a new message.
    exportTab.revealButton.setVisible(false);
    exportTab.resized();
    if (const int n = tarn::exportplan::countItems(folder); n > 0) {
        refuseFullFolder(folder, n);
        return;
    }
    const auto status = [this](const juce::String& text) {
        exportTab.statusLabel.setText(text, juce::dontSendNotification);
    };
    if (selectedTake < 0 || static_cast<std::size_t>(selectedTake) >= takes.size()) {
        status(tarn::tr("Nothing captured yet."));
        return;
    }
    // Comes ahead of prepareTakeInView() because this call may save the mix, and the take is then
    // read from the library with those edits in it.
    if (const auto row = whyNotNow(*this); row.isNotEmpty()) {
        status(korvex::core::fill(tarn::tr("Nothing was exported - {row}"), { { "row", row } }));
        return;
    }
    // A refusal was shown as it came, and nothing is written.
    auto prepared = prepareTakeInView();
    if (!prepared)
        return;
    // The selection was checked above, so a null pointer here means that no library is open. An
    // empty file list is the other way to have nothing to write. The null test must stay first,
    // since the second test follows the pointer.
    if (*prepared == nullptr || (*prepared)->files.empty()) {
        status(tarn::tr("Nothing exported - check the boxes (and capture first)."));
        return;
    }

    startExportJob(JobKind::exporting);
    showJobPanel(tarn::tr("Exporting the files"), folder.getFullPathName(), true);
    try {
        // The first lambda works on its own copies of the folder, the take pointer and the phase
        // hook, and captures no component. The second one captures it and updates the page.
        job.start<tarn::DeliverableTally>(
            [folder, take = *prepared, phase = seams.jobPhase](tarn::ui::JobRun& run) {
                // The captured pointer is const in this lambda, but the take it points to is not,
                // so the contents can be moved out. That empties the take: this work can run only
                // once.
                return tarn::exportjob::writeTakeFiles(folder, std::move(*take), run, phase);
            },
            [this, folder](tarn::DeliverableTally tally) {
                endExportJob();
                // The folder is opened only after a full success. With 5 files written and 1
                // failed it stays closed, and the status text alone reports the outcome.
                if (!tally.cancelled && tally.failed == 0 && tally.written > 0)
                    exportTab.showInExplorer(folder);
                exportTab.statusLabel.setText(tarn::exportjob::filesOutcome(tally, folder), juce::dontSendNotification);
            });
    } catch (const std::system_error& error) {
        jobNotStarted(error);
    }
}

// The take in view and the others are treated differently: if the one in view cannot leave, the
// whole bundle is refused, while other held-back takes are only left out and listed in the final
// text.
void CaptureComponent::exportBundle()
{
    const auto status = [this](const juce::String& text) {
        exportTab.statusLabel.setText(text, juce::dontSendNotification);
    };
    if (job.running())
        return;
    if (library() == nullptr || !session || takes.empty()) {
        status(tarn::tr("Nothing to bundle - capture some takes first."));
        return;
    }
    const auto verdicts = sessionVerdicts();
    // The split works with indexes. One index in split.held addresses both lists: a held 2 is
    // takes[2] with its reason in verdicts[2].
    const auto split = tarn::exportplan::splitReady(verdicts);
    if (const auto row = whyNotNow(*this); row.isNotEmpty()) {
        status(korvex::core::fill(tarn::tr("The bundle was not made - {row}"), { { "row", row } }));
        return;
    }
    // These rows are made before the job and captured by value, so the final message names the
    // takes as they were when the bundle was started.
    juce::StringArray leftOut;
    for (const auto index : split.held)
        leftOut.add(tarn::heldBackRow(tarn::takeTitle(takes[index]), verdicts[index]));

    const auto name = utf8(session->name);
    const auto meta = exportMeta();
    // A take whose microphones or rig cannot be read keeps its row, without
    // them; the saved text names it.
    juce::StringArray unread;
    const auto rows = reportRows(split.ready, &unread);
    // With no device open, the report gets an empty interface name and the bundle is still made.
    const auto* device = openDevice();
    const auto interface = device != nullptr ? device->getName() : juce::String();
    // Both reports are finished text before the job starts, so the job thread needs nothing from
    // the session to write them. The take and the target start out empty and are filled in below.
    tarn::exportjob::BundleJob bundle { tarn::report::reportMd(name, meta, interface, rows),
                                        tarn::report::reportHtml(name, meta, interface, rows),
                                        std::nullopt, {} };

    // The desktop is where the user looks for it, else the home folder; a
    // missing one is not made.
    const auto desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    const auto folder = tarn::exportjob::bundleFolder();
    if (!folder) {
        status(korvex::core::fill(tarn::tr("The bundle was not made: there is no desktop folder ({desktop}) and no "
                                           "home folder ({home})."),
                                  { { "desktop", desktop.getFullPathName() },
                                    { "home", juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                                  .getFullPathName() } }));
        return;
    }
    bundle.target = tarn::exportjob::bundleTarget(*folder, name);
    // Empty when the bundle goes to the desktop. Otherwise the note is kept for the callback,
    // which shows it only after a successful save.
    const auto whereNote = *folder == desktop
        ? juce::String()
        : korvex::core::fill(tarn::tr("There is no desktop folder ({desktop}): the bundle went to {folder}."),
                             { { "desktop", desktop.getFullPathName() }, { "folder", folder->getFullPathName() } });
    // A refusal was shown as it came, and nothing is made.
    auto prepared = prepareTakeInView();
    if (!prepared)
        return;
    // No take in view is no error here: bundle.take then stays nullopt. The two stars go through
    // the optional and then the pointer, and the take is moved out of it.
    if (*prepared != nullptr)
        bundle.take = std::move(**prepared);

    startExportJob(JobKind::bundling);
    showJobPanel(tarn::tr("Making the bundle"), bundle.target.getFileName(), true);
    // Moves the job into shared storage, from which the worker's lambda can move it on. The local
    // bundle must not be read after this line.
    auto shared = std::make_shared<tarn::exportjob::BundleJob>(std::move(bundle));
    try {
        // Both lambdas are built before start() is entered, so target is copied out of the shared
        // job before the worker can move that job away. Reading shared->target inside the callback
        // would come too late.
        job.start<tarn::exportjob::BundleMade>(
            [shared, phase = seams.jobPhase](tarn::ui::JobRun& run) {
                return tarn::exportjob::makeBundle(std::move(*shared), run, phase);
            },
            [this, target = shared->target, leftOut, unread, whereNote](tarn::exportjob::BundleMade made) {
                endExportJob();
                const auto& zip = made.zip;
                juce::String text;
                // The first match wins, so the order decides what the user reads: a run that was
                // cancelled and also had 2 failed deliverables is reported as cancelled. Success
                // is tested only after all three of these troubles.
                if (!made.reportsWritten) {
                    text = tarn::tr("The bundle was not made: the report could not be written to the temp folder.");
                } else if (zip.cancelled) {
                    text = tarn::tr("The bundle was not made: it was cancelled.");
                } else if (zip.tally.failed > 0) {
                    text = korvex::core::fill(tarn::tr("The bundle was not made: {failed} deliverable(s) could not be made."),
                                              { { "failed", juce::String(zip.tally.failed) } })
                        + " " + tarn::takeexport::failureText(zip.tally);
                } else if (zip.ok) {
                    exportTab.showInExplorer(zip.file);
                    text = korvex::core::fill(tarn::tr("Session bundle saved ({n} deliverables + the report): {file}"),
                                              { { "n", juce::String(zip.deliverables) },
                                                { "file", zip.file.getFullPathName() } });
                    // The notes qualify a success and each takes its own line. With none of them
                    // the text is the single sentence above.
                    if (whereNote.isNotEmpty())
                        text << "\n" << whereNote;
                    if (!unread.isEmpty())
                        text << "\n"
                             << korvex::core::fill(tarn::tr("Not read in full for the report ({n}): {takes}"),
                                                   { { "n", juce::String(unread.size()) },
                                                     { "takes", unread.joinIntoString("; ") } });
                    if (!leftOut.isEmpty())
                        text << "\n"
                             << korvex::core::fill(tarn::tr("Left out ({n}): {takes}"),
                                                   { { "n", juce::String(leftOut.size()) },
                                                     { "takes", leftOut.joinIntoString("; ") } });
                } else if (zip.error) {
                    // Names the target kept from before the job, not zip.file, which is used only
                    // when the zip was made.
                    text = korvex::core::fill(tarn::tr("The bundle was not made: {file} could not be written ({why})."),
                                              { { "file", target.getFullPathName() },
                                                { "why", tarn::takeexport::reasonText(zip.error) } });
                } else {
                    text = korvex::core::fill(tarn::tr("The bundle was not made: {file} could not be written."),
                                              { { "file", target.getFullPathName() } });
                }
                exportTab.statusLabel.setText(text, juce::dontSendNotification);
            });
    } catch (const std::system_error& error) {
        jobNotStarted(error);
    }
}
