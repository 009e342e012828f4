// The Capture page as a container: its layout over window sizes and legend
// rows, the card list and the check row, the Escape key and the status line,
// and the placement figure on screen, drawn and hit through one transform.

#include "app/pages/CaptureTab.h"
#include "app/widgets/Widgets.h"
#include "scene/Arrange.h"
#include "scene/Figure.h"
#include "scene/Geometry.h"

#include "tests/scene/Fixtures.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace tp = tarn::placement;
using R = juce::Rectangle<int>;

enum class Legends { none, collapsed, expanded };

// Visibility and the expanded flag are set together, so hidden rows are never left expanded.
void showLegends(CaptureTab& tab, Legends legends)
{
    for (auto& row : tab.legends) {
        row.setVisible(legends != Legends::none);
        row.expanded = legends == Legends::expanded;
    }
}

// Gives GoogleTest a standard string, which it can print when a comparison of bounds fails.
std::string describe(const R& r)
{
    return r.toString().toStdString();
}

// No child of the page (nor a card or a legend row's child) ever gets a
// negative size.
void expectNoNegativeSize(juce::Component& c)
{
    // Goes down through all levels, so a label inside a card inside the scrolled list is covered
    // too.
    for (auto* child : c.getChildren()) {
        EXPECT_GE(child->getWidth(), 0) << child->getName();
        EXPECT_GE(child->getHeight(), 0) << child->getName();
        expectNoNegativeSize(*child);
    }
}

} // namespace

