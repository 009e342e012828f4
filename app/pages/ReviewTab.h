#pragma once

// The Mix page: the take chooser and the take and mix actions, the mixer
// strips, the spectrum view, the status line, the DI and live rows of the DI
// audition, and the step bar. The page only holds and lays out its children;
// the main component sets their texts, styles and callbacks, and makes the
// strips.

#include "app/pages/MixStrip.h"
#include "app/widgets/PrevNext.h"
#include "app/pages/SpectrumView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A small button drawing a plus (kind 0) or a waste bin (kind 1).
class IconButton : public juce::Button {
public:
    explicit IconButton(int kindIn);

    const int kind;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// The DI audition's play button: a triangle, or a square while a clip plays.
class PlayStopButton : public juce::Button {
public:
    PlayStopButton();

    bool playing = false;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class ReviewTab : public juce::Component {
public:
    ReviewTab();
    ~ReviewTab() override;

    void resized() override;

    juce::Label takesLabel;
    juce::ComboBox takeBox;
    IconButton newIrMixButton { 0 };
    IconButton deleteTakeButton { 1 };
    juce::TextButton addIrsButton;
    juce::TextButton renameButton;
    juce::TextButton cloneButton;
    juce::Label mixLabel;
    juce::TextButton mixButton;
    juce::TextButton addIrButton; // "+" after the strips of an IR mix
    std::vector<std::unique_ptr<MixStrip>> strips;
    std::unique_ptr<MixStrip> masterStrip;
    SpectrumView spectrum;
    juce::Label statusLabel;
    juce::ComboBox diBox;
    juce::TextButton loadFileButton;
    juce::TextButton deleteSampleButton;
    // The DI audition: the dry signal for A/B, and the live input's monitor.
    juce::ToggleButton bypassButton;
    PlayStopButton playStopButton;
    juce::ToggleButton loopButton;
    juce::TextButton playLiveButton;
    juce::ComboBox inputBox;
    juce::TextButton recButton;
    PrevNext stepBar;

    // Deletes every strip and the master strip.
    void clearStrips();
};
