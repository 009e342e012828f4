#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarn::ui {

// The header across the top of the window: the product header with its
// menus and device line above the row that holds the navigation.
class AppHeader : public juce::Component {
public:
    // The height the header wants: the product header's brand blister.
    int preferredHeight() const { return 70; }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff16161d));
        g.setColour(juce::Colour(0x12ffffff));
        g.fillRect(getLocalBounds().removeFromBottom(1));
    }
};

} // namespace tarn::ui
