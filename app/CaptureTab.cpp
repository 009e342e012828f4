/*
 * Lays out the bottom strip of the page and measures the place buttons for the header row, leaving
 * the toolbar holder without a parent until its user adds it.
 */
#include "app/CaptureTab.h"

#include "app/Palette.h"
#include "app/Widgets.h"

CaptureTab::CaptureTab()
{
    styleLabel(statusLabel, 14.5f, tarn::ui::palette::greyText);
    addAndMakeVisible(readyLine);
    addAndMakeVisible(statusLabel);
}

std::vector<CaptureTab::ToolbarItem> CaptureTab::toolbarItems() const
{
    std::vector<ToolbarItem> items;
    // The holder may have children of other kinds; the cast skips them.
    for (auto* child : toolbarHolder.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->isVisible())
            items.push_back({ button, getTextWidth(button->getLookAndFeel().getTextButtonFont(*button, 30),
                                                   button->getButtonText()) });
    return items;
}

void CaptureTab::setStatus(const juce::String& text, juce::Colour colour)
{
    const bool lines = text.containsChar('\n');
    statusLabel.setText(lines ? text.upToFirstOccurrenceOf("\n", false, false) : text, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, colour);
    statusLabel.setTooltip(lines ? text : juce::String());
}

void CaptureTab::resized()
{
    auto strip = getLocalBounds().removeFromBottom(44).reduced(28, 10);
    // At a width of 1056 the strip is 1000 wide: 600 for the readiness line and, after a gap of
    // 20, 380 for the status.
    readyLine.setBounds(strip.removeFromLeft(strip.getWidth() * 3 / 5));
    statusLabel.setBounds(strip.withTrimmedLeft(20));
}
