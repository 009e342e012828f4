#pragma once

#include "app/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The Mix page: the take's mixes, the mixer, the spectra and the DI audition.
class ReviewTab : public juce::Component {
public:
    ReviewTab();
    void paint(juce::Graphics& g) override;
    void resized() override;

    SpectrumView spectrum;
    juce::Label statusLabel;
    // The DI audition: the dry signal for A/B, and the live input's monitor.
    juce::ToggleButton bypassButton;
    juce::TextButton playLiveButton;
};
