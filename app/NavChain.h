#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tarn::ui {

// The navigation chain in the header row: four numbered steps, one per page.
// The main component writes the names, tooltips and reasons once and the
// step states whenever the pages that can be reached change.
class NavChain : public juce::Component {
public:
    struct Step {
        bool current = false;
        bool open = true; // can be clicked
        int page = 0;

        bool operator==(const Step&) const = default;
    };

    std::function<void(int step)> onStep;
    std::array<juce::String, 4> names;
    std::array<juce::String, 4> tooltips;
    std::array<juce::String, 4> reasons; // shown instead of the tooltip while a step is closed
    std::array<Step, 4> steps { Step { true, true, 0 }, Step { false, true, 1 }, Step { false, true, 2 },
                                Step { false, true, 3 } };
};

} // namespace tarn::ui
