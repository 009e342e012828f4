#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What keeps a capture from starting, one problem a line, in the dialog the
// Capture button opens: "Copy" puts the lines on the clipboard, "OK" closes
// the dialog.
class ProblemsPanel : public juce::Component {
public:
    explicit ProblemsPanel(const juce::StringArray& problems);

    void resized() override;

    juce::Label title;
    juce::TextEditor lines;
    juce::TextButton copy;
    juce::TextButton ok;
};
