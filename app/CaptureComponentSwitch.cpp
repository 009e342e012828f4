// Switching to another library: the guards, the check of the other file in
// the background, the question, saving the edits made so far, the switch and
// the reload of everything that shows library data.

#include "app/CaptureComponent.h"

#include "app/logic/Product.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"
#include "library/LibraryCheck.h"

#include <system_error>

namespace {

// fromUTF8 is needed because juce::String's plain char constructor expects ASCII, which would
// garble a path with accented letters.
juce::String textOf(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.c_str());
}

juce::String nameOf(const std::filesystem::path& path)
{
    return juce::String::fromUTF8(path.filename().c_str());
}

} // namespace

// Takes the status of the page in view before a busy text overwrites it. Only the capture page has
// a level of its own; the others keep the 0 set at the start.
CaptureComponent::StatusSnapshot CaptureComponent::statusSnapshot() const
{
    StatusSnapshot snapshot { pages.index, {}, 0 };
    switch (pages.index) {
    case capturePage:
        snapshot.text = statusText;
        snapshot.level = statusLevel;
        break;
    case mixPage: snapshot.text = reviewTab.statusLabel.getText(); break;
    case exportPage: snapshot.text = exportTab.statusLabel.getText(); break;
    default: snapshot.text = sessionTab.statusLabel.getText(); break;
    }
    return snapshot;
}

void CaptureComponent::restoreStatus(const StatusSnapshot& snapshot)
{
    // Goes by the page stored in the snapshot, not the one in view now, so a text returns to the
    // label it was read from.
    switch (snapshot.page) {
    case capturePage: showResult(snapshot.text, snapshot.level); break;
    case mixPage: reviewTab.statusLabel.setText(snapshot.text, juce::dontSendNotification); break;
    case exportPage: exportTab.statusLabel.setText(snapshot.text, juce::dontSendNotification); break;
    default: sessionTab.statusLabel.setText(snapshot.text, juce::dontSendNotification); break;
    }
}

