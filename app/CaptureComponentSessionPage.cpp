// The Session page's records through the hub: the lists of live and deleted
// sessions and what shows them, the open session's name and notes, its rig,
// its cab name for the files, and the lock on a session from a pack.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

namespace {

juce::String utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str());
}

juce::String dateOf(std::int64_t unixMs)
{
    return juce::Time(unixMs).formatted("%Y-%m-%d");
}

} // namespace

void CaptureComponent::readSessions()
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    const char* notRead = "The sessions could not be read";
    auto read = lib->listSessions(notRead);
    if (!read.ok()) {
        libraryFailed(tarn::tr(notRead), read.refusal());
        return;
    }
    sessions = std::move(read).value();
    readDeletedSessions();
}

void CaptureComponent::readDeletedSessions()
{
    auto* lib = library();
    if (lib == nullptr)
        return;
    const char* notRead = "The deleted sessions could not be read";
    auto read = lib->listTrash(notRead);
    if (!read.ok()) {
        libraryFailed(tarn::tr(notRead), read.refusal());
        return;
    }
    deletedSessions = std::move(read).value();

    std::vector<DeletedSessionsPanel::Row> rows;
    rows.reserve(deletedSessions.size());
    for (const auto& deleted : deletedSessions)
        rows.push_back({ utf8(deleted.name), DeletedSessionsPanel::detailOf(deleted.deletedAt, deleted.takes, deleted.bytes) });
    deletedPanel.setRows(std::move(rows));

    const int count = static_cast<int>(deletedSessions.size());
    auto& button = sessionTab.deletedButton;
    button.setButtonText(korvex::core::fill(tarn::tr("Deleted ({n})..."), { { "n", juce::String(count) } }));
    if (button.isVisible() != (count > 0)) {
        button.setVisible(count > 0);
        sessionTab.resized();
    }
}

void CaptureComponent::refreshSession(bool reread)
{
    if (reread)
        readSessions();

    std::vector<tarn::ui::SessionRow> choices;
    std::vector<SessionList::Row> rows;
    choices.reserve(sessions.size());
    rows.reserve(sessions.size());
    for (const auto& row : sessions) {
        const auto created = dateOf(row.createdAt);
        choices.push_back({ row.id.value, row.name, created.toStdString() });
        rows.push_back({ utf8(row.name), created, session && session->id == row.id });
    }
    header.setSessions(tarn::ui::toSessionChoices(choices, session ? session->id.value : -1));

    // A rename being typed stays in the title while its session stays on the
    // page (opening the header's menu refreshes it); leaving the session
    // ends it first (flushSessionNotes).
    const std::int64_t shownId = session ? session->id.value : -1;
    if (!sessionTab.title.isBeingEdited() || shownId != notesSessionId) {
        sessionTab.title.setText(session ? utf8(session->name) : juce::String(), juce::dontSendNotification);
        sessionTab.resized();
    }

    // The editor keeps what was typed for the session it holds, also after
    // a refused save. Another session's notes replace it without a save:
    // leaving a session stores its notes first (flushSessionNotes), and
    // what is pending then was typed for a session no longer open, so it is
    // never stored into this one.
    if (shownId != notesSessionId) {
        sessionTab.notesSave.stopTimer();
        sessionTab.showNotes(session && session->notes ? utf8(*session->notes) : juce::String());
        notesSessionId = shownId;
    }

    sessionTab.sessions.rows = std::move(rows);
    sessionTab.sessions.list.updateContent();
    sessionTab.sessions.list.repaint();

    // The Capture page forgets the last capture's result: the captured
    // set-up, the response curves (the next tick shows the meters again) and
    // the cards' result lines, then the readiness.
    setupCaptured = false;
    for (auto& curve : responses)
        curve.clear();
    clearPlaceResults();
    refreshReadiness();
}

void CaptureComponent::flushSessionNotes()
{
    sessionTab.commitTitle();
    sessionTab.flushNotes();
}

