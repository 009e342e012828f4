// The library fault dialog: the only screen while no library is open.

#include "app/CaptureComponent.h"

#include "app/logic/Product.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"

// Each way out of this dialog that fails to open a library leads back here, so the loop ends with
// an opened library or with quitting.
void CaptureComponent::showLibraryFault()
{
    header.setVisible(false);
    pages.setVisible(false);
    nav.setVisible(false);
    layoutNav(); // the Capture page's toolbar row goes with the pages

    // A path that was just refused takes precedence. With none recorded, the holder's own path is
    // the one named.
    const auto& shown = failedPath.empty() ? holder.path : failedPath;
    // Byte for byte, as the start-up compares the remembered path.
    const bool isDefault = shown.native() == libraries.defaultPath.native();
    juce::StringArray buttons { tarn::tr("Choose another...") };
    // The default is not offered when it is the very file that failed, nor when the refusal is
    // openElsewhere.
    if (!isDefault && lastFault.code != tarn::library::detail::Refusal::openElsewhere)
        buttons.add(tarn::tr("Use the default library"));
    buttons.add(tarn::tr("Quit"));
    const auto message = korvex::core::fill(tarn::tr("The library could not be opened: {why}.\n\n{file}"),
                                            { { "why", tarn::library::whyNotOpened(lastFault) },
                                              { "file", juce::String::fromUTF8(shown.c_str()) } });
    // The answer goes through later(), so the box's callback returns before libraryFaultAnswer()
    // runs and perhaps puts a new box in the same dialogSlot.
    showBox(dialogSlot,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::productText(tarn::kProduct.name), message, buttons),
            [this](int answer) { later([this, answer] { libraryFaultAnswer(answer); }); });
}

// Answer 2 opens the default library, 1 opens the file picker, and any other answer quits.
void CaptureComponent::libraryFaultAnswer(int answer)
{
    if (answer == 2) {
        // The library is remembered only once it has opened, so a refused path is not stored here
        // as the one to open next time.
        if (openLibrary(libraries.defaultPath, tarn::library::OpenKind::defaultFile)) {
            rememberLibrary();
            libraryReady();
        } else {
            showLibraryFault();
        }
        return;
    }
    if (answer == 1) {
        const ChooserRequest request { tarn::tr("Open another library"),
                                       juce::File::getSpecialLocation(juce::File::userDocumentsDirectory),
                                       "*.ferrowlibrary;*.db",
                                       juce::FileBrowserComponent::openMode
                                           | juce::FileBrowserComponent::canSelectFiles };
        chooseFiles(faultChooser, request, [this](const juce::Array<juce::File>& files) {
            later([this, files] { openChosenLibrary(files); });
        });
        return;
    }
    // When set, this hook takes the place of JUCE's own quit.
    if (seams.quit)
        seams.quit();
    else
        juce::JUCEApplicationBase::quit();
}

void CaptureComponent::openChosenLibrary(const juce::Array<juce::File>& files)
{
    // The tests are in order: openLibrary() is reached only with a real file, so a cancelled
    // picker does not touch the library.
    if (!files.isEmpty() && files[0] != juce::File()
        && openLibrary(korvex::core::pathFrom(files[0].getFullPathName()), tarn::library::OpenKind::anotherFile)) {
        rememberLibrary();
        libraryReady();
        return;
    }
    showLibraryFault(); // a refused or a cancelled choice
}
