#pragma once

#include "kit/appkit/ui/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex::appkit::chrome {

// The look of the kit's popup menus: the chrome's colours, and its typeface and
// letter spacing for the items and the section headers.
class MenuLook : public juce::LookAndFeel_V4 {
public:
    explicit MenuLook(const ChromeTheme& theme);

    // The theme's typeface (else the default font) at the height, with its
    // tracking as extra kerning.
    juce::Font menuFont(float height) const;

    void drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;

private:
    juce::Typeface::Ptr typeface_;
    float tracking_;
};

} // namespace korvex::appkit::chrome
