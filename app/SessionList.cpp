/*
 * Shows the sessions in a list box and turns a click on a row into onDelete or onOpen, depending
 * on where it lands.
 */
#include "app/SessionList.h"

SessionList::SessionList()
{
    list.setModel(this);
    list.setRowHeight(30);
    addAndMakeVisible(list);
}

int SessionList::getNumRows()
{
    return static_cast<int>(rows.size());
}

void SessionList::paintListBoxItem(int, juce::Graphics&, int, int, bool)
{
}

void SessionList::listBoxItemClicked(int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= getNumRows())
        return;
    // The event is the row's own: x counts from the row's left edge.
    if (event.x >= list.getVisibleRowWidth() - 28) {
        // The rightmost 28 pixels delete: in a row 300 wide, from x = 272.
        if (onDelete)
            onDelete(row);
    } else if (!rows[static_cast<std::size_t>(row)].current && onOpen) {
        // A click on the current session does nothing.
        onOpen(row);
    }
}

void SessionList::resized()
{
    list.setBounds(getLocalBounds());
}
