// The small widgets' own rules: the readiness line's font and clicks, the
// session list's delete strip, enableWithReason and the problems panel.

#include "app/pages/CaptureWidgets.h"
#include "app/panels/ProblemsPanel.h"
#include "app/pages/SessionList.h"
#include "app/widgets/Widgets.h"

#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

namespace {

// A mouse event on the component at the point, as its own handlers get it.
juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    // The press is given the same place and time as the event, so position alone never makes it a
    // drag; the dragged flag decides that.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, now, at, now, 1, dragged);
}

// Steps 0 and 2 done, 1 and 3 not yet.
void fill(ReadyLine& line, int width)
{
    line.names = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
    line.ok = { true, false, true, false };
    line.setSize(width, 24);
}

} // namespace

TEST(ReadyLine, TheFontShrinksByHalvesUntilTheStepsFitButNeverBelowEleven)
{
    // Measures the steps on a line of width 0, as stepsWidth depends on the names and the font but
    // not on the component's size. Rounding up gives the smallest whole width in which the steps
    // fit.
    const auto width = [](float height) {
        ReadyLine line;
        fill(line, 0);
        return static_cast<int>(std::ceil(line.stepsWidth(juce::Font(height))));
    };
    struct Row {
        const char* name;
        int width;
        float height;
    };
    // Widths come from measured text and not from constants, so the rows hold with whatever font
    // the machine has. One pixel less than 11.5 needs gives 11, and at 40 the height stays 11
    // although the steps do not fit.
    const Row rows[] = {
        { "room for the largest", width(14.5f) + 50, 14.5f },
        { "just room for 14.5", width(14.5f), 14.5f },
        { "room for 12 but not 12.5", width(12.0f), 12.0f },
        { "too narrow for 11.5", width(11.5f) - 1, 11.0f },
        { "far too narrow", 40, 11.0f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReadyLine line;
        fill(line, row.width);
        EXPECT_FLOAT_EQ(line.fittedFont().getHeight(), row.height);
    }
    EXPECT_GT(getTextWidth(juce::Font(14.0f), "a  "), getTextWidth(juce::Font(14.0f), "a")) << "white space counts";
}

TEST(ReadyLine, OnlyAStepNotDoneTakesTheHandAndAClick)
{
    ReadyLine line;
    // Wide enough for the steps at the largest font, so that none is cut off.
    fill(line, 2000);
    std::vector<int> clicked;
    line.onStepClicked = [&clicked](int step) { clicked.push_back(step); };
    const auto areas = line.itemAreas(line.fittedFont());
    EXPECT_FLOAT_EQ(areas[0].getX(), 0.0f);
    EXPECT_GT(areas[1].getX(), areas[0].getRight()) << "the separator lies between";
    const auto middleOf = [&areas](int step) { return areas[static_cast<std::size_t>(step)].getCentre(); };

    line.mouseMove(mouseAt(line, middleOf(0)));
    EXPECT_EQ(line.hovered, -1) << "a done step";
    EXPECT_EQ(line.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::NormalCursor));
    line.mouseMove(mouseAt(line, middleOf(1)));
    EXPECT_EQ(line.hovered, 1);
    EXPECT_EQ(line.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));

    // Four releases and one click: a done step, a drag on an open one and a point just past the
    // last step are ignored, and only the last release reports step 3.
    line.mouseUp(mouseAt(line, middleOf(0)));
    line.mouseUp(mouseAt(line, middleOf(3), true));
    line.mouseUp(mouseAt(line, { areas[3].getRight() + 1.0f, 12.0f }));
    line.mouseUp(mouseAt(line, middleOf(3)));
    EXPECT_EQ(clicked, std::vector<int> { 3 }) << "not a done step, a drag or beside the steps";

    line.message = "Open a session first.";
    // The point is the one that gave step 1 above, so only the message can have changed the
    // answer.
    EXPECT_EQ(line.stepAt(middleOf(1)), -1) << "a message stands in place of the steps";
}

