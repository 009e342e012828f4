#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvex::appkit {

// A button that draws one of the kit's symbols on a 24 x 24 grid:
// 0 export (an arrow up out of a tray), 1 import (an arrow down into it),
// 2 undo and 3 redo (a turning arrow each way), 4 a gear, 5 a trash can,
// 6 save (a disk), 7 save as new (the disk with a plus), 8 enlarge and
// 9 shrink (corner brackets outwards and inwards).
class IconButton : public juce::Button {
public:
    explicit IconButton(const juce::String& name);

    // The symbol of a kind in grid units: the lines, stroked 2 units wide, and
    // the filled parts (the gear, the arrowheads). Empty for an unknown kind.
    struct Symbol {
        juce::Path lines;
        juce::Path filled;
    };
    static Symbol symbol(int kind);

    juce::Colour iconColour { 0xffc0c0c8 };
    juce::Colour fillColour { 0xff1b1b1f };
    bool framed = false;
    int kind = 0;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

} // namespace korvex::appkit
