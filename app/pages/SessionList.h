#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The list of the library's sessions on the Session page, the open one marked
// current. A click on a row's name opens that session (nothing on the current
// one); a click in the row's last 28 px, where its "×" is, deletes it (also
// the current one).
class SessionList : public juce::Component, public juce::ListBoxModel {
public:
    struct Row {
        juce::String name;
        juce::String date;
        bool current = false;
    };

    SessionList();

    juce::ListBox list;
    std::vector<Row> rows;
    std::function<void(int row)> onOpen;
    std::function<void(int row)> onDelete;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void resized() override;
};
