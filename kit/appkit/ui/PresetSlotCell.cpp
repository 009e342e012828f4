/*
 * Shows the current preset between its arrows and its modified dot, and works out where a step
 * leads. setList stores the list, measures the texts and lays out the cell; the owner reads the
 * wanted width and answers with setGivenWidth, which lays it out again. Clicks only report through
 * onOpenMenu and onStep: the cell's own list stays as it is until setList is called again.
 * Measuring and drawing share the same spaced text width, so a name that was measured to fit is
 * not elided.
 */
#include "kit/appkit/ui/PresetSlotCell.h"

#include "kit/appkit/Texts.h"
#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"

namespace korvex::appkit::chrome {

StepArrow::StepArrow(const ChromeTheme& theme, bool next)
    : juce::Button(tr(next ? "Next preset" : "Previous preset"))
    , theme_(theme)
    , next_(next)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus(false);
}

void StepArrow::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    // The sign alone turns the chevron: the ends lie at c.x - dx and the tip at c.x + dx, so a
    // negative dx points left.
    const float dx = next_ ? 2.6f : -2.6f;
    juce::Path chevron;
    chevron.startNewSubPath(c.x - dx, c.y - 4.5f);
    chevron.lineTo(c.x + dx, c.y);
    chevron.lineTo(c.x - dx, c.y + 4.5f);
    g.setColour(down ? theme_.accent : highlighted ? theme_.text : theme_.dimText);
    g.strokePath(chevron, juce::PathStrokeType(1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

FlatItem::FlatItem(const ChromeTheme& theme, float height)
    : tracking(theme.tracking)
    , fontHeight(height)
    , theme_(theme)
{
}

juce::Font FlatItem::font() const
{
    return fontOf(theme_.typeface, fontHeight);
}

float FlatItem::textWidth(const juce::String& text) const
{
    return spacedTextWidth(font(), text, tracking);
}

float FlatItem::itemWidth(const juce::String& text, const juce::String& withLabel) const
{
    // The gap between label and text is 0.45 of the font height, 5.4 px at 12. labelPart and
    // paintButton use the same factor, and the three must agree or labelled names would be elided
    // wrongly or drawn off centre.
    return textWidth(text) + (withLabel.isEmpty() ? 0.0f : textWidth(withLabel) + 0.45f * fontHeight);
}

float FlatItem::labelPart() const
{
    return label.isEmpty() ? 0.0f : textWidth(label) + 0.45f * fontHeight;
}

juce::String FlatItem::shownText() const
{
    const auto text = getButtonText();
    const float room = static_cast<float>(getWidth()) - labelPart();
    if (!elide || textWidth(text) <= room)
        return text;
    auto shortened = text;
    while (shortened.isNotEmpty()) {
        // Blanks left at the end go too, so "Warm Pad" can shorten to "Warm..." but not to "Warm
        // ...". If nothing fits, the loop ends on an empty text and the dots alone are returned.
        shortened = shortened.dropLastCharacters(1).trimEnd();
        if (textWidth(shortened + "...") <= room)
            break;
    }
    return shortened + "...";
}

void FlatItem::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    const auto colour = (highlighted ? theme_.text : theme_.dimText).withMultipliedAlpha(isEnabled() ? 1.0f : 0.4f);
    const auto f = font();
    const auto bounds = getLocalBounds().toFloat();
    const auto text = shownText();
    if (label.isEmpty()) {
        g.setColour(colour);
        drawSpacedText(g, text, bounds, f, tracking, juce::Justification::centred);
        return;
    }
    const float labelWidth = textWidth(label);
    const float gap = 0.45f * fontHeight;
    const float whole = labelWidth + gap + textWidth(text);
    // Label and text are centred as one group, then drawn from the left one after the other.
    const float left = bounds.getCentreX() - whole / 2.0f;
    g.setColour(colour.withMultipliedAlpha(0.5f));
    drawSpacedText(g, label, bounds.withLeft(left), f, tracking, juce::Justification::left);
    g.setColour(colour);
    drawSpacedText(g, text, bounds.withLeft(left + labelWidth + gap), f, tracking, juce::Justification::left);
}

PresetSlotCell::PresetSlotCell(const ChromeTheme& theme)
    : theme_(theme)
    , previous_(theme, false)
    , next_(theme, true)
    , item_(theme, 12.0f)
{
    item_.elide = true;
    previous_.onClick = [this] { step(-1); };
    next_.onClick = [this] { step(+1); };
    // The callbacks are looked up at the click, so the owner may set them after construction.
    item_.onClick = [this] {
        if (onOpenMenu)
            onOpenMenu(item_);
    };
    addAndMakeVisible(previous_);
    addAndMakeVisible(next_);
    addAndMakeVisible(item_);
}

int PresetSlotCell::itemWidth(const juce::String& text, const juce::String& withLabel) const
{
    FlatItem probe(theme_, item_.fontHeight);
    probe.tracking = item_.tracking;
    return std::max(juce::roundToInt(probe.itemWidth(text, withLabel)), 0) + 4;
}

bool PresetSlotCell::setList(const PresetList& list)
{
    // The comparison has to come before list_ is overwritten. Measuring every preset is saved when
    // only the selection, the shown name or the modified flag changes.
    const bool entriesChanged = !hasList_ || list.groups != list_.groups || list.presets != list_.presets
        || list.userPresets != list_.userPresets || list.label != list_.label || list.placeholder != list_.placeholder;
    list_ = list;
    hasList_ = true;
    item_.label = list_.mode == 2 || list_.mode == 3 ? list_.label : juce::String();
    item_.setButtonText(list_.current);
    const int wanted = juce::roundToInt(item_.itemWidth(list_.current, item_.label));
    // The 4 px of slack absorb the rounding to whole pixels, which could otherwise make a fitting
    // name elide.
    itemWidthNeeded_ = wanted > 0 ? wanted + 4 : 4;

    const int before = listWidth_;
    if (entriesChanged) {
        listWidth_ = itemWidth(list_.placeholder, {});
        for (const auto& p : list_.presets)
            listWidth_ = std::max(listWidth_, itemWidth(p.name, list_.label));
    }
    place();
    repaint();
    return listWidth_ != before;
}

PresetChoice PresetSlotCell::stepFrom(int step) const
{
    // The stepping order is no preset first, then the presets group by group, then the user
    // presets. A preset whose group number is outside the groups is left out. The list is never
    // empty, so the modulo below has a divisor of at least 1.
    std::vector<PresetChoice> choices { { 1, -1 } };
    for (int g = 0; g < static_cast<int>(list_.groups.size()); ++g)
        for (int i = 0; i < static_cast<int>(list_.presets.size()); ++i)
            if (list_.presets[static_cast<std::size_t>(i)].group == g)
                choices.push_back({ 2, i });
    for (int i = 0; i < static_cast<int>(list_.userPresets.size()); ++i)
        choices.push_back({ 3, i });

    const auto isCurrent = [this](const PresetChoice& c) {
        if (c.mode != list_.mode)
            return false;
        if (c.mode == 2)
            return c.index == list_.index;
        // User presets are matched by the shown name, since list_.index is used only for mode 2.
        if (c.mode == 3)
            return list_.userPresets[static_cast<std::size_t>(c.index)] == list_.current;
        return true;
    };
    const int count = static_cast<int>(choices.size());
    for (int found = 0; found < count; ++found)
        if (isCurrent(choices[static_cast<std::size_t>(found)]))
            return choices[static_cast<std::size_t>((count + (found + step) % count) % count)];
    return choices.front();
}

void PresetSlotCell::step(int step)
{
    if (onStep)
        onStep(stepFrom(step));
}

void PresetSlotCell::setGivenWidth(int width)
{
    givenWidth_ = width;
    place();
    repaint();
}

void PresetSlotCell::resized()
{
    place();
}

void PresetSlotCell::place()
{
    const int h = getHeight();
    previous_.setBounds(0, 0, 18, h);
    next_.setBounds(18, 0, 18, h);
    // The name takes no more than it needs: given 48 and needing 30 it is 30 wide, ends at x = 70,
    // and the modified dot starts at 71.
    const int w = juce::jlimit(0, itemWidthNeeded_, givenWidth_);
    item_.setBounds(40, 4, w, h - 8);
    modifiedX_ = w + 41;
}

void PresetSlotCell::paint(juce::Graphics& g)
{
    if (!list_.modified || !item_.isVisible())
        return;
    // Lifts the dot above the middle by half the font's ascent, beside the upper part of the
    // letters.
    const float y = static_cast<float>(getHeight() / 2) - fontOf(theme_.typeface, 12.0f).getAscent() / 2.0f - 1.0f;
    g.setColour(theme_.accent2.withAlpha(0.95f));
    g.fillEllipse(static_cast<float>(modifiedX_), y, 4.0f, 4.0f);
}

} // namespace korvex::appkit::chrome
