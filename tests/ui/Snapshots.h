#pragma once

// The widgets that ui_snapshots draws. A source of the tool adds its own with
// a namespace-scope
//   const test::ui::AddSnapshots added { { "kit/brand-mark", 320, 70, [] { ... } }, ... };
// and is listed in the tool's sources (target_sources(ui_snapshots PRIVATE ...)).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace test::ui {

struct Snapshot {
    // The file name without ".png" and the size ("-<width>x<height>" is added
    // unless both are 0, which keep the size the component gives itself); a
    // "/" in the name becomes "-".
    std::string name;
    int width = 0;
    int height = 0;
    // Makes the component; the tool sets its size, lets posted calls happen and
    // takes the picture.
    std::function<std::unique_ptr<juce::Component>()> make;
    // Drawn beneath the component, which may leave pixels transparent.
    juce::Colour backdrop { 0xff23252b };
};

std::vector<Snapshot>& snapshotRegistry();

struct AddSnapshots {
    AddSnapshots(std::initializer_list<Snapshot> snapshots)
    {
        for (const auto& s : snapshots)
            snapshotRegistry().push_back(s);
    }
};

} // namespace test::ui
