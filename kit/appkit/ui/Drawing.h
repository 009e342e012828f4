#pragma once

// Small drawing helpers shared by the kit's widgets and the application.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvex::appkit {

// The width of the text laid out as one line in the font: the bounding box of
// its glyphs, trailing blanks included.
float textWidthOf(const juce::Font& font, const juce::String& text);

// The width drawSpacedText takes for the text: textWidthOf plus the font
// height times the spacing (never below 0) for each glyph after the first.
float spacedTextWidth(const juce::Font& font, const juce::String& text, float spacing);

// Draws the text as one line with extra letter spacing (a fraction of the font
// height; a negative one counts as 0): at the area's right edge when the
// justification holds right, at its left edge when it holds left, otherwise
// centred; the baseline centres the font's ascent and descent in the area.
void drawSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                    float spacing, juce::Justification justification);

// Draws the text in the brand font of the height with the left edge of its ink
// at x and its baseline at y.
void drawBrandText(juce::Graphics& g, const juce::String& text, float height, float x, float baselineY,
                   juce::Colour colour);

// The text with every "'" made the typographic apostrophe U+2019.
juce::String curlyApostrophes(juce::StringRef text);

// The kit's round badge, size units across, centred on (cx, cy).
void drawBadgeIcon(juce::Graphics& g, float cx, float cy, float size, bool highlighted);

// A tint that follows a level: called with a combo box (or any component
// carrying a combo box's colours) and whether the level counts, it blends the
// component's outline and background towards the owner colour by the level
// (0 to 1), setting a colour only when it changes.
std::function<void(juce::Component&, bool)> tintByLevel(juce::Colour owner, float level);

} // namespace korvex::appkit
