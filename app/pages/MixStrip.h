#pragma once

// The mixer's strip widgets: a channel or master strip, its knobs, its fader's
// and knobs' looks and its filter switches. They only expose their controls;
// the main component gives them their ranges, texts and callbacks.

#include "kit/blend/BlendParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The look of a strip's fader: a slim track with dB ticks and a cap whose
// centre line has the strip's colour.
class FaderLNF : public juce::LookAndFeel_V4 {
public:
    juce::Colour accent { 0xffff8a3d };

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
};

// A filter's on/off switch, drawn as its curve.
class FilterIconButton : public juce::Button {
public:
    explicit FilterIconButton(bool highPassIn);

    const bool highPass;
    juce::Colour colour { 0xffffa500 };

protected:
    void paintButton(juce::Graphics& g, bool over, bool down) override;
};

// A slider that tells when the user starts and stops dragging it.
class DragSlider : public juce::Slider {
public:
    using juce::Slider::Slider;

    std::function<void()> onDragStarted;
    std::function<void()> onDragEnded;

    void startedDragging() override;
    void stoppedDragging() override;
};

// A rotary knob whose value can also be typed in place: a single click opens
// its editor (after a moment, so that a double-click can reset the knob to 0
// instead); Return or a click elsewhere applies the text, Escape drops it.
class EditKnob : public DragSlider, public juce::Timer {
public:
    EditKnob();

    // After a reset to 0 by a double-click and after a typed value.
    std::function<void()> onEdited;

    juce::TextEditor editor;

    static constexpr int clickMs = 220;

    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    void commitEditor();
};

// One channel strip, or the master strip.
class MixStrip : public juce::Component, public juce::SettableTooltipClient {
public:
    explicit MixStrip(bool masterIn);
    ~MixStrip() override;

    const bool master;
    bool selected = false;
    juce::Colour colour { 0xffffa500 };

    // A press on the strip; "Edit mic info..." (✎, a double-click near the
    // top, the menu); "Delete channel" (×, the menu). Each may be empty.
    std::function<void()> onSelect;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
    // Opens the strip's menu and hands on the chosen item (0: none); empty
    // opens it at the strip.
    std::function<void(const juce::PopupMenu& menu, std::function<void(int)> chosen)> showMenu;

    // The strip's own look outlives its fader.
    FaderLNF faderLook;

    juce::Label nameLabel;
    juce::Label secondLabel;
    juce::TextButton soloButton { "S" };
    juce::TextButton muteButton { "M" };
    FilterIconButton hpfButton { true };
    FilterIconButton lpfButton { false };
    juce::TextButton resetButton;
    juce::TextButton autoButton;
    juce::TextButton editButton;
    juce::TextButton deleteButton;
    DragSlider fader;
    EditKnob phaseKnob;
    EditKnob shiftKnob;

    // The filters' settings that the switches do not hold.
    double hpfHz = korvex::blend::kNeutralHpf.hz;
    double lpfHz = korvex::blend::kNeutralLpf.hz;
    int hpfSlope = korvex::blend::kNeutralHpf.slopeDbPerOctave;
    int lpfSlope = korvex::blend::kNeutralLpf.slopeDbPerOctave;

    // The master strip's settings as a mix's master, and back.
    korvex::blend::Master masterSettings() const;
    void setMasterSettings(const korvex::blend::Master& m);

    // The strip's menu: "Edit mic info..." (1) and "Delete channel" (2, only
    // while × shows); what an item does.
    juce::PopupMenu contextMenu() const;
    void menuChosen(int item);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
};
