#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Export page: the export choices, the names preview and the actions.
class ExportTab : public juce::Component {
public:
    ExportTab();
    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Label statusLabel;
    // The session's author, for the report and the pack's card.
    juce::TextEditor authorEditor;
    // The cab's name in the file names; empty: the cab model's word.
    juce::TextEditor cabEditor;
};
