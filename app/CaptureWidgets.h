#pragma once

// Small widgets of the Capture page: the readiness line and the view of the
// placement figure. The page builds, fills and paints them; what they carry
// themselves is their hit tests and mouse handling.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The four readiness steps in one line, each "✓ " (done) or "✗ " (not yet)
// followed by its name, separated by " · ". A message, when there is one,
// stands in place of the steps, and then nothing can be clicked. A step that
// is not done yet can be clicked.
class ReadyLine : public juce::Component {
public:
    std::array<juce::String, 4> names;
    std::array<bool, 4> ok {};
    juce::String message;
    std::function<void(int step)> onStepClicked;
    int hovered = -1;

    // The width of the four steps and the three separators in the font.
    float stepsWidth(const juce::Font& font) const;
    // 14.5 px, made 0.5 px smaller while the steps are wider than the line,
    // down to 11 px (which may overflow).
    juce::Font fittedFont() const;
    // The steps' boxes side by side from x = 0, as high as the line.
    std::array<juce::Rectangle<float>, 4> itemAreas(const juce::Font& font) const;
    // The step not yet done under the point, or -1 (also while a message shows).
    int stepAt(juce::Point<float> point) const;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::String stepText(int step) const;
    static inline const juce::String separator = juce::String::fromUTF8(" \xc2\xb7 ");
};

// Shows the placement figure and hands the mouse on to its owner, which maps
// positions to microphone places. A press takes the keyboard focus first.
class SvgView : public juce::Component {
public:
    SvgView();

    std::function<void(juce::Point<float>)> onDown;
    std::function<void(juce::Point<float>)> onDrag;
    std::function<void(juce::Point<float>)> onUp;
    std::function<void(juce::Point<float>)> onMove;
    std::function<void()> onExit;
    // The cursor to show at a position; without it the normal cursor.
    std::function<juce::MouseCursor(juce::Point<float>)> cursorFor;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
};
