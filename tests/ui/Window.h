#pragma once

// What window tests use beside the message pump (tests/audio/MessagePump.h):
// a component shown as a window on the virtual display, a mouse and a keyboard
// that act on it through the window's peer exactly as X input does (so JUCE's
// mouse sources, hover, capture, focus and drag and drop all take part), and a
// picture of a component.

#include "tests/audio/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace test::ui {

// Shows the component as a window of its own at its current size, with its
// top left corner at `at` on the screen, while the object lives.
class OnScreen {
public:
    explicit OnScreen(juce::Component& component, juce::Point<int> at = { 40, 40 })
        : component_(component)
    {
        component_.setTopLeftPosition(at);
        component_.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        component_.setVisible(true);
        pumpUntil([this] { return component_.isShowing(); }, 5000);
        pump();
    }
    ~OnScreen()
    {
        component_.removeFromDesktop();
        pump();
    }
    OnScreen(const OnScreen&) = delete;
    OnScreen& operator=(const OnScreen&) = delete;

private:
    juce::Component& component_;
};

// The mouse, at points local to the component given with each event (rounded
// to whole pixels), which must be showing (inside an OnScreen window). Every
// event is followed by a pump, so what JUCE posts in answer has happened when
// it returns.
class Mouse {
public:
    void move(juce::Component& c, juce::Point<float> at) { send(c, at, {}); }
    void down(juce::Component& c, juce::Point<float> at, juce::ModifierKeys button = left())
    {
        buttons_ = button;
        // Spaced in time, so that no two presses make a double click.
        time_ += 1000;
        send(c, at, buttons_);
    }
    void drag(juce::Component& c, juce::Point<float> at) { send(c, at, buttons_); }
    void up(juce::Component& c, juce::Point<float> at)
    {
        buttons_ = {};
        send(c, at, {});
    }
    void click(juce::Component& c, juce::Point<float> at, juce::ModifierKeys button = left())
    {
        move(c, at);
        down(c, at, button);
        up(c, at);
    }

    // Presses at `from`, drags through the middle to `to` and releases there.
    void dragFromTo(juce::Component& c, juce::Point<float> from, juce::Point<float> to)
    {
        move(c, from);
        down(c, from);
        drag(c, (from + to) / 2.0f);
        drag(c, to);
        up(c, to);
    }

    static juce::ModifierKeys left() { return juce::ModifierKeys::leftButtonModifier; }
    static juce::ModifierKeys right() { return juce::ModifierKeys::rightButtonModifier; }
    static juce::Point<float> centreOf(const juce::Component& c) { return c.getLocalBounds().getCentre().toFloat(); }

private:
    void send(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        auto* peer = c.getPeer();
        if (peer == nullptr) {
            ADD_FAILURE() << "the component is not on the screen";
            return;
        }
        const auto inPeer = peer->getComponent().getLocalPoint(&c, at).roundToInt();
        // JUCE reads the live pointer (isMouseOver, for one) and the buttons
        // it last saw from X: both are made to agree with the event, so the
        // motion that the warp itself causes changes nothing.
        juce::ModifierKeys::currentModifiers = mods;
        juce::Desktop::setMousePosition(peer->localToGlobal(inPeer));
        time_ = std::max(time_ + 1, juce::Time::currentTimeMillis());
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, inPeer.toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time_);
        pump();
    }

    juce::ModifierKeys buttons_;
    juce::int64 time_ = 0;
};

// A key pressed on the keyboard while the component's window is in front: it
// goes to the focused component (or the window) and up through its parents.
inline void press(juce::Component& c, const juce::KeyPress& key)
{
    if (auto* peer = c.getPeer())
        peer->handleKeyPress(key);
    else
        ADD_FAILURE() << "the component is not on the screen";
    pump();
}

// The first child of the component that is a T, or null.
template <typename T>
T* childOfType(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

// The component as it paints itself, at one pixel per unit.
inline juce::Image picture(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

} // namespace test::ui
