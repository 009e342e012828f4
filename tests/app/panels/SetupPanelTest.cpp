/*
 * Checks that the setup panel draws what it is given and reports what the user picks. A test fills
 * a SetupPanel::View, hands it to show(), and reads back bounds, texts and toggle states. Choices
 * go the other way, through the callbacks, and the panel's selection waits for the next view. The
 * pickers are driven through popupAnswer(), the function that takes a menu's result, so most tests
 * need no open menu. Clicks made with triggerClick() arrive as messages, so test::pump() must run
 * before their effect is read.
 */
#include "app/panels/SetupPanel.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarn::ui::DevicePicker;
using tarn::ui::SetupPanel;

namespace {

// The names count from 1 and the indices in the view from 0: activeOutputs { 0, 1 } are "out 1"
// and "out 2".
juce::StringArray channelNames(int n)
{
    juce::StringArray names;
    for (int i = 0; i < n; ++i)
        names.add("out " + juce::String(i + 1));
    return names;
}

// A view with "JACK", "in A" and "out B" as the current choice. The flags for further rows and
// buttons keep their defaults, and a test turns on the ones it needs.
SetupPanel::View deviceView(int channels, bool separate)
{
    SetupPanel::View v;
    v.types = { "ALSA", "JACK" };
    v.typeIndex = 1;
    v.inputs = { "in A", "in B" };
    v.outputs = { "out A", "out B" };
    v.inputIndex = 0;
    v.outputIndex = 1;
    v.channels = channelNames(channels);
    v.activeOutputs = { 0, 1 };
    v.separate = separate;
    v.note = "The app gets the audio at 48 kHz.";
    return v;
}

// An open JUCE popup menu counts as a modal component, so this tells whether a menu is up without
// reaching into it.
int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

struct Pick {
    juce::String type, input, output;
    std::vector<int> outputs;
    bool operator==(const Pick&) const = default;
};

// Lets a failed comparison print the pick in words. It has to stand in the namespace of Pick,
// where GoogleTest's lookup finds it.
std::ostream& operator<<(std::ostream& os, const Pick& p)
{
    os << p.type << " | " << p.input << " | " << p.output << " |";
    for (int o : p.outputs)
        os << " " << o;
    return os;
}

} // namespace

