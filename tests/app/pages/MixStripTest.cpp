// The mixer's strips and the Mix page's layout: knobs that are typed into or
// reset by a double-click, the strip's menu, and where the page puts its
// children at any size.

#include "app/CaptureComponent.h"
#include "app/widgets/KnobLNF.h"
#include "app/widgets/Widgets.h"

#include "tests/app/HubFixture.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using test::hub::HubTest;

// The mouse through the component's window, on a clock of its own: presses
// 20 ms apart make a double-click, and `apart` puts presses far enough apart
// that they never do.
class Pointer {
public:
    // press() and drag() send the same kind of event. JUCE takes it as a press when no button was
    // down before and as a drag when one was, so a gesture has to run press, drag, release in that
    // order.
    void press(juce::Component& c, juce::Point<float> at, juce::ModifierKeys button = left()) { send(c, at, button); }
    void drag(juce::Component& c, juce::Point<float> at) { send(c, at, left()); }
    // Empty modifiers mean that no button is held any more, which ends the press.
    void release(juce::Component& c, juce::Point<float> at) { send(c, at, {}); }
    void click(juce::Component& c, juce::Point<float> at, juce::ModifierKeys button = left())
    {
        // Without this gap a click soon after another one would count as its second half.
        apart();
        press(c, at, button);
        release(c, at);
    }
    void doubleClick(juce::Component& c, juce::Point<float> at)
    {
        apart();
        // The gap comes only before the pair. Every event moves the clock on by 20 ms, so with the
        // release in between the two presses lie 40 ms apart.
        for (int i = 0; i < 2; ++i) {
            press(c, at);
            release(c, at);
        }
    }
    void dragFromTo(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        apart();
        press(c, from);
        drag(c, (from + to) / 2.0f);
        drag(c, to);
        release(c, to);
    }
    // 5 s is far beyond JUCE's double-click time. Only the events' time stamp moves, so the test
    // does not wait.
    void apart() { time_ += 5000; }

    static juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }

private:
    // The event enters at the window's peer, and JUCE itself finds the component under the point.
    // The component passed in only gives the coordinates: a child lying over that point gets the
    // event instead.
    void send(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        auto* peer = c.getPeer();
        // A component has a peer only while it is in a window, so tests create an OnScreen first.
        // The assertion leaves send() alone; the test itself runs on.
        ASSERT_NE(peer, nullptr);
        const auto inPeer = peer->getComponent().getLocalPoint(&c, at).roundToInt();
        // Set besides being passed below, for code that asks for the current modifiers instead of
        // the event's.
        juce::ModifierKeys::currentModifiers = mods;
        juce::Desktop::setMousePosition(peer->localToGlobal(inPeer));
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time_ += 20);
        test::pump();
    }

    // Starts at the present and only grows, so the events of one Pointer are never out of order.
    juce::int64 time_ = juce::Time::currentTimeMillis();
};

