// The spectrum view and its filter overlay as components: fed curves, a
// legend and filter values directly, checked through their callbacks and a
// few pixels of what they paint.

#include "app/pages/SpectrumView.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// The x axis is logarithmic from 20 Hz to 20 kHz, three decades over 600 px, so a decade takes 200
// px: 24 Hz lies near x 15.8 and 2 kHz at x 400. Many points and areas below are worked out from
// this size and have to change with it.
constexpr int viewWidth = 600;
// 270 px show 54 dB, from +6 dB at the top edge to -48 dB at the bottom. That puts 0 dB at y 30
// and -40 dB at y 230.
constexpr int viewHeight = 270; // 5 px per dB

// A mouse event on the component at the point, as its own handlers get it.
juce::MouseEvent eventAt(juce::Component& c, juce::Point<float> at, int clicks = 1)
{
    // The press position and time equal the event's own, so an event made here carries no drag
    // distance. A handler that needs one has to remember where its mouseDown came.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, clicks, false);
}

juce::MouseWheelDetails wheel(float deltaY, bool reversed = false)
{
    // The braces zero the fields not set below, so the horizontal delta is 0 and the smooth and
    // inertial flags are false.
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    w.isReversed = reversed;
    return w;
}

// A view with its callbacks counted, the overlay showing the filters given.
struct Fixture {
    SpectrumView view;
    // This refers to a member of view, so view has to be declared first.
    SpectrumView::FilterOverlay& overlay = view.overlay;
    std::vector<std::tuple<double, int, double, int>> changes;
    int commits = 0;
    std::vector<int> curvePicks;
    std::vector<int> legendPicks;
    std::vector<juce::Rectangle<int>> menus;

    Fixture()
    {
        view.setSize(viewWidth, viewHeight);
        // The callbacks hold this object's address, so a Fixture has to stay where it was built.
        // They record values and never feed anything back to the view or the overlay.
        view.onFilterChange = [this](double hpHz, int hpSlope, double lpHz, int lpSlope) {
            changes.emplace_back(hpHz, hpSlope, lpHz, lpSlope);
        };
        view.onFilterCommit = [this] { ++commits; };
        view.onCurvePick = [this](int k) { curvePicks.push_back(k); };
        view.onLegendPick = [this](int k) { legendPicks.push_back(k); };
        view.onMenuRequest = [this](juce::Rectangle<int> area) { menus.push_back(area); };
    }
    void filters(bool hpOn, double hpHz, int hpSlope, bool lpOn, double lpHz, int lpSlope)
    {
        overlay.show({ hpOn, hpHz, hpSlope }, { lpOn, lpHz, lpSlope }, juce::Colour(0xff4fc3f7));
    }
    std::tuple<double, int, double, int> lastChange() const
    {
        // Calling back() on an empty vector is undefined. The zeros returned instead match no
        // tuple expected below, so a callback that never came shows up as a failed comparison.
        return changes.empty() ? std::tuple<double, int, double, int> {} : changes.back();
    }
};

juce::Image paintOf(juce::Component& c)
{
    // The image starts out cleared, and paintEntireComponent draws the children too, so the
    // overlay's shade and lines are in the picture without any window.
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}

// A flat curve at the level (dB relative to the top of the scale), 256 points.
SpectrumView::Curve flat(double db, int pick, juce::Colour colour = juce::Colours::white)
{
    // With one level at every point, the x of a click or a sampled pixel does not matter. The pick
    // is the number onCurvePick reports for this curve.
    return { std::vector<double>(256, db), colour, 1.0f, false, pick };
}

} // namespace

