/*
 * Draws and lays out a card with an input, a model, value rows, a level meter and a result, along
 * with the small widgets it is made of. The layout follows state: resized reads isGrille and the
 * visibility of the off button and the result line, so a change to one of these needs a new
 * layout. It also works out iconArea, which paint then uses to draw the icon, as the icon is not a
 * child component. The meter and the response curve paint straight from their own fields.
 */
#include "app/pages/PlaceCard.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"

#include <algorithm>

namespace palette = tarn::ui::palette;

// Paints a level in dB on a linear scale from -60 to 0, as an 8 px track centred in the height
// with the target zone around it. At a width of 300 the zone runs from x 170 to 240.
void SlimMeter::paint(juce::Graphics& g)
{
    const float x = 0.0f;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float trackY = (h - 8.0f) / 2.0f;
    g.setColour(juce::Colour(0xff24242d));
    g.fillRoundedRectangle(x, trackY, w, 8.0f, 4.0f);

    // -26 dB to -12 dB on the -60..0 dB scale.
    const juce::Rectangle<float> zone(x + 0.56666666f * w, trackY - 3.0f, (0.8f - 0.56666666f) * w, 14.0f);
    g.setColour(palette::green.withAlpha(0.14f));
    g.fillRoundedRectangle(zone, 4.0f);
    g.setColour(juce::Colour(0xff4d7a50));
    g.drawRoundedRectangle(zone, 4.0f, 1.0f);

    // Written as a negated comparison so that a NaN level also stops here. Track and zone are
    // already drawn and stay visible without a bar.
    if (!active || !(level > -60.0f))
        return;
    // Both ends of the zone count as green: -12 and -26 are green, -11.9 is red and -26.1 is grey.
    const juce::Colour bar = level > -12.0f ? juce::Colour(0xffef5350)
        : level >= -26.0f                   ? palette::green
                                            : juce::Colour(0xff5a5a66);
    // -30 dB fills half the track. A level above 0 is held at 0, so the bar does not run past the
    // end.
    const float f = (std::clamp(level, -60.0f, 0.0f) + 60.0f) / 60.0f;
    g.setColour(bar);
    g.fillRoundedRectangle(x, trackY, std::max(0.0f, f * w), 8.0f, 4.0f);
}

