#pragma once

// Small widgets of the Capture page: the legend rows under the placement
// figure, the readiness line, the big buttons and the view of the figure. They
// draw what the main component puts into them and hand the mouse on.

#include "app/widgets/SvgImage.h"

#include "app/widgets/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <string_view>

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

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

    juce::String stepText(int step) const;
    static inline const juce::String separator = juce::String::fromUTF8(" \xc2\xb7 ");
};

// A grille microphone's line under the figure: its colour dot, its letter and
// zone, its radius and aim in words and the switch of its radius scan; when
// expanded, a second row with the scan's step, end and position.
class LegendRow : public juce::Component {
public:
    LegendRow();

    juce::Colour colour { 0xffff8a3d };
    juce::String head;
    juce::String detail;
    juce::ToggleButton scan;
    juce::Label stepLabel;
    FittedLabel firstUnit;
    juce::Label toLabel;
    FittedLabel secondUnit;
    juce::Label position;
    juce::TextEditor stepEditor;
    juce::TextEditor edgeEditor;
    bool expanded = false;

    void paint(juce::Graphics& g) override;
    void resized() override;
};

// A large rounded button, filled in its "on" colours while enabled and its
// "off" colours while disabled.
class BigButton : public juce::Button {
public:
    BigButton();

    juce::Colour fillOn { 0xff9778ff };
    juce::Colour textOn { 0xffffffff };
    juce::Colour fillOff { 0xff3a2c24 };
    juce::Colour textOff { 0xffb98a6a };
    float fontHeight = 16.0f;
    float corner = 10.0f;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// Shows the placement figure and hands the mouse on to its owner, which maps
// positions to microphone places. A press takes the keyboard focus first.
//
// The figure's view box maps to the view by one transform, the box's origin to
// the view's top left and then the zoom: the figure is drawn through it and
// the owner reads positions back through the same zoom and origin.
class SvgView : public juce::Component {
public:
    SvgView();

    // Keeps the figure's SVG text and its view box in figure units, and
    // repaints; true when either changed.
    bool setFigure(std::string_view svg, juce::Rectangle<double> viewBox);
    const std::string& svgText() const { return figure.text(); }
    juce::Rectangle<double> figureBox() const { return box; }

    // Pixels per figure unit: the view's width over the figure's, which counts
    // as 884 when it is not a positive number; 1 for a view without width.
    static double zoomFor(double viewWidth, double figureWidth);
    // Figure units to the view's pixels.
    juce::AffineTransform figureToView() const;

    void paint(juce::Graphics& g) override;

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

private:
    // x, y, width and height in figure units.
    juce::Rectangle<double> box { 0.0, 0.0, 1.0, 1.0 };
    tarn::ui::SvgImage figure;
};
