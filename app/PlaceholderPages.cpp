#include "app/ExportTab.h"
#include "app/Palette.h"
#include "app/SessionTab.h"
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

SessionTab::SessionTab()
{
    addAndMakeVisible(form);
    addAndMakeVisible(sessions);
    addStatus(*this, statusLabel);
}

void SessionTab::setUnitBox(juce::ComboBox* box)
{
    if (unitBox != nullptr)
        removeChildComponent(unitBox);
    unitBox = box;
    if (unitBox != nullptr)
        addAndMakeVisible(unitBox);
    resized();
}

void SessionTab::resized()
{
    auto area = getLocalBounds().reduced(28, 20);
    sessions.setBounds(area.removeFromRight(std::min(420, area.getWidth() / 3)));
    area.removeFromRight(24);
    form.setBounds(area.removeFromTop(124));
    if (unitBox != nullptr)
        unitBox->setBounds(area.removeFromTop(38).removeFromLeft(90).withTrimmedTop(10));
    statusLabel.setBounds(area.removeFromBottom(60));
}

void SessionTab::paint(juce::Graphics& g)
{
    paintPageName(g, *this, "Session");
}

void ExportTab::paint(juce::Graphics& g)
{
    paintPageName(g, *this, "Export");
}

ExportTab::ExportTab()
{
    addStatus(*this, statusLabel);
    authorEditor.setText("Vorlane", juce::dontSendNotification);
    addAndMakeVisible(authorEditor);
}

void ExportTab::resized()
{
    statusLabel.setBounds(statusArea(*this));
}
