/*
 * Shows the problems as read-only text in a dialog whose height follows their number.
 */
#include "app/panels/ProblemsPanel.h"

#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"

ProblemsPanel::ProblemsPanel(const juce::StringArray& problems)
{
    // Joined once: the editor shows this text and "Copy" captures its own copy of it, so both stay
    // the same.
    const auto text = problems.joinIntoString("\n");
    title.setText(tarn::tr("Can't capture yet - fix these:"), juce::dontSendNotification);
    title.setFont(juce::Font(14.0f, juce::Font::bold));
    title.setColour(juce::Label::textColourId, juce::Colours::white);
    lines.setMultiLine(true, true);
    lines.setReadOnly(true);
    lines.setCaretVisible(false);
    lines.setScrollbarsShown(true);
    lines.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2f36));
    lines.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    lines.setColour(juce::TextEditor::outlineColourId, juce::Colours::grey.withAlpha(0.4f));
    lines.setText(text, false);
    copy.setButtonText(tarn::tr("Copy"));
    copy.onClick = [text] { juce::SystemClipboard::copyTextToClipboard(text); };
    ok.setButtonText(tarn::tr("OK"));
    ok.onClick = [this] { closeEnclosingDialog(ok, 0); };
    addAndMakeVisible(title);
    addAndMakeVisible(lines);
    addAndMakeVisible(copy);
    addAndMakeVisible(ok);
    // Three problems give 22 * 3 + 96 = 162. One would give 118 and is raised to 150; from 18 on
    // the height stays at 480 and the editor scrolls.
    setSize(480, std::clamp(22 * problems.size() + 96, 150, 480));
}

void ProblemsPanel::resized()
{
    auto area = getLocalBounds().reduced(14);
    title.setBounds(area.removeFromTop(22));
    area.removeFromTop(8);
    // The button row is cut off the bottom first, so the editor takes whatever height is left.
    auto row = area.removeFromBottom(30);
    ok.setBounds(row.removeFromRight(84));
    row.removeFromRight(8);
    copy.setBounds(row.removeFromRight(84));
    area.removeFromBottom(10);
    lines.setBounds(area);
}
