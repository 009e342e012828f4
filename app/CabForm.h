#pragma once

#include "library/Rig.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The rig form on the Session page: the amp, cabinet, speaker and room.
class CabForm : public juce::Component {
public:
    // The rig the form states now.
    tarn::library::Rig rig() const { return {}; }
};
