// What the library road asks of the pages that come later: each does here
// only what the road needs of it (the hub's lists and the header's choices),
// and its page completes it.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

// The Session page's notes editor stores the notes it holds and has not
// stored yet; it comes with that page.
void CaptureComponent::flushSessionNotes()
{
}

// The Capture page turns read-only for a session from a pack.
void CaptureComponent::setReadOnly(bool fromPackIn)
{
    fromPack = fromPackIn;
}

// The open session on the pages; the Export page's author editor shows its
// author, so that the next saveAuthor compares against it, with the code that
// follows it and the session's cab name for files (the export gate's refresh
// puts the model's in place when the session keeps none).
void CaptureComponent::showSession()
{
    if (!session)
        return;
    exportTab.authorEditor.setText(juce::String::fromUTF8(session->author.c_str()), false);
    exportTab.cabEditor.setText(session->exportCab ? juce::String::fromUTF8(session->exportCab->c_str()) : juce::String(),
                                false);
    showExportCode();
}

void CaptureComponent::restoreCaptureSetup()
{
}

void CaptureComponent::saveRig()
{
}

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
    // The Deleted sessions panel's rows and the Session page's button to it
    // come with that page.
}

void CaptureComponent::refreshSession(bool reread)
{
    if (reread)
        readSessions();
    std::vector<tarn::ui::SessionRow> rows;
    for (const auto& row : sessions)
        rows.push_back({ row.id.value, row.name,
                         juce::Time(row.createdAt).formatted("%Y-%m-%d").toStdString() });
    header.setSessions(tarn::ui::toSessionChoices(rows, session ? session->id.value : -1));
    // The Session page's title, notes and list, and the Capture page's last
    // result, come with those pages.
}
