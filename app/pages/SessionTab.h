#pragma once

#include "app/pages/CabForm.h"
#include "app/widgets/PrevNext.h"
#include "app/pages/SessionList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Session page: the open session's name (a click renames it), the rig
// form, the distance unit, the notes, the buttons that start a session, clone
// it, open a pack or import IR files, a status line, and on the right the
// library's sessions with a button to the deleted ones. The main component
// fills it and installs its callbacks; the page keeps no library data.
class SessionTab : public juce::Component, private juce::TextEditor::Listener {
public:
    // The notes' autosave: one shot, restarted by every keystroke.
    class NotesSave : public juce::Timer {
    public:
        std::function<void()> callback;
        void timerCallback() override
        {
            stopTimer();
            if (callback)
                callback();
        }
    };

    SessionTab();
    ~SessionTab() override;

    // The distance unit box belongs to the main component; the page shows it
    // as its own child.
    void setUnitBox(juce::ComboBox* box);

    // Shows the notes without starting a save; a save that was pending for
    // the text shown before is made first.
    void showNotes(const juce::String& text);
    // Makes the save that is pending, now; nothing when none is.
    void flushNotes();
    // Ends a rename being typed in the title as a loss of focus does: the
    // typed text is kept (onRename); nothing when none is being typed.
    void commitTitle();

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Label caption;
    juce::Label title;
    CabForm form;
    juce::TextButton newSessionButton;
    juce::TextButton cloneButton;
    juce::TextButton openPackButton;
    juce::TextButton importButton;
    juce::Label newSessionNote;
    juce::Label cloneNote;
    juce::Label openPackNote;
    juce::Label importNote;
    juce::Label statusLabel;
    juce::Label notesCaption;
    juce::TextEditor notes;
    std::function<void(const juce::String& text)> onNotesChanged;
    std::function<void(const juce::String& text)> onRename;
    NotesSave notesSave;
    juce::Label listCaption;
    SessionList sessions;
    juce::TextButton deletedButton;
    PrevNext foot; // the step bar: nothing before, "Capture" after
    juce::Label unitsLabel;
    juce::ComboBox* unitBox = nullptr;

    static constexpr int notesDelayMs = 800;

private:
    void saveNotesNow();
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
};
