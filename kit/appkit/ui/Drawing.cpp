/*
 * Measures and draws single lines of text, draws a round badge icon and makes a function that
 * tints combo box colours. The text functions share one helper that sets the glyphs from the
 * origin, so measuring and drawing start from the same arrangement. Widths of spaced text come
 * from glyph advances, while brand text is placed by its visible ink. Nothing here keeps state
 * between calls except the values captured in the tinting function.
 */
#include "kit/appkit/ui/Drawing.h"

#include "kit/appkit/ui/Brand.h"

#include <algorithm>
#include <cmath>

namespace korvex::appkit {

namespace {

// The line starts at x = 0 with its baseline at y = 0, so callers place it with a plain
// translation.
juce::GlyphArrangement lineOf(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs;
}

void setIfChanged(juce::Component& c, int id, juce::Colour colour)
{
    // findColour also sees inherited colours, so a component that already shows the wanted colour
    // gets no override of its own.
    if (c.findColour(id) != colour)
        c.setColour(id, colour);
}

} // namespace

float textWidthOf(const juce::Font& font, const juce::String& text)
{
    if (text.isEmpty())
        return 0.0f;
    return lineOf(font, text).getBoundingBox(0, -1, true).getWidth();
}

float spacedTextWidth(const juce::Font& font, const juce::String& text, float spacing)
{
    const auto glyphs = lineOf(font, text);
    if (glyphs.getNumGlyphs() == 0)
        return 0.0f;
    // There is one gap fewer than there are glyphs: five glyphs at height 20 and spacing 0.1 add 4
    // * 2 = 8 px. Negative spacing counts as 0.
    return glyphs.getBoundingBox(0, -1, true).getWidth()
        + static_cast<float>(glyphs.getNumGlyphs() - 1) * font.getHeight() * std::max(spacing, 0.0f);
}

void drawSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                    float spacing, juce::Justification justification)
{
    if (text.isEmpty())
        return;
    auto glyphs = lineOf(font, text);
    const float step = font.getHeight() * std::max(spacing, 0.0f);
    // Each glyph moves by its own index times the step, so with a step of 2 the fourth one shifts
    // 6 px and every gap grows by 2.
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        glyphs.moveRangeOfGlyphs(i, 1, static_cast<float>(i) * step, 0.0f);
    const auto box = glyphs.getBoundingBox(0, -1, true);
    // Centred is the fallback when neither the right nor the left flag is set.
    float left = area.getCentreX() - box.getWidth() / 2.0f;
    if (justification.testFlags(juce::Justification::right))
        left = area.getRight() - box.getWidth();
    else if (justification.testFlags(juce::Justification::left))
        left = area.getX();
    // Centres the font's height, not the ink, so lines with and without hanging letters share a
    // baseline. An ascent of 15 and a descent of 5 around y = 50 put it at 55, and the line spans
    // 40 to 60.
    const float baseline = area.getCentreY() + (font.getAscent() - font.getDescent()) / 2.0f;
    glyphs.draw(g, juce::AffineTransform::translation(left - box.getX(), baseline));
}

void drawBrandText(juce::Graphics& g, const juce::String& text, float height, float x, float baselineY,
                   juce::Colour colour)
{
    juce::Path outline;
    lineOf(brandFont(height), text).createPath(outline);
    if (outline.isEmpty())
        return;
    g.setColour(colour);
    // Subtracting the ink's left edge removes the first glyph's side bearing, so lines of
    // different sizes drawn at the same x line up exactly.
    g.fillPath(outline, juce::AffineTransform::translation(x - outline.getBounds().getX(), baselineY));
}

juce::String curlyApostrophes(juce::StringRef text)
{
    // Every straight apostrophe becomes U+2019, including one that opens a quotation.
    return juce::String(text).replace("'", juce::String::charToString(static_cast<juce::juce_wchar>(0x2019)));
}

void drawBadgeIcon(juce::Graphics& g, float cx, float cy, float size, bool highlighted)
{
    // The icon is designed on a 40 by 40 grid centred on (20, 20). At size 80 a unit is 2 px, so
    // grid point (16, 6) lands 8 px left of and 28 px above the centre.
    const float u = size / 40.0f;
    const auto at = [&](float x, float y) { return juce::Point<float>(cx + (x - 20.0f) * u, cy + (y - 20.0f) * u); };
    const auto disc = [&](float diameter) {
        return juce::Rectangle<float>(diameter * u, diameter * u).withCentre({ cx, cy });
    };

    g.setColour(juce::Colour(0xff0b0b11));
    g.fillEllipse(disc(40.0f));
    g.setColour(highlighted ? juce::Colour(0xff9778ff).brighter(0.2f) : juce::Colour(0xff9778ff));
    g.drawEllipse(disc(37.0f), 2.0f * u);
    g.setColour(juce::Colour(0xffb9a6ff));
    g.drawEllipse(disc(24.0f), 1.6f * u);

    // Each row holds three grid points, with the tip in the middle; all four tips point at the
    // centre.
    const float chevrons[4][6] = { { 16, 6, 20, 10, 24, 6 },
                                   { 16, 34, 20, 30, 24, 34 },
                                   { 6, 16, 10, 20, 6, 24 },
                                   { 34, 16, 30, 20, 34, 24 } };
    juce::Path lines;
    for (const auto& c : chevrons) {
        lines.startNewSubPath(at(c[0], c[1]));
        lines.lineTo(at(c[2], c[3]));
        lines.lineTo(at(c[4], c[5]));
    }
    g.strokePath(lines, juce::PathStrokeType(2.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(juce::Colour(0xffff8a3d));
    g.fillEllipse(disc(7.0f));
}

std::function<void(juce::Component&, bool)> tintByLevel(juce::Colour owner, float level)
{
    return [owner, level](juce::Component& c, bool on) {
        // Switched off or NaN means 0, which restores the plain colours. NaN needs its own test
        // because clamping would let it through.
        const float b = on && !std::isnan(level) ? juce::jlimit(0.0f, 1.0f, level) : 0.0f;
        setIfChanged(c, juce::ComboBox::outlineColourId, juce::Colour(0xff3a3a45).interpolatedWith(owner.brighter(0.4f), b));
        // The background moves less than half as far as the outline: a level of 0.5 blends the
        // outline by 0.5 and the background by 0.225.
        setIfChanged(c, juce::ComboBox::backgroundColourId, juce::Colour(0xff1f1f27).interpolatedWith(owner, 0.45f * b));
    };
}

} // namespace korvex::appkit
