#include "app/MainWindow.h"

#include "app/Product.h"

#include <cstdio>
#include <string>

MainWindow::MainWindow()
    : juce::DocumentWindow(tarn::productText(tarn::kProduct.maker) + " " + tarn::productText(tarn::kProduct.name),
                           juce::Colour(0xff555555), juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar(true);
    setContentOwned(new PlaceholderContent(), false);
    setResizable(true, true);
    setResizeLimits(1040, 760, 4000, 3000);
    centreWithSize(1280, 880);
    setVisible(true);
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void PlaceholderContent::openPackFile(const juce::File& pack)
{
    const std::string line = "pack: " + pack.getFullPathName().toStdString() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
