/*
 * Checks the text and colour helpers by what they draw or set. The spacing and placement tests
 * render white text into a transparent image of fixed size, then compare pixels or measure which
 * columns hold ink; widths are also checked as plain numbers. The tint test reads a combo box's
 * colours back and counts its change notices, so that a call which alters nothing can be told from
 * one that does.
 */
#include "kit/appkit/ui/Drawing.h"

#include "kit/appkit/ui/Brand.h"

#include <gtest/gtest.h>

using namespace korvex::appkit;

namespace {

juce::Image spaced(const juce::String& text, float spacing, juce::Justification j = juce::Justification::centred)
{
    // The last argument clears the image, so pixels without text have alpha 0, which inkColumns
    // depends on.
    juce::Image image(juce::Image::ARGB, 200, 30, true);
    juce::Graphics g(image);
    g.setColour(juce::Colours::white);
    drawSpacedText(g, text, { 0.0f, 0.0f, 200.0f, 30.0f }, brandFont(16.0f), spacing, j);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Walks the size of a only, so both images should be equally large, as those made by spaced()
    // are.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The columns that hold ink.
juce::Range<int> inkColumns(const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 0) {
                if (first < 0)
                    first = x;
                // x only grows, so this ends at the rightmost inked column; one inked pixel is
                // enough to settle a column.
                last = x;
                break;
            }
    // The end is exclusive: ink in columns 3 to 9 gives 3 to 10, a length of 7.
    return { first, last + 1 };
}

// A combo box that counts the changes of its colours.
struct CountingBox : juce::ComboBox {
    // JUCE calls this from setColour when the stored colour changes.
    void colourChanged() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(SpacedText, NegativeSpacingAddsNoneAndPositiveSpacingWidens)
{
    const auto plain = spaced("Ferrow", 0.0f);
    EXPECT_TRUE(samePixels(spaced("Ferrow", -0.4f), plain));
    // Six letters have five gaps of 0.2 * 16 = 3.2 px, about 16 px more in all.
    EXPECT_GT(inkColumns(spaced("Ferrow", 0.2f)).getLength(), inkColumns(plain).getLength());

    const auto font = brandFont(16.0f);
    EXPECT_FLOAT_EQ(spacedTextWidth(font, "F", 0.5f), textWidthOf(font, "F")) << "one glyph, no spacing";
    // Spacing is a share of the font height and goes between glyphs only: three glyphs have two
    // gaps of 8 px.
    EXPECT_FLOAT_EQ(spacedTextWidth(font, "Fer", 0.5f), textWidthOf(font, "Fer") + 2 * 16.0f * 0.5f);
    EXPECT_FLOAT_EQ(spacedTextWidth(font, "Fer", -1.0f), textWidthOf(font, "Fer"));
    EXPECT_GT(textWidthOf(font, "Fer  "), textWidthOf(font, "Fer")) << "trailing blanks count";
    EXPECT_TRUE(samePixels(spaced("", 0.0f), juce::Image(juce::Image::ARGB, 200, 30, true)));
}

TEST(SpacedText, IsPlacedByItsJustification)
{
    const auto left = inkColumns(spaced("Ab", 0.1f, juce::Justification::left));
    const auto right = inkColumns(spaced("Ab", 0.1f, juce::Justification::right));
    const auto centre = inkColumns(spaced("Ab", 0.1f, juce::Justification::centred));
    // The 2 px leave room for the blank that a glyph carries at its side.
    EXPECT_LE(left.getStart(), 2);
    EXPECT_GE(right.getEnd(), 198);
    // The sum is twice the middle, so a tolerance of 3 lets the middle lie 1.5 px off 100.
    EXPECT_NEAR(centre.getStart() + centre.getEnd(), 200, 3);
}

TEST(CurlyApostrophes, ReplacesOnlyTheStraightApostrophe)
{
    const auto curly = juce::String::charToString(static_cast<juce::juce_wchar>(0x2019));
    EXPECT_EQ(curlyApostrophes("it's"), "it" + curly + "s");
    EXPECT_EQ(curlyApostrophes("''"), curly + curly);
    EXPECT_EQ(curlyApostrophes("no \"quote\" `here`"), "no \"quote\" `here`");
    EXPECT_EQ(curlyApostrophes(""), "");
}

TEST(TintByLevel, BlendsTowardsTheOwnerAndSetsOnlyWhatChanges)
{
    const juce::Colour owner(0xff40c080);
    CountingBox box;
    tintByLevel(owner, 1.0f)(box, true);
    EXPECT_EQ(box.findColour(juce::ComboBox::outlineColourId), owner.brighter(0.4f));
    EXPECT_EQ(box.findColour(juce::ComboBox::backgroundColourId),
              juce::Colour(0xff1f1f27).interpolatedWith(owner, 0.45f));

    const int changes = box.changes;
    tintByLevel(owner, 3.0f)(box, true);
    EXPECT_EQ(box.changes, changes) << "a level above 1 counts as 1: nothing changed";

    // Switched off, the level of 0.7 has no say: the background is again the colour that the blend
    // above starts from.
    tintByLevel(owner, 0.7f)(box, false);
    EXPECT_EQ(box.findColour(juce::ComboBox::outlineColourId), juce::Colour(0xff3a3a45)) << "off counts as 0";
    EXPECT_EQ(box.findColour(juce::ComboBox::backgroundColourId), juce::Colour(0xff1f1f27));
}
