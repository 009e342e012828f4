#pragma once

#include "kit/appkit/ui/ChromeTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace korvex::appkit::chrome {

// What the preset cell shows and steps through.
struct PresetList {
    struct Preset {
        int group = 0;
        juce::String name;
        bool operator==(const Preset&) const = default;
    };
    std::vector<juce::String> groups;
    std::vector<Preset> presets;
    std::vector<juce::String> userPresets;
    int mode = 1; // 1 none, 2 a preset by index, 3 a user preset by name
    int index = -1;
    juce::String current; // the name shown
    bool modified = false;
    juce::String placeholder { "Default" };
    juce::String label; // shown before the name
};

struct PresetChoice {
    int mode = 1;
    int index = -1;
    bool operator==(const PresetChoice&) const = default;
};

// The previous or next arrow of the preset cell: a chevron.
class StepArrow : public juce::Button {
public:
    StepArrow(const ChromeTheme& theme, bool next);

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    ChromeTheme theme_;
    bool next_;
};

// A flat text button with letter spacing, an optional dimmed label before its
// text, and eliding with "..." when the text does not fit.
class FlatItem : public juce::TextButton {
public:
    explicit FlatItem(const ChromeTheme& theme, float fontHeight = 12.0f);

    float tracking;
    float fontHeight;
    bool elide = false;
    juce::String label;

    juce::Font font() const;
    // The spaced width of a text in the item's font.
    float textWidth(const juce::String& text) const;
    // The width of a text with a label before it (none when empty).
    float itemWidth(const juce::String& text, const juce::String& withLabel) const;
    // The text as drawn at the item's width.
    juce::String shownText() const;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    float labelPart() const;

    ChromeTheme theme_;
};

// The preset chooser: previous and next arrows around the current preset's
// name, which opens the menu.
class PresetSlotCell : public juce::Component {
public:
    explicit PresetSlotCell(const ChromeTheme& theme);

    StepArrow& previousButton() { return previous_; }
    StepArrow& nextButton() { return next_; }
    FlatItem& item() { return item_; }

    std::function<void(juce::Component&)> onOpenMenu;
    std::function<void(PresetChoice)> onStep;

    // Takes the list; true when the width the cell wants (its widest entry) changed.
    bool setList(const PresetList& list);
    const PresetList& list() const { return list_; }

    // The choice a step (previous -1, next +1) leads to, from the current one,
    // wrapping round; the first choice when the current one is not found.
    PresetChoice stepFrom(int step) const;
    // Calls onStep with stepFrom(step).
    void step(int step);

    int listWidth() const { return listWidth_; }
    int givenWidth() const { return givenWidth_; }
    void setGivenWidth(int width);
    // The measure setList uses for the widest entry: the rounded width of a
    // text and a label in the item's font, at least 0, plus 4.
    int itemWidth(const juce::String& text, const juce::String& withLabel) const;

    void resized() override;
    void paint(juce::Graphics& g) override;

private:
    void place();

    ChromeTheme theme_;
    StepArrow previous_, next_;
    FlatItem item_;
    PresetList list_;
    bool hasList_ = false;
    int itemWidthNeeded_ = 4;
    int listWidth_ = 0;
    int givenWidth_ = 48;
    int modifiedX_ = 0;
};

} // namespace korvex::appkit::chrome
