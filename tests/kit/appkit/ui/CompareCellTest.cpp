/*
 * Drives a compare cell with simulated mouse input and checks its layout, its callbacks and the
 * drags its registers accept. ShownCell puts a three-register cell on the screen and stores what
 * the callbacks report in vectors and counters, which the tests read afterwards. A press that
 * hardly moves ends as a selection; a longer one becomes a drag, which reports a move only when
 * dropped on another register. Mouse positions come from the buttons' own bounds, so the cell
 * needs its size before the first press.
 */
#include "kit/appkit/ui/CompareCell.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace korvex::appkit::chrome;

namespace {

// A cell of three registers on the screen, recording its callbacks.
struct ShownCell {
    ShownCell()
    {
        cell.setSize(cell.wantedWidth(), 34);
        cell.onSelect = [this](int i) { selected.push_back(i); };
        cell.onMove = [this](int from, int to) { moved.emplace_back(from, to); };
        cell.onRegisterMenu = [this](int i) { menus.push_back(i); };
        cell.onBack = [this] { ++backs; };
        cell.onForward = [this] { ++forwards; };
    }
    juce::Point<float> centreOf(int index)
    {
        // With three registers, register 1 spans x 82 to 108 and y 5 to 29, so its centre is (95,
        // 17).
        return cell.registerButton(index).getBounds().getCentre().toFloat();
    }
    // Presses on a register, moves by (dx, dy) and releases.
    void drag(int from, juce::Point<float> by)
    {
        mouse.dragFromTo(cell, centreOf(from), centreOf(from) + by);
        // The drag's image goes on a timer.
        EXPECT_TRUE(test::pumpUntil([this] { return !cell.isDragAndDropActive(); }, 10000));
    }

    // Declared before the window that shows it, so that it is destroyed after it.
    CompareCell cell { 3, ChromeTheme {} };
    test::ui::OnScreen shown { cell };
    test::ui::Mouse mouse;
    std::vector<int> selected, menus;
    std::vector<std::pair<int, int>> moved;
    int backs = 0, forwards = 0;
};

} // namespace

TEST(CompareCell, HoldsOneToEightRegistersInARow)
{
    // Counts outside 1 to 8 are brought to the nearer end.
    for (const auto& [asked, made] : { std::pair { -3, 1 }, { 0, 1 }, { 1, 1 }, { 8, 8 }, { 12, 8 } }) {
        CompareCell cell(asked, ChromeTheme {});
        ASSERT_EQ(cell.registerCount(), made) << asked;
        EXPECT_EQ(cell.wantedWidth(), 26 * made + 56);
        cell.setSize(cell.wantedWidth(), 34);
        EXPECT_EQ(cell.backButton().getBounds(), juce::Rectangle<int>(0, 5, 22, 24));
        EXPECT_EQ(cell.forwardButton().getBounds(), juce::Rectangle<int>(22, 5, 22, 24));
        // The registers fill the width right of x 56: for three they start at 56, 82 and 108, and
        // 108 + 26 is the wanted 134.
        for (int j = 0; j < made; ++j) {
            EXPECT_EQ(cell.registerButton(j).getBounds(), juce::Rectangle<int>(56 + 26 * j, 5, 26, 24));
            EXPECT_EQ(cell.registerButton(j).getButtonText(), juce::String::charToString(static_cast<juce::juce_wchar>('A' + j)));
        }
    }
}

TEST(CompareCell, ClicksSelectAndRightPressesAskForTheMenu)
{
    ShownCell s;
    s.mouse.click(s.cell, s.centreOf(2));
    s.mouse.click(s.cell, s.centreOf(1), test::ui::Mouse::right());
    s.mouse.click(s.cell, s.cell.backButton().getBounds().getCentre().toFloat());
    s.mouse.click(s.cell, s.cell.forwardButton().getBounds().getCentre().toFloat());
    // The right press on register 1 reaches the menu callback only; it selects nothing.
    EXPECT_EQ(s.selected, std::vector<int> { 2 });
    EXPECT_EQ(s.menus, std::vector<int> { 1 });
    EXPECT_EQ(s.backs, 1);
    EXPECT_EQ(s.forwards, 1);

    s.cell.setActive(1);
    EXPECT_TRUE(s.cell.registerButton(1).getToggleState());
    EXPECT_FALSE(s.cell.registerButton(2).getToggleState());
}

TEST(CompareCell, ASixPixelMoveIsAClickAndSevenStartADrag)
{
    ShownCell s;
    s.drag(1, { 0.0f, 6.0f });
    EXPECT_EQ(s.selected, std::vector<int> { 1 });
    // From y 17 the pointer goes to 24, still inside the register, so the drag ends on its own
    // source.
    s.drag(1, { 0.0f, 7.0f });
    EXPECT_EQ(s.selected, std::vector<int> { 1 }) << "a drag's release is no click";
    EXPECT_TRUE(s.moved.empty()) << "dropped on no other register";
    EXPECT_FALSE(s.cell.registerButton(1).isDown());
}

TEST(CompareCell, DraggingARegisterOntoAnotherMovesIt)
{
    ShownCell s;
    // The difference of the centres is (-26, 0), one register to the left.
    s.drag(1, s.centreOf(0) - s.centreOf(1)); // "B" onto "A"
    EXPECT_EQ(s.moved, (std::vector<std::pair<int, int>> { { 1, 0 } }));
    EXPECT_FALSE(s.cell.registerButton(0).isDragOver());

    // From (69, 17) to (72, 26) is about 9.5 px, enough for a drag, yet still inside register 0.
    s.drag(0, { 3.0f, 9.0f }); // "A" onto itself
    EXPECT_EQ(s.moved.size(), 1u);
    EXPECT_TRUE(s.selected.empty());
}

TEST(CompareCell, RegistersRefuseForeignDrags)
{
    CompareCell cell(3, ChromeTheme {});
    auto& b = cell.registerButton(1);
    const auto offer = [&](const juce::var& description) {
        // There is no source component and no position, so the answer can rest on the description
        // alone.
        return b.isInterestedInDragSource({ description, nullptr, {} });
    };
    EXPECT_TRUE(offer("korvex.appkit.chrome/register:0"));
    EXPECT_TRUE(offer("korvex.appkit.chrome/register:2"));
    EXPECT_FALSE(offer("korvex.appkit.chrome/register:1")) << "its own";
    // A missing or non-numeric index must not be read as 0, as String::getIntValue would do, or
    // register B would take it for a drag of register A.
    for (const juce::var& other : { juce::var("korvex.appkit.chrome/register:"), juce::var("korvex.appkit.chrome/register:x"),
                                    juce::var("korvex.appkit.chrome/register:-1"), juce::var("other/register:0"),
                                    juce::var(0), juce::var() })
        EXPECT_FALSE(offer(other)) << other.toString();
}
