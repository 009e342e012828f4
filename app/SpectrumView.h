#pragma once

// The Mix page's frequency display: the level curves of the channels and of
// the mix, the summing tint, the live analyser's curve and a legend, on a
// logarithmic axis from 20 Hz to 20 kHz and levels from -48 to +6 dB. It
// computes nothing: the main component writes what it draws and repaints it,
// and hears back through the callbacks.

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

    // An empty IR clears the view: no curves, no summing tint.
    void setIr(const std::vector<float>& ir, double sampleRate);

    void paint(juce::Graphics& g) override;
};
