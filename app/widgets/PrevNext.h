#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bar at the foot of a page: a button to the page before, one to the page
// after, and a hint label between them, hidden until the page gives it a text
// and shows it. The page wires the buttons' clicks; the bar itself lets the
// mouse through to what lies beneath it.
class PrevNext : public juce::Component {
public:
    PrevNext();

    juce::TextButton previous;
    juce::TextButton next;
    juce::Label label;

    static constexpr int kButtonWidth = 124;

    // "‹  " + the previous name and the next name + "  ›"; a button shows
    // only when its name is not empty.
    void setTargets(const juce::String& previousName, const juce::String& nextName);

    // The buttons keep their 124 px at the ends whether shown or not; the
    // label sits at the right end of what lies between, 16 px from each side.
    void resized() override;
};
