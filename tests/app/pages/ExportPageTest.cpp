/*
 * Builds the export page in its various states and compares bounds, texts and choices with fixed
 * numbers, then drives the list of held-back takes through its click, lock and release. Layout
 * tests put visibility, preview text and rows in place before setSize, because the layout it runs
 * reads them. Clicks and focus changes go through the message queue, so test::pump has to run
 * before their results are checked. The gate list's fixture supplies the clock and the
 * mouse-button state, which lets a test move time by hand and call timerCallback itself.
 */
#include "app/pages/ExportTab.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

using Rect = juce::Rectangle<int>;

namespace {

// The status line's height for its text at the label's width: the text laid
// out in the label's font, plus one font height, plus the label's borders.
int statusTextHeight(const ExportTab& page, int width)
{
    const auto& label = page.statusLabel;
    juce::AttributedString text(label.getText());
    text.setFont(label.getFont());
    juce::TextLayout layout;
    // The text wraps inside the label's borders, so they come off the width here and go back onto
    // the height below.
    layout.createLayout(text, static_cast<float>(width - label.getBorderSize().getLeftAndRight()));
    return static_cast<int>(std::ceil(layout.getHeight() + label.getFont().getHeight()))
        + label.getBorderSize().getTopAndBottom();
}

// Joins without a trailing newline, so n copies give exactly n lines of text.
juce::String lines(int n, const juce::String& line)
{
    juce::StringArray all;
    for (int i = 0; i < n; ++i)
        all.add(line);
    return all.joinIntoString("\n");
}

// Sends one key press per character, so the editor's filter and length limit meet each character
// in turn, as with real typing. The editor must already have the keyboard focus.
void typeInto(juce::TextEditor& editor, const juce::String& text)
{
    for (int i = 0; i < text.length(); ++i)
        test::ui::press(editor, juce::KeyPress(text[i], {}, text[i]));
}

} // namespace

// What stands at the top is the same in every state; only its width follows
// the page (a field cut at the right edge).
TEST(ExportPage, TheEditorsAndTickBoxesStandInTheirRows)
{
    for (const int width : { 1040, 600 }) {
        SCOPED_TRACE(width);
        ExportTab page;
        page.setSize(width, 760);
        EXPECT_EQ(page.authorLabel.getBounds(), Rect(12, 12, 58, 26));
        EXPECT_EQ(page.authorEditor.getBounds(), Rect(78, 12, 300, 26));
        EXPECT_EQ(page.codeLabel.getBounds(), Rect(394, 12, 40, 26));
        EXPECT_EQ(page.codeEditor.getBounds(), Rect(434, 12, 90, 26));
        EXPECT_EQ(page.cabLabel.getBounds(), Rect(540, 12, 34, 26));
        // At width 600 the right margin stands at 588, which leaves 588 - 574 = 14 of the field's
        // full 170.
        EXPECT_EQ(page.cabEditor.getBounds(), Rect(574, 12, width == 1040 ? 170 : 14, 26));
        EXPECT_EQ(page.perMic.getBounds(), Rect(12, 96, 130, 24));
        EXPECT_EQ(page.blend.getBounds(), Rect(152, 96, 200, 24));
        EXPECT_EQ(page.raw.getBounds(), Rect(362, 96, width - 12 - 362, 24));
        // The boxes touch: each x is the previous x plus its width, as in 252 + 92 = 344. The
        // rates below follow the same rule, 12 + 104 = 116.
        const int lengthX[] = { 12, 92, 172, 252, 344 };
        const int lengthW[] = { 80, 80, 80, 92, 92 };
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(page.lengths[i].getBounds(), Rect(lengthX[i], 128, lengthW[i], 24)) << i;
        const int rateX[] = { 12, 116, 212 };
        const int rateW[] = { 104, 96, 96 };
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(page.rates[i].getBounds(), Rect(rateX[i], 160, rateW[i], 24)) << i;
    }
}

