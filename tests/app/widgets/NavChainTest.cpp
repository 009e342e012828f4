/*
 * Checks the chain of page steps and the bar with the previous and next buttons, mostly by
 * comparing their layout with numbers worked out by hand. One fixture fills the chain with four
 * steps, two of them closed, and records the steps that its callback reports. The layout test
 * resizes that chain through its full, blended and compact sizes, and the hit test then relies on
 * the same boxes. Mouse tests drive it through a shown window, while the look of a hovered step is
 * judged by comparing whole pictures.
 */
#include "app/widgets/NavChain.h"
#include "app/widgets/PrevNext.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tarn::ui::NavChain;

namespace {

// The chain as the main component fills it, with the Mix and Export steps
// closed.
struct Chain : NavChain {
    // Only steps 2 and 3 are changed from their defaults, so the tests rely on steps 0 and 1 being
    // open and on step 0 being the current one.
    Chain()
    {
        names = { "Session", "Capture", "Mix", "Export" };
        tooltips = { "The Session page", "The Capture page", "The Mixer", "The Export page" };
        // Capture has a reason although it is open: the tooltip test can then tell that an open
        // step shows its tooltip and not its reason.
        reasons = { "", "Describe the cabinet on the Session page first", "Capture a take first",
                    "Capture a take first" };
        steps[2].open = false;
        steps[3].open = false;
        onStep = [this](int step) { clicked.push_back(step); };
        // Comes after the names, because the needed width is the sum of the name widths and the
        // fixed parts. The chain starts at exactly its full size.
        setSize(neededWidth(fullSizes), 36);
    }
    // Step numbers in the order in which onStep reported them.
    std::vector<int> clicked;
};

// Exact comparison with no tolerance. Images of different size count as different before a pixel
// is read, so the loops can use one image's width and height for both.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

} // namespace

TEST(NavChain, SizesItsStepsToItsWidth)
{
    Chain chain;
    const auto widths = chain.nameWidths();
    int names = 0;
    for (int w : widths)
        names += w;
    // Each step takes a gap, a fixed 30 and a right margin besides its name, and three spacings
    // lie between four steps. Full is names + 224 + 36, compact is names + 184 + 18, so the two
    // differ by 58 whatever the font.
    const int full = names + 4 * (10 + 30 + 16) + 3 * 12;
    const int compact = names + 4 * (6 + 30 + 10) + 3 * 6;
    EXPECT_EQ(chain.neededWidth(NavChain::fullSizes), full);
    EXPECT_EQ(chain.neededWidth(NavChain::compactSizes), compact);

    struct Row {
        const char* what;
        int width;
        float gap, margin, spacing;
        bool fits;
    };
    // The share of the way from compact to full. The middle width is compact + 29, and 29 / 58
    // gives 0.5, so the row expects a gap of 8, a margin of 13 and a spacing of 9.
    const float half = static_cast<float>((full + compact) / 2 - compact) / static_cast<float>(full - compact);
    const std::vector<Row> rows = {
        { "wider than needed", full + 200, 10, 16, 12, true },
        { "exactly the full need", full, 10, 16, 12, true },
        { "between the two", (full + compact) / 2, 6 + 4 * half, 10 + 6 * half, 6 + 6 * half, true },
        { "exactly the compact need", compact, 6, 10, 6, true },
        { "narrower", compact - 40, 6, 10, 6, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        chain.setSize(row.width, 36);
        const auto m = chain.metrics();
        EXPECT_FLOAT_EQ(m.sizes.gap, row.gap);
        EXPECT_FLOAT_EQ(m.sizes.rightMargin, row.margin);
        EXPECT_FLOAT_EQ(m.sizes.spacing, row.spacing);
        EXPECT_EQ(m.fits, row.fits);

        const auto boxes = chain.stepBoxes();
        // Repeats the layout's rounding: a box's width is rounded down, then the next left edge is
        // rounded down from this box's right edge plus the spacing. Rounding once at the end would
        // give other pixels.
        float x = 0.0f;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].getX(), static_cast<int>(x));
            EXPECT_EQ(boxes[i].getWidth(), static_cast<int>(std::floor(row.gap + 30 + static_cast<float>(widths[i]) + row.margin)));
            // A box 30 high stands centred in the chain's 36: (36 - 30) / 2 = 3.
            EXPECT_EQ(boxes[i].getY(), 3);
            EXPECT_EQ(boxes[i].getHeight(), 30);
            x = std::floor(x + static_cast<float>(boxes[i].getWidth()) + row.spacing);
        }
        if (row.fits) {
            // At most, not equal: rounding down can leave a few pixels over at the right, but
            // never adds any.
            EXPECT_LE(boxes[3].getRight(), row.width);
        } else {
            EXPECT_GT(boxes[3].getRight(), row.width) << "the steps run past the right edge";
        }
    }
}

TEST(NavChain, FindsTheStepUnderAPointByItsBoxEdges)
{
    Chain chain;
    const auto boxes = chain.stepBoxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto b = boxes[i];
        const int step = static_cast<int>(i);
        EXPECT_EQ(chain.stepAt(b.getTopLeft()), step) << "left and top edges are inside";
        EXPECT_EQ(chain.stepAt({ b.getRight() - 1, b.getBottom() - 1 }), step);
        EXPECT_EQ(chain.stepAt({ b.getCentreX(), b.getBottom() }), -1) << "the bottom edge is outside";
        EXPECT_EQ(chain.stepAt({ b.getCentreX(), b.getY() - 1 }), -1);
        // The last box has no spacing after it, so its right side is not probed.
        if (i + 1 < boxes.size()) {
            EXPECT_EQ(chain.stepAt({ b.getRight(), b.getCentreY() }), -1) << "the right edge is in the spacing";
        }
    }
}

