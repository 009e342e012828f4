// Sessions through the hub: making, opening and deleting them, Deleted
// sessions, the notes and the author; the hub's lists of sessions and takes.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <algorithm>

namespace {

using tarn::library::Id;
using tarn::library::SessionTag;

// The untranslated text goes to the library as the name of the action, and its translation heads
// the message shown on a refusal. Moving to Deleted sessions and deleting forever share it.
constexpr const char* kNotDeleted = "The session was not deleted";

} // namespace

// Makes the session in the library and opens it through openSession. The result tells whether the
// new session is in view: false can also mean that it was stored but could not be opened. A blank
// name is no error and gives an untitled session, which openFirstSession and deleteSession rely on
// when they pass an empty one.
bool CaptureComponent::createSession(const juce::String& name, bool saveRig)
{
    // Copied first, since opening the new session refills the page from what is stored.
    const auto rig = sessionTab.form.rig();
    auto* lib = library();
    if (lib == nullptr)
        return false;
    // Refusals from here to the return, including those inside openSession, are collected and
    // shown as one status text.
    StatusHold hold(*this);
    auto sessionName = name.trim();
    if (sessionName.isEmpty())
        sessionName = tarn::tr("Untitled session");
    auto author = exportTab.authorEditor.getText().trim();
    if (author.isEmpty())
        author = "Vorlane";
    // Only the exact text "in" gives inches; whatever else the box holds, an empty text included,
    // is stored as "cm".
    const char* unit = distanceUnitBox.getText() == "in" ? "in" : "cm";

    const char* notCreated = "The session was not created";
    const auto made = lib->createSession(notCreated, sessionName.toStdString(), author.toStdString(), unit);
    if (!made.ok()) {
        libraryFailed(tarn::tr(notCreated), made.refusal());
        return false;
    }
    // Stored before openSession, so that the session is opened with its rig already in the
    // library. A refusal is reported but does not stop the opening, because the session itself
    // exists by now.
    if (saveRig) {
        const char* notSaved = "The rig was not saved";
        if (const auto saved = lib->setRig(notSaved, made.value(), rig); !saved.ok())
            libraryFailed(tarn::tr(notSaved), saved.refusal());
    }
    const bool opened = openSession(made.value());
    refreshSession(true);
    return opened;
}

void CaptureComponent::newSession()
{
    if (blockedByCapture() || library() == nullptr)
        return;
    saveAuthor();
    // The prompt is answered later, when a capture may have begun, so the answer checks again for
    // one before creating anything.
    showPrompt(dialogSlot, tarn::tr("New session name"), {}, [this](const juce::String& text) {
        if (!blockedByCapture())
            createSession(text, false);
    });
}

