/*
 * Builds the main window around a CaptureComponent on the library file, shows it, then has that
 * component open the audio device.
 */
#include "app/MainWindow.h"

#include "app/start/AppData.h"
#include "app/CaptureComponent.h"
#include "app/logic/Product.h"
#include "kit/core/Paths.h"

MainWindow::MainWindow()
    : juce::DocumentWindow(tarn::productText(tarn::kProduct.maker) + " " + tarn::productText(tarn::kProduct.name),
                           juce::Colour(0xff555555), juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    const auto library = tarn::appdata::dataFolder().getChildFile("library.db");
    // The library is made or opened once the window has painted its first
    // frame: the window shows at once.
    setContentOwned(new CaptureComponent(korvex::core::pathFrom(library.getFullPathName()), {},
                                         CaptureComponent::LibraryStart::afterFirstPaint),
                    false);
    setResizable(true, true);
    setResizeLimits(1040, 760, 4000, 3000);
    centreWithSize(1280, 880);
    setVisible(true);
    // hub() looks up the content component, so the content must be set before this call.
    hub()->openAudioDevice();
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

CaptureComponent* MainWindow::hub() const
{
    return dynamic_cast<CaptureComponent*>(getContentComponent());
}
