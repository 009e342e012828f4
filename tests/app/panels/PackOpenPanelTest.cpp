// The panel over the window while a long job runs: its card's place at every
// window size, one cancel however often Escape is pressed, no key reaching the
// page underneath, and the bar following the job.

#include "app/panels/PackOpenPanel.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

using tarn::ui::PackOpenPanel;

TEST(PackOpenPanel, TheCardIsCentredAndItsChildrenSitWhereTheLayoutSays)
{
    struct Row {
        int width, height;
        int cardX, cardY; // negative when the window is narrower than the card
    };
    // Half of what the card leaves free goes on either side, and an odd pixel is dropped: (1040 -
    // 460) / 2 = 290 and (760 - 136) / 2 = 312, and 1041 x 761 gives the same place. At 400 wide
    // the result is (400 - 460) / 2 = -30, so the card runs out equally at both sides.
    const Row rows[] = { { 400, 300, -30, 82 }, { 1040, 760, 290, 312 }, { 1280, 880, 410, 372 },
                         { 1041, 761, 290, 312 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        PackOpenPanel panel;
        panel.setSize(row.width, row.height);
        EXPECT_EQ(PackOpenPanel::cardIn(row.width, row.height), juce::Rectangle<int>(row.cardX, row.cardY, 460, 136));
        const juce::Point<int> card { row.cardX, row.cardY };
        // The rectangles are written relative to the card, and adding the point moves them into
        // the panel's coordinates. The bar ends at 314 and the button spans 328 to 438, the
        // title's right edge.
        EXPECT_EQ(panel.title.getBounds(), juce::Rectangle<int>(22, 18, 416, 24) + card);
        EXPECT_EQ(panel.fileLabel.getBounds(), juce::Rectangle<int>(22, 46, 416, 20) + card);
        EXPECT_EQ(panel.bar.getBounds(), juce::Rectangle<int>(22, 89, 292, 10) + card);
        EXPECT_EQ(panel.cancelButton.getBounds(), juce::Rectangle<int>(328, 80, 110, 28) + card);
        // The card sits as far from the left edge as from the right.
        EXPECT_LE(std::abs(row.cardX - (row.width - (row.cardX + 460))), 1);
    }
}

// A page that counts the keys it gets, under the panel.
struct Page : juce::Component {
    int keys = 0;
    Page() { setWantsKeyboardFocus(true); }
    // Returning true stops the key here. A key that leaks is thus counted by the page or by the
    // window, not by both.
    bool keyPressed(const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
};

// The parent of page and panel. JUCE hands a key that a component declines to its parent, so this
// counter catches what the panel lets through.
struct Window : juce::Component {
    Page page;
    PackOpenPanel panel;
    int keys = 0;
    Window()
    {
        addAndMakeVisible(page);
        addChildComponent(panel);
        setSize(1040, 760);
    }
    void resized() override
    {
        page.setBounds(getLocalBounds());
        panel.setBounds(getLocalBounds());
    }
    bool keyPressed(const juce::KeyPress&) override
    {
        ++keys;
        return true;
    }
};

TEST(PackOpenPanel, EscapeCancelsOnceAndNoKeyReachesThePageUnderneath)
{
    // A second Escape may come after the first was handled or before any message ran between them.
    // Both must end in one cancel.
    for (const bool pumpBetween : { true, false }) {
        SCOPED_TRACE(pumpBetween ? "Escape, then Escape again later" : "Escape twice at once");
        Window window;
        test::ui::OnScreen shown(window);
        int cancels = 0;
        window.panel.onCancel = [&cancels] { ++cancels; };
        window.panel.begin("Opening the pack", "Blue Room.zip");
        window.panel.setVisible(true);
        window.panel.toFront(true);
        window.panel.grabKeyboardFocus();
        test::pump();

        for (const auto& key : { juce::KeyPress('a'), juce::KeyPress(juce::KeyPress::returnKey),
                                 juce::KeyPress('1', juce::ModifierKeys::ctrlModifier, 0) })
            test::ui::press(window.panel, key);
        EXPECT_EQ(window.page.keys + window.keys, 0);
        EXPECT_EQ(cancels, 0);

        // The Escapes enter through the native window, so they go wherever the focus is at that
        // moment. Without a peer none would be sent and the count of one below would fail.
        if (auto* peer = window.getPeer()) {
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
            if (pumpBetween)
                test::pump();
            peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        }
        // Gives a late second cancel time to arrive before the count is read.
        test::pumpUntil(nullptr, 50);
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(window.panel.cancelButton.isEnabled());
        EXPECT_EQ(window.panel.cancelButton.getButtonText(), "Stopping...");
        EXPECT_EQ(window.page.keys + window.keys, 0);

        // The next job starts with "Cancel" again; hidden, the panel takes no keys.
        window.panel.begin("Making the bundle", "Room_bundle.zip");
        EXPECT_TRUE(window.panel.cancelButton.isEnabled());
        EXPECT_EQ(window.panel.cancelButton.getButtonText(), "Cancel");
        window.panel.end();
        EXPECT_FALSE(window.panel.isVisible());
        window.page.grabKeyboardFocus();
        // The page's count was still zero, so one means that this key arrived and that none came
        // before it.
        test::ui::press(window.page, juce::KeyPress('a'));
        EXPECT_EQ(window.page.keys, 1);
    }
}

TEST(PackOpenPanel, TheBarRunsEndlesslyOrFollowsTheJobsFraction)
{
    PackOpenPanel panel;
    panel.begin("Opening the pack", "x.ferrowpack");
    // A juce::ProgressBar shows endless motion for a value outside 0 to 1, and a job begun without
    // a callback stays at -1.
    EXPECT_EQ(panel.progress, -1.0);

    // Captured by reference, so the test can move the job on after begin().
    double fraction = -1.0;
    panel.begin("Exporting the files", "/tmp/out", [&fraction] { return fraction; });
    EXPECT_EQ(panel.title.getText(), "Exporting the files");
    EXPECT_EQ(panel.fileLabel.getText(), "/tmp/out");
    fraction = 0.4;
    // Exact comparison works because the panel must take over the value unchanged. The wait is
    // needed as the panel picks it up later, not at the assignment.
    ASSERT_TRUE(test::pumpUntil([&] { return panel.progress == 0.4; }, 10000));
    fraction = 0.9;
    ASSERT_TRUE(test::pumpUntil([&] { return panel.progress == 0.9; }, 10000));
    panel.end();
    // A value the panel has not seen: if it still asked the job, progress would become 0.1 and not
    // -1.
    fraction = 0.1;
    test::pumpUntil(nullptr, 120);
    EXPECT_EQ(panel.progress, -1.0) << "an ended job is no longer followed";
}