TEST(ExportPage, LaysOutThePreviewActionsRevealStatusAndListByState)
{
    // The state does not settle the preview: its text is set whenever previewHeight is above 0, so
    // a heldBack row can have one too.
    enum State { plain, fiveLines, bundleHidden, revealShown, heldBack };
    struct Row {
        int width, height;
        State state;
        // The preview, intro and rig line's top; the three action strips'
        // tops (-1: hidden) and the height of the last; the reveal button's top.
        int previewHeight, rigTop;
        int files, bundle, pack, packHeight;
        int revealTop;
        int statusTop;
    };
    // In the plain row each action strip is 36 high with a gap of 6, giving 228, 270 and 312; the
    // last ends at 348 and the status starts 10 below, at 358. A hidden bundle strip closes up, so
    // the pack moves to 270 and the status to 316. The preview pushes everything under it down by
    // its 106, and the reveal button pushes the status down by 36.
    const Row rows[] = {
        { 1040, 760, plain, 0, 198, 228, 270, 312, 36, -1, 358 },
        { 1040, 760, fiveLines, 106, 304, 334, 376, 418, 36, -1, 464 },
        { 1040, 760, bundleHidden, 0, 198, 228, -1, 270, 36, -1, 316 },
        { 1040, 760, revealShown, 0, 198, 228, 270, 312, 36, 358, 394 },
        { 1040, 760, heldBack, 0, 198, 228, 270, 312, 36, -1, 358 },
        { 1280, 880, plain, 0, 198, 228, 270, 312, 36, -1, 358 },
        { 1280, 880, fiveLines, 106, 304, 334, 376, 418, 36, -1, 464 },
        { 1280, 880, revealShown, 0, 198, 228, 270, 312, 36, 358, 394 },
        { 1280, 880, heldBack, 106, 304, 334, 376, 418, 36, -1, 464 },
        // The page's least size: the pack's strip is cut at the foot's room.
        { 600, 400, plain, 0, 198, 228, 270, 312, 24, -1, 336 },
        { 600, 400, bundleHidden, 0, 198, 228, -1, 270, 36, -1, 316 },
        { 600, 400, heldBack, 0, 198, 228, 270, 312, 24, -1, 336 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + " state "
                     + std::to_string(row.state));
        ExportTab page;
        if (row.previewHeight > 0)
            page.namesPreview.setText("Files will be named:\nA-Cab-SM57-A.wav\nA-Cab-SM57-B.wav\n"
                                      + juce::String::fromUTF8("\xe2\x80\xa6") + "\nA-Cab-MIX-Main.wav",
                                      juce::dontSendNotification);
        page.bundleButton.setVisible(row.state != bundleHidden);
        page.revealButton.setVisible(row.state == revealShown);
        if (row.state == heldBack)
            page.gateList.setRows({ { "Take 1: could not be read", false, {} },
                                    { "Take 2: no rig was described when it was shot", true, {} } });
        // Runs the layout with the state above already in place. The status text comes afterwards,
        // so the heights checked for heldBack hold only if a new text lays the page out again.
        page.setSize(row.width, row.height);
        // A long status text once the list has rows: it must still leave the list its room.
        page.statusLabel.setText(lines(row.state == heldBack ? 40 : 3, "a line of the status"),
                                 juce::dontSendNotification);

        const int inner = row.width - 24;
        // The lower edge for the strips, status and list: a margin of 12 and 52 for the foot. At
        // height 760 it is 696; at 400 it is 336, which leaves the pack's strip at 312 just 24.
        const int bottom = row.height - 12 - 52;
        EXPECT_EQ(page.foot.getBounds(), Rect(28, row.height - 56, row.width - 56, 40));
        EXPECT_EQ(page.namesPreview.getBounds(), Rect(12, 42, inner, row.previewHeight));
        // The gap of 4 under the preview stays even when the preview is empty and has no height.
        EXPECT_EQ(page.intro.getBounds(), Rect(12, 46 + row.previewHeight, inner, 40));
        EXPECT_EQ(page.rigLine.getBounds(), Rect(12, row.rigTop, inner, 22));
        const int tops[] = { row.files, row.bundle, row.pack };
        juce::Button* buttons[] = { &page.filesButton, &page.bundleButton, &page.packButton };
        // A hidden strip's bounds are not checked, since only its effect on the strips below
        // matters. The pack is the only one whose height varies: 24 less 4 makes its button 20
        // high on the smallest page.
        for (std::size_t i = 0; i < 3; ++i) {
            if (tops[i] < 0)
                continue;
            const int h = (i == 2 ? row.packHeight : 36) - 4;
            EXPECT_EQ(buttons[i]->getBounds(), Rect(12, tops[i] + 2, 200, h)) << "action " << i;
            EXPECT_EQ(page.choiceTexts[i].getBounds(), Rect(226, tops[i] + 2, row.width - 12 - 226, h))
                << "action " << i;
        }
        if (row.revealTop >= 0) {
            EXPECT_EQ(page.revealButton.getBounds(), Rect(12, row.revealTop + 2, 200, 28));
        }

        const auto status = page.statusLabel.getBounds();
        const auto list = page.gateViewport.getBounds();
        EXPECT_EQ(status.getY(), row.statusTop);
        // Without rows the list has no height and the status takes all the room, however short its
        // text is.
        if (row.state != heldBack) {
            EXPECT_EQ(status.getBottom(), bottom) << "without rows the status reaches the foot";
            EXPECT_EQ(list.getHeight(), 0);
        } else {
            // The status gets its text's height but must leave 52 for the list. At 1040x760 the
            // room is 696 - 358 = 338, so forty lines are cut to 286. At 600x400 the room is 0,
            // and the max keeps 0 - 52 from becoming a negative height.
            const int room = bottom - row.statusTop;
            EXPECT_EQ(status.getHeight(), std::max(0, std::min(statusTextHeight(page, inner), room - 52)));
            EXPECT_EQ(list, Rect(12, status.getBottom(), inner, bottom - status.getBottom()));
            EXPECT_GE(list.getHeight(), std::min(52, room));
            // The scroll bar's width is always set aside, and the rows wrap at what remains. The
            // content may be taller than the viewport, which then scrolls.
            const int listWidth = list.getWidth() - page.gateViewport.getScrollBarThickness();
            EXPECT_EQ(page.gateList.getBounds(), Rect(0, 0, listWidth, page.gateList.contentHeight(listWidth)));
        }
    }
}