TEST_F(HubTest, KnobsShowTheirUnitsAndReadTypedTexts)
{
    auto& hub = makeHub();
    MixStrip strip(false);
    hub.wireStrip(strip);
    auto& phase = strip.phaseKnob;
    auto& shift = strip.shiftKnob;
    struct Shown {
        EditKnob& knob;
        double value;
        const char* text;
    };
    // Values that round to zero show neither sign nor decimals: 0.4 degrees gives "0" and -0.0049
    // ms gives "0 ms", while 0.005 ms is just enough for "+0.01 ms". The escape \xc2\xb0 is the
    // degree sign in UTF-8.
    const Shown shown[] = {
        { phase, 45.0, "+45\xc2\xb0" }, { phase, 0.0, "0\xc2\xb0" },     { phase, -90.0, "-90\xc2\xb0" },
        { phase, 0.4, "0\xc2\xb0" },    { shift, 0.0049, "0 ms" },       { shift, -0.0049, "0 ms" },
        { shift, 0.5, "+0.50 ms" },     { shift, -1.25, "-1.25 ms" },    { shift, 0.005, "+0.01 ms" },
    };
    for (const auto& row : shown)
        EXPECT_EQ(row.knob.getTextFromValue(row.value), juce::String::fromUTF8(row.text)) << row.value;
    struct Typed {
        EditKnob& knob;
        const char* text;
        double value;
    };
    // The unit may be missing or follow without a space. Text without a number reads as 0, and a
    // number beyond the shift's range ends at its limit: "9" gives 2 and "-9 ms" gives -2.
    const Typed typed[] = {
        { phase, "+45\xc2\xb0", 45.0 }, { phase, "-90", -90.0 }, { phase, "abc", 0.0 }, { shift, "abc", 0.0 },
        { shift, "9", 2.0 },            { shift, "-9 ms", -2.0 }, { shift, "0.25ms", 0.25 },
    };
    for (const auto& row : typed)
        EXPECT_DOUBLE_EQ(row.knob.getValueFromText(juce::String::fromUTF8(row.text)), row.value) << row.text;
    EXPECT_EQ(strip.fader.getRange(), juce::Range<double>(-24.0, 6.0));
    EXPECT_EQ(strip.fader.getTextFromValue(-3.0), "-3.0 dB");
}

TEST_F(HubTest, AKnobOpensItsEditorOnASingleClickOnlyAndADoubleClickResetsIt)
{
    auto& hub = makeHub();
    MixStrip strip(false);
    hub.wireStrip(strip);
    int edited = 0;
    auto& knob = strip.shiftKnob;
    // Assigned after wireStrip(), so it takes the place of any handler the wiring has set, and the
    // count is the test's alone.
    knob.onEdited = [&edited] { ++edited; };
    strip.setSize(90, 320);
    // Pointer needs the peer this window provides, and the editor needs it for the keyboard focus.
    test::ui::OnScreen window(strip);
    Pointer mouse;
    const auto centre = test::ui::Mouse::centreOf(knob);

    // A drag turns the knob and opens nothing.
    mouse.dragFromTo(knob, centre, centre - juce::Point<float>(0.0f, 40.0f));
    EXPECT_GT(knob.getValue(), 0.0);
    // The knob's timer is the pending opening of the editor, so a stopped timer means that none
    // will follow.
    EXPECT_FALSE(knob.isTimerRunning());

    // A double-click sets 0 and the editor never opens.
    mouse.doubleClick(knob, centre);
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.0);
    EXPECT_FALSE(knob.isTimerRunning());
    EXPECT_FALSE(knob.editor.isVisible());
    // The count runs from the start of the test, so the drag and the double-click together have
    // given one call.
    EXPECT_EQ(edited, 1);

    // A single click opens it once the click cannot become a double-click.
    mouse.click(knob, centre);
    ASSERT_TRUE(knob.isTimerRunning());
    EXPECT_FALSE(knob.editor.isVisible());
    // Called directly in place of waiting for the timer to run out.
    knob.timerCallback();
    ASSERT_TRUE(knob.editor.isVisible());
    EXPECT_EQ(knob.editor.getText(), "0 ms");

    // Escape keeps the value.
    knob.editor.setText("1.5");
    test::ui::press(knob.editor, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(knob.editor.isVisible());
    // The "1.5" typed before Escape is dropped: neither the value nor the count of edits changes.
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.0);
    EXPECT_EQ(edited, 1);

    // Return applies the text; so does the focus going elsewhere.
    knob.timerCallback();
    knob.editor.setText("1.5");
    test::ui::press(knob.editor, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ(knob.getValue(), 1.5);
    EXPECT_EQ(edited, 2);
    knob.timerCallback();
    knob.editor.setText("-0.75");
    // The click on the fader takes the focus from the editor, which applies "-0.75" just as Return
    // would.
    mouse.click(strip.fader, test::ui::Mouse::centreOf(strip.fader));
    EXPECT_FALSE(knob.editor.isVisible());
    EXPECT_DOUBLE_EQ(knob.getValue(), -0.75);
    EXPECT_EQ(edited, 3);
}

