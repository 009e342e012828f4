/*
 * Lists deleted sessions with buttons to restore or delete each one, or to delete them all. The
 * buttons only report through callbacks, a row's with its index; the panel itself deletes nothing,
 * and its list changes when setRows is called with new rows. The list box then asks
 * refreshComponentForRow for a view of each row it shows, and those views are reused for other
 * rows.
 */
#include "app/panels/DeletedSessionsPanel.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <cmath>

namespace {

namespace palette = tarn::ui::palette;

const juce::Colour kDialogBackground { 0xff23252b };
const juce::Colour kDeleteText { 0xffd0605e };

} // namespace

DeletedSessionsPanel::RowView::RowView(DeletedSessionsPanel& owner)
    : panel(owner)
{
    styleLabel(name, 13.0f, palette::nearWhite, juce::Font::bold);
    styleLabel(detail, 12.0f, palette::greyText);
    restore.setButtonText(tarn::tr("Restore"));
    forget.setButtonText(tarn::tr("Delete forever"));
    forget.setColour(juce::TextButton::textColourOffId, kDeleteText);
    // The index is read at the click, not when the view is built, so a view reused for another row
    // reports the row it shows now.
    restore.onClick = [this] {
        if (panel.onRestore)
            panel.onRestore(row);
    };
    forget.onClick = [this] {
        if (panel.onForget)
            panel.onForget(row);
    };
    addAndMakeVisible(name);
    addAndMakeVisible(detail);
    addAndMakeVisible(restore);
    addAndMakeVisible(forget);
}

void DeletedSessionsPanel::RowView::setRow(int index, const Row& shown)
{
    // Called each time the view is given a row; both the texts and the index the buttons report
    // must change together.
    row = index;
    name.setText(shown.name, juce::dontSendNotification);
    detail.setText(shown.detail, juce::dontSendNotification);
}

void DeletedSessionsPanel::RowView::paint(juce::Graphics& g)
{
    g.setColour(palette::darkGrey4);
    g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

void DeletedSessionsPanel::RowView::resized()
{
    auto area = getLocalBounds().reduced(8, 4);
    // The fixed buttons are cut from the right first, and the two texts share what remains. In a
    // row 40 px high the margins leave 32, so each text gets 16.
    forget.setBounds(area.removeFromRight(120).withSizeKeepingCentre(120, 26));
    area.removeFromRight(8);
    restore.setBounds(area.removeFromRight(90).withSizeKeepingCentre(90, 26));
    area.removeFromRight(8);
    name.setBounds(area.removeFromTop(area.getHeight() / 2));
    detail.setBounds(area);
}

DeletedSessionsPanel::DeletedSessionsPanel()
{
    explanation.setText(tarn::tr("Deleted sessions keep everything until you delete them forever."),
                        juce::dontSendNotification);
    styleLabel(explanation, 13.0f, palette::greyText);
    emptyLabel.setText(tarn::tr("No deleted sessions."), juce::dontSendNotification);
    styleLabel(emptyLabel, 13.0f, palette::greyText);
    emptyLabel.setJustificationType(juce::Justification::centred);
    emptyButton.setButtonText(tarn::tr("Empty"));
    emptyButton.setTooltip(tarn::tr("Delete every session here forever"));
    emptyButton.onClick = [this] {
        if (onEmpty)
            onEmpty();
    };
    list.setModel(this);
    list.setRowHeight(40);
    list.setColour(juce::ListBox::backgroundColourId, palette::darkGrey2);
    list.setColour(juce::ListBox::outlineColourId, palette::darkGrey4);
    list.setOutlineThickness(1);

    addAndMakeVisible(explanation);
    // Added hidden and before the list, so it starts out behind it; setRows decides when it shows
    // and raises it.
    addChildComponent(emptyLabel);
    addAndMakeVisible(emptyButton);
    addAndMakeVisible(list);
    setSize(660, 420);
    // Puts the panel in its empty state from the start: label shown, Empty button disabled.
    setRows({});
}

juce::String DeletedSessionsPanel::detailOf(std::int64_t deletedAtMs, std::int64_t takeCount, std::int64_t audioBytes)
{
    const auto date = juce::Time(deletedAtMs).formatted("%Y-%m-%d");
    const double megabytes = static_cast<double>(audioBytes) / 1'000'000.0;
    // Megabytes are decimal, and the one decimal place is dropped from 10 MB up: 2,340,000 bytes
    // reads 2.3 and 23,400,000 reads 23.
    const auto size = audioBytes < 10'000'000 ? juce::String(megabytes, 1)
                                              : juce::String(static_cast<std::int64_t>(std::llround(megabytes)));
    const auto dot = juce::String::fromUTF8("  \xc2\xb7  ");
    return korvex::core::fill(tarn::tr("deleted {date}"), { { "date", date } }) + dot
           + tarn::trPlural("{n} takes", takeCount) + dot
           + korvex::core::fill(tarn::tr("{size} MB"), { { "size", size } });
}

void DeletedSessionsPanel::setRows(std::vector<Row> newRows)
{
    // The rows are replaced before updateContent, which makes the list read them again through
    // this model.
    rows = std::move(newRows);
    emptyButton.setEnabled(!rows.empty());
    emptyLabel.setVisible(rows.empty());
    // The label shares the list's bounds and would be hidden behind its background. Passing false
    // leaves the keyboard focus alone.
    if (rows.empty())
        emptyLabel.toFront(false);
    list.updateContent();
    list.repaint();
}

juce::Component* DeletedSessionsPanel::refreshComponentForRow(int row, bool, juce::Component* reuse)
{
    // The list can ask for a row that no longer exists. The component passed in is this method's
    // to return or delete, so it is deleted here; deleting null does nothing.
    if (row < 0 || row >= getNumRows()) {
        delete reuse;
        return nullptr;
    }
    auto* view = dynamic_cast<RowView*>(reuse);
    // Reached when there is nothing to reuse or it is of another type. The new view passes to the
    // list with the return.
    if (view == nullptr) {
        delete reuse;
        view = new RowView(*this);
    }
    view->setRow(row, rows[static_cast<std::size_t>(row)]);
    return view;
}

void DeletedSessionsPanel::paint(juce::Graphics& g)
{
    g.fillAll(kDialogBackground);
}

void DeletedSessionsPanel::resized()
{
    // At 660 × 420 the margins leave 636 × 396. The top strip and its gap take 38, so the list is
    // 358 high and shows almost nine rows.
    auto area = getLocalBounds().reduced(12);
    auto top = area.removeFromTop(28);
    emptyButton.setBounds(top.removeFromRight(100));
    top.removeFromRight(12);
    explanation.setBounds(top);
    area.removeFromTop(10);
    list.setBounds(area);
    emptyLabel.setBounds(area);
}
