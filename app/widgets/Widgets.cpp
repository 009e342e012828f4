/*
 * Gives controls a common look and holds a label that shrinks its font to fit. The free functions
 * keep no state and act on the component they are given. FittedLabel fits again after each layout
 * and text change, measuring with getTextWidth.
 */
#include "app/widgets/Widgets.h"

#include <cmath>

void enableWithReason(juce::Component& component, bool enabled, const juce::String& reason)
{
    component.setEnabled(enabled);
    component.setAlpha(enabled ? 1.0f : 0.45f);
    // Enabling clears the tooltip, including one that was set elsewhere.
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*>(&component))
        tip->setTooltip(enabled ? juce::String() : reason);
}

void styleEditor(juce::TextEditor& editor)
{
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff1f1f27));
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff3a3a45));
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(0xffeef0f6));
    editor.setJustification(juce::Justification::centred);
    editor.applyFontToAllText(juce::Font(13.0f));
    // The filter looks at single characters, so "1.2.3" can be typed; whoever reads the text has
    // to parse it with that in mind.
    editor.setInputRestrictions(6, "0123456789.");
}

void styleCombo(juce::ComboBox& box)
{
    box.setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff1f1f27));
    box.setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff3a3a45));
    box.setColour(juce::ComboBox::textColourId, juce::Colour(0xffeef0f6));
}

void styleLabel(juce::Label& label, float height, juce::Colour colour, int styleFlags)
{
    label.setFont(juce::Font(height, styleFlags));
    label.setColour(juce::Label::textColourId, colour);
    label.setInterceptsMouseClicks(false, false);
    label.setBorderSize(juce::BorderSize<int>(0));
}

float getTextWidth(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, -1, true).getWidth();
}

void closeEnclosingDialog(juce::Component& component, int result)
{
    // The search starts at the component's parent, so a dialog passed in itself is not the one
    // closed.
    if (auto* dialog = component.findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState(result);
}

void FittedLabel::resized()
{
    juce::Label::resized();
    fit();
}

void FittedLabel::textWasChanged()
{
    juce::Label::textWasChanged();
    fit();
}

void FittedLabel::fit()
{
    if (getWidth() <= 0)
        return;
    auto font = getFont();
    // Remembered once, so a later shorter text can grow back to the full height instead of
    // shrinking from the last fitted one.
    if (givenHeight_ <= 0.0f)
        givenHeight_ = font.getHeight();
    const auto width = static_cast<float>(getBorderSize().subtractedFrom(getLocalBounds()).getWidth());
    float height = givenHeight_;
    // Steps down by 0.25 until the text fits or the height is no longer above the limit. From 14
    // the limit is 9.8, so the last step goes from 10 to 9.75.
    while (height > givenHeight_ * 0.7f && getTextWidth(font.withHeight(height), getText().trim()) > width)
        height -= 0.25f;
    if (std::abs(font.getHeight() - height) > 0.01f)
        setFont(font.withHeight(height));
}
