#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    DeletedSessionsPanel() { setSize(660, 420); }

    std::function<void(int row)> onRestore;
    std::function<void(int row)> onForget;
    std::function<void()> onEmpty;
    std::vector<Row> rows;

    int getNumRows() override { return static_cast<int>(rows.size()); }
    // The row views draw the rows.
    void paintListBoxItem(int, juce::Graphics&, int, int, bool) override {}
};
