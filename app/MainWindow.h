#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one window: titled with the maker's and the product's name,
// 1280 x 880, resizable from 1040 x 760 to 4000 x 3000. Its close button asks
// the application to quit.
class MainWindow final : public juce::DocumentWindow {
public:
    MainWindow();

    void closeButtonPressed() override;
};

// The window's content until the main component takes its place. It is the
// one that receives the pack named at start or by a later start, and it only
// writes the pack's path to standard output ("pack: <path>").
class PlaceholderContent final : public juce::Component {
public:
    void openPackFile(const juce::File& pack);
};