TEST(CaptureTabLayout, ThePanelTheFigureTheLegendRowsAndTheHelpTextOverSizes)
{
    // The panel's width is what the margins of 28, the cards' 315 and the gap of 20 leave: 1280 -
    // 56 - 335 = 889. The figure sits 20 inside it, 849 wide, and 849 * 300 / 884 gives its height
    // of 288. In the last row the limit of 237 makes the figure 237 * 884 / 600 = 349 wide, so the
    // panel shrinks to its minimum of 480 and the figure is centred in the inner 440.
    struct Row {
        int width, height;
        Legends legends;
        double viewW, viewH;
        int panelWidth;
        R figure;
        R help; // empty: (0, 0, 0, 0)
    };
    // 1280 and 1040: the card list keeps 315 and the figure the inner width;
    // 871: the content is exactly 335 + 480 wide; 300 x 200: too small for
    // the panel. A tall figure on a page full of legend rows is limited by
    // max(120, h - legends - 145) = 237.
    const Row rows[] = {
        { 1280, 880, Legends::none, 884, 300, 889, { 48, 50, 849, 288 }, { 48, 369, 849, 373 } },
        { 1280, 880, Legends::collapsed, 884, 300, 889, { 48, 50, 849, 288 }, { 48, 497, 849, 245 } },
        { 1280, 880, Legends::expanded, 884, 300, 889, { 48, 50, 849, 288 }, { 48, 609, 849, 133 } },
        { 1040, 760, Legends::none, 884, 300, 649, { 48, 50, 609, 207 }, { 48, 288, 609, 334 } },
        { 1040, 760, Legends::collapsed, 884, 300, 649, { 48, 50, 609, 207 }, { 48, 416, 609, 206 } },
        { 1040, 760, Legends::expanded, 884, 300, 649, { 48, 50, 609, 207 }, { 48, 528, 609, 94 } },
        { 871, 760, Legends::none, 884, 300, 480, { 48, 50, 440, 149 }, { 48, 230, 440, 392 } },
        { 871, 760, Legends::collapsed, 884, 300, 480, { 48, 50, 440, 149 }, { 48, 358, 440, 264 } },
        { 871, 760, Legends::expanded, 884, 300, 480, { 48, 50, 440, 149 }, { 48, 470, 440, 152 } },
        { 300, 200, Legends::none, 884, 300, 0, { 48, 50, 0, 0 }, {} },
        { 300, 200, Legends::collapsed, 884, 300, 0, { 48, 50, 0, 0 }, {} },
        { 300, 200, Legends::expanded, 884, 300, 0, { 48, 50, 0, 0 }, {} },
        { 1040, 760, Legends::expanded, 884, 600, 480, { 93, 50, 349, 237 }, { 48, 558, 440, 64 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + ", legends "
                     + std::to_string(static_cast<int>(row.legends)) + ", view box height "
                     + std::to_string(row.viewH));
        CaptureTab tab;
        // The layout and the legend rows are set before the size, because setSize is what triggers
        // the layout that reads them.
        tab.figureLayout.width = row.viewW;
        tab.figureLayout.height = row.viewH;
        showLegends(tab, row.legends);
        tab.setSize(row.width, row.height);

        // The panel starts 14 from the top and ends 124 above the bottom, 16 clear of the strip of
        // 108. In a window too low for that the height stops at 0.
        EXPECT_EQ(tab.panelArea, R(28, 14, row.panelWidth, std::max(0, row.height - 124 - 14)));
        EXPECT_EQ(tab.figure.getBounds(), row.figure) << describe(tab.figure.getBounds());
        EXPECT_EQ(tab.help.getBounds(), row.help) << describe(tab.help.getBounds());
        EXPECT_EQ(tab.stripArea, R(0, row.height - 108, row.width, 108));

        // The cards take what the panel leaves, 20 to its right.
        const R cards = tab.cardList.getBounds();
        EXPECT_EQ(cards.getX(), 28 + row.panelWidth + 20);
        EXPECT_EQ(cards.getRight(), row.width - 28);

        // The legend rows follow the line under the figure 13 further, 6 apart.
        if (row.panelWidth > 0) {
            // With collapsed rows at 1280 x 880 the figure ends at 338, the line is at 350 and the
            // rows start at 363. Four rows of 26 with 6 after each end at 491, and the help text
            // follows 6 further, at 497.
            EXPECT_EQ(tab.separatorY, tab.figure.getBottom() + 12);
            int y = tab.separatorY + 13;
            for (const auto& legend : tab.legends) {
                if (!legend.isVisible())
                    continue;
                EXPECT_EQ(legend.getBounds(), R(48, y, row.panelWidth - 40, legend.expanded ? 54 : 26));
                y = legend.getBottom() + 6;
            }
        }
        // The 300 x 200 rows matter most here, since every subtraction for the panel would go
        // below zero there.
        expectNoNegativeSize(tab);
    }
}

TEST(CaptureTabLayout, AViewBoxWithoutASizeIsTakenAs884By300)
{
    // Keeps the layout a new page starts with and serves as the measure for the others.
    CaptureTab plain;
    plain.setSize(1280, 880);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The pair -884, -300 has a perfectly ordinary ratio, so checking the quotient would let it
    // through. NaN is neither above nor below 0, so a check for "at most 0" would miss it; the
    // size has to be tested for being greater than 0.
    const std::pair<double, double> boxes[] = { { 0, 300 }, { 884, 0 }, { -884, -300 }, { nan, 300 }, { 884, -1e-9 } };
    for (const auto& [w, h] : boxes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        CaptureTab tab;
        tab.figureLayout.width = w;
        tab.figureLayout.height = h;
        tab.setSize(1280, 880);
        EXPECT_EQ(tab.figure.getBounds(), plain.figure.getBounds());
        EXPECT_EQ(tab.frontTitle.getBounds(), plain.frontTitle.getBounds());
    }
}

TEST(CaptureTabLayout, TheTitlesSplitTheFigureAtTheSideView)
{
    CaptureTab tab;
    // The room microphone far left: the view box and the front view start at -156.
    tab.figureLayout = { -156, -23.2, 914.1, 323.2, -156, true, {} };
    tab.setSize(1280, 880);
    const R figure = tab.figure.getBounds();
    // The side view begins 228 figure units right of the front view's start. For a figure 849 wide
    // that is 228 * 849 / 914.1, cut to 211 pixels. The side title takes the remainder, so the
    // rounding leaves no gap or overlap.
    const int front = static_cast<int>(228.0 * figure.getWidth() / 914.1);
    EXPECT_EQ(tab.frontTitle.getBounds(), R(figure.getX(), 28, front, 18));
    EXPECT_EQ(tab.sideTitle.getBounds(), R(figure.getX() + front, 28, figure.getWidth() - front, 18));
}

TEST(CaptureTabLayout, TheBottomStripHoldsTheLinesAndTheButtons)
{
    CaptureTab tab;
    tab.noiseButton.setButtonText(juce::String::fromUTF8("\xe2\x96\xb6  Play noise"));
    tab.captureButton.setButtonText("Capture");
    tab.readyLine.names = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
    tab.retryButton.setVisible(true);
    tab.discardButton.setVisible(true);
    tab.setSize(1280, 880);

    // The line is as wide as its steps in the 14.5 font, rounded up, plus 4. It is measured here
    // because the width depends on the fonts of the machine.
    const int steps = static_cast<int>(std::ceil(tab.readyLine.stepsWidth(juce::Font(14.5f)))) + 4;
    EXPECT_EQ(tab.readyLine.getBounds(), R(28, 782, steps, 24));
    // 1224 is the window's width without the two margins of 28; the status line gets what the
    // readiness line and a gap of 20 leave of it.
    EXPECT_EQ(tab.statusLabel.getBounds(), R(28 + steps + 20, 782, 1224 - steps - 20, 24));
    EXPECT_EQ(tab.noiseButton.getBounds(), R(168, 820, 160, 48)) << "never narrower than 160";
    EXPECT_EQ(tab.sweepBox.getBounds(), R(344, 820, 200, 48));
    // The Capture button ends at 1112, as far from the right edge as the noise button starts from
    // the left, 168. The two buttons for a failed save are set to its left: 16 from Capture to
    // Discard and 8 from there to Retry.
    EXPECT_EQ(tab.captureButton.getBounds(), R(932, 816, 180, 56)) << "never narrower than 180";
    EXPECT_EQ(tab.discardButton.getBounds(), R(820, 826, 96, 36));
    EXPECT_EQ(tab.retryButton.getBounds(), R(682, 826, 130, 36));

    // The step bar spans the row beneath the buttons; only its own buttons
    // take the mouse, so a press between the page's buttons reaches the page.
    tab.stepBar.setTargets("Session", "Mix");
    // getComponentAt finds nothing in a component that is not visible, so the page has to be shown
    // before the presses are tried.
    tab.setVisible(true);
    EXPECT_EQ(tab.stepBar.getBounds(), R(28, 824, 1224, 40));
    EXPECT_EQ(tab.getComponentAt(90, 844), &tab.stepBar.previous);
    EXPECT_EQ(tab.getComponentAt(1190, 844), &tab.stepBar.next);
    EXPECT_EQ(tab.getComponentAt(tab.captureButton.getBounds().getCentre()), &tab.captureButton);
    EXPECT_EQ(tab.getComponentAt(336, 844), &tab) << "between the noise button and the sweep box";

    // A message makes the readiness line as wide as its text; a long capture
    // text widens its button into the room left.
    tab.readyLine.message = "Capture unavailable";
    tab.captureButton.setButtonText("Shure SM57 @ 42 mm (3 of 12) and a good deal more text than fits");
    // Changing the message and the button's text does not change the page's size, so the layout is
    // asked for directly.
    tab.resized();
    const int message = static_cast<int>(std::ceil(getTextWidth(juce::Font(14.5f), "Capture unavailable"))) + 4;
    EXPECT_EQ(tab.readyLine.getWidth(), message);
    const int wanted = static_cast<int>(getTextWidth(juce::Font(19.0f, juce::Font::bold),
                                                     tab.captureButton.getButtonText()))
        + 48;
    // Makes sure the text really needs more than the 552 pixels available on this machine. With a
    // narrower font the next line would no longer show that the width is limited.
    ASSERT_GT(wanted, 1112 - 560);
    // The right edge stays at 1112 and the button grows to the left until 16 from the sweep box,
    // which ends at 544.
    EXPECT_EQ(tab.captureButton.getBounds(), R(560, 816, 1112 - 560, 56)) << "all that the sweep box leaves";

    // At the smallest window the row beside the Capture button cannot hold
    // "Retry saving" and "Discard": they end the status line's row.
    tab.readyLine.message.clear();
    tab.captureButton.setButtonText("Capture");
    // Capture now starts at 692. The two buttons with their gaps would need 130 + 8 + 96 + 16 =
    // 250 in front of it and so start at 442, inside the sweep box that ends at 544. They move up
    // and the status line ends 16 before them.
    tab.setSize(1040, 760);
    const R status = tab.statusLabel.getBounds();
    EXPECT_EQ(tab.discardButton.getBounds(), R(1012 - 96, 659, 96, 30));
    EXPECT_EQ(tab.retryButton.getBounds(), R(1012 - 96 - 8 - 130, 659, 130, 30));
    EXPECT_EQ(status.getRight(), tab.retryButton.getX() - 16);
    EXPECT_FALSE(tab.retryButton.getBounds().intersects(tab.sweepBox.getBounds()));
    EXPECT_FALSE(tab.retryButton.getBounds().intersects(tab.captureButton.getBounds()));
}

TEST(CaptureTabCards, GrilleCardsAre198HighTheOthers142And12Apart)
{
    CaptureTab tab;
    tab.setSize(1040, 760);
    for (std::size_t i = 0; i < 6; ++i)
        tab.cards[i].isGrille = i < 4;
    // The scroll bar's width comes from JUCE's look, so the expected card width is derived from
    // it.
    const int thickness = tab.cardList.getScrollBarThickness();
    struct Row {
        const char* name;
        std::array<bool, 6> visible;
        R viewport;
        int width;
        std::vector<std::pair<int, int>> places; // y and height of each visible card
    };
    // Card A ends at 198, the room follows at 210 and ends at 352, which fits into 622. All six
    // end at 994 + 142 = 1136, so the list scrolls and the cards give up the bar's width and 4
    // more. A width below 80 is not passed on to the cards.
    const Row rows[] = {
        { "A and the room fit", { true, false, false, false, true, false }, { 0, 0, 315, 622 }, 315,
          { { 0, 198 }, { 210, 142 } } },
        { "all six overflow", { true, true, true, true, true, true }, { 0, 0, 315, 622 }, 315 - thickness - 4,
          { { 0, 198 }, { 210, 198 }, { 420, 198 }, { 630, 198 }, { 840, 142 }, { 994, 142 } } },
        { "a narrow list stops at 80", { true, true, false, false, false, true }, { 0, 0, 60, 300 }, 80,
          { { 0, 198 }, { 210, 198 }, { 420, 142 } } },
        { "none", {}, { 0, 0, 315, 622 }, 315, {} },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < 6; ++i)
            tab.cards[i].setVisible(row.visible[i]);
        tab.cardList.setBounds(row.viewport);
        tab.layoutCards();
        std::size_t k = 0;
        int bottom = 0;
        for (std::size_t i = 0; i < 6; ++i) {
            // A hidden card takes no height and no gap, so the next visible one moves up; k counts
            // the visible cards.
            if (!row.visible[i])
                continue;
            ASSERT_LT(k, row.places.size());
            EXPECT_EQ(tab.cards[i].getBounds(), R(0, row.places[k].first, row.width, row.places[k].second));
            bottom = tab.cards[i].getBottom();
            ++k;
        }
        EXPECT_EQ(tab.cardContent.getWidth(), row.width);
        // The content is at least as high as the view, even when the cards end earlier or there
        // are none.
        EXPECT_EQ(tab.cardContent.getHeight(), std::max(row.viewport.getHeight(), bottom));
    }
}

