#include "app/MainWindow.h"

namespace tarn {
const juce::String kProductName { "Vorlane Ferrow" };
}

MainWindow::MainWindow()
    : juce::DocumentWindow(tarn::kProductName,
                           juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                               juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new juce::Component(), false);
    setResizable(true, true);
    setResizeLimits(1040, 760, 4000, 3000);
    centreWithSize(1280, 880);
    setVisible(true);
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
