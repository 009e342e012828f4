#pragma once

#include "app/widgets/ExportGateList.h"
#include "app/widgets/PrevNext.h"
#include "export/TakePlan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string>
#include <system_error>

// The Export page's status line: its tooltip is its text, and every new text
// calls onTextChange (the page lays itself out again, since the line's
// height follows its text).
class ExportStatusLabel : public juce::Label {
public:
    std::function<void()> onTextChange;

protected:
    void textWasChanged() override;
};

// The Export page: the author, code and cab name that start the file names,
// the tick boxes of what to write (kinds, lengths, rates), the names preview,
// the three export actions with a line beside each, the rig the take in view
// was shot with, the status line and the list of what is held back. It only
// holds and draws: the main component fills its texts and installs its
// callbacks.
class ExportTab : public juce::Component {
public:
    ExportTab();

    // The eleven ticks: lengths, rates, per-mic, blend, raw.
    tarn::exportplan::Selection selection() const;

    // Keeps the folder or file for the reveal button, labels it "Show in
    // folder", shows it and lays the page out again.
    void showInExplorer(const juce::File& target);

    // The height the status line needs for its text at that width.
    int statusHeight(int labelWidth) const;

    void resized() override;

    juce::Label intro;
    juce::Label authorLabel;
    juce::Label codeLabel;
    juce::Label cabLabel;
    ExportStatusLabel statusLabel;
    juce::TextEditor authorEditor;
    juce::TextEditor codeEditor;
    juce::TextEditor cabEditor;
    juce::Label namesPreview;
    // The step bar at the foot of the page.
    PrevNext foot;
    juce::ToggleButton perMic;
    juce::ToggleButton blend;
    juce::ToggleButton raw;
    std::array<juce::ToggleButton, 5> lengths; // 1024, 2048, 4096, 200 ms, 500 ms
    std::array<juce::ToggleButton, 3> rates;   // 44.1, 48, 96 kHz
    juce::TextButton filesButton;
    juce::TextButton bundleButton;
    juce::TextButton packButton;
    std::array<juce::Label, 3> choiceTexts; // beside the files, bundle and pack buttons
    juce::TextButton revealButton;
    // What the last export wrote; the reveal button opens its folder.
    juce::File lastTarget;
    juce::Label rigLine;
    ExportGateList gateList;
    juce::Viewport gateViewport;

    // Opens a folder in the desktop's file manager (the platform's opener
    // unless a test puts another in place).
    std::function<std::error_code(const std::string& folder)> openFolder;

private:
    void reveal();
};