TEST(CaptureTabToolbar, ThePlaceButtonsAreRightAlignedWithExtraWidthBetween22And30)
{
    CaptureTab tab;
    const char* const texts[] = { "A", "B", "C", "D", "Room", "Rear" };
    for (std::size_t i = 0; i < 6; ++i)
        tab.placeButtons[i].setButtonText(texts[i]);
    // Measures with the font the button's own look uses at height 30, so the expected widths
    // follow the machine's fonts.
    const auto textWidth = [&](std::size_t i) {
        auto& b = tab.placeButtons[i];
        return getTextWidth(b.getLookAndFeel().getTextButtonFont(b, 30), b.getButtonText());
    };
    struct Row {
        const char* name;
        std::vector<std::size_t> shown;
        int holderWidth;
        // The width each button gets beyond its text. 0 means that it is worked out from the
        // holder's width.
        float extra;
    };
    float six = 0;
    for (std::size_t i = 0; i < 6; ++i)
        six += textWidth(i);
    // The last row builds its holder from the six text widths, 36 for the gaps and 25 for each
    // button, which puts the extra width at or just below 25, between the two limits.
    const Row rows[] = {
        { "one in a wide holder", { 4 }, 400, 30.0f },
        { "six with room to spare", { 0, 1, 2, 3, 4, 5 }, 600, 30.0f },
        { "six squeezed", { 0, 1, 2, 3, 4, 5 }, 100, 22.0f },
        { "six in between", { 0, 1, 2, 3, 4, 5 }, static_cast<int>(six) + 36 + 6 * 25, 0.0f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (auto& b : tab.placeButtons)
            b.setVisible(false);
        for (auto i : row.shown)
            tab.placeButtons[i].setVisible(true);
        tab.toolbarHolder.setSize(row.holderWidth, 40);
        ASSERT_EQ(tab.toolbarItems().size(), row.shown.size());
        float sum = 0;
        for (auto i : row.shown)
            sum += textWidth(i);
        const float extra = row.extra > 0 ? row.extra
                                          : (static_cast<float>(row.holderWidth) - sum - 6.0f * 6.0f) / 6.0f;
        // Guards the row that is meant to lie between the limits: outside them it would merely
        // repeat one of the limited cases.
        if (row.extra == 0) {
            ASSERT_TRUE(extra > 22.0f && extra < 30.0f) << extra;
        }
        int x = -1;
        for (auto i : row.shown) {
            const auto& b = tab.placeButtons[i].getBounds();
            EXPECT_EQ(b.getWidth(), static_cast<int>(std::floor(extra + textWidth(i)))) << texts[i];
            EXPECT_EQ(b.getY(), 5);
            EXPECT_EQ(b.getHeight(), 30);
            if (x >= 0) {
                EXPECT_EQ(b.getX(), x + 6);
            }
            x = b.getRight();
        }
        // Six buttons in a holder 100 wide need more than 6 * 22 + 5 * 6 = 162 pixels and run over
        // its end, so alignment to the right is checked just where they fit.
        if (row.holderWidth >= x) {
            EXPECT_EQ(x, row.holderWidth) << "right-aligned";
        }
    }

    // With none shown nothing is placed.
    for (auto& b : tab.placeButtons) {
        b.setVisible(false);
        // Odd bounds serve as a marker: they survive if the layout leaves hidden buttons alone.
        b.setBounds(1, 2, 3, 4);
    }
    tab.toolbarHolder.setSize(300, 40);
    for (auto& b : tab.placeButtons)
        EXPECT_EQ(b.getBounds(), R(1, 2, 3, 4));
}

TEST(CaptureTabKeys, EscapeWithoutModifiersLetsGoOfTheMicAndIsConsumed)
{
    CaptureTab tab;
    int calls = 0;
    struct Row {
        juce::KeyPress key;
        bool consumed;
    };
    const Row rows[] = {
        { juce::KeyPress(juce::KeyPress::escapeKey), true },
        { juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress(juce::KeyPress::returnKey), false },
    };
    // The page has to report the key as unused here, so that a parent gets its chance at it.
    EXPECT_FALSE(tab.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey))) << "without a callback it goes on";
    tab.onEscape = [&calls] { ++calls; };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key.getTextDescription().toStdString());
        // The difference is counted for each row, so a call made for a modified Escape shows up in
        // its own row.
        const int before = calls;
        EXPECT_EQ(tab.keyPressed(row.key), row.consumed);
        EXPECT_EQ(calls - before, row.consumed ? 1 : 0);
    }
}

