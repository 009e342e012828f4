#pragma once

// Widgets of the Capture page's place cards.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The level curve of a place's last IR: dB values equally spaced from left to
// right, drawn in the place's colour.
class MiniResponse : public juce::Component {
public:
    std::vector<double> points;
    juce::Colour colour { 0xff81c784 };
};

// One value of a card (radius, distance or angle): its title and unit, a
// slider and a number editor, and the text last shown in the editor.
class ValueRow : public juce::Component {
public:
    juce::Label title;
    juce::Label unit;
    juce::Slider slider;
    juce::TextEditor editor;
    juce::String shownText;
};