// Draws the points, in dB, as a curve with even steps from left to right, whatever frequencies
// they stand for.
void MiniResponse::paint(juce::Graphics& g)
{
    const std::size_t n = points.size();
    // A line needs two points, and the spacing below divides by n - 1.
    if (n < 2)
        return;
    const double w = std::max(0, getWidth() - 2);
    const double h = std::max(0, getHeight() - 4);
    juce::Path curve;
    for (std::size_t i = 0; i < n; ++i) {
        // The scale spans 39 dB, from 3 at the top to -36 at the bottom, and values beyond it run
        // along the edge. At a height of 43, h is 39 and 1 dB is 1 px, so 0 dB lies at y 5.
        const double v = std::clamp(points[i], -36.0, 3.0);
        const auto px = static_cast<float>(1.0 + static_cast<double>(i) * w / static_cast<double>(n - 1));
        const auto py = static_cast<float>(2.0 - h * (v - 3.0) / 39.0);
        if (i == 0)
            curve.startNewSubPath(px, py);
        else
            curve.lineTo(px, py);
    }
    g.setColour(colour);
    g.strokePath(curve, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

ValueRow::ValueRow()
{
    styleLabel(title, 13.0f, palette::greyText);
    styleLabel(unit, 13.0f, palette::greyText);
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour(juce::Slider::backgroundColourId, palette::darkGrey3);
    slider.setColour(juce::Slider::trackColourId, palette::midGrey);
    // The wheel does not change the value but passes on to the parent, so scrolling a page across
    // the row leaves the setting alone.
    slider.setScrollWheelEnabled(false);
    styleEditor(editor);
    addAndMakeVisible(title);
    addAndMakeVisible(slider);
    addAndMakeVisible(editor);
    addAndMakeVisible(unit);
}

// Records the text as shown and puts it in the editor without a notification, so it is not taken
// for typing. An editor that already holds the text is left as it is.
void ValueRow::setValueText(const juce::String& text)
{
    shownText = text;
    if (editor.getText() != text)
        editor.setText(text, juce::dontSendNotification);
}

// The fixed widths are taken from both ends and the slider gets the rest: a row 300 wide leaves it
// 158, less a gap of 8, so 150.
void ValueRow::resized()
{
    auto area = getLocalBounds();
    title.setBounds(area.removeFromLeft(64));
    unit.setBounds(area.removeFromRight(24).withTrimmedLeft(4));
    editor.setBounds(area.removeFromRight(54).withTrimmedTop(1).withHeight(std::max(0, getHeight() - 2)));
    slider.setBounds(area.withTrimmedRight(8));
}

PlaceCard::PlaceCard()
{
    styleLabel(title, 15.0f, colour, juce::Font::bold);
    styleLabel(levelLabel, 13.0f, palette::greyText);
    levelLabel.setJustificationType(juce::Justification::centredRight);
    styleLabel(snrLabel, 13.0f, palette::green);
    styleLabel(resultLine, 13.0f, palette::greyText, juce::Font::bold);
    resultLine.setJustificationType(juce::Justification::centredRight);
    styleCombo(inputBox);
    styleCombo(modelBox);
    switchOff.setButtonText(juce::String::fromUTF8("\xc3\x97"));
    switchOff.setColour(juce::TextButton::buttonColourId, palette::darkGrey2);
    switchOff.setColour(juce::TextButton::textColourOffId, palette::greyText);
    // Fill and outline have the colour paint gives the card, so just the × stands out.
    switchOff.setColour(juce::ComboBox::outlineColourId, palette::darkGrey2);

    addAndMakeVisible(title);
    addAndMakeVisible(inputBox);
    addAndMakeVisible(switchOff);
    addAndMakeVisible(modelBox);
    addAndMakeVisible(meter);
    addAndMakeVisible(levelLabel);
    for (auto& row : rows)
        addAndMakeVisible(row);
    // These three start hidden; showResult brings up the result line once it has text.
    addChildComponent(response);
    addChildComponent(snrLabel);
    addChildComponent(resultLine);
}

// Returns false and leaves the picture alone when the icon does not accept the text. On success
// the card must repaint itself, since the card draws the icon.
bool PlaceCard::setIcon(std::string_view svg)
{
    if (!icon.setText(svg))
        return false;
    repaint();
    return true;
}

void PlaceCard::showResult(const juce::String& text, juce::Colour textColour)
{
    resultLine.setText(text, juce::dontSendNotification);
    resultLine.setColour(juce::Label::textColourId, textColour);
    // Lays out again just when the line appears or disappears, because that changes the meter's
    // width. Visibility is set first, as resized reads it, and resized is called directly because
    // the card's size has not changed.
    if (resultLine.isVisible() != text.isNotEmpty()) {
        resultLine.setVisible(text.isNotEmpty());
        resized();
    }
}

void PlaceCard::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void PlaceCard::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Path outline;
    // The half-pixel inset puts the 1 px outline exactly on the outermost pixels.
    outline.addRoundedRectangle(bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max(0.0f, bounds.getWidth() - 1.0f),
                                std::max(0.0f, bounds.getHeight() - 1.0f), 14.0f);
    g.setColour(palette::darkGrey2);
    g.fillPath(outline);
    {
        // The clip gives the 5 px colour strip the card's rounded corners. It ends with this
        // block, as it would otherwise cut off the outer half of the outline drawn next.
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(outline);
        const auto box = outline.getBounds();
        g.setColour(colour);
        g.fillRect(box.withWidth(5.0f));
    }
    if (selected) {
        g.setColour(colour);
        g.strokePath(outline, juce::PathStrokeType(2.0f));
    } else {
        g.setColour(palette::darkGrey4);
        g.strokePath(outline, juce::PathStrokeType(1.0f));
    }
    const auto box = icon.viewBox();
    // Nothing to draw before the first layout, or when the icon has no view box to scale from.
    if (!iconArea.isEmpty() && !box.isEmpty()) {
        // Centred in its area, keeping its proportions.
        const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                             .getTransformToFit(box.toFloat(), iconArea.withZeroOrigin().toFloat());
        icon.draw(g, iconArea, fit, iconAlpha);
    }
}

void PlaceCard::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Leaves 16 px on the right and 16 after the colour strip on the left: a card 400 wide has 363
    // inside, from x 21 to 384.
    auto inner = juce::Rectangle<int>(21, 10, std::max(0, std::max(0, w - 5) - 32), std::max(0, h - 20));

    auto top = inner.removeFromTop(22);
    if (switchOff.isVisible()) {
        switchOff.setBounds(top.removeFromRight(22));
        top.removeFromRight(6);
    }
    const int rest = top.getWidth();
    // Half of what is left, between 90 and 150 but not more than there is: 335 gives 150, 240
    // gives 120, 100 gives 90 and 60 gives 60, which leaves the title nothing.
    inputBox.setBounds(top.removeFromRight(std::min(rest, std::min(150, std::max(90, rest / 2)))));
    title.setBounds(top.withTrimmedRight(std::min(top.getWidth(), 8)));

    inner.removeFromTop(6);
    auto iconRow = inner.removeFromTop(30);
    iconArea = iconRow.removeFromLeft(88);
    iconRow.removeFromLeft(12);
    modelBox.setBounds(iconRow.getX(), iconRow.getY() + 1, iconRow.getWidth(), std::max(0, iconRow.getHeight() - 2));

    inner.removeFromTop(6);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Without isGrille just the second row shows. Hidden rows take no height, so the meter
        // moves up: with one row it starts at y 104 and ends at 130, and each further row adds 28.
        const bool shown = isGrille || i == 1;
        rows[i].setVisible(shown);
        if (!shown)
            continue;
        rows[i].setBounds(inner.removeFromTop(24));
        inner.removeFromTop(4);
    }

    inner.removeFromTop(2);
    auto meterRow = inner.removeFromTop(26);
    // The result takes 138 px from the meter: in a row of 363 the meter is 289 wide without it and
    // 151 with it.
    if (resultLine.isVisible()) {
        resultLine.setBounds(meterRow.removeFromRight(132));
        meterRow.removeFromRight(6);
    }
    levelLabel.setBounds(meterRow.removeFromRight(64));
    meter.setBounds(meterRow.withTrimmedRight(std::min(meterRow.getWidth(), 10)));

    // The response and the SNR label share the ground of the meter and level label, so the two
    // pairs would overlap if shown together. The SNR label keeps up to 96 px at the right; a span
    // of 363 leaves the response its limit of 220, a span of 225 leaves it 121.
    const int left = std::min(levelLabel.getRight(), meter.getX());
    const int span = std::max(0, levelLabel.getRight() - meter.getX());
    const int snrWidth = std::min(span, 96);
    snrLabel.setBounds(left + span - snrWidth, meter.getY(), snrWidth, meter.getHeight());
    response.setBounds(left, meter.getY(), std::max(0, std::min(220, span - 8 - snrWidth)), meter.getHeight());
}