TEST(FilterOverlay, APressGrabsTheNearerShownLineWithinTenPixels)
{
    Fixture f;
    f.filters(true, 20.0, 24, true, 24.0, 12); // high-pass at x 0, low-pass a few pixels right
    // log10(24 / 20) * 200 is about 15.8 px. The lines are then less than 20 px apart, so a press
    // between them can be in reach of both; the two asserts guard that.
    const float xL = f.overlay.xForHz(24.0);
    ASSERT_GT(xL, 10.0f);
    ASSERT_LT(xL, 20.0f);
    struct Row {
        const char* name;
        bool hpOn, lpOn;
        float x;
        int line;
    };
    const Row rows[] = {
        { "10 px right of the high-pass, nearer to it", true, false, 10.0f, 1 },
        { "10.5 px from the high-pass", true, false, 10.5f, 0 },
        { "equally near both: the high-pass", true, true, xL / 2.0f, 1 },
        { "a pixel nearer the low-pass", true, true, xL / 2.0f + 1.0f, 2 },
        { "a filter switched off has no line", false, true, 0.0f, 0 },
        { "neither filter on", false, false, xL, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The filters are set anew for every row, since the overlay is shared and the rows switch
        // different lines on and off.
        f.filters(row.hpOn, 20.0, 24, row.lpOn, 24.0, 12);
        EXPECT_EQ(f.overlay.lineAt(row.x), row.line);
        f.overlay.mouseDown(eventAt(f.overlay, { row.x, 100.0f }));
        EXPECT_EQ(f.overlay.dragLine, row.line);
        f.overlay.mouseUp(eventAt(f.overlay, { row.x, 100.0f }));
    }
    // Three rows grab a line: 10 px away, equally near, and a pixel nearer the low-pass. Releases
    // after a miss do not commit, and a press without a drag reports no change.
    EXPECT_EQ(f.commits, 3) << "each release of a grabbed line commits";
    EXPECT_TRUE(f.changes.empty());

    f.overlay.reset();
    EXPECT_EQ(f.overlay.lineAt(f.overlay.xForHz(80.0)), 0) << "hidden";
}

// The high-pass may rise to 2 kHz or half the low-pass frequency, whichever is lower: beside 3 kHz
// it stops at 1500 Hz. The low-pass may fall to 500 Hz or twice the high-pass frequency, whichever
// is higher: beside 400 Hz it stops at 800 Hz, beside 100 Hz at 500 Hz. The edges of the axis are
// the outer limits.
TEST(FilterOverlay, DraggingKeepsTheFiltersAnOctaveApartWithinTheirRangesAndStepsTheSlope)
{
    struct Row {
        const char* name;
        double hpHz, lpHz;
        int line;
        float toX, down; // where the drag ends, and how far below the press
        double hz;       // the dragged filter's frequency then
        int slope;       // and its slope (both start at 24)
    };
    const Row rows[] = {
        { "the high-pass to the right edge, an octave below 3 kHz", 100.0, 3000.0, 1, 600.0f, 0.0f, 1500.0, 24 },
        { "the high-pass to the right edge, at most 2 kHz", 100.0, 20000.0, 1, 600.0f, 0.0f, 2000.0, 24 },
        { "the high-pass past the left edge", 100.0, 20000.0, 1, -50.0f, 0.0f, 20.0, 24 },
        { "the low-pass to the left edge, at least 500 Hz", 100.0, 8000.0, 2, 0.0f, 0.0f, 500.0, 24 },
        { "the low-pass to the left edge, an octave above 400 Hz", 400.0, 8000.0, 2, 0.0f, 0.0f, 800.0, 24 },
        { "the low-pass past the right edge", 100.0, 8000.0, 2, 700.0f, 0.0f, 20000.0, 24 },
        { "39 px down: two steps steeper", 100.0, 8000.0, 1, -1.0f, 39.0f, 0.0, 48 },
        { "200 px down: the steepest", 100.0, 8000.0, 2, -1.0f, 200.0f, 0.0, 96 },
        { "60 px up: two steps gentler", 100.0, 8000.0, 2, -1.0f, -60.0f, 0.0, 6 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.filters(true, row.hpHz, 24, true, row.lpHz, 24);
        const float from = f.overlay.xForHz(row.line == 1 ? row.hpHz : row.lpHz);
        // A negative toX together with hz 0 marks a purely vertical drag, which ends at the x it
        // began at. The row ending at -50 has a frequency to check, so there the negative x is a
        // real position outside the view.
        const float toX = row.toX < 0.0f && row.hz == 0.0 ? from : row.toX;
        f.overlay.mouseDown(eventAt(f.overlay, { from, 100.0f }));
        f.overlay.mouseDrag(eventAt(f.overlay, { toX, 100.0f + row.down }));
        // One drag event gives one callback carrying all four values, even if a single one
        // changed.
        ASSERT_EQ(f.changes.size(), 1u);
        const auto [hpHz, hpSlope, lpHz, lpSlope] = f.lastChange();
        const double hz = row.line == 1 ? hpHz : lpHz;
        // The rows with a frequency all end at a limit, so the float pixel position leaves no
        // rounding in it. The vertical rows check the slope alone.
        if (row.hz != 0.0) {
            EXPECT_NEAR(hz, row.hz, 1e-6);
        }
        // From 24, two steps down the screen lead over 36 to 48, and two steps up lead over 12 to
        // 6. The 200 px drag stops at 96.
        EXPECT_EQ(row.line == 1 ? hpSlope : lpSlope, row.slope);
        EXPECT_EQ(row.line == 1 ? lpSlope : hpSlope, 24) << "the other filter keeps its slope";
        EXPECT_DOUBLE_EQ(row.line == 1 ? lpHz : hpHz, row.line == 1 ? row.lpHz : row.hpHz);
        EXPECT_EQ(f.commits, 0) << "only the release commits";
        f.overlay.mouseUp(eventAt(f.overlay, { toX, 100.0f }));
        EXPECT_EQ(f.commits, 1);
    }
}

// Wheel movement adds up in wheelRest. Once the sum reaches three tenths in either direction, one
// step is taken and 0.3 is removed from the sum; what is left stays for the next event, even if
// that goes to the other line.
TEST(FilterOverlay, TheWheelStepsTheNearerSlopeOncePerThreeTenthsAndKeepsTheRest)
{
    Fixture f;
    f.filters(true, 100.0, 24, true, 8000.0, 12);
    const juce::Point<float> atHigh { f.overlay.xForHz(100.0) + 3.0f, 100.0f };
    const juce::Point<float> atLow { f.overlay.xForHz(8000.0) - 3.0f, 100.0f };

    f.overlay.mouseWheelMove(eventAt(f.overlay, atHigh), wheel(0.2f));
    EXPECT_TRUE(f.changes.empty()) << "0.2 alone is not a step";
    // Drops the 0.2 kept from the event above, so that the next one starts from zero and its rest
    // can be worked out.
    f.overlay.wheelRest = 0.0f;

    f.overlay.mouseWheelMove(eventAt(f.overlay, atHigh), wheel(0.7f));
    EXPECT_EQ(f.lastChange(), std::make_tuple(100.0, 36, 8000.0, 12)) << "one step per event";
    // 0.7 would be enough for two steps, but an event takes one, so 0.7 - 0.3 = 0.4 remains.
    EXPECT_NEAR(f.overlay.wheelRest, 0.4f, 1e-6f);
    EXPECT_EQ(f.commits, 1) << "each step commits";
    // The rest of 0.4 is already above the threshold, yet an event without vertical movement must
    // not spend it.
    f.overlay.mouseWheelMove(eventAt(f.overlay, atLow), wheel(0.0f));
    EXPECT_EQ(f.changes.size(), 1u) << "no vertical movement";
    // 0.4 - 0.05 = 0.35 still reaches 0.3, so the slope gets steeper although this event turns the
    // other way. 0.05 remains.
    f.overlay.mouseWheelMove(eventAt(f.overlay, atLow), wheel(-0.05f));
    EXPECT_EQ(f.lastChange(), std::make_tuple(100.0, 36, 8000.0, 24)) << "the rest carried over";
    // The reversed flag turns 0.4 into -0.4. With the 0.05 left over the sum is -0.35, one step
    // gentler.
    f.overlay.mouseWheelMove(eventAt(f.overlay, atLow), wheel(0.4f, true));
    EXPECT_EQ(f.lastChange(), std::make_tuple(100.0, 36, 8000.0, 12)) << "reversed: gentler";

    f.filters(false, 100.0, 96, true, 8000.0, 96);
    f.overlay.wheelRest = 0.0f;
    // The pointer is some 380 px from the low-pass line and a change is still reported, so the
    // wheel has no ten-pixel reach as a press has. A step at the end of the slopes reports the
    // same slope again.
    f.overlay.mouseWheelMove(eventAt(f.overlay, atHigh), wheel(0.5f));
    EXPECT_EQ(f.lastChange(), std::make_tuple(100.0, 96, 8000.0, 96)) << "the only filter on, already the steepest";

    f.filters(false, 100.0, 24, false, 8000.0, 12);
    const auto before = f.changes.size();
    f.overlay.mouseWheelMove(eventAt(f.overlay, atHigh), wheel(5.0f));
    EXPECT_EQ(f.changes.size(), before) << "neither filter on";
}

TEST(FilterOverlay, ADoubleClickResetsTheFilterAndCommitsAtOnce)
{
    Fixture f;
    f.filters(true, 300.0, 96, true, 5000.0, 48);
    f.overlay.mouseDoubleClick(eventAt(f.overlay, { f.overlay.xForHz(5000.0), 50.0f }, 2));
    // The low-pass goes back to 8 kHz and 12, while the high-pass is passed on as it was. No
    // release is needed for the commit.
    EXPECT_EQ(f.changes, (std::vector { std::make_tuple(300.0, 96, 8000.0, 12) }));
    EXPECT_EQ(f.commits, 1);
    f.overlay.mouseDoubleClick(eventAt(f.overlay, { f.overlay.xForHz(300.0), 50.0f }, 2));
    EXPECT_EQ(f.lastChange(), std::make_tuple(80.0, 24, 8000.0, 12));
    // After both resets the lines stand at 80 Hz and 8 kHz, near x 120 and x 520. 1500 Hz is x
    // 375, far from either.
    f.overlay.mouseDoubleClick(eventAt(f.overlay, { f.overlay.xForHz(1500.0), 50.0f }, 2));
    EXPECT_EQ(f.commits, 2) << "away from the lines nothing happens";
}

// The other overlay tests call its handlers directly. Here the clicks go to the view on screen, so
// it also counts which of the two components takes the press.
TEST(FilterOverlay, PressesOnTheLegendOrAwayFromTheLinesReachTheView)
{
    Fixture f;
    SpectrumView& view = f.view;
    view.curves = { flat(-20.0, 1) };
    view.legend = { { "mic1 SM57 (in1)", juce::Colour(0xffff8a3d), false }, { "MIX", juce::Colours::white, false } };
    view.selectedEntry = 1;
    paintOf(view); // lays out the legend areas
    ASSERT_EQ(view.legendAreas.size(), 2u);
    const auto item = view.legendAreas[0];
    // The high-pass line runs through the first legend item.
    const double hz = 20.0 * std::pow(1000.0, (item.getCentreX() + 0.25) / viewWidth);
    f.filters(true, hz, 24, false, 8000.0, 12);
    ASSERT_EQ(f.overlay.lineAt(static_cast<float>(item.getCentreX())), 1);

    test::ui::OnScreen screen(view);
    test::ui::Mouse mouse;
    mouse.click(view, item.getCentre().toFloat());
    EXPECT_EQ(f.legendPicks, std::vector { 0 }) << "the legend item took the press";
    EXPECT_EQ(f.commits, 0);

    // On the curve (-20 dB is 130 px down) below the legend.
    const juce::Point<float> onCurve { static_cast<float>(item.getCentreX()), 130.0f };
    mouse.click(view, onCurve);
    // A click is a press and a release, and releasing a grabbed line commits even if it was not
    // moved. The curve at the same point gets no pick.
    EXPECT_EQ(f.commits, 1) << "the line took it";
    EXPECT_TRUE(f.curvePicks.empty());

    f.filters(false, hz, 24, false, 8000.0, 12);
    mouse.click(view, onCurve);
    EXPECT_EQ(f.commits, 1);
    EXPECT_EQ(f.curvePicks, std::vector { 1 }) << "with neither filter on every press goes to the view";
}

TEST(FilterOverlay, PaintsNothingWithNeitherFilterAndNothingOverTheLegend)
{
    Fixture f;
    f.view.legend = { { "a long legend entry", juce::Colours::white, false } };
    f.view.curves = { flat(-40.0, 1) };
    // The view already has its size, and setting the same size again would not call resized(), so
    // it is called by hand now that there is a legend to lay out.
    f.view.resized();
    const auto blank = paintOf(f.view);
    f.filters(false, 100.0, 24, false, 8000.0, 12);
    const auto off = paintOf(f.view);
    EXPECT_EQ(off.getPixelAt(10, 200), blank.getPixelAt(10, 200));

    // The high-pass's shade covers the left, except over the legend.
    f.filters(true, 2000.0, 24, false, 8000.0, 12);
    const auto on = paintOf(f.view);
    const auto item = f.view.legendAreas.at(0);
    EXPECT_NE(on.getPixelAt(10, 200), blank.getPixelAt(10, 200)) << "shaded";
    EXPECT_EQ(on.getPixelAt(item.getX() + 2, item.getY() + 1), blank.getPixelAt(item.getX() + 2, item.getY() + 1))
        << "the legend is left alone";
}

namespace {

// How far each channel of the pixel lies from the colour over the background.
int distance(juce::Colour pixel, juce::Colour expected)
{
    // The channels are promoted to int before the subtraction, so a darker pixel gives a negative
    // difference and not a wrapped one. Alpha is not compared.
    return std::max({ std::abs(pixel.getRed() - expected.getRed()), std::abs(pixel.getGreen() - expected.getGreen()),
                      std::abs(pixel.getBlue() - expected.getBlue()) });
}

// This has to equal the colour the view fills itself with, as the tint colours and the ink counts
// are both measured from it.
const juce::Colour background { 0xff16181d };

// The pixels in the area that stand out from the background more than a
// grid line does: text, curves and marks.
int inkedPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    // The right and bottom edges are exclusive. An area may reach beyond the image: JUCE returns
    // transparent black there, at most 29 from the background in a channel, which is below 40 and
    // not counted.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += distance(image.getPixelAt(x, y), background) > 40 ? 1 : 0;
    return n;
}

} // namespace

TEST(SpectrumView, TheSummingTintMarksCancellingInRedAndCoherentAddingInGreen)
{
    struct Row {
        double value;
        juce::Colour colour;
        float alpha; // 0: no tint
    };
    // The red rows fit an alpha of 0.05 per dB below -3, held between 0.05 and 0.3: -6 gives 3 *
    // 0.05 = 0.15, -3.5 is raised from 0.025 to 0.05, and -40 stays at 0.3. Both -3 and 1.5
    // themselves are still untinted.
    const Row rows[] = {
        { -3.0, {}, 0.0f },
        { 1.5, {}, 0.0f },
        { -3.5, juce::Colour(0xffff0000), 0.05f },
        { -6.0, juce::Colour(0xffff0000), 0.15f },
        { -9.0, juce::Colour(0xffff0000), 0.3f },
        { -40.0, juce::Colour(0xffff0000), 0.3f },
        { 1.6, juce::Colour(0xff32cd32), 0.06f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        SpectrumView view;
        view.setSize(viewWidth, viewHeight);
        view.summing.assign(256, row.value);
        const auto expected = row.alpha == 0.0f ? background : background.overlaidWith(row.colour.withAlpha(row.alpha));
        // Blending may round a channel by one step, hence the tolerance.
        EXPECT_LE(distance(paintOf(view).getPixelAt(20, 60), expected), 1);
    }
}

TEST(SpectrumView, WithoutCurvesOnlyTheBackgroundTintGridAndHintAreDrawn)
{
    SpectrumView view;
    view.setSize(viewWidth, viewHeight);
    const auto plain = paintOf(view);
    view.legend = { { "mic1 SM57 (in1)", juce::Colours::white, false }, { "MIX", juce::Colours::white, false } };
    view.selectedEntry = 0;
    view.hoverX = 300.0f;
    view.hoverY = 20.0f;
    view.liveCurve.assign(256, -10.0);
    // Everything that depends on curves has now been set, so a single differing pixel would mean
    // that one of these parts is drawn without them.
    const auto fed = paintOf(view);
    int differing = 0;
    for (int y = 0; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            differing += fed.getPixelAt(x, y) != plain.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "no legend, readout or live curve";
    EXPECT_TRUE(view.legendAreas.empty());
    const juce::Rectangle<int> menu { 5, 3, 40, 26 }; // above the 0 dB line
    EXPECT_EQ(inkedPixels(plain, menu), 0) << "no menu button";
    EXPECT_GT(inkedPixels(plain, { 100, 125, 400, 20 }), 0) << "the hint";

    view.curves = { flat(-40.0, 0) };
    // A pointer left at x 300 could put its marks into the hint's area, which spans x 100 to 500.
    // The curve itself is at y 230, outside both areas.
    view.hoverX = -1.0f;
    EXPECT_GT(inkedPixels(paintOf(view), menu), 0) << "the menu button comes with the curves";
    EXPECT_EQ(inkedPixels(paintOf(view), { 100, 125, 400, 20 }), 0) << "and the hint goes";
}

TEST(SpectrumView, TheLegendWrapsIntoRowsEighteenApartFromFiftyPixelsIn)
{
    SpectrumView view;
    view.setSize(240, viewHeight);
    // The view lays out no legend while it has no curves, so one is needed here.
    view.curves = { flat(-40.0, 4) };
    for (const char* text : { "mic1 SM57 (in1)   Cap Edge 2.5cm", "mic2 ? (in2)", "mic3 MD421 (in3)", "mic4 R-121 (in4)",
                              "MIX" })
        view.legend.push_back({ text, juce::Colours::orange, false });
    view.selectedEntry = 4;
    paintOf(view);
    const auto& areas = view.legendAreas;
    ASSERT_EQ(areas.size(), 5u);
    // Rows begin at x 50, just right of the menu's click area, which ends at x 45. That leaves 184
    // px for a row, up to 6 px from the right edge.
    EXPECT_EQ(areas[0].getPosition(), juce::Point<int>(50, 5));
    int rows = 1;
    for (std::size_t i = 1; i < areas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(areas[i].getHeight(), 15);
        if (areas[i].getY() == areas[i - 1].getY()) {
            EXPECT_EQ(areas[i].getX(), areas[i - 1].getRight() + 4) << "items 4 px apart in a row";
            EXPECT_LE(areas[i].getRight(), 240 - 6);
        } else {
            EXPECT_EQ(areas[i].getY(), areas[i - 1].getY() + 18);
            EXPECT_EQ(areas[i].getX(), 50);
            ++rows;
        }
    }
    // Item widths depend on the font, so the number of rows has a lower bound and no exact value.
    EXPECT_GE(rows, 3);
    EXPECT_FLOAT_EQ(view.legendBottom, static_cast<float>(areas.back().getBottom()));
}

TEST(SpectrumView, TheReadoutFollowsTheMouseAndMovesLeftNearTheRightEdge)
{
    SpectrumView view;
    view.setSize(viewWidth, viewHeight);
    view.curves = { flat(-40.0, 0) };
    struct Row {
        float x;
        bool left;
    };
    for (const Row row : { Row { 400.0f, false }, Row { 470.0f, false }, Row { 480.0f, true }, Row { 590.0f, true } }) {
        SCOPED_TRACE(row.x);
        view.hoverX = row.x;
        view.hoverY = 100.0f;
        const auto image = paintOf(view);
        const int x = static_cast<int>(row.x);
        // Both areas keep 6 px away from the pointer, so nothing drawn in its own column counts as
        // text. The right one would end at x 596 for a pointer at 470 but at 606 for 480, beyond
        // the view, and there the readout has changed sides.
        const int right = inkedPixels(image, { x + 6, 7, 120, 14 });
        const int left = inkedPixels(image, { x - 126, 7, 120, 14 });
        EXPECT_EQ(left > 0, row.left);
        EXPECT_EQ(right > 0, !row.left);
        // The dot on the curve, in orange.
        EXPECT_LE(distance(image.getPixelAt(x, 230), juce::Colour(0xffff8a3d)), 1);
    }
}

TEST(SpectrumView, AClickPicksTheNearestCurveWithinNineDecibelsOrTheMenuOrALegendEntry)
{
    Fixture f;
    SpectrumView& view = f.view;
    view.curves = { flat(-20.0, 0), flat(-30.0, 1), flat(-60.0, 2) };
    // A hundred of 256 points reach to about x 234. Further right this curve has no level to
    // compare and must be passed over.
    view.curves[2].points.resize(100); // too short for the right half
    // The mouse level is (270 - y) / 5 - 48 dB.
    const auto yOf = [](double db) { return static_cast<float>(270.0 - 5.0 * (db + 48.0)); };
    struct Row {
        const char* name;
        float x;
        double db;
        std::optional<int> pick;
    };
    // The levels used lie at y 80 or lower on the screen, below the menu, and there is no legend
    // yet, so the curves alone decide. -11 dB falls exactly on y 85, which makes the 9 dB limit a
    // true test of below against equal.
    const Row rows[] = {
        { "on the first", 300.0f, -20.0, 0 },
        { "8.6 dB above the first", 300.0f, -11.4, 0 },
        { "exactly 9 dB above the first: not below 9", 300.0f, -11.0, std::nullopt },
        { "10 dB above the first", 300.0f, -10.0, std::nullopt },
        { "equally near two: the earlier", 300.0f, -25.0, 0 },
        { "nearer the second", 300.0f, -26.0, 1 },
        { "near the short curve, within its points", 10.0f, -58.0, 2 },
        { "near the short curve, past its points", 590.0f, -58.0, std::nullopt },
        { "left of the view counts as its edge", -20.0f, -21.0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        f.curvePicks.clear();
        view.mouseDown(eventAt(view, { row.x, yOf(row.db) }));
        EXPECT_EQ(f.curvePicks, row.pick ? std::vector { *row.pick } : std::vector<int> {});
    }

    f.curvePicks.clear();
    view.legend = { { "mic1", juce::Colours::orange, false }, { "MIX", juce::Colours::white, false } };
    paintOf(view);
    view.mouseDown(eventAt(view, view.legendAreas[1].getCentre().toFloat()));
    EXPECT_EQ(f.legendPicks, std::vector { 1 });
    // The menu's area runs from (5, 3) up to but not including (45, 43). This point is just
    // inside, and x 45 below is just outside.
    view.mouseDown(eventAt(view, { 44.9f, 42.9f }));
    ASSERT_EQ(f.menus.size(), 1u);
    // The callback gets the area in screen coordinates, not the view's own.
    EXPECT_EQ(f.menus[0], view.localAreaToGlobal(juce::Rectangle<int>(5, 3, 40, 40)));
    view.mouseDown(eventAt(view, { 45.0f, 42.0f }));
    EXPECT_EQ(f.menus.size(), 1u);
    EXPECT_TRUE(f.curvePicks.empty()) << "the menu and the legend take their clicks";
}

TEST(SpectrumView, TheLiveCurveEasesTowardEachNewCurveFromMinus120AfterAChangeOfLength)
{
    SpectrumView view;
    view.setLiveCurve({ -10.0, 0.0, -50.0 });
    // Each point moves four tenths of the way to its target: from -120 to -10 is 110, so the first
    // reaches -120 + 44 = -76. The expected values are written as the same sums because they are
    // compared exactly.
    EXPECT_EQ(view.liveCurve, (std::vector { -120.0 + 0.4 * 110.0, -120.0 + 0.4 * 120.0, -120.0 + 0.4 * 70.0 }));
    view.setLiveCurve({ -10.0, 0.0, -50.0 });
    // The second step starts from -76 and covers 0.4 of the remaining 66, ending at -49.6.
    EXPECT_NEAR(view.liveCurve[0], -76.0 + 0.4 * 66.0, 1e-9);
    view.setLiveCurve({ 0.0, 0.0 });
    EXPECT_EQ(view.liveCurve, (std::vector { -72.0, -72.0 })) << "a new length starts again";
    view.setLiveCurve({});
    EXPECT_TRUE(view.liveCurve.empty());
}
