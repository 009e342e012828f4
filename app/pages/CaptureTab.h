#pragma once

#include "app/pages/CaptureWidgets.h"
#include "app/pages/PlaceCard.h"
#include "app/widgets/PrevNext.h"
#include "scene/Scene.h"

#include "app/widgets/Widgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// The Capture page: on the left a panel with the placement figure, a legend
// row per grille microphone and a help text; on the right a scrolling list of
// one card per microphone place; along the bottom the readiness and status
// lines, the noise, sweep-length and capture controls, "Retry saving" and
// "Discard", and the step bar. Everything on it is written by the main
// component, which also places the page's check row (its small place buttons)
// in the header row while the page is in view.
class CaptureTab : public juce::Component {
public:
    // The check row: the page owns it, the main component shows and places it.
    struct ToolbarHolder : juce::Component {
        std::function<void()> onLayout;
        void resized() override
        {
            if (onLayout)
                onLayout();
        }
    };

    CaptureTab();

    // A visible place button of the check row and the width of its text.
    struct ToolbarItem {
        juce::Component* button = nullptr;
        float textWidth = 0.0f;
    };
    // The check row's visible place buttons, in place order, with the width
    // of their text in the font of a text button 30 px high; the header row
    // is laid out around them.
    std::vector<ToolbarItem> toolbarItems() const;

    // Shows the text up to its first line break in the status line, in the
    // colour; a text of several lines becomes the line's tooltip as a whole.
    void setStatus(const juce::String& text, juce::Colour colour);

    // The view that a point of the figure is read against: the kept layout's
    // origin at the figure view's zoom.
    tarn::placement::View sceneView() const;

    // Stacks the visible cards in the card list, narrower by the scroll bar
    // when they overflow it.
    void layoutCards();
    // Places the visible place buttons in the check row, right-aligned.
    void layoutToolbar();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    SvgView figure;
    FittedLabel frontTitle;
    FittedLabel sideTitle;
    juce::Label help;
    // The help text under the figure, for a session of one's own or one
    // opened from a pack.
    static juce::String helpText(bool fromPack);
    std::function<void()> onEscape;
    std::array<LegendRow, 4> legends;
    std::array<PlaceCard, 6> cards;
    ToolbarHolder toolbarHolder;
    std::array<juce::TextButton, 6> placeButtons;
    // The layout the figure on screen was drawn with.
    tarn::placement::FigureLayout figureLayout { 0.0, 0.0, 884.0, 300.0, 0.0, false, {} };
    juce::Viewport cardList;
    juce::Component cardContent;
    BigButton noiseButton;
    BigButton captureButton;
    // The sweep's length: items 5, 10, 15 and 20, their ids the seconds.
    juce::ComboBox sweepBox;
    juce::Label statusLabel;
    ReadyLine readyLine;
    juce::TextButton retryButton;
    juce::TextButton discardButton;
    // The previous and next steps at the page's foot.
    PrevNext stepBar;

    // Where the last layout put the figure panel, the bottom strip and the
    // line under the figure, for painting.
    juce::Rectangle<int> panelArea;
    juce::Rectangle<int> stripArea;
    int separatorY = 0;
};
