#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarn::ui {

// The Setup page: the audio device and the three feature switches.
class SetupPanel : public juce::Component {
public:
    juce::ToggleButton radiusScan;
    juce::ToggleButton irImport;
    juce::ToggleButton packs;
};

} // namespace tarn::ui