TEST(ExportPage, AShortStatusWithRowsTakesItsTextsHeightAndEveryNewTextLaysThePageOut)
{
    ExportTab page;
    // One row is enough to make the status follow its text; with none it would stretch to the foot
    // and the height check below would fail.
    page.gateList.setRows({ { "Take 1: could not be read", false, {} } });
    page.setSize(1040, 760);
    for (const int n : { 1, 2, 5 }) {
        SCOPED_TRACE(n);
        const auto text = lines(n, "Held back from export (1): each take below says why.");
        // No listener is notified, yet the tooltip and the layout must both follow the new text at
        // once. The 1016 below is the page's 1040 less its two margins of 12.
        page.statusLabel.setText(text, juce::dontSendNotification);
        EXPECT_EQ(page.statusLabel.getTooltip(), text);
        EXPECT_EQ(page.statusLabel.getHeight(), statusTextHeight(page, 1016));
        EXPECT_EQ(page.gateViewport.getY(), page.statusLabel.getBottom());
    }
}

TEST(ExportPage, TheTicksStartAtTheirDefaultsAndTheSelectionReadsThem)
{
    ExportTab page;
    auto s = page.selection();
    EXPECT_TRUE(s.perMic && s.blend && !s.raw);
    EXPECT_TRUE(!s.samples1024 && s.samples2048 && !s.samples4096 && !s.ms200 && s.ms500);
    EXPECT_TRUE(s.khz44 && s.khz48 && s.khz96);
    // The ticks change without notification, so selection() has to read the boxes themselves when
    // called. By index, lengths[0] answers for samples1024 and rates[1] for khz48.
    page.raw.setToggleState(true, juce::dontSendNotification);
    page.lengths[0].setToggleState(true, juce::dontSendNotification);
    page.rates[1].setToggleState(false, juce::dontSendNotification);
    page.blend.setToggleState(false, juce::dontSendNotification);
    s = page.selection();
    EXPECT_TRUE(s.raw && s.samples1024 && !s.khz48 && !s.blend && s.khz44 && s.perMic);
    EXPECT_EQ(page.authorEditor.getText(), "Vorlane");
    EXPECT_FALSE(page.revealButton.isVisible());
    EXPECT_TRUE(page.gateViewport.isVisible());
}

