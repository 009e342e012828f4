/*
 * Draws a dimmed overlay with a centred card and moves its progress bar by polling a function
 * given by the job's owner. begin() resets texts, button and bar and starts the timer if there is
 * a function to poll; timerCallback() then writes each result into progress, the variable the bar
 * was built on and reads by reference. Cancelling only reports through onCancel, so the card stays
 * up, its button off, until end() hides it.
 */
#include "app/panels/PackOpenPanel.h"

#include "app/widgets/Palette.h"
#include "kit/core/AppTexts.h"

namespace tarn::ui {

PackOpenPanel::PackOpenPanel()
{
    setWantsKeyboardFocus(true);

    title.setText(tarn::tr("Opening the pack"), juce::dontSendNotification);
    title.setFont(juce::Font(17.0f, juce::Font::bold));
    title.setColour(juce::Label::textColourId, palette::nearWhite);

    fileLabel.setFont(juce::Font(14.0f));
    fileLabel.setColour(juce::Label::textColourId, palette::greyText);
    fileLabel.setMinimumHorizontalScale(0.6f);

    bar.setColour(juce::ProgressBar::foregroundColourId, palette::accent);
    bar.setColour(juce::ProgressBar::backgroundColourId, palette::darkGrey3);
    bar.setPercentageDisplay(false);

    cancelButton.setButtonText(tarn::tr("Cancel"));
    styleCancelButton(cancelButton);
    cancelButton.onClick = [this] {
        // Switched off before reporting, so that a later click or Escape finds the button
        // disabled; begin() enables it for the next job.
        cancelButton.setEnabled(false);
        cancelButton.setButtonText(tarn::tr("Stopping..."));
        if (onCancel)
            onCancel();
    };

    for (auto* child : { static_cast<juce::Component*>(&title), static_cast<juce::Component*>(&fileLabel),
                         static_cast<juce::Component*>(&bar), static_cast<juce::Component*>(&cancelButton) })
        addAndMakeVisible(child);
}

PackOpenPanel::~PackOpenPanel()
{
    stopTimer();
}

void PackOpenPanel::styleCancelButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, palette::darkGrey3);
    button.setColour(juce::TextButton::buttonOnColourId, palette::darkGrey3.brighter(0.15f));
    button.setColour(juce::TextButton::textColourOffId, palette::lightGrey);
    button.setColour(juce::TextButton::textColourOnId, palette::nearWhite);
    // The look draws a button's outline in the combo box's outline colour.
    button.setColour(juce::ComboBox::outlineColourId, palette::midGrey);
}

void PackOpenPanel::begin(const juce::String& titleText, const juce::String& fileText,
                          std::function<double()> fraction)
{
    title.setText(titleText, juce::dontSendNotification);
    fileLabel.setText(fileText, juce::dontSendNotification);
    cancelButton.setButtonText(tarn::tr("Cancel"));
    cancelButton.setEnabled(true);
    fraction_ = std::move(fraction);
    progress = -1.0;
    if (fraction_) {
        // Polled once at once, so the bar does not run endlessly for the first 50 ms of a job that
        // already knows its fraction.
        timerCallback();
        startTimer(50);
    } else {
        // Ends the polling left from an earlier job if no end() came in between.
        stopTimer();
    }
}

void PackOpenPanel::end()
{
    stopTimer();
    // Also releases whatever the function had captured from the job.
    fraction_ = nullptr;
    progress = -1.0;
    setVisible(false);
}

void PackOpenPanel::timerCallback()
{
    if (fraction_)
        progress = fraction_();
}

juce::Rectangle<int> PackOpenPanel::cardIn(int width, int height)
{
    // In a panel of 800 x 600 the card starts at (170, 232); in one narrower than the card, x goes
    // negative and both sides are cut.
    return { (width - cardWidth) / 2, (height - cardHeight) / 2, cardWidth, cardHeight };
}

void PackOpenPanel::resized()
{
    const auto card = cardIn(getWidth(), getHeight());
    // Offsets count from the card's corner. Title and button both end at 438, leaving the left
    // margin of 22 on the right too; bar and button share the centre line y 94.
    const auto at = [&card](int x, int y, int w, int h) { return juce::Rectangle<int>(card.getX() + x, card.getY() + y, w, h); };
    title.setBounds(at(22, 18, 416, 24));
    fileLabel.setBounds(at(22, 46, 416, 20));
    bar.setBounds(at(22, 89, 292, 10));
    cancelButton.setBounds(at(328, 80, 110, 28));
}

void PackOpenPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.55f));
    const auto card = cardIn(getWidth(), getHeight()).toFloat();
    g.setColour(palette::darkGrey2);
    g.fillRoundedRectangle(card, 10.0f);
    g.setColour(palette::midGrey);
    // Inset by half a pixel, so the 1 px stroke lies wholly within the card's edge.
    g.drawRoundedRectangle(card.getX() + 0.5f, card.getY() + 0.5f, card.getWidth() - 1.0f, card.getHeight() - 1.0f,
                           10.0f, 1.0f);
}

bool PackOpenPanel::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey && cancelButton.isEnabled())
        cancelButton.triggerClick();
    return true;
}

} // namespace tarn::ui
