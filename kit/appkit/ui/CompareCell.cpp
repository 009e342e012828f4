/*
 * Builds a row of two history arrows and up to eight lettered register buttons, and turns clicks,
 * right presses and drags into callbacks. The cell holds no register contents: it reports what the
 * user asked for, and the owner answers by calling setActive and setFilled. Each register button
 * is both the source and the target of a drag, and the cell is the container that JUCE needs to
 * run one. The register's index travels as text in the drag description.
 */
#include "kit/appkit/ui/CompareCell.h"

#include "kit/appkit/ui/Brand.h"

#include <cmath>

namespace korvex::appkit::chrome {

namespace detail {

HistoryArrowButton::HistoryArrowButton(const ChromeTheme& theme, bool forward)
    : juce::Button(forward ? "Forward" : "Back")
    , theme_(theme)
    , forward_(forward)
{
}

void HistoryArrowButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    if ((highlighted || down) && isEnabled()) {
        g.setColour(theme_.text.withAlpha(down ? 0.16f : 0.08f));
        g.fillRoundedRectangle(bounds.reduced(1.0f), 4.0f);
    }
    const auto c = bounds.getCentre();
    const float r = 0.26f * std::min(bounds.getWidth(), bounds.getHeight());
    const float from = -2.4f, to = 1.0f;
    juce::Path arc;
    // Angles run clockwise from twelve o'clock, so this arc covers 3.4 radians, about 195 degrees,
    // and ends at the upper right.
    arc.addCentredArc(c.x, c.y, r, r, 0.0f, from, to, true);
    // The head at the arc's end, pointing the way it turns (clockwise).
    const juce::Point<float> end(c.x + r * std::sin(to), c.y - r * std::cos(to));
    // The derivative of the arc point (sin t, -cos t) is (cos t, sin t), which is the direction of
    // travel; side is the radius direction, at right angles to it.
    const juce::Point<float> along(std::cos(to), std::sin(to));
    const juce::Point<float> side(std::sin(to), -std::cos(to));
    juce::Path head;
    head.addTriangle(end + along * (0.85f * r), end + side * (0.55f * r), end - side * (0.55f * r));

    juce::Path shape;
    // The stroke becomes a filled outline so that arc and head share one mirror step and one fill.
    juce::PathStrokeType(1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath(shape, arc);
    shape.addPath(head);
    // Scaling x by -1 about the centre moves a point 5 px right of it to 5 px left, so the back
    // arrow turns the other way.
    if (!forward_)
        shape.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, c.x, c.y));
    g.setColour((highlighted ? theme_.text : theme_.dimText).withMultipliedAlpha(isEnabled() ? 1.0f : 0.35f));
    g.fillPath(shape);
}

} // namespace detail

RegisterButton::RegisterButton(const ChromeTheme& theme, int index)
    : juce::TextButton(juce::String::charToString(static_cast<juce::juce_wchar>('A' + index)))
    , theme_(theme)
    , index_(index)
{
}

void RegisterButton::setFilled(bool filled)
{
    if (filled_ != filled) {
        filled_ = filled;
        repaint();
    }
}

void RegisterButton::mouseDown(const juce::MouseEvent& e)
{
    // A right press stops here and never reaches the base class, so it cannot turn into a click
    // that selects the register.
    if (e.mods.isRightButtonDown()) {
        if (onRightClick)
            onRightClick(index_);
        return;
    }
    dragging_ = false;
    juce::TextButton::mouseDown(e);
}

void RegisterButton::mouseDrag(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || dragging_)
        return;
    // Up to and including 6 px the movement still belongs to a click, and the base class keeps
    // tracking it.
    if (e.position.getDistanceFrom(e.mouseDownPosition) <= 6.0f) {
        juce::TextButton::mouseDrag(e);
        return;
    }
    // Set even when no container is found, so a long pull never ends as a click.
    dragging_ = true;
    setState(juce::Button::buttonNormal);
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this)) {
        // A null image would have JUCE draw a picture of the button instead.
        juce::Image none(juce::Image::ARGB, 1, 1, true);
        // The description is the prefix plus the index, so register C sends the prefix followed by
        // 2; sourceOf reads it back.
        container->startDragging(juce::String(kDragPrefix) + juce::String(index_), this, juce::ScaledImage(none));
    }
}

void RegisterButton::mouseUp(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // The base class is not told of a release that ends a drag, because it would fire onClick and
    // select the dragged register.
    if (dragging_) {
        dragging_ = false;
        setState(juce::Button::buttonNormal);
        return;
    }
    juce::TextButton::mouseUp(e);
}