TEST(SetupPanel, LaysOutTheRowsTheViewAsksFor)
{
    struct Row {
        const char* what;
        SetupPanel::View view;
        // Four toggles go in a row, rounded up: 2 outputs take 1 row, 10 take 3 and 18 take 5.
        int outputRows;      // the toggles' rows (0: no Sweep outputs row)
        // Rows step by 36 from y = 48, and the toggles add 28 for each visible row plus 8. For "2
        // outputs": type 48, input 84, output 120, toggles 156, and 156 + 28 + 8 = 192.
        int buttonsY;        // the buttons' row
        const char* buttons; // the buttons shown, in their order
        // With a note of normal height this is buttonsY + 238, for example 84 + 238 = 322.
        int height;
    };
    auto two = deviceView(2, true);
    // Each of these flags brings in one thing: manyTypes the driver row, notChosen "Use this
    // device", canAskAgain "Ask again" and hasPanel "Driver settings...".
    two.manyTypes = true;
    two.notChosen = true;
    auto ten = deviceView(10, false);
    ten.canAskAgain = true;
    auto eighteen = deviceView(18, true);
    eighteen.manyTypes = true;
    eighteen.hasPanel = true;
    const std::vector<Row> rows = {
        { "no device", {}, 0, 84, "", 322 },
        { "2 outputs", two, 1, 192, "Test, Use this device", 430 },
        { "10 outputs, one device for both", ten, 3, 176, "Test, Ask again", 414 },
        { "18 outputs", eighteen, 5, 276, "Test, Driver settings...", 514 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetupPanel panel;
        panel.show(row.view);
        const auto& v = row.view;
        EXPECT_EQ(panel.getWidth(), 560);
        EXPECT_EQ(panel.getHeight(), row.height);

        EXPECT_EQ(panel.typePicker.isVisible(), v.manyTypes);
        EXPECT_EQ(panel.driverLabel.isVisible(), v.manyTypes);
        EXPECT_EQ(panel.outputPicker.isVisible(), v.separate);
        EXPECT_EQ(panel.deviceLabel.getText(), v.separate ? "Input" : "Device");
        const int deviceRowY = v.manyTypes ? 84 : 48;
        EXPECT_EQ(panel.inputPicker.getBounds(), juce::Rectangle<int>(154, deviceRowY, 390, 28));
        EXPECT_EQ(panel.deviceLabel.getBounds(), juce::Rectangle<int>(16, deviceRowY, 130, 28));
        // With one device for both directions there is a single picker, and it lists the outputs.
        EXPECT_EQ(panel.inputPicker.getNumItems(), v.separate ? v.inputs.size() : v.outputs.size());

        EXPECT_EQ(panel.togglesView.isVisible(), row.outputRows > 0);
        EXPECT_EQ(panel.sweepLabel.isVisible(), row.outputRows > 0);
        if (row.outputRows > 0) {
            // At most four rows show at once. The 18 outputs need 5, so the view stays 112 high
            // over a box of 140, and the scroll bar's 10 pixels come off the box's width of 390.
            const bool scrolls = row.outputRows > 4;
            EXPECT_EQ(panel.togglesView.getHeight(), std::min(row.outputRows, 4) * 28);
            EXPECT_EQ(panel.togglesView.getX(), 154);
            EXPECT_EQ(panel.togglesBox.getWidth(), scrolls ? 380 : 390);
            EXPECT_EQ(panel.togglesBox.getHeight(), row.outputRows * 28);
            EXPECT_EQ(panel.togglesView.getVerticalScrollBar().isVisible(), scrolls);
            EXPECT_EQ(panel.togglesView.getScrollBarThickness(), 10);
            // Checking the last toggle covers the grid's step. Of 10 outputs it has index 9:
            // column 1, row 2, so x = 92 and y = 56.
            const int last = v.channels.size() - 1;
            EXPECT_EQ(panel.outputToggles.back()->getBounds(),
                      juce::Rectangle<int>((last % 4) * 92, (last / 4) * 28, 88, 28));
        }

        juce::StringArray shown;
        int x = 154;
        // Walks the buttons in their order on screen. A hidden one is skipped without moving x, so
        // the shown ones must close up with 8 pixels between them.
        for (auto* b : { &panel.test, &panel.driverSettings, &panel.useThis, &panel.askAgain }) {
            if (!b->isVisible())
                continue;
            shown.add(b->getButtonText());
            EXPECT_EQ(b->getPosition(), juce::Point<int>(x, row.buttonsY)) << b->getButtonText();
            x += b->getWidth() + 8;
        }
        EXPECT_EQ(shown.joinIntoString(", "), row.buttons);
        EXPECT_EQ(panel.noteLabel.getBounds(), juce::Rectangle<int>(16, row.buttonsY + 36, 528, 36));
        EXPECT_EQ(panel.close.getBounds(), juce::Rectangle<int>(454, row.height - 46, 90, 30));
    }
}

TEST(SetupPanel, ALongNoteTakesItsHeightAndColoursItsAttention)
{
    SetupPanel panel;
    auto view = deviceView(2, true);
    panel.show(view);
    const int oneLine = panel.getHeight();
    EXPECT_EQ(panel.noteLabel.findColour(juce::Label::textColourId), juce::Colours::white.withAlpha(0.75f));

    view.note = "Studio interface could not be opened: the device is busy.\nNo audio device is open: choose one above.\n"
                "A third line.";
    view.attention = true;
    panel.show(view);
    EXPECT_GT(panel.noteLabel.getHeight(), 36);
    // The note has 36 pixels by default, and the panel grows by just what goes beyond that.
    EXPECT_EQ(panel.getHeight(), oneLine + panel.noteLabel.getHeight() - 36);
    EXPECT_EQ(panel.noteLabel.findColour(juce::Label::textColourId), juce::Colour(0xffffb27a));
}

TEST(SetupPanel, KeepsItsOutputTogglesWhileTheChannelsStayTheSame)
{
    SetupPanel panel;
    auto view = deviceView(4, true);
    panel.show(view);
    // Plain pointers kept for comparing identity. They are never followed, since the panel may
    // have deleted the toggles by then.
    std::vector<juce::ToggleButton*> before;
    for (auto& t : panel.outputToggles)
        before.push_back(t.get());

    // Same channels, other active ones: the toggles must stay and change just their state.
    // Replacing one while its own click is being handled would delete it under the running code.
    view.activeOutputs = { 2, 3 };
    panel.show(view);
    ASSERT_EQ(panel.outputToggles.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(panel.outputToggles[i].get(), before[i]) << "the same toggle object";
        EXPECT_EQ(panel.outputToggles[i]->getToggleState(), i >= 2);
    }

    // One changed name is enough to replace the whole set, including toggle 0, whose name stayed.
    view.channels.set(3, "Headphones");
    panel.show(view);
    EXPECT_NE(panel.outputToggles[0].get(), before[0]) << "other channels get new toggles";
    EXPECT_EQ(panel.outputToggles[3]->getButtonText(), "Headphones");
    // Four children and not eight: the old toggles have left the box.
    EXPECT_EQ(panel.togglesBox.getNumChildComponents(), 4);
}

TEST(SetupPanel, ReportsEachChoiceWithTheDeviceItBelongsTo)
{
    SetupPanel panel;
    std::vector<Pick> picks;
    panel.onPick = [&](const juce::String& t, const juce::String& i, const juce::String& o, const std::vector<int>& outs) {
        picks.push_back({ t, i, o, outs });
    };
    struct Row {
        const char* what;
        bool separate;
        std::function<void(SetupPanel&)> act;
        Pick expected;
    };
    // A menu answers with the item's place counted from 1, so popupAnswer()(2) on the inputs is
    // "in B". Picking a type sends empty device names, as the old ones belong to the other type.
    // Picking a device sends both names but no outputs. With one device for both, the same name
    // goes out twice. A toggle sends the full new list: clicking index 3 on top of { 0, 1 } gives
    // { 0, 1, 3 }.
    const std::vector<Row> rows = {
        { "a type", true, [](SetupPanel& p) { p.typePicker.popupAnswer()(1); }, { "ALSA", "", "", {} } },
        { "an input", true, [](SetupPanel& p) { p.inputPicker.popupAnswer()(2); }, { "JACK", "in B", "out B", {} } },
        { "an output", true, [](SetupPanel& p) { p.outputPicker.popupAnswer()(1); }, { "JACK", "in A", "out A", {} } },
        { "one device for both", false, [](SetupPanel& p) { p.inputPicker.popupAnswer()(1); },
          { "JACK", "out A", "out A", {} } },
        { "a sweep output", true, [](SetupPanel& p) { p.outputToggles[3]->triggerClick(); },
          { "JACK", "in A", "out B", { 0, 1, 3 } } },
        { "a sweep output off, one device", false, [](SetupPanel& p) { p.outputToggles[0]->triggerClick(); },
          { "JACK", "out B", "out B", { 1 } } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        picks.clear();
        // Showing the view again resets the selection and the toggles, so a click in one row does
        // not carry over to the next.
        panel.show(deviceView(4, row.separate));
        row.act(panel);
        test::pump();
        ASSERT_EQ(picks.size(), 1u);
        EXPECT_EQ(picks[0], row.expected);
    }

    auto none = deviceView(4, true);
    none.typeIndex = -1;
    panel.show(none);
    picks.clear();
    // Result 2 is "out B", which is already current, and the choice is still reported. With no
    // current type the type goes out as an empty string.
    panel.outputPicker.popupAnswer()(2);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (Pick { "", "in A", "out B", {} })) << "no current type";
}

TEST(SetupPanel, ButtonsTogglesAndItsRemovalReachTheirCallbacks)
{
    SetupPanel panel;
    std::vector<std::string> fired;
    panel.onTest = [&] { fired.push_back("test"); };
    panel.onUseCurrent = [&] { fired.push_back("use"); };
    panel.onAskAgain = [&] { fired.push_back("ask"); };
    panel.onDriverPanel = [&] { fired.push_back("driver"); };
    panel.onRemoved = [&] { fired.push_back("removed"); };
    panel.onRadiusScan = [&](bool on) { fired.push_back(on ? "radius on" : "radius off"); };
    panel.onIrImport = [&](bool on) { fired.push_back(on ? "ir on" : "ir off"); };
    panel.onPacks = [&](bool on) { fired.push_back(on ? "packs on" : "packs off"); };
    // The packs button stands in the list twice, so its callback must report on and then off.
    for (auto* b : std::initializer_list<juce::Button*> { &panel.test, &panel.useThis, &panel.askAgain,
                                                          &panel.driverSettings, &panel.radiusScan, &panel.irImport,
                                                          &panel.packs, &panel.packs })
        b->triggerClick();
    test::pump();
    // Set by code and without notification, so no "ir off" may appear in the expected list.
    panel.irImport.setToggleState(false, juce::dontSendNotification); // as the main component sets them
    test::pump();

    juce::Component parent;
    parent.addChildComponent(panel);
    // Adding the panel to a parent reports nothing; taking it out fires onRemoved, the last entry.
    parent.removeChildComponent(&panel);
    EXPECT_EQ(fired, (std::vector<std::string> { "test", "use", "ask", "driver", "radius on", "ir on", "packs on",
                                                 "packs off", "removed" }));
}

TEST(DevicePicker, IgnoresAnAnswerAfterARefillOrItsEnd)
{
    std::vector<juce::String> chosen;
    auto picker = std::make_unique<DevicePicker>();
    picker->onChoose = [&](const juce::String& t) { chosen.push_back(t); };
    picker->refill({ "hw:0", "hw:1", "pulse" }, 0);
    EXPECT_EQ(picker->getText(), "hw:0");

    // Results count from 1, so 3 is "pulse". The picker passes the choice on but keeps showing
    // "hw:0".
    picker->popupAnswer()(3);
    EXPECT_EQ(chosen, std::vector<juce::String> { "pulse" });
    EXPECT_EQ(picker->getText(), "hw:0") << "the next view sets the selection";

    auto stale = picker->popupAnswer();
    picker->refill({ "hw:0", "hw:1" }, 1);
    // Result 1 would be a valid item of the new list too, so it is the refill alone that makes
    // this answer void.
    stale(1);
    auto dismissed = picker->popupAnswer();
    // Zero is what a JUCE menu returns when it is closed without a choice.
    dismissed(0);
    dismissed(4); // past the items
    EXPECT_EQ(chosen.size(), 1u) << "a refill, a dismissal and a wrong result answer nothing";

    auto late = picker->popupAnswer();
    picker.reset();
    // The answer outlives its picker, as it does when the panel goes away under an open menu, and
    // must notice that before touching it.
    late(1);
    EXPECT_EQ(chosen.size(), 1u);
}

TEST(DevicePicker, OpensOnReturnAndTakesTheArrowsWithoutEffect)
{
    SetupPanel panel;
    panel.show(deviceView(2, true));
    std::vector<juce::String> chosen;
    auto& picker = panel.outputPicker;
    picker.onChoose = [&](const juce::String& t) { chosen.push_back(t); };
    // Keyboard focus needs a component that is really on screen, so the panel is shown before the
    // picker asks for it.
    test::ui::OnScreen shown(panel);
    picker.grabKeyboardFocus();
    test::pump();
    ASSERT_TRUE(picker.hasKeyboardFocus(true));

    // A plain juce::ComboBox moves its selection on the arrows, which here would switch the
    // device. The id stays 2, the view's outputIndex 1 counted from 1.
    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::downKey }) {
        test::ui::press(picker, juce::KeyPress(key));
        EXPECT_EQ(picker.getSelectedId(), 2);
    }
    EXPECT_EQ(modalCount(), 0);
    EXPECT_TRUE(chosen.empty());

    test::ui::press(picker, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(test::pumpUntil([] { return modalCount() == 1; }, 2000)) << "the menu is up";
    EXPECT_TRUE(picker.popupOpen);
    // The view is the same as before, yet it must close the menu, and closing it this way reports
    // no choice.
    panel.show(deviceView(2, true)); // a new view closes it
    EXPECT_TRUE(test::pumpUntil([] { return modalCount() == 0; }, 2000));
    EXPECT_FALSE(picker.popupOpen);
    EXPECT_TRUE(chosen.empty());
}