TEST(MixStrip, OnlyAChannelStripHasAMenuAndADoubleClickToEdit)
{
    MixStrip channel(false);
    MixStrip master(true);
    int edits = 0;
    int deletes = 0;
    int menus = 0;
    // Both strips share the counters, so a total of one after the same gesture on both shows that
    // only one of them reacted.
    for (auto* strip : { &channel, &master }) {
        strip->setSize(80, 300);
        strip->onEdit = [&edits] { ++edits; };
        strip->onDelete = [&deletes] { ++deletes; };
        // Stands in for the real menu: it counts the call and at once answers with item 2, the one
        // that deletes.
        strip->showMenu = [&menus](const juce::PopupMenu&, std::function<void(int)> chosen) {
            ++menus;
            chosen(2);
        };
    }
    channel.deleteButton.setVisible(false); // as on a captured take's strip
    test::ui::OnScreen one(channel, { 40, 40 });
    test::ui::OnScreen two(master, { 200, 40 });
    Pointer mouse;
    const juce::Point<float> top { 40.0f, 8.0f };
    for (auto* strip : { &channel, &master })
        mouse.click(*strip, top, test::ui::Mouse::right());
    // Two right-clicks, one menu: the master strip opens none.
    EXPECT_EQ(menus, 1);
    // The menu did answer 2, but with the delete button hidden that choice has no effect. Once the
    // button is visible, the same click deletes.
    EXPECT_EQ(deletes, 0);
    channel.deleteButton.setVisible(true);
    mouse.click(channel, top, test::ui::Mouse::right());
    EXPECT_EQ(deletes, 1);

    mouse.doubleClick(master, top);
    EXPECT_EQ(edits, 0);
    mouse.doubleClick(channel, { 40.0f, 40.0f }); // below the top 34
    EXPECT_EQ(edits, 0);
    mouse.doubleClick(channel, top);
    EXPECT_EQ(edits, 1);
    // Item 1 ends in the same onEdit as the double-click, which brings the count from 1 to 2.
    channel.menuChosen(1);
    EXPECT_EQ(edits, 2);
}

// The value in the knob's middle stays whole at the page's widest and
// narrowest strips (one strip; eight on the narrowest page), the widest texts
// of each knob included.
TEST_F(HubTest, AKnobsValueFitsInsideTheKnob)
{
    auto& hub = makeHub();
    for (const int width : { 104, 58 }) {
        MixStrip strip(false);
        hub.wireStrip(strip);
        strip.setSize(width, 302);
        // The first pair names its type and the braced ones after it take theirs from it.
        for (const auto& [knob, value] : { std::pair<EditKnob*, double> { &strip.shiftKnob, -0.06 },
                                           { &strip.shiftKnob, -2.0 }, { &strip.phaseKnob, -180.0 } }) {
            const auto text = knob->getTextFromValue(value);
            SCOPED_TRACE(testing::Message() << width << " wide, " << text);
            // Drawn in the knob's bounds less 3 px on every side.
            const auto room = static_cast<float>(knob->getWidth() - 6);
            // Without a positive width the comparison below would say nothing about the font.
            ASSERT_GT(room, 0.0f);
            // valueFont() gets both the text and the room, so the font may differ from one value
            // to the next.
            EXPECT_LE(getTextWidth(KnobLNF::valueFont(text, room), text), room);
        }
    }
    // Keeps the loop meaningful: in bold 11 this text needs more than 40 px, so a knob with less
    // room than that passes only if valueFont() picks a smaller font.
    EXPECT_GT(getTextWidth(juce::Font(11.0f, juce::Font::bold), "-0.06 ms"), 40.0f) << "too wide at the first size";
}