TEST(CaptureTabStatus, TheFirstLineShowsAndSeveralLinesBecomeTheTooltip)
{
    CaptureTab tab;
    const juce::Colour amber(0xffffb27a);
    tab.setStatus("Saving failed: the disk is full.\nFree some space and retry.", amber);
    EXPECT_EQ(tab.statusLabel.getText(), "Saving failed: the disk is full.");
    EXPECT_EQ(tab.statusLabel.getTooltip(), "Saving failed: the disk is full.\nFree some space and retry.");
    EXPECT_EQ(tab.statusLabel.findColour(juce::Label::textColourId), amber);
    // A text of one line has to remove the tooltip of the message before it, or the old failure
    // would still pop up over "Ready.".
    tab.setStatus("Ready.", juce::Colour(0xff9a9aa8));
    EXPECT_EQ(tab.statusLabel.getText(), "Ready.");
    EXPECT_EQ(tab.statusLabel.getTooltip(), "");
}

namespace {

// Pure enough: within 30 of the colour in each channel and nearly opaque.
bool near(juce::Colour pixel, juce::Colour colour)
{
    // The channels are bytes, but their difference is computed as int, so it may be negative and
    // does not wrap around before abs.
    return std::abs(pixel.getRed() - colour.getRed()) < 30 && std::abs(pixel.getGreen() - colour.getGreen()) < 30
        && std::abs(pixel.getBlue() - colour.getBlue()) < 30 && pixel.getAlpha() > 240;
}

} // namespace

