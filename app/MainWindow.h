#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The program's one window: titled with the product name, 1280 x 880,
// resizable from 1040 x 760 to 4000 x 3000.
class MainWindow final : public juce::DocumentWindow {
public:
    MainWindow();

    void closeButtonPressed() override;
};

namespace tarn {
extern const juce::String kProductName;
}