TEST(ExportPage, TheCodeAndCabEditorsRefuseWhatTheyDoNotTake)
{
    ExportTab page;
    page.setSize(1040, 760);
    // A component can take the keyboard focus only while it is showing, so the page needs a window
    // before anything is typed.
    test::ui::OnScreen screen(page);
    struct Row {
        juce::TextEditor* editor;
        juce::String typed, kept;
    };
    // A refused character is dropped and typing goes on: "V-L_9 x" keeps V, L, 9 and x, with their
    // case unchanged. The cab field also takes the hyphen, and stops at 32 characters, so the "c"
    // after sixteen "ab" is lost.
    const Row rows[] = {
        { &page.codeEditor, "ABCD1234X", "ABCD1234" }, // a ninth character
        { &page.codeEditor, "V-L_9 x", "VL9x" },       // anything but letters and digits
        { &page.cabEditor, "OR412-V30_x.y", "OR412-V30xy" },
        { &page.cabEditor, juce::String::repeatedString("ab", 16) + "c", juce::String::repeatedString("ab", 16) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // The page is shared by all rows, so text left from the previous row would count towards
        // the length limit.
        row.editor->setText({}, false);
        row.editor->grabKeyboardFocus();
        test::pump();
        ASSERT_TRUE(row.editor->hasKeyboardFocus(true));
        typeInto(*row.editor, row.typed);
        EXPECT_EQ(row.editor->getText(), row.kept);
    }
}

TEST(ExportPage, TheRevealButtonShowsWhatTheLastExportWroteInItsFolder)
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // The test does not create this file; what it expects to be opened is the parent folder.
    const auto file = dir.getChildFile("export.zip");
    struct Row {
        const char* name;
        juce::File target;
        std::error_code failure;
        std::vector<std::string> opened;
        juce::String status;
    };
    // An empty target opens nothing and leaves the status empty. A missing opener gets a message
    // of its own, while another error is reported with the system's text for it.
    const Row rows[] = {
        { "nothing written yet", {}, {}, {}, "" },
        { "a folder", dir, {}, { dir.getFullPathName().toStdString() }, "" },
        { "a file: its folder", file, {}, { dir.getFullPathName().toStdString() }, "" },
        { "no opener", dir, std::make_error_code(std::errc::no_such_file_or_directory),
          { dir.getFullPathName().toStdString() },
          "The folder could not be shown: no program to show folders was found (xdg-open)." },
        { "the opener refused", dir, std::make_error_code(std::errc::permission_denied),
          { dir.getFullPathName().toStdString() },
          "The folder could not be shown: " + juce::String(std::strerror(EACCES)) + "." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExportTab page;
        std::vector<std::string> opened;
        // Stands in for the real opener: it records the folder and returns the row's error, so no
        // file manager starts.
        page.openFolder = [&](const std::string& folder) {
            opened.push_back(folder);
            return row.failure;
        };
        page.lastTarget = row.target;
        page.revealButton.setVisible(true);
        // triggerClick only posts the click; the handler runs in the pump that follows.
        page.revealButton.triggerClick();
        test::pump();
        EXPECT_EQ(opened, row.opened);
        EXPECT_EQ(page.statusLabel.getText(), row.status);
    }
}

// The gate list, with its clock and the mouse buttons in the test's hands.
class GateList : public ::testing::Test {
protected:
    std::uint32_t now = 1000;
    bool held = false;
    std::vector<std::int64_t> asked;

    std::unique_ptr<ExportGateList> make()
    {
        // Both seams read the fixture's fields through this, so changing now or held takes effect
        // at the list's next look. The list must not outlive the fixture.
        auto list = std::make_unique<ExportGateList>(
            ExportGateList::Seams { [this] { return now; }, [this] { return held; } });
        list->onUseCurrentRig = [this](tarn::library::Id<tarn::library::TakeTag> take) {
            asked.push_back(take.value);
        };
        // Only the width matters here, since setRows sets the height from the wrapped rows.
        list->setSize(600, 10);
        list->setRows(twoRows());
        return list;
    }

    // Only the second row's flag is true, so only it gets a box. Index 1 is thus the box to click,
    // and 2 the id expected in asked.
    static std::vector<ExportGateList::Row> twoRows()
    {
        return { { "Take 1: could not be read", false, tarn::library::Id<tarn::library::TakeTag>(1) },
                 { "Take 2: the rig it was shot with does not state tweeter", true,
                   tarn::library::Id<tarn::library::TakeTag>(2) } };
    }

    // True only when every box is enabled. Rows without a box are skipped, so a list with no boxes
    // also gives true.
    static bool boxesEnabled(ExportGateList& list)
    {
        bool enabled = true;
        for (std::size_t i = 0; i < list.rows().size(); ++i)
            if (auto* box = list.box(i))
                enabled = enabled && box->isEnabled();
        return enabled;
    }

    // How long the tests expect the lock to last, in milliseconds. It is taken from JUCE's
    // double-click timeout, so it follows the platform's setting and outlasts the second click.
    static int lockTime() { return juce::MouseEvent::getDoubleClickTimeout() + 150; }
};

TEST_F(GateList, RowsTakeTheirWrappedTextsHeightAndTheBoxStandsAtTheRight)
{
    ExportGateList list;
    const float h = juce::Font(13.0f).getHeight();
    struct Row {
        ExportGateList::Row row;
        int height;
    };
    // A row is its text's height plus 12, and at least 26: one line gives 13 + 12 = 25 and is
    // raised to 26, three lines give 39 + 12 = 51. The box does not change the height.
    const Row rows[] = {
        { { "Take 1: could not be read", false, {} }, 26 },
        { { "Take 2: could not be read", true, {} }, 26 },
        { { "one\ntwo\nthree", false, {} }, static_cast<int>(std::ceil(3 * h)) + 12 },
        { { "one\ntwo\nthree", true, {} }, static_cast<int>(std::ceil(3 * h)) + 12 },
    };
    std::vector<ExportGateList::Row> all;
    int total = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(ExportGateList::rowHeight(row.row, 600), row.height) << row.row.text;
        all.push_back(row.row);
        total += row.height;
    }
    list.setSize(600, 1);
    list.setRows(all);
    EXPECT_EQ(list.contentHeight(600), total);
    EXPECT_EQ(list.getHeight(), total);
    EXPECT_EQ(list.box(0), nullptr);
    EXPECT_EQ(list.label(0).getBounds(), Rect(0, 0, 600, 26));
    ASSERT_NE(list.box(1), nullptr);
    // The box takes the right 210 of 600 and the label the 390 before it. Its row starts at 26,
    // and it is inset by 2 above and below.
    EXPECT_EQ(list.box(1)->getBounds(), Rect(390, 28, 210, 22));
    EXPECT_EQ(list.label(1).getBounds(), Rect(0, 26, 390, 26));
    EXPECT_EQ(list.box(1)->getButtonText(), "Shot with the current rig");
    EXPECT_EQ(list.label(2).getTooltip(), "one\ntwo\nthree");
}

