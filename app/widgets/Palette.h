#pragma once

// The colours the pages and widgets share, and the names of the distance units.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>

namespace tarn::ui {

namespace palette {
inline const juce::Colour nearBlack { 0xff0f0f15 };
inline const juce::Colour deepestBlack { 0xff0b0b11 };
inline const juce::Colour darkGrey1 { 0xff16161d };
inline const juce::Colour darkGrey2 { 0xff17171f };
inline const juce::Colour darkGrey3 { 0xff1f1f27 };
inline const juce::Colour darkGrey4 { 0xff26262f };
inline const juce::Colour midGrey { 0xff3a3a45 };
inline const juce::Colour greyText { 0xff9a9aa8 };
inline const juce::Colour lightGrey { 0xffc9c9d6 };
inline const juce::Colour nearWhite { 0xffeef0f6 };
inline const juce::Colour accent { 0xff9778ff }; // the product's colour
inline const juce::Colour lightViolet { 0xffb9a6ff };
inline const juce::Colour softViolet { 0xffac93ff };
inline const juce::Colour orange { 0xffff8a3d };
inline const juce::Colour green { 0xff81c784 };
inline const juce::Colour lightOrange { 0xffffb27a };
inline const juce::Colour red { 0xffff5252 };
} // namespace palette

// The colours of the channels by index. 0 to 5 are the six microphone places
// in slot order (grille_a, grille_b, grille_c, grille_d, room, rear); the
// figure, the Mix page, the reports and the pack report all take them from here.
inline const std::array<juce::Colour, 8> channelColours {
    juce::Colour(0xffff8a3d), juce::Colour(0xff4fc3f7), juce::Colour(0xfff06292), juce::Colour(0xff81c784),
    juce::Colour(0xffb9a6ff), juce::Colour(0xffffd54f), juce::Colour(0xffe57373), juce::Colour(0xff4db6ac),
};

// "#" and the colour's six hexadecimal digits in upper case, as the placement
// figure and the reports write colours.
inline std::string colourText(juce::Colour colour)
{
    std::string text("#");
    text += colour.toDisplayString(false).toUpperCase().toStdString();
    return text;
}

// The distance units as the unit box lists them: "cm" is item 1, "in" item 2.
inline constexpr std::array<const char*, 2> distanceUnits { "cm", "in" };

} // namespace tarn::ui
