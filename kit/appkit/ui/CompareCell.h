#pragma once

#include "kit/appkit/ui/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvex::appkit::chrome {

namespace detail {

// The back or forward arrow of the compare cell: a turning arrow, the back one
// mirrored.
class HistoryArrowButton : public juce::Button {
public:
    HistoryArrowButton(const ChromeTheme& theme, bool forward);

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    ChromeTheme theme_;
    bool forward_;
};

} // namespace detail

// One register of the compare cell, "A" to "H": a click selects it, a right
// press asks for its menu, a drag of more than 6 px carries it onto another
// register.
class RegisterButton : public juce::TextButton, public juce::DragAndDropTarget {
public:
    // What a register's drag carries: this prefix and the register's index.
    static constexpr const char* kDragPrefix = "korvex.appkit.chrome/register:";

    RegisterButton(const ChromeTheme& theme, int index);

    int index() const { return index_; }
    void setFilled(bool filled);
    bool isFilled() const { return filled_; }
    bool isDragOver() const { return dragOver_; }

    std::optional<juce::Colour> activeColour, highlightedColour, normalColour;
    std::function<void(int)> onRightClick;
    std::function<void(int source, int target)> onDrop;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    // The register a drag description names; empty when it names none.
    static std::optional<int> sourceOf(const SourceDetails& details);

    ChromeTheme theme_;
    int index_;
    bool dragging_ = false;
    bool filled_ = false;
    bool dragOver_ = false;
};

// The A/B compare cell: back and forward arrows and one to eight registers.
class CompareCell : public juce::Component, public juce::DragAndDropContainer {
public:
    CompareCell(int registers, const ChromeTheme& theme);

    int registerCount() const { return static_cast<int>(registers_.size()); }
    // The width the cell needs: the arrows and 26 px per register.
    int wantedWidth() const { return 26 * registerCount() + 56; }
    RegisterButton& registerButton(int index) { return *registers_[static_cast<std::size_t>(index)]; }
    juce::Button& backButton() { return back_; }
    juce::Button& forwardButton() { return forward_; }

    // The active register shows outlined; -1 for none.
    void setActive(int index);
    int active() const { return active_; }

    std::function<void(int)> onSelect;
    std::function<void(int source, int target)> onMove;
    std::function<void()> onBack;
    std::function<void()> onForward;
    std::function<void(int)> onRegisterMenu;

    void resized() override;

private:
    ChromeTheme theme_;
    detail::HistoryArrowButton back_, forward_;
    std::vector<std::unique_ptr<RegisterButton>> registers_;
    int active_ = -1;
};

} // namespace korvex::appkit::chrome