TEST(MixStrip, ANarrowStripLaysOutWithoutNegativeSizes)
{
    for (const bool master : { false, true }) {
        MixStrip strip(master);
        // One size too narrow, one empty, and one too short for a strip's usual contents.
        for (const auto& size : { juce::Point<int>(8, 300), juce::Point<int>(0, 0), juce::Point<int>(60, 40) }) {
            strip.setSize(size.x, size.y);
            for (auto* child : strip.getChildren()) {
                EXPECT_GE(child->getWidth(), 0);
                EXPECT_GE(child->getHeight(), 0);
            }
        }
    }
}

TEST(ReviewTab, StripsShareTheRowAndThePageLeavesNothingNegative)
{
    ReviewTab page;
    for (int i = 0; i < 8; ++i)
        page.strips.push_back(std::make_unique<MixStrip>(false));
    page.masterStrip = std::make_unique<MixStrip>(true);
    page.addIrButton.setVisible(true);
    page.setSize(500, 700);
    // Seven strips of 58 with gaps of 4 stand 62 apart. The eighth starts at 12 + 7 * 62 = 446 and
    // gets the 42 px left before the margin at 488, so nothing remains for the "+" and the master.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(page.strips[static_cast<std::size_t>(i)]->getBounds(), juce::Rectangle<int>(12 + 62 * i, 46, 58, 302));
    EXPECT_EQ(page.strips[7]->getBounds(), juce::Rectangle<int>(446, 46, 42, 302));
    EXPECT_EQ(page.addIrButton.getWidth(), 0);
    EXPECT_EQ(page.masterStrip->getWidth(), 0);
    // The top is 46 + 302 + 6 = 354. The height comes to 252, so the spectrum ends at y 606, above
    // the rows at the page's foot.
    EXPECT_EQ(page.spectrum.getBounds(), juce::Rectangle<int>(12, 354, 476, 700 - 12 - 28 - 4 - 28 - 4 - 16 - 2 - 354));
    EXPECT_EQ(page.stepBar.getBounds(), juce::Rectangle<int>(28, 644, 444, 40));

    // One strip on a wide page: 104 wide at most, "+" and the master after it.
    page.strips.resize(1);
    page.setSize(1400, 900);
    EXPECT_EQ(page.strips[0]->getBounds(), juce::Rectangle<int>(12, 46, 104, 302));
    // 4 px after the strip, which ends at 116, and centred on its height: 46 + (302 - 52) / 2 =
    // 171. The master follows 6 px after the button, at 120 + 26 + 6 = 152.
    EXPECT_EQ(page.addIrButton.getBounds(), juce::Rectangle<int>(120, 171, 26, 52));
    EXPECT_EQ(page.masterStrip->getBounds(), juce::Rectangle<int>(152, 46, 104, 302));
    EXPECT_EQ(page.mixButton.getBounds(), juce::Rectangle<int>(1388 - 260, 12, 260, 26));
    EXPECT_EQ(page.playLiveButton.getBounds(), juce::Rectangle<int>(168, 900 - 12 - 28, 110, 28));

    // Without strips the "+" stands alone in its band.
    page.strips.clear();
    page.masterStrip.reset();
    // The page's size is unchanged, so setSize() would not lay it out again.
    page.resized();
    EXPECT_EQ(page.addIrButton.getBounds(), juce::Rectangle<int>(12, 46 + 6, 26, 52));
    // The band is 64 high, the button's 52 with 6 above and below, and the spectrum starts 6 under
    // it, at 116.
    EXPECT_EQ(page.spectrum.getY(), 46 + 64 + 6);

    // An inner area under 24 px: every child empty, none negative.
    page.strips.push_back(std::make_unique<MixStrip>(false));
    for (const auto& size : { juce::Point<int>(20, 700), juce::Point<int>(30, 30) }) {
        page.setSize(size.x, size.y);
        for (auto* child : page.getChildren()) {
            EXPECT_GE(child->getWidth(), 0);
            EXPECT_GE(child->getHeight(), 0);
            // The margins take 12 on each side, so a page 20 wide has no width left. At 30 wide 6
            // px remain, and children may have a width.
            if (size.x < 24) {
                EXPECT_EQ(child->getWidth(), 0) << child->getName();
            }
        }
    }
}

} // namespace
