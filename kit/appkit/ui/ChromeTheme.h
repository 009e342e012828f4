#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvex::appkit::chrome {

// The colours and the font of the chrome, handed by const reference to every
// chrome widget, each of which keeps a copy (the typeface is shared).
struct ChromeTheme {
    juce::Colour background { 0xff0e1014 };
    juce::Colour line { 0x12ffffff }; // hairlines
    juce::Colour accent { 0xff9778ff };
    juce::Colour accent2 { 0xffff8a3d };
    juce::Colour text { 0xffd8d8d8 };
    juce::Colour dimText { 0x99ffffff };
    juce::Colour bright { 0xffffffff };
    juce::Typeface::Ptr typeface; // null: the default typeface
    float tracking = 0.0f;        // extra letter spacing, a fraction of the font height
};

} // namespace korvex::appkit::chrome
