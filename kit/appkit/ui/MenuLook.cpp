/*
 * Gives popup menus the colours, typeface and letter spacing of a theme. The constructor copies
 * what it needs, so later changes to the theme do not reach an existing look.
 */
#include "kit/appkit/ui/MenuLook.h"

#include "kit/appkit/ui/Brand.h"

namespace korvex::appkit::chrome {

MenuLook::MenuLook(const ChromeTheme& theme)
    : typeface_(theme.typeface)
    , tracking_(theme.tracking)
{
    setColour(juce::PopupMenu::backgroundColourId, theme.background.brighter(0.25f));
    setColour(juce::PopupMenu::textColourId, theme.text);
    setColour(juce::PopupMenu::headerTextColourId, theme.dimText);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, theme.accent.withAlpha(0.35f));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
}

juce::Font MenuLook::menuFont(float height) const
{
    return fontOf(typeface_, height).withExtraKerningFactor(tracking_);
}

void MenuLook::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          const juce::String& sectionName)
{
    // Without a typeface of the theme both overrides leave the drawing and the font to the base
    // class, and the tracking is not applied.
    if (typeface_ == nullptr) {
        LookAndFeel_V4::drawPopupMenuSectionHeader(g, area, sectionName);
        return;
    }
    g.setFont(menuFont(12.0f));
    g.setColour(findColour(juce::PopupMenu::headerTextColourId));
    // The text sits at the bottom of the upper four fifths: a header 20 px high places it within
    // the first 16.
    g.drawFittedText(sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                     juce::roundToInt(static_cast<float>(area.getHeight()) * 0.8f), juce::Justification::bottomLeft, 1);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return typeface_ != nullptr ? menuFont(14.0f) : LookAndFeel_V4::getPopupMenuFont();
}

} // namespace korvex::appkit::chrome