// For work that blocks the message thread straight afterwards: without the forced repaint the text
// would not appear until that work had ended. There is no peer while the component is not on the
// desktop, hence the test.
void CaptureComponent::showBusyStatus(const juce::String& text)
{
    showStatus(text);
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

// Covers a recording from request to storage: armed but not started, running, or still being
// saved. A true answer has already told the user why.
bool CaptureComponent::blockedByRecording()
{
    if (engine.recorder.kind() == 0 && !recorder.armRequested && !recorder.saving)
        return false;
    showNotice(tarn::tr("A DI sample is being recorded: stop it with Rec and keep or drop it, then switch libraries."));
    return true;
}

bool CaptureComponent::blockedByDialog()
{
    // Counts the modal components of the whole application, not just the boxes this component
    // opened.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        return false;
    showNotice(tarn::tr("Close the open dialog first, then switch libraries."));
    return true;
}

// Runs onYes only for answer 1, the first button; Cancel or a closed box does nothing. The action
// goes through later instead of running inside the box's callback, which matters to the switch
// steps, as they refuse to run while a modal component is open.
void CaptureComponent::confirm(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                               const juce::String& yes, std::function<void()> onYes)
{
    showBox(dialogSlot, makeBox(icon, title, message, { yes, tarn::tr("Cancel") }),
            [this, onYes = std::move(onYes)](int answer) {
                if (answer == 1)
                    later(onYes);
            });
}

// The first guard that applies ends the chain, so the user sees one notice at most. Each step of
// the switch asks again, because a capture, a recording or a dialog may have begun since the step
// before.
bool CaptureComponent::blockedForSwitch()
{
    return library() == nullptr || blockedByCapture() || blockedByRecording() || blockedByDialog();
}

void CaptureComponent::openAnotherLibrary()
{
    if (blockedForSwitch())
        return;
    const ChooserRequest request { tarn::tr("Open another library"),
                                   juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                                   "*.ferrowlibrary;*.db",
                                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    chooseFiles(chooser, request, [this](const juce::Array<juce::File>& files) {
        // A cancelled chooser hands back no file, and then nothing happens.
        if (files.isEmpty() || files[0] == juce::File())
            return;
        const auto path = korvex::core::pathFrom(files[0].getFullPathName());
        later([this, path] { askToSwitch(path); });
    });
}

void CaptureComponent::openRecentLibrary(int index)
{
    // An index outside the list behind the menu is ignored without a notice.
    if (index < 0 || index >= static_cast<int>(road.menuList.size()))
        return;
    const auto path = korvex::core::pathFrom(road.menuList[static_cast<std::size_t>(index)]);
    later([this, path] { askToSwitch(path); });
}

// Runs one check at a time and remembers only the newest request. If A is being checked while B
// and then C are asked for, C overwrites B in road.waiting and is checked once A's result arrives.
void CaptureComponent::askToSwitch(const std::filesystem::path& path)
{
    if (blockedForSwitch())
        return;
    if (road.checking) {
        road.waiting = path;
        return;
    }
    road.checking = true;
    // The thread holds only its copies and reads only the other file.
    using Checked = tarn::library::Result<std::filesystem::path>;
    try {
        // The work lambda captures no "this", only copies, so it does not depend on the component
        // while it runs. Only the second lambda, which receives the result, touches members.
        road.check.start<Checked>(
            [path, starts = seams.switchCheckStarts](tarn::ui::JobRun& run) {
                if (starts)
                    starts(run);
                return tarn::library::transfer::checkForSwitch(path);
            },
            [this, path](Checked result) { switchChecked(path, result); });
    } catch (const std::system_error&) {
        // No thread started, so no result will come to clear the flag. Left set, it would make
        // each later request wait for good.
        road.checking = false;
        road.waiting.reset();
        showNotice(tarn::tr("The other library could not be checked: try again in a moment."));
    }
}

void CaptureComponent::switchChecked(const std::filesystem::path& path,
                                     const tarn::library::Result<std::filesystem::path>& result)
{
    // Cleared before anything else: askToSwitch would otherwise see a check still running and put
    // the waiting path back instead of checking it.
    road.checking = false;
    if (road.waiting) {
        // A newer request came meanwhile: it is checked instead.
        const auto next = *std::exchange(road.waiting, std::nullopt);
        askToSwitch(next);
        return;
    }
    askAfterCheck(path, result);
}

void CaptureComponent::askAfterCheck(const std::filesystem::path& path,
                                     const tarn::library::Result<std::filesystem::path>& result)
{
    if (blockedForSwitch())
        return;
    if (!result.ok()) {
        showNotOpened(path, result.refusal());
        return;
    }
    // From here on the path returned by the check is used, not the one that was asked for.
    const auto checked = result.value();
    const auto message = korvex::core::fill(
        tarn::tr("Switch to {name}? The library you use now stays where it is:\n{path}"),
        { { "name", nameOf(checked) }, { "path", textOf(holder.path) } });
    confirm(juce::MessageBoxIconType::QuestionIcon, tarn::productText(tarn::kProduct.name), message, tarn::tr("Open"),
            [this, checked] { switchLibrary(checked); });
}

void CaptureComponent::switchLibrary(const std::filesystem::path& path)
{
    if (blockedForSwitch())
        return;
    // Editors that act on losing the focus get to do so before the saves below, so text still
    // being typed is not missed.
    juce::Component::unfocusAllComponents();
    flushSessionNotes();
    auto refusal = saveAuthor();
    // The mix is tried only when the author went through and there are edits. The first refusal
    // ends the saving and is the one named in the question.
    if (!refusal && mixEdited)
        refusal = saveMix(true);
    if (!refusal) {
        useLibrary(path);
        return;
    }
    const auto message = korvex::core::fill(
        tarn::tr("A change could not be saved first: {why}.\n\nSwitch anyway? The unsaved change is lost."),
        { { "why", tarn::library::codeText(refusal->code) } });
    confirm(juce::MessageBoxIconType::WarningIcon, tarn::productText(tarn::kProduct.name), message,
            tarn::tr("Switch anyway"), [this, path] { useLibrary(path); });
}

// Opens the new file before letting go of the old one, so a failed open leaves the library in use,
// its pages and its status line as they were.
void CaptureComponent::useLibrary(const std::filesystem::path& path)
{
    if (blockedForSwitch())
        return;
    if (road.checking) {
        showNotice(tarn::tr("Another library is still being checked: try again in a moment."));
        return;
    }
    // Must precede the busy text, which would otherwise be what restoreStatus puts back.
    const auto snapshot = statusSnapshot();
    showBusyStatus(korvex::core::fill(tarn::tr("Opening {file}..."), { { "file", nameOf(path) } }));
    juce::MouseCursor::showWaitCursor();
    auto opened = tarn::library::openFile(path, tarn::library::OpenKind::anotherFile, {});
    juce::MouseCursor::hideWaitCursor();
    if (!opened.ok()) {
        restoreStatus(snapshot);
        showNotOpened(path, opened.refusal());
        return;
    }

    stopAllSound();
    // The library in use stays open until the new one is in its place and
    // the pages have been read again from it.
    const auto old = std::exchange(holder, std::move(opened).value());
    // The edits belonged to a mix of the old library. With the flag still set, a later save could
    // write them into the new one.
    mixEdited = false;
    // Ids start again in another library: the notes shown and the mixes
    // remembered per take are no longer any session's or take's.
    notesSessionId.reset();
    rememberedMixes.clear();
    showBusyStatus({});
    // The success line appears only when the whole reload went through, so it does not cover a
    // refusal the reload has just reported.
    const auto refused = reloadLibrary();
    rememberLibrary();
    checkRecents();
    if (!refused)
        showStatus(korvex::core::fill(tarn::tr("The library in use is now {file}."), { { "file", textOf(holder.path) } }));
}

// Empties everything taken from the previous library before reading, so a refused read leaves a
// blank and not stale data. Messages are held until the end, and the first refusal is returned for
// the caller to decide on.
std::optional<tarn::library::detail::Refusal> CaptureComponent::reloadLibrary()
{
    std::optional<tarn::library::detail::Refusal> first;
    StatusHold hold(*this);
    held.firstRefusal.reset();

    session.reset();
    setReadOnly(false);
    reclaimWanted = true; // another library: its free pages may go back
    sessions.clear();
    takes.clear();
    selectedTake = -1;
    clearTake();

    loadCatalog();
    loadUserSamples();
    rebuildDiChoices({});

    openFirstSession();
    // Copied while the hold is still alive, since its destructor runs only on return.
    first = held.firstRefusal;
    return first;
}

void CaptureComponent::libraryReady()
{
    failedPath.clear();
    header.setVisible(true);
    pages.setVisible(true);
    nav.setVisible(true);
    layoutNav();
    reloadLibrary();
    openAudioDevice();
}

void CaptureComponent::showNotOpened(const std::filesystem::path& path, const tarn::library::detail::Refusal& refusal)
{
    showNotice(korvex::core::fill(
        tarn::tr("The library was not opened: {why}.\n\n{file}\n\nThe library open now stays as it is."),
        { { "why", tarn::library::whyNotOpened(refusal) }, { "file", textOf(path) } }));
}

// Called just before the library is exchanged, so nothing goes on playing from the old one. The
// play button is reset without a notification, so its listeners do not take this for a click.
void CaptureComponent::stopAllSound()
{
    stopNoise();
    engine.secondPlayback.stop();
    recorder.stopAudition();
    liveIr.dropPending();
    reviewTab.playLiveButton.setToggleState(false, juce::dontSendNotification);
}
