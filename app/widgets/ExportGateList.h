#pragma once

#include "library/Ids.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The list of what cannot leave the program yet: one wrapped red row per
// held-back take (or pack problem), some with a "Shot with the current rig"
// box at their right. A tick of a box hands its take to onUseCurrentRig by a
// posted call, then locks every box until the double-click time has passed
// and no mouse button is held, so a double click or a bouncing button never
// asks twice. The Export page and the pack dialog both show one.
class ExportGateList : public juce::Component, public juce::Timer {
public:
    struct Row {
        juce::String text;            // the row's whole text
        bool offerCurrentRig = false; // the row gets the box
        tarn::library::Id<tarn::library::TakeTag> take; // what the box hands on
    };

    // The clock and the mouse buttons, as a test puts them in place; left
    // empty, the platform's millisecond counter and the real buttons.
    struct Seams {
        std::function<std::uint32_t()> now;
        std::function<bool()> mouseButtonDown;
    };

    ExportGateList();
    explicit ExportGateList(Seams seams);
    ~ExportGateList() override;

    // Called, later, with the take of a box the user ticked.
    std::function<void(tarn::library::Id<tarn::library::TakeTag> take)> onUseCurrentRig;

    // Replaces the rows and sizes the list to hold them at its width.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const noexcept { return rows_; }

    // The height all rows need at that width.
    int contentHeight(int width) const;
    // One row's height at that width: its wrapped text (13 px) + 12, at least 26.
    static int rowHeight(const Row& row, int width);

    void resized() override;
    // Ends the lock once its time is up and no mouse button is held.
    void timerCallback() override;

    // The row's label and its box (null where the row has none).
    juce::Label& label(std::size_t row) { return *labels_[row]; }
    juce::ToggleButton* box(std::size_t row) { return boxes_[row].get(); }
    bool locked() const noexcept { return locked_; }

    static constexpr int boxWidth = 210;

private:
    void boxClicked(juce::ToggleButton& box, tarn::library::Id<tarn::library::TakeTag> take);
    std::uint32_t now() const;
    bool mouseButtonDown() const;
    void enableBoxes(bool enabled);

    Seams seams_;
    std::uint32_t lockedUntil_ = 0;
    bool locked_ = false;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<juce::Label>> labels_;
    std::vector<std::unique_ptr<juce::ToggleButton>> boxes_;
};