void CaptureComponent::renameSessionTo(const juce::String& text)
{
    const auto name = text.trim();
    const bool blocked = blockedByCapture();
    auto* lib = library();
    const auto showOldName = [this] {
        sessionTab.title.setText(session ? utf8(session->name) : juce::String(), juce::dontSendNotification);
        sessionTab.resized();
    };
    if (blocked || lib == nullptr || !session || name.isEmpty() || name.toStdString() == session->name) {
        showOldName();
        return;
    }
    StatusHold hold(*this);
    const char* notRenamed = "The session was not renamed";
    const auto renamed = lib->renameSession(notRenamed, session->id, name.toStdString());
    if (!renamed.ok()) {
        showOldName();
        libraryFailed(tarn::tr(notRenamed), renamed.refusal());
        return;
    }
    session->name = name.toStdString();
    for (auto& row : sessions)
        if (row.id == session->id)
            row.name = session->name;
    refreshSession(false);
}

void CaptureComponent::restoreDeletedAt(int row)
{
    auto* lib = library();
    if (lib == nullptr || row < 0 || row >= static_cast<int>(deletedSessions.size()))
        return;
    const char* notRestored = "The session was not restored";
    const auto restored = lib->restoreSession(notRestored, deletedSessions[static_cast<std::size_t>(row)].id);
    if (!restored.ok()) {
        libraryFailed(tarn::tr(notRestored), restored.refusal());
        readDeletedSessions();
        return;
    }
    refreshSession(true);
}

void CaptureComponent::showSession()
{
    tarn::library::Rig rig;
    if (auto* lib = library(); lib != nullptr && session) {
        auto read = readSessionRig(*lib, session->id);
        if (!read.ok())
            libraryFailed(tarn::tr("The session's rig could not be read"), read.refusal());
        else if (read.value())
            rig = read.value()->rig;
    }
    sessionTab.form.showRig(rig);

    if (session) {
        for (int i = 0; i < distanceUnitBox.getNumItems(); ++i)
            if (distanceUnitBox.getItemText(i) == utf8(session->distanceUnit))
                distanceUnitBox.setSelectedItemIndex(i, juce::dontSendNotification);
        exportTab.authorEditor.setText(utf8(session->author), juce::dontSendNotification);
        exportTab.cabEditor.setText(session->exportCab ? utf8(*session->exportCab) : juce::String(),
                                    juce::dontSendNotification);
    }
    showExportCode();
    // The places follow the rig shown (the unit is read from its box).
    rigChanged();
}

void CaptureComponent::saveRig()
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return;
    const char* notSaved = "The rig was not saved";
    const auto saved = lib->setRig(notSaved, session->id, sessionTab.form.rig());
    if (!saved.ok()) {
        libraryFailed(tarn::tr(notSaved), saved.refusal());
        return;
    }
    session->rigId = saved.value();
}

void CaptureComponent::setReadOnly(bool fromPackIn)
{
    if (fromPackIn && captureTab.noiseButton.getToggleState())
        stopNoise();
    fromPack = fromPackIn;
    header.setFromPack(fromPackIn);
    captureTab.help.setText(CaptureTab::helpText(fromPackIn), juce::dontSendNotification);
    const float alpha = fromPackIn ? 0.72f : 1.0f;
    captureTab.cardList.setEnabled(!fromPackIn);
    captureTab.cardList.setAlpha(alpha);
    for (auto& row : captureTab.legends)
        row.setEnabled(!fromPackIn);
    captureTab.sweepBox.setEnabled(!fromPackIn);
    captureTab.noiseButton.setEnabled(!fromPackIn);
    sessionTab.form.setEnabled(!fromPackIn);
    sessionTab.form.setAlpha(alpha);
    exportTab.raw.setEnabled(!fromPackIn);
    // A pack brings the author's IRs, never the recordings they came from.
    if (fromPackIn)
        exportTab.raw.setToggleState(false, juce::dontSendNotification);
    exportTab.raw.setTooltip(fromPackIn ? tarn::tr("A pack carries no recordings: the author's IRs only.")
                                        : juce::String());
    refreshPageGates();
    resized();
}
