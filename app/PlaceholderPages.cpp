/*
 * Gives the Export page its plain face: the page's name in the centre, a status text at the bottom
 * and two text editors as children.
 */
#include "app/ExportTab.h"
#include "app/Palette.h"
#include "app/Widgets.h"

namespace {

void addStatus(juce::Component& page, juce::Label& status)
{
    styleLabel(status, 14.0f, tarn::ui::palette::greyText);
    status.setJustificationType(juce::Justification::topLeft);
    page.addAndMakeVisible(status);
}

juce::Rectangle<int> statusArea(const juce::Component& page)
{
    // Cuts from a copy of the bounds: a 600 x 400 page gives an area of 544 x 40 at (28, 350).
    return page.getLocalBounds().removeFromBottom(60).reduced(28, 10);
}

// Until a page has its own face, it shows its name.
void paintPageName(juce::Graphics& g, const juce::Component& page, const juce::String& name)
{
    g.setColour(tarn::ui::palette::midGrey);
    g.setFont(juce::Font(22.0f, juce::Font::bold));
    g.drawText(name, page.getLocalBounds(), juce::Justification::centred, false);
}

} // namespace

void ExportTab::paint(juce::Graphics& g)
{
    paintPageName(g, *this, "Export");
}

ExportTab::ExportTab()
{
    addStatus(*this, statusLabel);
    // Set without notification, so the initial text doesn't count as an edit to listeners.
    authorEditor.setText("Vorlane", juce::dontSendNotification);
    addAndMakeVisible(authorEditor);
    addAndMakeVisible(cabEditor);
}

void ExportTab::resized()
{
    statusLabel.setBounds(statusArea(*this));
}