TEST(SessionList, TheLast28PixelsDeleteEvenTheCurrentRowWhoseBodyDoesNothing)
{
    SessionList list;
    list.rows = { { "Open one", "2024-05-01", true }, { "Another", "2024-04-30", false } };
    list.setSize(300, 200);
    // The rows were assigned directly, and a ListBox learns of a new row count only through
    // updateContent.
    list.list.updateContent();
    std::vector<std::string> calls;
    list.onOpen = [&calls](int row) { calls.push_back("open " + std::to_string(row)); };
    list.onDelete = [&calls](int row) { calls.push_back("delete " + std::to_string(row)); };
    // First x of the delete strip. The strip includes it, so edge - 1 still belongs to the row's
    // body.
    const float edge = static_cast<float>(list.list.getVisibleRowWidth() - 28);
    // Makes sure that x = 10 below lies well inside the body.
    ASSERT_GT(edge, 100.0f);
    struct Row {
        int row;
        float x;
        const char* call; // empty: none
    };
    // Row 0 is the current one: its body is silent but its strip still deletes. Rows 2 and -1 do
    // not exist, and a click there must call nothing, even in the strip.
    const Row rows[] = {
        { 0, 10.0f, "" },           { 0, edge - 1.0f, "" },      { 0, edge, "delete 0" },
        { 1, 10.0f, "open 1" },     { 1, edge + 20.0f, "delete 1" }, { 2, 10.0f, "" },
        { -1, edge, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.row) + " at " + std::to_string(row.x));
        calls.clear();
        list.listBoxItemClicked(row.row, mouseAt(list, { row.x, 10.0f }));
        EXPECT_EQ(calls, std::string(row.call).empty() ? std::vector<std::string> {} : std::vector<std::string> { row.call });
    }
    // The delete clicks only called onDelete; removing a row is left to whoever handles it.
    EXPECT_EQ(list.getNumRows(), 2);
}

TEST(EnableWithReason, DisabledShowsItsReasonFaded)
{
    struct Row {
        bool enabled;
        const char* reason;
        float alpha;
        const char* tooltip;
    };
    const Row rows[] = {
        { false, "Capture a take first", 0.45f, "Capture a take first" },
        { false, "", 0.45f, "" },
        { true, "Capture a take first", 1.0f, "" },
    };
    // One button goes through all the rows, so the last one also shows that enabling clears the
    // earlier fading and does not bring a tooltip.
    juce::TextButton button;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.enabled) + " " + row.reason);
        enableWithReason(button, row.enabled, row.reason);
        EXPECT_EQ(button.isEnabled(), row.enabled);
        EXPECT_NEAR(button.getAlpha(), row.alpha, 1.0f / 255.0f) << "alpha is kept in eight bits";
        EXPECT_EQ(button.getTooltip(), row.tooltip);
    }
}

TEST(ProblemsPanel, CopyTakesTheLinesAndOkEndsTheDialogWithZero)
{
    // Created with new because the dialog below takes it over through setOwned and deletes it when
    // it closes. The panel must not be used after that.
    auto* panel = new ProblemsPanel({ "Mic A has no model", "Mic A and Mic C share input 2: give each its own" });
    EXPECT_EQ(panel->getWidth(), 480);
    EXPECT_EQ(panel->getHeight(), 150) << "two lines: the smallest height";
    // Puts other text there first, so that a clipboard already holding these lines cannot pass the
    // check.
    juce::SystemClipboard::copyTextToClipboard("something else");
    panel->copy.triggerClick();
    const juce::String joined = "Mic A has no model\nMic A and Mic C share input 2: give each its own";
    // triggerClick posts the click as a message, so nothing is copied until the message loop has
    // run.
    EXPECT_TRUE(test::pumpUntil([&] { return juce::SystemClipboard::getTextFromClipboard() == joined; }, 5000));

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(panel);
    options.dialogTitle = "Ferrow";
    // The window deletes itself when dismissed; the SafePointer then turns null, which is what the
    // wait below looks for.
    juce::Component::SafePointer<juce::DialogWindow> dialog(options.launchAsync());
    ASSERT_NE(dialog, nullptr);
    // Starts at a value that OK does not give, so the 0 at the end proves that the callback ran.
    int result = -1;
    juce::ModalComponentManager::getInstance()->attachCallback(
        dialog, juce::ModalCallbackFunction::create([&result](int r) { result = r; }));
    panel->ok.triggerClick();
    EXPECT_TRUE(test::pumpUntil([&] { return dialog == nullptr; }, 5000));
    EXPECT_EQ(result, 0);
}
