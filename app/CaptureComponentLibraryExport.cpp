// "Export library...": a copy of the whole open library into a file the user
// names.

#include "app/CaptureComponent.h"

#include "app/logic/LibraryExportTexts.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "library/LibraryCopy.h"

// exportLibrary asks for the file, and exportLibraryTo makes the copy once the chooser answers,
// checking the library and the capture again because either may have changed meanwhile. The copy
// is made within the call, under a busy status and a wait cursor. Success replaces the busy text
// with the result; failure brings the earlier status back and shows a notice.
void CaptureComponent::exportLibrary()
{
    if (library() == nullptr || blockedByCapture())
        return;
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    const ChooserRequest request { tarn::tr("Export library"),
                                   documents.getChildFile(tarn::libraryexport::defaultName(juce::Time::getCurrentTime())),
                                   "*.ferrowlibrary",
                                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting };
    chooseFiles(chooser, request, [this](const juce::Array<juce::File>& files) {
        if (!files.isEmpty())
            exportLibraryTo(files[0]);
    });
}

void CaptureComponent::exportLibraryTo(const juce::File& chosen)
{
    if (chosen == juce::File() || library() == nullptr || blockedByCapture())
        return;
    const auto target = tarn::libraryexport::targetFor(chosen);
    saveAuthor(); // a failure is reported, and the copy is made all the same

    // Taken before the busy text replaces the status, so a failed export can put back what was
    // shown.
    const auto snapshot = statusSnapshot();
    showBusyStatus(tarn::tr("Exporting the library..."));
    juce::MouseCursor::showWaitCursor();
    tarn::library::ExportOutcome outcome;
    const auto result = tarn::exportCopy(*library(), korvex::core::pathFrom(target.file.getFullPathName()),
                                         target.replace, &outcome);
    // Comes before the result is looked at, so the cursor is restored after success and failure
    // alike.
    juce::MouseCursor::hideWaitCursor();
    if (result.ok()) {
        showBusyStatus(tarn::libraryexport::exportedText(target.file, outcome));
        return;
    }
    restoreStatus(snapshot);
    showNotice(tarn::libraryexport::notExportedText(target.file, result.refusal(), outcome));
}
