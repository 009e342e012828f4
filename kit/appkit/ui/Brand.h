#pragma once

// The resources every kit widget shares: the brand typeface and the maker's
// logo with its tinted variants. Each is made on first use (safely against
// concurrent first use) and kept until JUCE shuts down.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <span>

namespace korvex::appkit {

// The brand typeface, null when it cannot be made.
juce::Typeface::Ptr brandTypeface();

// The brand typeface at the height; the default font when there is none.
juce::Font brandFont(float height);

// A font of the typeface at the height; the default font when it is null.
juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height);

// The maker's logo with its white parts in the tint, its #999999 parts in the
// tint's red, green and blue scaled by 0.8, its #444444 parts scaled by 0.45,
// all with the tint's alpha; white gives the logo as drawn. One drawable per
// tint, the same each time. Null when the logo cannot be read.
const juce::Drawable* makerLogo(juce::Colour tint = juce::Colours::white);

namespace detail {

// A typeface from a font file written as Base64 text in chunks: null when the
// text does not decode or the bytes make no typeface with outlines.
juce::Typeface::Ptr typefaceFromBase64(std::span<const char* const> chunks);

// The drawable of an SVG document; null when it does not parse.
std::unique_ptr<juce::Drawable> drawableFromSvg(const char* svgText);

// A copy of the logo tinted as makerLogo describes.
std::unique_ptr<juce::Drawable> tinted(const juce::Drawable& logo, juce::Colour tint);

} // namespace detail

} // namespace korvex::appkit