TEST(CaptureTabFigure, AViewBoxAwayFromTheOriginIsDrawnWhereItsPointsAreRead)
{
    // The measured case: a dot at figure (0, 0) in a view box from (-50, -20),
    // 200 x 100 units in a 400 x 200 view, lies at pixel (100, 40).
    SvgView view;
    // The view is twice the size of the box, so the origin lies at (0 + 50) * 2 = 100 and (0 + 20)
    // * 2 = 40. The dot's radius of 4 units becomes 8 pixels, enough for one pixel at its middle
    // to be pure red.
    view.setSize(400, 200);
    view.setFigure(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="-50 -20 200 100">)"
                   R"(<circle cx="0" cy="0" r="4" fill="#ff0000"/></svg>)",
                   { -50, -20, 200, 100 });
    const juce::Image image = test::ui::picture(view);
    EXPECT_TRUE(near(image.getPixelAt(100, 40), juce::Colours::red));
    EXPECT_FALSE(near(image.getPixelAt(2, 2), juce::Colours::red));
    // Goes back from the pixel through the inverse of the view's transform, as the reading of a
    // press has to. Drawing and reading agree if this ends at the figure's origin.
    const juce::Point<float> back = juce::Point<float>(100, 40).transformedBy(view.figureToView().inverted());
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
}

