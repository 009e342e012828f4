/*
 * Checks the brand font, its decoding from text held in pieces, and the maker's logo with its
 * tints. The tests compare pointers as well as values, because the typeface and a logo of a given
 * tint are expected to be made once and handed out again. The logo test flattens a drawable into a
 * list of fill colours and compares it entry by entry with the untinted logo's list, so it relies
 * on both keeping their shapes in the same order.
 */
#include "kit/appkit/ui/Brand.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace korvex::appkit;

namespace {

// Every shape's fill colour, in the drawable's order.
std::vector<juce::Colour> fillsOf(const juce::Drawable& d)
{
    std::vector<juce::Colour> fills;
    // Held in a std::function because a lambda held in auto cannot call itself by name. The
    // recursion reaches shapes nested in groups at any depth, a parent before its children.
    std::function<void(const juce::Component&)> walk = [&](const juce::Component& c) {
        if (const auto* shape = dynamic_cast<const juce::DrawableShape*>(&c))
            fills.push_back(shape->getFill().colour);
        for (const auto* child : c.getChildren())
            walk(*child);
    };
    walk(d);
    return fills;
}

juce::Colour scaled(juce::Colour c, float f)
{
    // Rounds each channel and leaves the alpha alone: 0x80c08040 by 0.8 has red 192 * 0.8 = 153.6,
    // so 154, then green 102 and blue 51, with alpha still 0x80.
    return juce::Colour(static_cast<juce::uint8>(juce::roundToInt(c.getRed() * f)),
                        static_cast<juce::uint8>(juce::roundToInt(c.getGreen() * f)),
                        static_cast<juce::uint8>(juce::roundToInt(c.getBlue() * f)), c.getAlpha());
}

} // namespace

TEST(BrandFont, IsTheEmbeddedTypefaceAtTheHeight)
{
    const auto typeface = brandTypeface();
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "DejaVu Sans");
    EXPECT_EQ(brandTypeface(), typeface) << "made once and shared";

    const auto font = brandFont(23.0f);
    EXPECT_EQ(font.getTypefacePtr(), typeface);
    EXPECT_FLOAT_EQ(font.getHeight(), 23.0f);
}

TEST(BrandFont, FontTextThatIsNoFontGivesTheDefaultFont)
{
    const char* notBase64[] = { "****" };
    // Made of base64 characters only, so unlike the text above it has to be refused for not being
    // a font.
    const char* notAFont[] = { "AAAAAAAA", "AAAA" };
    const char* empty[] = { "" };
    for (auto chunks : { std::span<const char* const>(notBase64), std::span<const char* const>(notAFont),
                         std::span<const char* const>(empty) })
        EXPECT_EQ(detail::typefaceFromBase64(chunks), nullptr) << chunks[0];

    EXPECT_EQ(fontOf(nullptr, 17.0f), juce::Font(17.0f));
}

TEST(MakerLogo, AnSvgThatDoesNotParseGivesNoDrawable)
{
    for (const char* text : { "", "<html><body/></html>", "not xml at all", "<?xml version=\"1.0\"?>" })
        EXPECT_EQ(detail::drawableFromSvg(text), nullptr) << text;
}

TEST(MakerLogo, TintsItsThreePartsAndKeepsOneDrawablePerTint)
{
    const auto* logo = makerLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(makerLogo(juce::Colours::white), logo) << "white is the logo as drawn";
    // Read before any tint is asked for, so that the last check can tell whether tinting touched
    // the shared logo.
    const auto original = fillsOf(*logo);
    // Without both greys in the logo, the two scaled cases below would never be tried.
    for (auto colour : { juce::Colour(0xffffffff), juce::Colour(0xff999999), juce::Colour(0xff444444) })
        EXPECT_NE(std::find(original.begin(), original.end(), colour), original.end()) << colour.toString();

    // A tint with alpha, and tints equal to the logo's own grey parts (which
    // must not be tinted twice).
    for (auto tint : { juce::Colour(0x80c08040), juce::Colour(0xff999999), juce::Colour(0xff444444) }) {
        const auto* tinted = makerLogo(tint);
        ASSERT_NE(tinted, nullptr);
        EXPECT_EQ(makerLogo(tint), tinted) << "the same tint gives the same drawable";
        const auto fills = fillsOf(*tinted);
        ASSERT_EQ(fills.size(), original.size());
        for (std::size_t i = 0; i < fills.size(); ++i) {
            // With the tint 0xff444444 the white parts become that very grey; a second pass over
            // them would darken 68 to 68 * 0.45, about 31.
            const auto wanted = original[i] == juce::Colour(0xff999999) ? scaled(tint, 0.8f)
                : original[i] == juce::Colour(0xff444444)              ? scaled(tint, 0.45f)
                                                                       : tint;
            EXPECT_EQ(fills[i], wanted) << "tint " << tint.toString() << ", part " << i;
        }
    }
    EXPECT_EQ(fillsOf(*logo), original) << "the logo itself is left as it was";
}