// Leaves the current session and brings another into view. The edits of the old one are stored
// first, while `session` still names it; after the assignment they would be written to the wrong
// session. If the library refuses to open the new one, false is returned and the old session stays
// in view. Takes are read after the session is set, since readTakes lists those of `session`.
bool CaptureComponent::openSession(Id<SessionTag> id)
{
    auto* lib = library();
    if (lib == nullptr)
        return false;
    StatusHold hold(*this);
    // What was typed for the session being left is kept.
    flushSessionNotes();
    saveAuthor();
    if (mixEdited)
        saveMix(true); // reports its own refusal
    const char* notOpened = "The session could not be opened";
    auto opened = lib->noteOpened(notOpened, id);
    if (!opened.ok()) {
        libraryFailed(tarn::tr(notOpened), opened.refusal());
        return false;
    }
    session = std::move(opened).value();
    sessionTab.statusLabel.setText({}, juce::dontSendNotification);

    const char* noOrigin = "Where the session came from could not be read";
    bool packed = false;
    if (const auto origin = holder.store->packs.origin(noOrigin, id); origin.ok())
        packed = origin.value().has_value();
    else
        libraryFailed(tarn::tr(noOrigin), origin.refusal());

    setReadOnly(packed);
    showSession();
    restoreCaptureSetup();
    readTakes(std::nullopt);

    // The sweep length of the newest take that has one of the box's.
    for (auto take = takes.rbegin(); take != takes.rend(); ++take) {
        // A take without a sweep, or one whose length matches no choice, yields 0.0 and the search
        // moves on to the next older take. A choice of 10.0 would select the item whose ID is 10,
        // so the box's IDs must be the lengths in whole seconds. If no take matches, the box is
        // left as it is.
        const double seconds = take->sweep ? tarn::capture::sweepChoice(take->sweep->sweepSeconds) : 0.0;
        if (seconds != 0.0) {
            captureTab.sweepBox.setSelectedId(static_cast<int>(seconds), juce::dontSendNotification);
            break;
        }
    }
    // The last take in the list is the newest: with three takes, index 2 is loaded.
    if (takes.empty())
        clearTake();
    else
        loadTake(static_cast<int>(takes.size()) - 1);

    sessionTab.form.validate();
    refreshExportGate();
    refreshReadiness();
    refreshSession(false);
    // The first page follows from what can be done next: a session from a pack opens on Mix, one
    // with a complete rig on Capture, and one whose rig still has gaps on Session.
    showPage(packed ? mixPage : tarn::library::isRigComplete(sessionTab.form.rig()) ? capturePage : sessionPage);
    return true;
}

// Makes sure that start-up has a session to show: the first in the list, or a new untitled one if
// the list is empty or that session cannot be opened.
void CaptureComponent::openFirstSession()
{
    readSessions();
    if (sessions.empty() || !openSession(sessions.front().id))
        createSession({}, false);
}

void CaptureComponent::openSessionAt(int row)
{
    if (row >= 0 && row < static_cast<int>(sessions.size()))
        openChosenSession(sessions[static_cast<std::size_t>(row)].id);
}

// Handles a session picked by the user. The ID must still be in `sessions`, so a pick of one that
// has since been deleted does nothing, and neither does picking the session already open.
void CaptureComponent::openChosenSession(Id<SessionTag> id)
{
    if (blockedByCapture())
        return;
    const bool live = std::any_of(sessions.begin(), sessions.end(), [id](const auto& row) { return row.id == id; });
    if (!live || (session && session->id == id))
        return;
    // A mix edit that cannot be stored keeps the session in view.
    if (mixEdited && saveMix(true))
        return;
    openSession(id);
}

// Moves the open session to Deleted sessions and puts another in its place, so that the hub is not
// left without one. The box is answered later, so the answer acts only if the same session is
// still open and no capture blocks it.
void CaptureComponent::deleteSession()
{
    if (blockedByCapture() || library() == nullptr || !session)
        return;
    const auto asked = session->id;
    // Names are stored as UTF-8, so they are decoded explicitly; the plain juce::String
    // constructor expects ASCII.
    const auto message = korvex::core::fill(
        tarn::tr("Move \"{name}\" to Deleted sessions? You can restore it there, or delete it forever."),
        { { "name", juce::String::fromUTF8(session->name.c_str()) } });
    confirm(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Delete the session"), message, tarn::tr("Delete"),
            [this, asked] {
                if (library() == nullptr || !session || session->id != asked || blockedByCapture())
                    return;
                StatusHold hold(*this);
                // What was typed for it goes to Deleted sessions with it.
                flushSessionNotes();
                refreshSession(false);
                // Found while the session is still listed, because its row, from which the
                // neighbour is counted, is erased below. It is kept as an ID, not a row number,
                // since erasing shifts the rows.
                std::optional<Id<SessionTag>> successor;
                const int next = header.sessions().neighbour(1);
                if (next >= 0 && next < static_cast<int>(sessions.size()))
                    successor = sessions[static_cast<std::size_t>(next)].id;

                const auto trashed = library()->trashSession(kNotDeleted, asked);
                if (!trashed.ok()) {
                    libraryFailed(tarn::tr(kNotDeleted), trashed.refusal());
                    return;
                }
                reclaimWanted = true;
                // Cleared before openSession runs, so that its saveAuthor finds no session and
                // writes nothing to the one just deleted.
                session.reset();
                std::erase_if(sessions, [asked](const auto& row) { return row.id == asked; });
                // A new untitled session is made when there is no neighbour, when the neighbour is
                // the deleted session itself, or when it cannot be opened.
                if (!successor || *successor == asked || !openSession(*successor))
                    createSession({}, false);
                refreshSession(true);
            });
}