TEST(CaptureTabFigure, APressWhereMicAsFrontMarkIsDrawnHitsMicA)
{
    // The room microphone dragged far left and a U87 hung above the speaker:
    // the view box starts left of and above the figure's origin.
    tp::Scene scene = scenetest::baseScene();
    // Replaces a microphone but keeps the colour of its slot, because the search for the mark
    // below goes by Mic A's orange.
    const auto put = [&scene](int slot, tp::MicEntry entry) {
        entry.colour = scene.mics[static_cast<std::size_t>(slot)].colour;
        scene.mics[static_cast<std::size_t>(slot)] = entry;
    };
    put(0, scenetest::mic("Shure SM57", 60, 0, 0, 300));
    put(1, scenetest::mic("Neumann U87 Ai", 90, 330, 30, 45));
    put(4, scenetest::mic("Shure SM57", 0, 0, 0, 1000));
    const double x0 = std::max(170.0, tp::micLength(scene.mics[4], 12) + 82);
    // The earlier layout is marked valid so that its room point is used; it lies 160 units left of
    // x0 and stands for the dragged microphone.
    tp::FigureLayout previous;
    previous.valid = true;
    previous.roomPoint = { x0 - 8 * 20, 114.5 };
    const tp::FigureLayout layout = tp::layout(scene, previous);
    // These two secure the case itself. With a box that starts at the origin, a plain scale and
    // the right transform would agree and the rest would prove nothing.
    ASSERT_LT(layout.x, -100);
    ASSERT_LT(layout.y, -40);

    CaptureTab tab;
    tab.figureLayout = layout;
    tab.figure.setFigure(tp::figureSvg(scene, scenetest::labelsFor(scene), {}, layout),
                         { layout.x, layout.y, layout.width, layout.height });
    tab.setSize(1280, 880);
    // Puts the page in a real window, which it needs to take the keyboard focus checked at the
    // end.
    test::ui::OnScreen shown(tab);

    // Where the front mark is drawn: the middle of Mic A's colour in the
    // front view, the only disc of it there (its leader line is faint).
    const juce::Image image = test::ui::picture(tab.figure);
    const tp::View view = tab.sceneView();
    const auto orange = juce::Colour(0xffff8a3d);
    double sx = 0, sy = 0;
    int count = 0;
    // Stops at 232 figure units, so that orange parts of the side view do not pull the average to
    // the right.
    const int frontWidth = static_cast<int>(232 * view.zoom);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < frontWidth; ++x)
            if (near(image.getPixelAt(x, y), orange)) {
                // Adds the middle of each pixel, not its corner, so the average has no bias of
                // half a pixel.
                sx += x + 0.5;
                sy += y + 0.5;
                ++count;
            }
    // Enough pixels for a steady average, and it also keeps the division below from running with a
    // count of 0.
    ASSERT_GT(count, 100);
    const juce::Point<float> drawn(static_cast<float>(sx / count), static_cast<float>(sy / count));

    // The expected place is computed from the microphone's radius of 60, apart from the picture,
    // then moved by the box's origin and scaled. Two pixels are allowed for the edges of the disc.
    const tp::Point mark = tp::frontFigurePoint(tp::frontPoint(60, 0, 12), layout.frontX);
    EXPECT_NEAR(drawn.x, (mark.x - layout.x) * view.zoom, 2.0);
    EXPECT_NEAR(drawn.y, (mark.y - layout.y) * view.zoom, 2.0);
    EXPECT_GT(drawn.getDistanceFrom({ static_cast<float>(mark.x * view.zoom), static_cast<float>(mark.y * view.zoom) }),
              50.0f)
        << "a plain scale would draw it elsewhere";

    std::vector<tp::Hit> hits;
    // The press goes through the page's own sceneView, the same view that gave the expected place,
    // so this covers the path from the mouse to the microphone.
    tab.figure.onDown = [&](juce::Point<float> at) { hits = tp::hitTest(scene, { at.x, at.y }, tab.sceneView()); };
    test::ui::Mouse mouse;
    mouse.click(tab.figure, drawn);
    ASSERT_FALSE(hits.empty());
    // Slot 0 is Mic A, and the part says it was hit by its mark in the front view.
    EXPECT_EQ(hits.front(), (tp::Hit { 0, tp::HitPart::front }));
    EXPECT_TRUE(tab.figure.hasKeyboardFocus(false)) << "a press takes the keyboard focus";
}