TEST_F(GateList, ADoubleClickOnABoxAsksOnce)
{
    auto list = make();
    test::ui::OnScreen screen(*list);
    test::ui::Mouse mouse;
    auto* box = list->box(1);
    ASSERT_NE(box, nullptr);
    const auto at = test::ui::Mouse::centreOf(*box);
    // The first click asks for take 2 and starts the lock; the second one falls on a disabled box
    // and must add nothing to asked.
    mouse.click(*box, at);
    mouse.click(*box, at);
    test::pump();
    EXPECT_EQ(asked, std::vector<std::int64_t> { 2 });
    EXPECT_TRUE(list->locked());
    EXPECT_FALSE(box->isEnabled());

    // A box that is somehow clicked during the lock is unticked and asks nothing.
    box->setToggleState(false, juce::dontSendNotification);
    // Enabled by hand because a disabled button ignores triggerClick. The click ticks the box, so
    // the handler has to take the tick back as well as ask nothing.
    box->setEnabled(true);
    box->triggerClick();
    test::pump();
    EXPECT_FALSE(box->getToggleState());
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(GateList, TheLockLastsWhileAButtonIsHeldAndEndsAtTheFirstPollAfter)
{
    struct Row {
        const char* name;
        std::uint32_t start;
    };
    // At 0xffffff00 the counter is 256 ms short of wrapping. With a lock of 550 ms the end wraps
    // round to 294, so a plain now >= end would already hold at the start and drop the lock at
    // once.
    for (const auto& row : { Row { "plain", 1000 }, Row { "the counter wraps during the lock", 0xffffff00u } }) {
        SCOPED_TRACE(row.name);
        now = row.start;
        auto list = make();
        list->box(1)->triggerClick();
        test::pump();
        ASSERT_TRUE(list->locked());

        // One millisecond short of the end. The unsigned sum wraps as the clock itself does, so
        // the same steps serve both rows.
        now = row.start + static_cast<std::uint32_t>(lockTime()) - 1;
        list->timerCallback();
        EXPECT_TRUE(list->locked()) << "before its end";

        // New rows during the lock come disabled.
        list->setRows(twoRows());
        EXPECT_FALSE(boxesEnabled(*list));

        // The time is well past the end, so from here on only the held button keeps the lock.
        now = row.start + static_cast<std::uint32_t>(lockTime()) + 500;
        held = true;
        list->timerCallback();
        EXPECT_TRUE(list->locked()) << "a button held";
        EXPECT_FALSE(boxesEnabled(*list));

        // The clock is not moved: the first poll that finds no button held must release the lock,
        // enable the boxes and stop the timer.
        held = false;
        list->timerCallback();
        EXPECT_FALSE(list->locked());
        EXPECT_TRUE(boxesEnabled(*list));
        EXPECT_FALSE(list->isTimerRunning());
    }
}

TEST_F(GateList, AListDeletedBeforeItsPostedCallAsksNothing)
{
    auto list = make();
    // The click itself: the box ticks, then its handler runs.
    auto* box = list->box(1);
    box->setToggleState(true, juce::dontSendNotification);
    // Called directly, so the lock starts at once while the question to the owner is still waiting
    // in the message queue. A pump before the reset would deliver it.
    box->onClick();
    ASSERT_TRUE(list->locked());
    // The box pointer dies with the list. The call still queued must notice that the list is gone
    // and do nothing when the pump reaches it.
    list.reset();
    test::pump();
    EXPECT_TRUE(asked.empty());
}
