#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the mixer's knobs: a disc with the value's arc and pointer in the
// slider's rotary fill colour, and the value's text in its middle.
class KnobLNF : public juce::LookAndFeel_V4 {
public:
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position, float startAngle,
                          float endAngle, juce::Slider& slider) override;

    // The value's font: 11 px bold, smaller (down to 7 px) where the text
    // would not fit that width.
    static juce::Font valueFont(const juce::String& text, float width);
};