TEST(CaptureTabFigure, TheViewsZoomIsItsWidthOverTheKeptLayoutsWidth)
{
    CaptureTab tab;
    struct Row {
        int viewWidth;
        double layoutWidth;
        double zoom;
    };
    // Widths of 0, -3 and infinity are replaced by 884, so a view 442 wide still has zoom 0.5. A
    // view without width gets zoom 1, as a zoom of 0 could not be turned back from pixels to
    // figure units.
    const Row rows[] = {
        { 442, 884, 0.5 }, { 442, 0, 0.5 }, { 442, -3, 0.5 }, { 442, std::numeric_limits<double>::infinity(), 0.5 },
        { 0, 884, 1.0 },   { 300, 600, 0.5 },
    };
    // The height stays 0 throughout, so a zoom that depended on it would show. The origin and room
    // point are odd values that must reach the view unchanged, whatever the width.
    tab.figureLayout = { -12, -3, 0, 0, -12, true, { 7, 8 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.viewWidth) + " over " + std::to_string(row.layoutWidth));
        tab.figure.setSize(row.viewWidth, 100);
        tab.figureLayout.width = row.layoutWidth;
        const tp::View view = tab.sceneView();
        EXPECT_DOUBLE_EQ(view.zoom, row.zoom);
        EXPECT_EQ(view.x, -12);
        EXPECT_EQ(view.y, -3);
        EXPECT_EQ(view.frontX, -12);
        EXPECT_TRUE(view.valid);
        EXPECT_EQ(view.roomPoint.x, 7);
    }
}
