#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CaptureComponent;

// The program's one window: titled with the maker's and the product's name,
// 1280 x 880, resizable from 1040 x 760 to 4000 x 3000, its content the main
// component over "library.db" in the data folder. Once it shows, the main
// component opens the audio device. Its close button asks the application to
// quit.
class MainWindow final : public juce::DocumentWindow {
public:
    MainWindow();

    void closeButtonPressed() override;

    // The main component.
    CaptureComponent* hub() const;
};
