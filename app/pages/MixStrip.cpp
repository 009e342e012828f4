/*
 * Builds a mixer strip in one of two forms, fixed at construction: a channel with knobs, solo,
 * mute, edit and delete, or a master with Auto and Reset. What the user does leaves through
 * std::function members that may be empty, so each is tested before it is called. The master's
 * settings are spread over the fader (gain), the filter switches (on or off) and plain fields
 * (frequency and slope); masterSettings gathers them and setMasterSettings puts them back. A click
 * on a knob runs through mouseUp, a timer and an in-place editor, and ends in commitEditor or in
 * Escape. Deleting from the menu depends on whether the × button is visible.
 */
#include "app/pages/MixStrip.h"

#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>

namespace {

const juce::Colour stripGrey { 0xff808080 };

// Cuts a row off the top of area, which shrinks by it. A row taller than what is left gets the
// rest: with 10 px left, a height of 17 gives a row of 10 and leaves area empty.
juce::Rectangle<int> takeTop(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(std::min(height, area.getHeight()));
}

// Two controls side by side in the row: the left (width / 2) - 1 wide, the
// right 2 further on with what is left.
void sideBySide(juce::Rectangle<int> row, juce::Component& left, juce::Component& right)
{
    // A row 41 wide gives 19 to the left, 2 to the gap and 20 to the right. The max keeps a row
    // narrower than 2 from giving a negative width.
    const int leftWidth = std::max(row.getWidth() / 2 - 1, 0);
    left.setBounds(row.removeFromLeft(leftWidth));
    row.removeFromLeft(std::min(2, row.getWidth()));
    right.setBounds(row);
}

juce::PathStrokeType roundStroke(float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

} // namespace

// Draws the vertical fader itself and leaves every other slider style to the base look. The cap is
// centred on sliderPos, which the slider works out from its own range, while the ticks assume a
// linear range of -24 to 6 dB; a fader with another range would not line up with them.
void FaderLNF::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical) {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }
    const float cx = static_cast<float>(x) + static_cast<float>(width) * 0.5f;
    const float top = static_cast<float>(y);
    const float h = static_cast<float>(height);
    const float bottom = top + h;

    const juce::Rectangle<float> track(cx - 3.0f, top, 6.0f, h);
    g.setColour(juce::Colour(0xff0e1013));
    g.fillRoundedRectangle(track, 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.drawRoundedRectangle(track, 3.0f, 1.0f);

    // The 30 dB span fills the height: -24 falls on the bottom, 6 on the top, and 0, drawn
    // brighter, at 24 / 30 = 0.8 of the way up.
    for (const int db : { -24, -18, -12, -6, 0, 6 }) {
        const float ty = bottom - h * static_cast<float>(db + 24) / 30.0f;
        g.setColour(juce::Colours::white.withAlpha(db == 0 ? 0.28f : 0.1f));
        g.drawLine(cx - 8.0f, ty, cx + 8.0f, ty);
    }

    // The cap leaves 2 px free on each side and stops growing at 30: a slider 60 wide gets 30, one
    // 20 wide gets 16, one under 4 wide gets 0.
    const float capWidth = std::max(std::min(static_cast<float>(width) - 4.0f, 30.0f), 0.0f);
    const juce::Rectangle<float> cap(cx - capWidth * 0.5f, sliderPos - 8.5f, capWidth, 17.0f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.fillRoundedRectangle(cap.translated(0.0f, 1.5f), 3.5f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff3d434c), cap.getY(), juce::Colour(0xff22262c),
                                                     cap.getBottom()));
    g.fillRoundedRectangle(cap, 3.5f);
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawRoundedRectangle(cap, 3.5f, 1.0f);
    g.setColour(accent);
    g.fillRect(juce::Rectangle<float>(cap.getX() + 3.0f, cap.getCentreY() - 1.0f, std::max(capWidth - 6.0f, 0.0f), 2.0f));
}

FilterIconButton::FilterIconButton(bool highPassIn)
    : juce::Button(highPassIn ? "HPF" : "LPF")
    , highPass(highPassIn)
{
    // A click flips the toggle state, which is the one place the filter's on/off is kept:
    // paintButton and masterSettings both read it.
    setClickingTogglesState(true);
}

void FilterIconButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced(1.0f);
    const bool on = getToggleState();
    g.setColour(on ? colour.withAlpha(0.9f) : juce::Colour(0xff2b2f36));
    g.fillRoundedRectangle(r, 3.0f);
    // A translucent white layer lightens whichever fill lies beneath, so hover and press show on a
    // lit and an unlit switch alike. It goes on before the curve, which keeps its full contrast.
    if (over || down) {
        g.setColour(juce::Colours::white.withAlpha(down ? 0.14f : 0.08f));
        g.fillRoundedRectangle(r, 3.0f);
    }
    const float left = r.getX() + 4.0f;
    const float top = r.getY() + 3.0f;
    const float w = r.getWidth() - 8.0f;
    const float h = r.getHeight() - 6.0f;
    const float right = left + w;
    const float bottom = top + h - 1.0f;
    const float mid = top + h * 0.5f;
    juce::Path curve;
    // The two curves mirror each other: the bend takes 26 % of the width, on the left for a
    // high-pass and on the right for a low-pass, and the rest is flat at mid height. In a button
    // 28 wide, w is 18 and the high-pass bend ends about 4.7 px after the left end.
    if (highPass) {
        curve.startNewSubPath(left, bottom);
        curve.cubicTo(left + 0.1f * w, bottom, left + 0.12f * w, mid, left + 0.26f * w, mid);
        curve.lineTo(right, mid);
    } else {
        curve.startNewSubPath(left, mid);
        curve.lineTo(right - 0.26f * w, mid);
        curve.cubicTo(right - 0.12f * w, mid, right - 0.1f * w, bottom, right, bottom);
    }
    g.setColour(on ? juce::Colours::black : stripGrey.brighter(0.1f));
    g.strokePath(curve, roundStroke(1.6f));
}

// The slider calls this hook when a drag begins. Calling an empty std::function would throw, hence
// the test.
void DragSlider::startedDragging()
{
    if (onDragStarted)
        onDragStarted();
}

void DragSlider::stoppedDragging()
{
    if (onDragEnded)
        onDragEnded();
}

EditKnob::EditKnob()
    : DragSlider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    // A double-click, or a click with Alt (the slider's own single-click
    // modifier), sets 0.
    setDoubleClickReturnValue(true, 0.0);
    editor.setJustification(juce::Justification::centred);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff11131a));
    editor.setColour(juce::TextEditor::outlineColourId, stripGrey);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, stripGrey);
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    editor.setSelectAllWhenFocused(true);
    // Return and loss of focus both apply the text. Escape hides the editor instead, and since
    // commitEditor ignores a hidden editor, the loss of focus that follows applies nothing.
    editor.onReturnKey = [this] { commitEditor(); };
    editor.onFocusLost = [this] { commitEditor(); };
    editor.onEscapeKey = [this] { editor.setVisible(false); };
    // Added hidden; timerCallback is what shows it.
    addChildComponent(editor);
}

void EditKnob::mouseUp(const juce::MouseEvent& e)
{
    // The slider ends its own drag first, so onDragEnded has run before a click is considered.
    juce::Slider::mouseUp(e);
    // A plain click, not the Alt-click that resets or a right-click, and
    // neither a drag nor the second click of a double-click.
    if (!editor.isVisible() && !e.mouseWasDraggedSinceMouseDown() && e.getNumberOfClicks() == 1
        && e.getDistanceFromDragStart() < 4 && !e.mods.isAltDown() && !e.mods.isPopupMenu())
        startTimer(clickMs);
}

void EditKnob::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The first click of the pair has started the timer; left running, it would open the editor on
    // the knob that was just reset.
    stopTimer();
    juce::Slider::mouseDoubleClick(e);
    if (onEdited)
        onEdited();
}

