#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarn::ui {

// Covers the window while a pack is being opened, with its "Cancel".
class PackOpenPanel : public juce::Component {
public:
    std::function<void()> onCancel;
};

} // namespace tarn::ui
