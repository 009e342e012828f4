/*
 * Checks that the popup menu look derives its colours and font from the theme it is built with.
 * The theme is filled in first, since the look is given it at construction.
 */
#include "kit/appkit/ui/MenuLook.h"

#include "kit/appkit/ui/Brand.h"

#include <gtest/gtest.h>

using namespace korvex::appkit::chrome;

TEST(MenuLook, TakesTheThemesColoursAndFont)
{
    ChromeTheme theme;
    theme.typeface = korvex::appkit::brandTypeface();
    theme.tracking = 0.06f;
    MenuLook look(theme);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), theme.background.brighter(0.25f));
    EXPECT_EQ(look.findColour(juce::PopupMenu::textColourId), theme.text);
    EXPECT_EQ(look.findColour(juce::PopupMenu::headerTextColourId), theme.dimText);
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedBackgroundColourId), theme.accent.withAlpha(0.35f));
    EXPECT_EQ(look.findColour(juce::PopupMenu::highlightedTextColourId), juce::Colours::white);

    const auto font = look.getPopupMenuFont();
    EXPECT_EQ(font.getTypefacePtr(), theme.typeface);
    EXPECT_FLOAT_EQ(font.getHeight(), 14.0f);
    // The kerning is a share of the height: 0.06 * 14 is 0.84 px between letters.
    EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), 0.06f);

    // Compared with JUCE's own look, so the test names no particular default font.
    MenuLook plain { ChromeTheme {} };
    EXPECT_EQ(plain.getPopupMenuFont(), juce::LookAndFeel_V4().getPopupMenuFont()) << "without a typeface, the base look's";
}