void EditKnob::timerCallback()
{
    // A JUCE timer repeats until it is stopped. Without this the text would be set again every
    // clickMs, over whatever the user is typing.
    stopTimer();
    editor.setText(getTextFromValue(getValue()), juce::dontSendNotification);
    // A knob 46 wide gets an editor of 40, one of 58 or more gets 52, and one under 6 gets 0.
    const int w = std::max(std::min(getWidth() - 6, 52), 0);
    editor.setBounds(getLocalBounds().withSizeKeepingCentre(w, 18));
    // Shown before it asks for the focus, because a component that is not showing cannot take it.
    editor.setVisible(true);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

// Applies the typed text once. It may be entered twice for one edit, by Return and then by the
// loss of focus, and the visibility test lets just the first through.
void EditKnob::commitEditor()
{
    if (!editor.isVisible())
        return;
    const auto text = editor.getText();
    // Hidden first: giving the focus away commits nothing more.
    editor.setVisible(false);
    // The slider limits the value to its range and tells its listeners before onEdited runs. If
    // the value is unchanged the listeners hear nothing, but onEdited still runs.
    setValue(getValueFromText(text), juce::sendNotificationSync);
    if (onEdited)
        onEdited();
}

MixStrip::MixStrip(bool masterIn)
    : master(masterIn)
{
    for (auto* label : { &nameLabel, &secondLabel }) {
        label->setJustificationType(juce::Justification::centred);
        // The labels let the mouse through, so a press or double-click on the name reaches the
        // strip itself.
        label->setInterceptsMouseClicks(false, false);
        label->setBorderSize({});
        addAndMakeVisible(*label);
    }
    nameLabel.setFont(juce::Font(12.0f, juce::Font::bold));
    secondLabel.setFont(juce::Font(9.0f));
    secondLabel.setColour(juce::Label::textColourId, stripGrey);

    for (auto* button : { &soloButton, &muteButton })
        button->setClickingTogglesState(true);
    resetButton.setButtonText(tarn::tr("Reset"));
    autoButton.setButtonText(tarn::tr("Auto"));
    editButton.setButtonText(juce::String::fromUTF8("\xe2\x9c\x8e"));
    deleteButton.setButtonText(juce::String::fromUTF8("\xc3\x97"));
    for (auto* button : { &editButton, &deleteButton }) {
        button->setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button->setColour(juce::TextButton::textColourOffId, stripGrey);
        // LookAndFeel_V4 draws a text button's outline in the combo box outline colour, so that is
        // the one to make transparent.
        button->setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    }
    // The callback is looked up at the click, so it can be installed or replaced after
    // construction.
    editButton.onClick = [this] {
        if (onEdit)
            onEdit();
    };
    deleteButton.onClick = [this] {
        if (onDelete)
            onDelete();
    };

    fader.setSliderStyle(juce::Slider::LinearVertical);
    fader.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 52, 15);
    // A press on the track does not make the fader jump there; it moves by the distance dragged.
    fader.setSliderSnapsToMousePosition(false);
    fader.setLookAndFeel(&faderLook);

    addAndMakeVisible(hpfButton);
    addAndMakeVisible(lpfButton);
    addAndMakeVisible(fader);
    // The controls of the other form exist as members but are not added as children, so they
    // neither show nor take the mouse.
    if (master) {
        addAndMakeVisible(autoButton);
        addAndMakeVisible(resetButton);
    } else {
        for (juce::Component* c : std::initializer_list<juce::Component*> { &editButton, &deleteButton, &soloButton,
                                                                           &muteButton, &phaseKnob, &shiftKnob })
            addAndMakeVisible(c);
    }
}

MixStrip::~MixStrip()
{
    // A look may not go while a control still uses it.
    fader.setLookAndFeel(nullptr);
    phaseKnob.setLookAndFeel(nullptr);
    shiftKnob.setLookAndFeel(nullptr);
}

korvex::blend::Master MixStrip::masterSettings() const
{
    return { fader.getValue(),
             { hpfButton.getToggleState(), hpfHz, hpfSlope },
             { lpfButton.getToggleState(), lpfHz, lpfSlope } };
}

// Loads the settings without notifying, so that this does not pass for a change by the user. The
// fader keeps its gain within its own range, so a gain outside it comes back limited from
// masterSettings.
void MixStrip::setMasterSettings(const korvex::blend::Master& m)
{
    fader.setValue(m.gainDb, juce::dontSendNotification);
    hpfButton.setToggleState(m.hpf.on, juce::dontSendNotification);
    lpfButton.setToggleState(m.lpf.on, juce::dontSendNotification);
    hpfHz = m.hpf.hz;
    hpfSlope = m.hpf.slopeDbPerOctave;
    lpfHz = m.lpf.hz;
    lpfSlope = m.lpf.slopeDbPerOctave;
}

juce::PopupMenu MixStrip::contextMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, tarn::tr("Edit mic info..."));
    menu.addItem(2, tarn::tr("Delete channel"), deleteButton.isVisible());
    return menu;
}