TEST(NavChain, ClicksOpenStepsOnlyAndShowsAClosedStepsReason)
{
    Chain chain;
    test::ui::OnScreen shown(chain);
    test::ui::Mouse mouse;
    const auto boxes = chain.stepBoxes();
    const auto centre = [&](int step) { return boxes[static_cast<std::size_t>(step)].getCentre().toFloat(); };

    struct Row {
        int step;
        const char* tooltip;
    };
    for (const auto& row : { Row { 0, "The Session page" }, Row { 1, "The Capture page" }, Row { 2, "Capture a take first" },
                             Row { 3, "Capture a take first" } }) {
        mouse.move(chain, centre(row.step));
        EXPECT_EQ(chain.hovered(), row.step);
        EXPECT_EQ(chain.getTooltip(), row.tooltip);
    }
    // One pixel past the first box lies inside the spacing, which is 12 at the full width, and 15
    // is within the boxes' height of 3 to 33.
    mouse.move(chain, { static_cast<float>(boxes[0].getRight()) + 1.0f, 15.0f });
    EXPECT_EQ(chain.getTooltip(), "") << "between the steps";
    EXPECT_EQ(chain.hovered(), -1);

    mouse.click(chain, centre(1));
    mouse.click(chain, centre(2)); // closed
    // One drag ends on another step and one stays inside the step where it began, since 10 pixels
    // from the centre of a box at least 56 wide do not leave it. Neither may count as a click.
    mouse.dragFromTo(chain, centre(0), centre(1));
    mouse.dragFromTo(chain, centre(1), centre(1) + juce::Point<float>(10.0f, 0.0f));
    EXPECT_EQ(chain.clicked, std::vector<int> { 1 }) << "a closed step and drags fire nothing";

    chain.setEnabled(false);
    EXPECT_NEAR(chain.getAlpha(), 0.45f, 0.01f);
    // The mouse is on an open step, so only the disabled state can keep the click and the hover
    // away.
    mouse.click(chain, centre(0));
    EXPECT_EQ(chain.hovered(), -1);
    chain.setEnabled(true);
    EXPECT_FLOAT_EQ(chain.getAlpha(), 1.0f);
    EXPECT_EQ(chain.clicked, std::vector<int> { 1 }) << "a disabled chain takes no clicks";
}

TEST(NavChain, HoveringTheCurrentStepKeepsItsLook)
{
    Chain chain;
    // Taken with no step hovered, as the reference for the three pictures below. Only an open step
    // that is not current may change its look.
    const auto plain = test::ui::picture(chain);
    chain.setHover(0); // the current step
    EXPECT_TRUE(samePixels(test::ui::picture(chain), plain));
    chain.setHover(1); // an open step
    EXPECT_FALSE(samePixels(test::ui::picture(chain), plain));
    chain.setHover(2); // a closed one
    EXPECT_TRUE(samePixels(test::ui::picture(chain), plain));
}

TEST(PrevNext, KeepsTheButtonsAtTheEndsAndTheLabelAtTheRightOfTheMiddle)
{
    struct Row {
        int width;
        juce::Rectangle<int> previous, next;
    };
    // The previous button takes its 124 first and the next one gets at most 124 of what is left.
    // At 200 that leaves 76, and at 100 the previous button has all the width and the next one has
    // none.
    for (const auto& row : { Row { 800, { 0, 0, 124, 40 }, { 676, 0, 124, 40 } },
                             Row { 248, { 0, 0, 124, 40 }, { 124, 0, 124, 40 } },
                             Row { 200, { 0, 0, 124, 40 }, { 124, 0, 76, 40 } },
                             Row { 100, { 0, 0, 100, 40 }, { 100, 0, 0, 40 } } }) {
        SCOPED_TRACE(row.width);
        PrevNext bar;
        bar.setTargets("", "Mix");
        bar.label.setText("3 takes", juce::dontSendNotification);
        bar.label.setVisible(true);
        bar.setSize(row.width, 40);
        EXPECT_FALSE(bar.previous.isVisible()) << "no previous page";
        EXPECT_TRUE(bar.next.isVisible());
        EXPECT_EQ(bar.previous.getBounds(), row.previous) << "a hidden button keeps its room";
        EXPECT_EQ(bar.next.getBounds(), row.next);

        // The label's room is what the two buttons and a margin of 16 on either side leave: 800 -
        // 248 - 32 = 520. The other three widths give 0 or less, which counts as 0.
        const int middle = std::max(row.width - 2 * 124 - 32, 0);
        const int wanted = juce::roundToInt(bar.label.getFont().getStringWidthFloat("3 takes")) + 4;
        const auto label = bar.label.getBounds();
        EXPECT_LE(label.getWidth(), middle);
        // Position and width are checked only when the text has room to spare. At 800 the label
        // must end at 660, beside the next button's margin.
        if (middle > wanted + 4) {
            EXPECT_NEAR(label.getWidth(), wanted, 2);
            EXPECT_EQ(label.getRight(), row.width - 124 - 16);
        }
    }

    PrevNext bar;
    bar.setTargets("Session", "Mix");
    EXPECT_EQ(bar.previous.getButtonText(), juce::String::fromUTF8("\xe2\x80\xb9  Session"));
    EXPECT_EQ(bar.next.getButtonText(), juce::String::fromUTF8("Mix  \xe2\x80\xba"));
    // The same bar is given new targets, which shows that an empty one hides its button again
    // after it was visible.
    bar.setTargets("Mix", "");
    EXPECT_TRUE(bar.previous.isVisible());
    EXPECT_FALSE(bar.next.isVisible());
}
