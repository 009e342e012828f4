#pragma once

// Small helpers that every page uses for its controls.

#include <juce_gui_basics/juce_gui_basics.h>

// Enabled: fully opaque, no tooltip. Disabled: at 0.45 opacity, with the
// reason as its tooltip (none for an empty reason). The tooltip is set on
// components that take one (juce::SettableTooltipClient).
void enableWithReason(juce::Component& component, bool enabled, const juce::String& reason);

// A small number editor: dark box, light centred 13 px text, at most six of
// "0123456789.".
void styleEditor(juce::TextEditor& editor);

// A combo box as a dark field: the box, its outline and its light text.
void styleCombo(juce::ComboBox& box);

// The label's font (that height and style) and text colour, no border; the
// label and its children let mouse clicks through.
void styleLabel(juce::Label& label, float height, juce::Colour colour, int styleFlags = juce::Font::plain);

// The width of the text laid out as one line in the font, white space
// included, unrounded.
float getTextWidth(const juce::Font& font, const juce::String& text);

// Ends the modal state of the first dialog window around the component with
// the result; nothing when there is none.
void closeEnclosingDialog(juce::Component& component, int result = 0);

// A label of the program's own text that keeps it whole: when the text is
// wider than the label in its font, the font is made smaller (down to 0.7 of
// the height it was given) rather than the text squeezed into its neighbours
// or cut short. The height it was given is the font's at its first layout.
class FittedLabel : public juce::Label {
public:
    void resized() override;

protected:
    void textWasChanged() override;

private:
    void fit();
    float givenHeight_ = 0.0f;
};
