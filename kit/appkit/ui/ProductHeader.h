#pragma once

#include "kit/appkit/Product.h"
#include "kit/appkit/ui/BrandMark.h"
#include "kit/appkit/ui/ChromeTheme.h"
#include "kit/appkit/ui/CompareCell.h"
#include "kit/appkit/ui/MenuLook.h"
#include "kit/appkit/ui/PresetSlotCell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace korvex::appkit::chrome {

// The tab that hangs below the header's bar and holds the brand mark. It takes
// no clicks itself; the mark in it does.
class BrandBlister : public juce::Component, private juce::ComponentListener {
public:
    BrandBlister(BlisterMark& mark, const ChromeTheme& theme, float barHeight, float markHeight, bool roundedLeft);
    ~BrandBlister() override;

    // The blister's lower edge from (x0, barY) to (x0 + width, barY), dipping to
    // bottomY: 12 px along the bar, a 30-px shoulder down (or, unless rounded on
    // the left, a straight drop at x0), the bottom, and the mirrored shoulder
    // 42 px before the right end.
    static juce::Path outline(float x0, float width, float barY, float bottomY, bool roundedLeft);

    bool isRoundedLeft() const { return roundedLeft_; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { repaint(); }

    BlisterMark& mark_;
    ChromeTheme theme_;
    float barHeight_, markHeight_;
    bool roundedLeft_;
};

// The hairline along the bottom of the bar that dips round the blister.
class ChromeUnderline : public juce::Component, private juce::ComponentListener {
public:
    ChromeUnderline(BrandBlister& blister, const ChromeTheme& theme, float barHeight);
    ~ChromeUnderline() override;

    juce::Path path() const;
    void paint(juce::Graphics& g) override;

private:
    void componentMovedOrResized(juce::Component&, bool, bool) override { repaint(); }

    BrandBlister& blister_;
    ChromeTheme theme_;
    float barHeight_;
};

// The kit's header strip: a dark bar with the brand in its blister, the compare
// cell and the preset cell in the middle, and up to five components the host
// slots in (slot 0 right after the brand, slots 1 to 4 from the right edge).
class ProductHeader : public juce::Component, private juce::ComponentListener {
public:
    struct Metrics {
        float barHeight = 34.0f;
        float markHeight = 70.0f;
        int roundedLeft = 0;
    };

    ProductHeader(const Product& product, BrandMark::Painter painter, const ChromeTheme& theme, Metrics metrics,
                  int registers);
    ~ProductHeader() override;

    const ChromeTheme& theme() const { return theme_; }
    const Metrics& metrics() const { return metrics_; }
    BrandMark& mark() { return mark_; }
    BrandBlister& blister() { return blister_; }
    CompareCell& compare() { return compare_; }
    PresetSlotCell& presets() { return presets_; }
    MenuLook& menuLook() { return menuLook_; }

    static constexpr int kSlots = 5;
    // Puts a component (or none) into a slot with a width; it becomes a visible
    // child that the header watches. One it replaces is let go.
    void setSlot(int slot, juce::Component* component, int width);
    juce::Component* slotComponent(int slot) const { return slots_[static_cast<std::size_t>(slot)].component; }
    int slotWidth(int slot) const { return slots_[static_cast<std::size_t>(slot)].width; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The bar, and below it only the blister.
    bool hitTest(int x, int y) override;

private:
    struct Slot {
        juce::Component* component = nullptr;
        int width = 0;
    };
    bool slotShown(int slot) const;
    void release(juce::Component* component);

    void componentVisibilityChanged(juce::Component&) override { resized(); }
    void componentBeingDeleted(juce::Component& component) override;

    ChromeTheme theme_;
    Metrics metrics_;
    BrandMark mark_;
    BrandBlister blister_;
    CompareCell compare_;
    PresetSlotCell presets_;
    ChromeUnderline underline_;
    MenuLook menuLook_;
    std::array<Slot, kSlots> slots_ {};
};

} // namespace korvex::appkit::chrome
