#pragma once

// The Mix page's frequency display: the level curves of the channels and of
// the mix, the summing tint, the live analyser's curve and a legend, on a
// logarithmic axis from 20 Hz to 20 kHz and levels from -48 to +6 dB. It
// computes nothing: the main component writes what it draws and repaints it,
// and hears back through the callbacks.

#include "kit/blend/BlendParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class SpectrumView : public juce::Component {
public:
    // One curve: levels in dB relative to the top of the scale, one per point
    // from 20 Hz to 20 kHz; the strip it shows (the number of strips for the
    // mix's curve).
    struct Curve {
        std::vector<double> points;
        juce::Colour colour;
        float thickness = 1.0f;
        bool filled = false;
        int pickIndex = 0;
    };
    struct LegendEntry {
        juce::String text;
        juce::Colour colour;
        bool dimmed = false;
    };

    SpectrumView();

    // The filters of the selected strip (or of the master) on the spectrum: a
    // shade over the cut bands, their combined response, a handle on each
    // filter's frequency and a label. A press within 10 px of a shown line
    // grabs it: sideways moves the frequency, down makes the slope steeper,
    // up gentler; the wheel steps the slope and a double-click resets the
    // filter. Each change goes out through the view's onFilterChange, the end
    // of each edit through onFilterCommit. Everywhere else, and always on the
    // legend, the mouse reaches the view below.
    class FilterOverlay : public juce::Component {
    public:
        explicit FilterOverlay(SpectrumView& view);

        // Shows the target's filters in its colour and repaints.
        void show(const korvex::blend::Filter& hpf, const korvex::blend::Filter& lpf, juce::Colour targetColour);
        // Hidden, with the neutral filters (both off) in light violet.
        void reset();

        // The x of a frequency: 20 Hz at the left edge, 20 kHz at the right.
        float xForHz(double hz) const;
        // 1 for the high-pass, 2 for the low-pass whose shown line lies
        // within 10 px of x (the nearer one, the high-pass on a tie), else 0.
        int lineAt(float x) const;

        bool hitTest(int x, int y) override;
        void paint(juce::Graphics& g) override;
        void mouseMove(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

        SpectrumView& owner;
        bool shown = false;
        bool hpfOn = false;
        bool lpfOn = false;
        double hpfHz = 20.0;
        double lpfHz = 20000.0;
        int hpfSlope = 24; // dB per octave
        int lpfSlope = 12;
        juce::Colour colour { 0xffff8a3d };
        int dragLine = 0;        // 0 none, 1 the high-pass, 2 the low-pass
        float dragStartY = 0.0f; // where the drag began, and the slope's
        int dragStartSlope = 2;  // place in the slope table then
        float wheelRest = 0.0f;  // wheel movement not yet a step
        float hoverX = -1.0f;    // -1 while the mouse is elsewhere

    private:
        void changed();
        void committed();
    };

    // The x of a frequency and the y of a level (dB: -48 at the bottom edge,
    // +6 at the top) within the bounds.
    static float hzX(juce::Rectangle<float> b, double hz);
    static float levelY(juce::Rectangle<float> b, double db);

    // The filter overlay's edits (high-pass Hz and slope, low-pass Hz and
    // slope) and their end; a curve or legend entry picked (a strip index);
    // the menu asked for at that screen area.
    std::function<void(double, int, double, int)> onFilterChange;
    std::function<void()> onFilterCommit;
    std::function<void(int)> onCurvePick;
    std::function<void(int)> onLegendPick;
    std::function<void(juce::Rectangle<int>)> onMenuRequest;

    std::vector<Curve> curves;
    // The mix without its master against the power sum of the audible strips,
    // in dB per point: below 0 the strips cancel, above 0 they add coherently.
    std::vector<double> summing;
    std::vector<double> liveCurve; // dB, 0 at its peak
    std::vector<LegendEntry> legend;
    int selectedEntry = -1;
    std::vector<juce::Rectangle<int>> legendAreas; // one per entry, as last painted
    float legendBottom = 0.0f;
    float hoverX = -1.0f;
    float hoverY = -1.0f;

    FilterOverlay overlay { *this };

    // An empty IR clears the view: no curves, no summing tint.
    void setIr(const std::vector<float>& ir, double sampleRate);
    // Eases the live curve 40 % of the way toward the new one (from -120 dB
    // after a change of length); an empty one clears it.
    void setLiveCurve(const std::vector<double>& c);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
};
