#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tarn::ui {

// The navigation chain in the header row: four numbered steps, one per page.
// The main component writes the names, tooltips and reasons once and the
// step states whenever the pages that can be reached change; a click on an
// open step fires onStep.
class NavChain : public juce::Component, public juce::TooltipClient {
public:
    struct Step {
        bool current = false;
        bool open = true; // can be clicked
        int page = 0;

        bool operator==(const Step&) const = default;
    };

    // The room around each step's name and between the steps.
    struct Sizes {
        float gap = 0;         // between the numbered circle and the name
        float rightMargin = 0; // after the name
        float spacing = 0;     // between two steps
    };
    static constexpr Sizes fullSizes { 10.0f, 16.0f, 12.0f };
    static constexpr Sizes compactSizes { 6.0f, 10.0f, 6.0f };

    struct Metrics {
        Sizes sizes;
        bool fits = true; // false: the steps run past the right edge
        std::array<int, 4> nameWidths {};
    };

    static constexpr int kStepHeight = 30;

    std::function<void(int step)> onStep;
    std::array<juce::String, 4> names;
    std::array<juce::String, 4> tooltips;
    std::array<juce::String, 4> reasons; // shown instead of the tooltip while a step is closed
    std::array<Step, 4> steps { Step { true, true, 0 }, Step { false, true, 1 }, Step { false, true, 2 },
                                Step { false, true, 3 } };

    // The names' widths in the chain's font, each rounded up.
    std::array<int, 4> nameWidths() const;
    // The width the four steps take with these sizes, rounded up.
    int neededWidth(Sizes sizes) const;
    // The full sizes when they fit the chain's width, the compact ones when
    // even those need the whole width or more, else sizes in between.
    Metrics metrics() const;
    // Each step's box in the chain, in step order.
    std::array<juce::Rectangle<int>, 4> stepBoxes() const;
    // The step whose box holds the point (left and top edges inside), or -1.
    int stepAt(juce::Point<int> point) const;

    int hovered() const { return hovered_; }
    void setHover(int step);

    static juce::Font nameFont() { return juce::Font(14.0f); }

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void enablementChanged() override;
    // The open step's tooltip, a closed step's reason (its tooltip when it
    // has none); nothing off the steps.
    juce::String getTooltip() override;

private:
    int hovered_ = -1;
};

} // namespace tarn::ui
