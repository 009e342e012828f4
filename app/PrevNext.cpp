/*
 * Lays out a previous and a next button at the two ends, with a label in the space between.
 */
#include "app/PrevNext.h"

#include "app/Widgets.h"

#include <algorithm>

PrevNext::PrevNext()
{
    addAndMakeVisible(previous);
    addAndMakeVisible(next);
    addAndMakeVisible(label);
}

void PrevNext::setTargets(const juce::String& previousName, const juce::String& nextName)
{
    previous.setButtonText(juce::String::fromUTF8("\xe2\x80\xb9  ") + previousName);
    next.setButtonText(nextName + juce::String::fromUTF8("  \xe2\x80\xba"));
    // An empty name hides its button, though resized() still reserves the button's width.
    previous.setVisible(previousName.isNotEmpty());
    next.setVisible(nextName.isNotEmpty());
}

void PrevNext::resized()
{
    auto area = getLocalBounds();
    // Each piece is cut from what the earlier ones left, so in a narrow row the previous button
    // gets its width first.
    previous.setBounds(area.removeFromLeft(std::min(kButtonWidth, area.getWidth())));
    next.setBounds(area.removeFromRight(std::min(kButtonWidth, area.getWidth())));
    area.removeFromLeft(std::min(16, area.getWidth()));
    area.removeFromRight(std::min(16, area.getWidth()));
    if (label.isVisible()) {
        // The text is measured only during layout, so a longer label needs another resized() to
        // fit.
        const int wanted = juce::roundToInt(getTextWidth(label.getFont(), label.getText())) + 4;
        label.setBounds(area.removeFromRight(std::min(wanted, area.getWidth())));
    }
}
