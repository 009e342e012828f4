// What the library road asks of the pages that come later: each does here
// only what the road needs of it, and its page completes it.

#include "app/CaptureComponent.h"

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
// author, so that the next saveAuthor compares against it.
void CaptureComponent::showSession()
{
    if (session)
        exportTab.authorEditor.setText(juce::String::fromUTF8(session->author.c_str()), juce::dontSendNotification);
}

void CaptureComponent::restoreCaptureSetup()
{
}

void CaptureComponent::loadTake(int index)
{
    selectedTake = index;
}

void CaptureComponent::loadMicModels()
{
}

void CaptureComponent::refreshExportGate()
{
}

void CaptureComponent::refreshIrImport()
{
}

tarn::library::Result<tarn::library::Done> CaptureComponent::saveMix(bool)
{
    return tarn::library::Done {};
}

void CaptureComponent::saveRig()
{
}

void CaptureComponent::selectTake(tarn::library::Id<tarn::library::TakeTag> take)
{
    for (std::size_t i = 0; i < takes.size(); ++i)
        if (takes[i].id == take)
            loadTake(static_cast<int>(i));
}

void CaptureComponent::rebuildMixer()
{
}

void CaptureComponent::refreshMixButton()
{
}

void CaptureComponent::leaveUnreachablePage()
{
}

void CaptureComponent::updateSpectrum()
{
}

void CaptureComponent::updateSpectrumLegend()
{
}
