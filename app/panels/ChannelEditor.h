#pragma once

// The channel editor: a small dialog that corrects the microphone model and
// the placement of one channel of a take after the capture. The rule that
// turns its three typed fields into a channel setup needs no window; the
// panel only holds and lays out its controls, and the main component fills
// it and acts on Save.

#include "library/Takes.h"

#include "app/widgets/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <string>

namespace tarn::channeledit {

// The editor's three fields in their order: from centre (mm), aim (degrees),
// distance (the session's unit).
using Texts = std::array<std::string, 3>;

enum Code : int { taken = 0, badFromCentre = 1, badAim = 2, badDistance = 3 };

struct Parsed
{
    tarn::library::ChannelSetup setup;
    int code = taken;
};

// The setup with the fields typed: a field counts only when its text,
// trimmed of blanks, tabs, CR and LF, differs from the text first shown, so
// an untouched field keeps its value exactly. From centre and aim count only
// on a grille channel. The first wrong field gives its code and the setup
// unchanged. The model and the angle are never changed here.
Parsed parseChannelEdits(const tarn::library::ChannelSetup& current, const Texts& shown, const Texts& typed,
                         bool grille, bool inches);

// The editor's texts of a setup: the radius with at most two decimals, the
// aim as a plain number, the distance in the unit; empty for what it lacks.
Texts shownTexts(const tarn::library::ChannelSetup& setup, bool inches);

} // namespace tarn::channeledit

// The dialog's content, 340 × 210.
class ChannelEditorPanel : public juce::Component {
public:
    ChannelEditorPanel();

    FittedLabel modelLabel;
    FittedLabel fromCentreLabel;
    FittedLabel aimLabel;
    FittedLabel distanceLabel;
    juce::ComboBox modelBox;
    juce::TextEditor fromCentreEditor;
    juce::TextEditor aimEditor;
    juce::TextEditor distanceEditor;
    juce::TextButton saveButton;
    juce::TextButton cancelButton;

    // The editor of a field (0 from centre, 1 aim, 2 distance).
    juce::TextEditor& editor(int field);
    // Marks the field red and gives it the keyboard focus.
    void markWrong(int field);

    void resized() override;
};

// The channel editor's window while it is open; it goes with its holder.
class ChannelEditorWindow {
public:
    ChannelEditorWindow() = default;
    ~ChannelEditorWindow() { close(); }
    ChannelEditorWindow(const ChannelEditorWindow&) = delete;
    ChannelEditorWindow& operator=(const ChannelEditorWindow&) = delete;

    void hold(juce::DialogWindow* window) { close(); window_ = window; }
    void close() { delete window_.getComponent(); }
    juce::DialogWindow* window() const noexcept { return window_.getComponent(); }
    // The panel of the open window, else null.
    ChannelEditorPanel* panel() const;

private:
    juce::Component::SafePointer<juce::DialogWindow> window_;
};