// Deletes a session from its row in the list. The open one is handed to deleteSession, which also
// finds a successor; for others the list alone changes.
void CaptureComponent::deleteSessionAt(int row)
{
    if (blockedByCapture() || library() == nullptr || row < 0 || row >= static_cast<int>(sessions.size()))
        return;
    const auto& asked = sessions[static_cast<std::size_t>(row)];
    if (session && session->id == asked.id) {
        deleteSession();
        return;
    }
    const auto message = korvex::core::fill(
        tarn::tr("Move \"{name}\" to Deleted sessions? You can restore it there, or delete it forever."),
        { { "name", juce::String::fromUTF8(asked.name.c_str()) } });
    // The ID is copied into the answer, because `asked` refers into a vector that may be reread or
    // shortened while the box is open. If that session has been opened in the meantime, the answer
    // does nothing, since it would remove the session in view without a successor.
    confirm(juce::MessageBoxIconType::QuestionIcon, tarn::tr("Delete the session"), message, tarn::tr("Delete"),
            [this, id = asked.id] {
                if (library() == nullptr || blockedByCapture() || (session && session->id == id))
                    return;
                StatusHold hold(*this);
                const auto trashed = library()->trashSession(kNotDeleted, id);
                if (!trashed.ok()) {
                    libraryFailed(tarn::tr(kNotDeleted), trashed.refusal());
                    return;
                }
                reclaimWanted = true;
                std::erase_if(sessions, [id](const auto& row) { return row.id == id; });
                refreshSession(true);
            });
}

// Removes one deleted session for good after a confirmation. The list is read again even after a
// refusal, so that the panel shows what the library really holds.
void CaptureComponent::forgetDeleted(int row)
{
    if (library() == nullptr || row < 0 || row >= static_cast<int>(deletedSessions.size()))
        return;
    const auto& asked = deletedSessions[static_cast<std::size_t>(row)];
    const auto message = korvex::core::fill(
        tarn::tr("Delete \"{name}\" forever: every take, mix and recording? This cannot be undone."),
        { { "name", juce::String::fromUTF8(asked.name.c_str()) } });
    confirm(juce::MessageBoxIconType::WarningIcon, tarn::tr("Delete forever"), message, tarn::tr("Delete forever"),
            [this, id = asked.id] {
                if (library() == nullptr)
                    return;
                StatusHold hold(*this);
                if (const auto removed = library()->removeSession(kNotDeleted, id); !removed.ok())
                    libraryFailed(tarn::tr(kNotDeleted), removed.refusal());
                reclaimWanted = true;
                readDeletedSessions();
            });
}

void CaptureComponent::emptyDeleted()
{
    if (library() == nullptr || deletedSessions.empty())
        return;
    // The IDs are fixed when the question is asked, so exactly the sessions counted in the message
    // are removed. One that reaches Deleted sessions while the box is open is left alone.
    std::vector<Id<SessionTag>> ids;
    for (const auto& row : deletedSessions)
        ids.push_back(row.id);
    const auto message = korvex::core::fill(tarn::tr("Delete all {n} deleted sessions forever: every take, mix and "
                                                     "recording in them? This cannot be undone."),
                                            { { "n", juce::String(static_cast<int>(ids.size())) } });
    confirm(juce::MessageBoxIconType::WarningIcon, tarn::tr("Empty"), message, tarn::tr("Delete forever"),
            [this, ids] {
                if (library() == nullptr)
                    return;
                StatusHold hold(*this);
                for (const auto id : ids) {
                    if (const auto removed = library()->removeSession(kNotDeleted, id); !removed.ok()) {
                        libraryFailed(tarn::tr(kNotDeleted), removed.refusal());
                        break; // those removed before it stay removed
                    }
                }
                reclaimWanted = true;
                readDeletedSessions();
            });
}