// Tests the × button again although contextMenu has greyed the item out, because it may have been
// hidden while the menu was open. Item 0, a menu closed without a choice, does nothing.
void MixStrip::menuChosen(int item)
{
    if (item == 1 && onEdit)
        onEdit();
    else if (item == 2 && deleteButton.isVisible() && onDelete)
        onDelete();
}

// Reads selected and colour as they are now; they are plain fields, so whoever changes one must
// also ask for a repaint. The 1 px inset leaves room for the 2 px border of a selected strip.
void MixStrip::paint(juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced(1.0f);
    const auto topColour = juce::Colour(master ? 0xff262a31 : 0xff21252c);
    const auto bottomColour = juce::Colour(master ? 0xff1d2026 : 0xff181b21);
    g.setGradientFill(juce::ColourGradient::vertical(topColour, r.getY(), bottomColour, r.getBottom()));
    g.fillRoundedRectangle(r, 5.0f);
    if (selected) {
        g.setColour(colour.withAlpha(0.09f));
        g.fillRoundedRectangle(r, 5.0f);
    }
    g.setColour(colour.withAlpha(selected ? 1.0f : 0.3f));
    g.drawRoundedRectangle(r, 5.0f, selected ? 2.0f : 1.0f);
    g.setColour(colour);
    // The colour band runs from y 4 to 7.5, within the 10 px that resized keeps free above the
    // name.
    g.fillRoundedRectangle(r.reduced(3.0f, 0.0f).withY(r.getY() + 3.0f).withHeight(3.5f), 1.5f);
}

// Stacks the rows from the top down and gives the fader whatever height remains, so a low strip
// shortens the fader first.
void MixStrip::resized()
{
    auto area = getLocalBounds().reduced(4);
    takeTop(area, 6);
    nameLabel.setBounds(takeTop(area, 15));
    auto second = takeTop(area, 15);
    if (!master) {
        // Edit takes its 18 px first: a row 30 wide leaves 12 for delete and nothing for the
        // second label.
        editButton.setBounds(second.removeFromLeft(std::min(18, second.getWidth())));
        deleteButton.setBounds(second.removeFromRight(std::min(18, second.getWidth())));
    }
    secondLabel.setBounds(second);
    takeTop(area, 3);
    if (master) {
        autoButton.setBounds(takeTop(area, 17));
        takeTop(area, 3);
        resetButton.setBounds(takeTop(area, 17));
        takeTop(area, 3);
    } else {
        // The knob's side is the strip's width less 12, at most 46: a strip 50 wide gets 38.
        const int side = std::max(std::min(getWidth() - 12, 46), 0);
        const auto square = [&](EditKnob& knob) {
            const auto row = takeTop(area, side);
            // When height runs out the knob keeps its size and is centred on its shortened row:
            // with a side of 46 and a row of 20 it starts 13 px above the row.
            const int top = row.getY() - (side - row.getHeight()) / 2;
            knob.setBounds((getWidth() - side) / 2, top, side, side);
        };
        square(phaseKnob);
        takeTop(area, 2);
        square(shiftKnob);
        takeTop(area, 4);
        sideBySide(takeTop(area, 17), soloButton, muteButton);
        takeTop(area, 3);
    }
    sideBySide(takeTop(area, 17), hpfButton, lpfButton);
    takeTop(area, 4);
    fader.setBounds(area);
    fader.setTextBoxStyle(juce::Slider::TextBoxBelow, false, std::max(std::min(getWidth() - 6, 52), 0), 15);
}

// Any mouse button selects the strip, before a menu opens. A channel then opens its menu on a
// right-click; a master has none.
void MixStrip::mouseDown(const juce::MouseEvent& e)
{
    if (onSelect)
        onSelect();
    if (master || !e.mods.isPopupMenu())
        return;
    // The choice arrives later, when the strip may already be gone; the SafePointer turns null
    // then and the choice is dropped.
    auto chosen = [strip = juce::Component::SafePointer<MixStrip>(this)](int item) {
        if (strip != nullptr)
            strip->menuChosen(item);
    };
    if (showMenu)
        showMenu(contextMenu(), std::move(chosen));
    else
        contextMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this), std::move(chosen));
}

void MixStrip::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The limit of 34 px takes in the name row and part of the one below it, so double-clicks
    // further down do not open the edit.
    if (!master && e.originalComponent == this && e.y < 34 && onEdit)
        onEdit();
}
