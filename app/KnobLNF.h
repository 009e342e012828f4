#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the mixer's knobs.
class KnobLNF : public juce::LookAndFeel_V4 {
};
