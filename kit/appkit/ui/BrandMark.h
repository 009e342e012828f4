#pragma once

#include "kit/appkit/Product.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace korvex::appkit::chrome {

// A mark that sits in the product header's blister: it says how wide it is at
// a height, and may be told where its logo starts.
class BlisterMark : public juce::Component {
public:
    std::optional<float> logoLeft; // 47 while empty

    virtual int widthForHeight(int height) const = 0;
};

// The maker's logo and a two-line word mark, the maker's name over the product
// name, in the brand typeface; a click opens the product page.
class BrandMark : public BlisterMark {
public:
    using Painter = std::function<void(juce::Graphics&, juce::Rectangle<float>, bool hovered)>;

    // Draws the badge after the text unless compact; may be empty.
    BrandMark(const Product& product, Painter painter);

    // Opens the product page; by default in the desktop's browser.
    std::function<void(const juce::URL&)> openLink;

    void setLineColours(juce::Colour name, juce::Colour product);
    void setHoverColours(std::optional<juce::Colour> name, std::optional<juce::Colour> product);
    void setLogoTint(juce::Colour tint);
    void setCompact(bool compact);

    // Where everything goes at a height; empty when nothing can be drawn.
    struct Layout {
        float logoSide;   // the logo square's side (A), at (logoLeft, 5)
        float logoLeft;
        float nameSize;   // font heights of the two lines
        float productSize;
        float nameBaseline; // from the mark's top
        float productBaseline;
        float textLeft;
        float textWidth;  // the wider line
        juce::Rectangle<float> badge; // the painter's square
    };
    std::optional<Layout> layoutFor(int height) const;
    int widthForHeight(int height) const override;

    const juce::String& makerName() const { return name_; }
    const juce::String& productName() const { return product_; }
    bool isHovered() const { return hovered_; }
    // The colour of each line as it is drawn now.
    juce::Colour shownNameColour() const;
    juce::Colour shownProductColour() const;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    struct Ink {
        float width = 0, ascent = 0, descent = 0; // at a font height of 100
    };
    static Ink measure(const juce::String& text);

    juce::String name_, product_, page_;
    Painter painter_;
    juce::Colour nameColour_ { juce::Colours::white };
    juce::Colour productColour_ { juce::Colours::white };
    Ink nameInk_, productInk_;
    juce::Colour logoTint_ { juce::Colours::white };
    bool compact_ = false;
    std::optional<juce::Colour> nameHover_, productHover_;
    float ascender_ = 0, descender_ = 0;
    float lineScaleMax_ = 1.6f;
    bool hovered_ = false;
};

} // namespace korvex::appkit::chrome
