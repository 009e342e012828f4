#pragma once

// A microphone place's card on the Capture page and the widgets on it.

#include "app/widgets/SvgImage.h"

#include "app/widgets/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

// An input level in dB on a -60..0 dB track, with the -26..-12 dB zone marked.
class SlimMeter : public juce::Component {
public:
    float level = -120.0f;
    bool active = false;

    void paint(juce::Graphics& g) override;
};

// The level curve of a place's last IR: dB values equally spaced from left to
// right, drawn in the place's colour from +3 dB at the top to -36 dB at the
// bottom.
class MiniResponse : public juce::Component {
public:
    std::vector<double> points;
    juce::Colour colour { 0xff81c784 };

    void paint(juce::Graphics& g) override;
};

// One value of a card (radius, distance or angle): its title and unit, a
// slider and a number editor, and the text last shown in the editor.
class ValueRow : public juce::Component {
public:
    ValueRow();

    juce::Label title;
    FittedLabel unit;
    juce::Slider slider;
    juce::TextEditor editor;
    juce::String shownText;

    // Keeps the text as the one shown and puts it into the editor unless the
    // editor already holds it (so its caret stays).
    void setValueText(const juce::String& text);

    void resized() override;
};

// One microphone place: its name, input and model, a drawing of the
// microphone, up to three value rows, the input meter and, after a take, the
// level curve of its IR.
class PlaceCard : public juce::Component {
public:
    PlaceCard();

    juce::Colour colour { 0xffff8a3d };
    FittedLabel title;
    juce::Label levelLabel;
    juce::Label snrLabel;
    juce::Label resultLine;
    juce::ComboBox inputBox;
    juce::TextButton switchOff;
    juce::ComboBox modelBox;
    std::array<ValueRow, 3> rows; // radius, distance, angle
    SlimMeter meter;
    MiniResponse response;
    std::function<void()> onClick;
    bool isGrille = true;
    bool selected = false;
    float iconAlpha = 1.0f;
    juce::Rectangle<int> iconArea;

    // Keeps the microphone's SVG text and repaints when it changed; true then.
    bool setIcon(std::string_view svg);
    const std::string& iconSvg() const { return icon.text(); }

    // The result line of the last capture in that colour; shown only with a
    // text, the card laid out again when that changes.
    void showResult(const juce::String& text, juce::Colour textColour);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    tarn::ui::SvgImage icon;
};