void CaptureComponent::showDeletedSessions()
{
    if (library() == nullptr)
        return;
    readDeletedSessions();
    // A panel that already sits in a dialog window is on screen: rereading its list was enough,
    // and a second window is not opened for it.
    if (deletedPanel.findParentComponentOfClass<juce::DialogWindow>() != nullptr)
        return;
    showSideWindow(tarn::tr("Deleted sessions"), deletedPanel);
}

void CaptureComponent::discardAnswer(int answer)
{
    // Only answer 1 discards. Any other answer keeps the unsaved capture, and a late answer finds
    // nothing to discard.
    if (answer != 1 || keptCapture == nullptr)
        return;
    keptCapture.reset();
    showKeptButtons();
    showResult(tarn::tr("The capture was discarded: nothing was saved."), 0);
}

// Stores the notes of the open session and returns whether that worked. On a refusal
// `session->notes` keeps its old value, so memory does not claim what the library lacks.
bool CaptureComponent::saveNotes(const juce::String& text)
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return false;
    const char* notSaved = "The notes were not saved";
    if (const auto saved = lib->setNotes(notSaved, session->id, text.toStdString()); !saved.ok()) {
        sessionTab.statusLabel.setText(tarn::tr(notSaved), juce::dontSendNotification);
        return false;
    }
    // The copy in memory is trimmed, and notes of blanks alone become no notes: "  " gives
    // nullopt, not an empty string.
    const auto kept = text.trim();
    session->notes = kept.isEmpty() ? std::nullopt : std::optional<std::string>(kept.toStdString());
    return true;
}

// Reads the takes of the open session again and chooses the selected one: `wanted` if it is in the
// list, else the newest. Without a session, or after a refusal, the list is empty.
void CaptureComponent::readTakes(std::optional<tarn::library::Id<tarn::library::TakeTag>> wanted)
{
    takes.clear();
    if (auto* lib = library(); lib != nullptr && session) {
        const char* notRead = "The takes could not be read";
        auto read = lib->listTakes(notRead, session->id);
        if (read.ok()) {
            takes = std::move(read).value();
        } else {
            libraryFailed(tarn::tr(notRead), read.refusal());
            clearTake();
        }
    }
    // With four takes this selects index 3; with none it gives -1, which stands for no selection.
    // A `wanted` that is not found leaves this choice in place.
    selectedTake = static_cast<int>(takes.size()) - 1;
    if (wanted) {
        for (std::size_t i = 0; i < takes.size(); ++i)
            if (takes[i].id == *wanted)
                selectedTake = static_cast<int>(i);
    }
    refreshTakes();
}

// Stores the author typed on the Export page if it differs from the session's. An empty result
// means that it was stored or that there was nothing to store; a refusal has already been reported
// when it is returned.
std::optional<tarn::library::detail::Refusal> CaptureComponent::saveAuthor()
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return std::nullopt;
    const auto author = exportTab.authorEditor.getText().trim().toStdString();
    if (author == session->author)
        return std::nullopt;
    const char* notSaved = "The author was not saved";
    // Not const, so that the refusal can be moved out to the caller after libraryFailed has used
    // it.
    if (auto saved = lib->setAuthor(notSaved, session->id, author); !saved.ok()) {
        libraryFailed(tarn::tr(notSaved), saved.refusal());
        return std::move(saved).refusal();
    }
    session->author = author;
    return std::nullopt;
}
