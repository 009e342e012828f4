/*
 * Shows `rows` through a JUCE list box for which this component is also the model. The owner fills
 * `rows` and then has to call list.updateContent(), since the list box does not notice changes to
 * the vector. Painting and click handling share the 28 px zone at a row's right edge, so both must
 * change together.
 */
#include "app/pages/SessionList.h"

#include "app/widgets/Palette.h"

namespace palette = tarn::ui::palette;

SessionList::SessionList()
{
    list.setModel(this);
    list.setRowHeight(30);
    list.setColour(juce::ListBox::backgroundColourId, palette::darkGrey2);
    list.setColour(juce::ListBox::outlineColourId, palette::darkGrey4);
    list.setOutlineThickness(1);
    addAndMakeVisible(list);
}

int SessionList::getNumRows()
{
    return static_cast<int>(rows.size());
}

void SessionList::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool)
{
    // JUCE can ask for rows past the end of the list, to fill the space below it.
    if (row < 0 || row >= getNumRows())
        return;
    const auto& shown = rows[static_cast<std::size_t>(row)];
    if (shown.current) {
        g.setColour(palette::accent.withAlpha(0.18f));
        g.fillRect(0, 0, width, height);
        g.setColour(palette::accent);
        g.fillRect(0, 0, 3, height);
    }
    g.setColour(shown.current ? palette::nearWhite : palette::lightGrey);
    g.setFont(juce::Font(13.0f, shown.current ? juce::Font::bold : juce::Font::plain));
    // In a row 300 px wide the name gets 142 px from x = 12, the date ends at 262, and the cross's
    // click zone starts at 272.
    g.drawText(shown.name, 12, 0, width - 158, height, juce::Justification::centredLeft, true);
    g.setColour(palette::greyText);
    g.setFont(juce::Font(12.0f));
    g.drawText(shown.date, width - 148, 0, 110, height, juce::Justification::centredRight, true);
    g.setColour(juce::Colour(0xffd0605e).withAlpha(0.85f));
    g.setFont(juce::Font(14.0f));
    g.drawText(juce::String::fromUTF8("\xc3\x97"), width - 28, 0, 22, height, juce::Justification::centred, false);
}

void SessionList::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows())
        return;
    // The event is the row's own: x counts from the row's left edge.
    if (event.x >= list.getVisibleRowWidth() - 28) {
        if (onDelete)
            onDelete(row);
    } else if (!rows[static_cast<std::size_t>(row)].current && onOpen) {
        onOpen(row);
    }
}

void SessionList::resized()
{
    list.setBounds(getLocalBounds());
}
