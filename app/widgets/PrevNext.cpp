/*
 * Styles and lays out a bar of two page buttons with a hint label between them. The constructor
 * sets the looks once, setTargets picks the button texts and which buttons show, and resized
 * places the parts from the ends inwards. The label gets bounds only while it is visible, so
 * resized() has to run again after it is shown or its text changes.
 */
#include "app/widgets/PrevNext.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"

#include <algorithm>

PrevNext::PrevNext()
{
    // The bar lies over the row of buttons above it: only its own buttons
    // take the mouse.
    setInterceptsMouseClicks(false, true);
    previous.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff2b2f36));
    next.setColour(juce::TextButton::buttonColourId, tarn::ui::palette::accent.darker(0.25f));
    for (auto* button : { &previous, &next }) {
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    styleLabel(label, 14.5f, tarn::ui::palette::lightOrange);
    label.setJustificationType(juce::Justification::centredRight);
    addChildComponent(label);
}

void PrevNext::setTargets(const juce::String& previousName, const juce::String& nextName)
{
    previous.setButtonText(juce::String::fromUTF8("\xe2\x80\xb9  ") + previousName);
    next.setButtonText(nextName + juce::String::fromUTF8("  \xe2\x80\xba"));
    previous.setVisible(previousName.isNotEmpty());
    next.setVisible(nextName.isNotEmpty());
}

void PrevNext::resized()
{
    auto area = getLocalBounds();
    // Each cut is capped at what is left: at 200 px, previous gets 124, next 76 and the label 0.
    previous.setBounds(area.removeFromLeft(std::min(kButtonWidth, area.getWidth())));
    next.setBounds(area.removeFromRight(std::min(kButtonWidth, area.getWidth())));
    area.removeFromLeft(std::min(16, area.getWidth()));
    area.removeFromRight(std::min(16, area.getWidth()));
    if (label.isVisible()) {
        // The 4 px spare keeps a width rounded down from falling short of the text.
        const int wanted = juce::roundToInt(getTextWidth(label.getFont(), label.getText())) + 4;
        label.setBounds(area.removeFromRight(std::min(wanted, area.getWidth())));
    }
}