std::optional<int> RegisterButton::sourceOf(const SourceDetails& details)
{
    const auto text = details.description.toString();
    if (!details.description.isString() || !text.startsWith(kDragPrefix))
        return std::nullopt;
    const auto number = text.substring(static_cast<int>(std::char_traits<char>::length(kDragPrefix)));
    // Digits only rules out signs and spaces, and six of them at most keep the value at 999999 or
    // less, well within an int.
    if (number.isEmpty() || number.length() > 6 || !number.containsOnly("0123456789"))
        return std::nullopt;
    return number.getIntValue();
}

bool RegisterButton::isInterestedInDragSource(const SourceDetails& details)
{
    const auto source = sourceOf(details);
    // A register refuses its own drag, so dropping it back where it started changes nothing.
    return source.has_value() && *source != index_;
}

void RegisterButton::itemDragEnter(const SourceDetails&)
{
    dragOver_ = true;
    repaint();
}

void RegisterButton::itemDragExit(const SourceDetails&)
{
    dragOver_ = false;
    repaint();
}

void RegisterButton::itemDropped(const SourceDetails& details)
{
    dragOver_ = false;
    repaint();
    // The source is parsed again from the description, as entering the button stored only the
    // highlight flag.
    const auto source = sourceOf(details);
    if (source.has_value() && *source != index_ && onDrop)
        onDrop(*source, index_);
}

void RegisterButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool active = getToggleState();
    if (active) {
        g.setColour(theme_.accent.withAlpha(down ? 0.7f : 1.0f));
        g.drawRoundedRectangle(bounds.reduced(1.5f), 4.0f, 1.5f);
    } else if (highlighted || down) {
        g.setColour(theme_.text.withAlpha(down ? 0.16f : 0.08f));
        g.fillRoundedRectangle(bounds.reduced(1.0f), 4.0f);
    }

    const auto font = theme_.typeface != nullptr ? fontOf(theme_.typeface, 12.5f) : juce::Font(12.5f, juce::Font::bold);
    // Active wins over highlighted, and highlighted over normal; in each case an override colour
    // set by the owner comes before the theme's.
    const auto colour = active ? activeColour.value_or(theme_.bright)
        : highlighted         ? highlightedColour.value_or(theme_.text)
                              : normalColour.value_or(theme_.dimText);
    g.setFont(font);
    g.setColour(colour);
    g.drawText(getButtonText(), bounds, juce::Justification::centred, false);

    if (filled_) {
        g.setColour(theme_.accent2.withAlpha(isEnabled() ? 0.95f : 0.4f));
        g.fillEllipse(bounds.getRight() - 7.0f, bounds.getY() + 3.0f, 4.0f, 4.0f);
    }
    if (dragOver_) {
        g.setColour(theme_.accent2.withAlpha(0.9f));
        g.drawRoundedRectangle(bounds.reduced(1.0f), 4.0f, 2.0f);
    }
}

CompareCell::CompareCell(int registers, const ChromeTheme& theme)
    : theme_(theme)
    , back_(theme, false)
    , forward_(theme, true)
{
    // The callback members are looked up at click time, so the owner may set or replace them after
    // construction.
    back_.onClick = [this] {
        if (onBack)
            onBack();
    };
    forward_.onClick = [this] {
        if (onForward)
            onForward();
    };
    addAndMakeVisible(back_);
    addAndMakeVisible(forward_);
    // Out-of-range counts are clamped, 0 to one register and 12 to eight, which keeps the letters
    // within A to H.
    const int count = juce::jlimit(1, 8, registers);
    for (int i = 0; i < count; ++i) {
        auto button = std::make_unique<RegisterButton>(theme_, i);
        button->onClick = [this, i] {
            if (onSelect)
                onSelect(i);
        };
        button->onRightClick = [this](int index) {
            if (onRegisterMenu)
                onRegisterMenu(index);
        };
        button->onDrop = [this](int source, int target) {
            if (onMove)
                onMove(source, target);
        };
        // The component tree only refers to the button; registers_ owns it.
        addAndMakeVisible(*button);
        registers_.push_back(std::move(button));
    }
}

void CompareCell::setActive(int index)
{
    // An index outside the row becomes -1, which matches no button and so clears every outline.
    // The toggles change without notification, so calling this from onSelect does not set off
    // another selection.
    active_ = index >= 0 && index < registerCount() ? index : -1;
    for (auto& r : registers_)
        r->setToggleState(r->index() == active_, juce::dontSendNotification);
}

void CompareCell::resized()
{
    const int h = getHeight() - 10;
    back_.setBounds(0, 5, 22, h);
    forward_.setBounds(22, 5, 22, h);
    // The arrows take 44 px and a 12 px gap follows. Register 2 spans 108 to 134, which is also
    // wantedWidth() for three registers; change the two together.
    for (auto& r : registers_)
        r->setBounds(56 + 26 * r->index(), 5, 26, h);
}

} // namespace korvex::appkit::chrome
