/*
 * Draws a knob from the back forward: disc, full arc, value arc, pointer, then the value's text
 * over them all, its font shrunk by valueFont to the knob's width.
 */
#include "app/widgets/KnobLNF.h"

#include "app/widgets/Widgets.h"

#include <algorithm>
#include <cmath>

namespace {

juce::PathStrokeType roundStroke(float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

} // namespace

void KnobLNF::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                               float startAngle, float endAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(3.0f);
    const float r = std::min(area.getWidth(), area.getHeight()) * 0.5f;
    const auto c = area.getCentre();
    const auto fill = slider.findColour(juce::Slider::rotarySliderFillColourId);
    // The position, 0 to 1, is mapped linearly onto the sweep; the value arc and the pointer share
    // this angle, so they end together.
    const float angle = startAngle + position * (endAngle - startAngle);

    g.setColour(juce::Colour(0xff262a33));
    g.fillEllipse(c.x - r, c.y - r, 2.0f * r, 2.0f * r);

    // Half of the 2.6 px stroke lies outside this radius, so the arc reaches r - 0.7 and stays on
    // the disc.
    const float arcRadius = std::max(r - 2.0f, 0.0f);
    juce::Path background;
    background.addCentredArc(c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour(juce::Colour(0x33ffffff));
    g.strokePath(background, roundStroke(2.6f));

    juce::Path value;
    value.addCentredArc(c.x, c.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
    g.setColour(fill);
    g.strokePath(value, roundStroke(2.6f));

    // Angles run clockwise from the top, hence sine for x and minus cosine for y: angle 0 points
    // straight up.
    const auto along = [&](float d) { return juce::Point<float>(c.x + d * std::sin(angle), c.y - d * std::cos(angle)); };
    g.drawLine(juce::Line<float>(along(0.35f * r), along(r - 4.0f)), 2.2f);

    g.setColour(juce::Colours::white.withAlpha(0.92f));
    const auto text = slider.getTextFromValue(slider.getValue());
    g.setFont(valueFont(text, area.getWidth()));
    g.drawText(text, area, juce::Justification::centred, false);
}

juce::Font KnobLNF::valueFont(const juce::String& text, float width)
{
    juce::Font font(11.0f, juce::Font::bold);
    // Steps of 0.5 px end at 7 px at the latest, even if the text is still too wide there.
    while (font.getHeight() > 7.0f && getTextWidth(font, text) > width)
        font = font.withHeight(font.getHeight() - 0.5f);
    return font;
}
