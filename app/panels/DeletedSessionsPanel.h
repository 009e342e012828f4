#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

// The deleted sessions, each with "Restore" and "Delete forever", and
// "Empty". The main component owns the panel and shows it in a dialog window
// that does not own it.
class DeletedSessionsPanel : public juce::Component, public juce::ListBoxModel {
public:
    struct Row {
        juce::String name;
        juce::String detail;
    };

    // One row on screen: the session's name over its detail, and its buttons.
    class RowView : public juce::Component {
    public:
        explicit RowView(DeletedSessionsPanel& owner);

        void setRow(int index, const Row& row);
        void paint(juce::Graphics& g) override;
        void resized() override;

        DeletedSessionsPanel& panel;
        int row = -1;
        juce::Label name;
        juce::Label detail;
        juce::TextButton restore;
        juce::TextButton forget;
    };

    DeletedSessionsPanel();

    // "deleted 2026-03-14  ·  1 take  ·  4.3 MB": the deletion's local date,
    // the take count and the audio's size in MB.
    static juce::String detailOf(std::int64_t deletedAtMs, std::int64_t takeCount, std::int64_t audioBytes);

    // Replaces the rows; "Empty" is enabled exactly while there are rows, and
    // "No deleted sessions." stands over the list while there are none.
    void setRows(std::vector<Row> newRows);

    std::function<void(int row)> onRestore;
    std::function<void(int row)> onForget;
    std::function<void()> onEmpty;
    juce::Label explanation;
    juce::Label emptyLabel;
    juce::TextButton emptyButton;
    juce::ListBox list;
    std::vector<Row> rows;

    int getNumRows() override { return static_cast<int>(rows.size()); }
    // The row views draw the rows.
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* reuse) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
};
