#pragma once

#include "app/CabForm.h"
#include "app/SessionList.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The Session page: the session's name, the rig form, the distance unit, the
// notes, the library's sessions.
class SessionTab : public juce::Component {
public:
    SessionTab();

    // The distance unit box belongs to the main component; the page shows it
    // as its own child.
    void setUnitBox(juce::ComboBox* box);

    void paint(juce::Graphics& g) override;
    void resized() override;

    CabForm form;
    SessionList sessions;
    juce::Label statusLabel;
    juce::ComboBox* unitBox = nullptr;
};
