#pragma once

#include "app/CaptureWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The Capture page. Everything on it is written by the main component, which
// also places the page's check row (its small place buttons) in the header
// row while the page is in view.
class CaptureTab : public juce::Component {
public:
    // The check row: the page owns it, the main component shows and places it.
    struct ToolbarHolder : juce::Component {
        std::function<void()> onLayout;
        void resized() override
        {
            if (onLayout)
                onLayout();
        }
    };

    CaptureTab();

    // A visible place button of the check row and the width of its text.
    struct ToolbarItem {
        juce::Component* button = nullptr;
        float textWidth = 0.0f;
    };
    // The check row's visible place buttons, in place order, with the width
    // of their text in the font of a text button 30 px high; the header row
    // is laid out around them.
    std::vector<ToolbarItem> toolbarItems() const;

    // Shows the text up to its first line break in the status line, in the
    // colour; a text of several lines becomes the line's tooltip as a whole.
    void setStatus(const juce::String& text, juce::Colour colour);

    void paint(juce::Graphics& g) override;
    void resized() override;

    ReadyLine readyLine;
    juce::Label statusLabel;
    // The sweep's length: items 5, 10, 15 and 20, their ids the seconds.
    juce::ComboBox sweepBox;
    ToolbarHolder toolbarHolder;
};
