#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarn::ui {

// The container of the four pages (0 Session, 1 Capture, 2 Mix, 3 Export),
// which shows one of them at a time: only the page in view is its child. The
// main component switches pages (CaptureComponent::showPage) and fires
// onChange after each switch.
class Pages : public juce::Component {
public:
    std::function<void()> onChange;
    std::vector<juce::Component*> pages;
    juce::Component* shown = nullptr;
    int index = -1;

    // Appends a page and lays the container out again.
    void add(juce::Component& page);

    // Every page gets the whole container, whether shown or not.
    void resized() override;
};

} // namespace tarn::ui
