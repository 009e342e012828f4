/*
 * Lays out a product's header bar: a brand area that hangs below the bar, a compare cell, a preset
 * cell and numbered slots for components the owner supplies. BrandBlister computes the curved edge
 * once, and both its fill and ChromeUnderline's line are taken from it, so the two follow each
 * other. Slot components are borrowed: the header parents them and listens to them, but does not
 * delete them. Changes to slots end in resized, which shares out the width and positions
 * everything.
 */
#include "kit/appkit/ui/ProductHeader.h"

#include "kit/appkit/ui/Brand.h"

#include <algorithm>

namespace korvex::appkit::chrome {

namespace {

ChromeTheme withBrandFont(ChromeTheme theme)
{
    // The tracking is replaced together with the typeface; a theme that brings its own typeface
    // keeps its own spacing.
    if (theme.typeface == nullptr) {
        theme.typeface = brandTypeface();
        theme.tracking = 0.06f;
    }
    return theme;
}

float smoothStep(float t)
{
    // Rises from 0 to 1 with zero slope at both ends, so the curve runs into the straight edges
    // without a kink; 0.25 gives about 0.16 and 0.5 gives 0.5.
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

BrandBlister::BrandBlister(BlisterMark& mark, const ChromeTheme& theme, float barHeight, float markHeight,
                           bool roundedLeft)
    : mark_(mark)
    , theme_(theme)
    , barHeight_(barHeight)
    , markHeight_(markHeight)
    , roundedLeft_(roundedLeft)
{
    // The blister itself lets clicks through while the mark inside it still receives them.
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(mark_);
    mark_.addComponentListener(this);
}

BrandBlister::~BrandBlister()
{
    // The mark is held by reference and must outlive the blister, which would otherwise be left in
    // its listener list.
    mark_.removeComponentListener(this);
}

juce::Path BrandBlister::outline(float x0, float width, float barY, float bottomY, bool roundedLeft)
{
    // The path is left open on purpose: paint closes it over the top, and the underline copies
    // only the edge.
    juce::Path p;
    p.startNewSubPath(x0, barY);
    constexpr int steps = 30;
    if (roundedLeft) {
        p.lineTo(x0 + 12.0f, barY);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / steps;
            p.lineTo(x0 + 12.0f + 30.0f * t, barY + (bottomY - barY) * smoothStep(t));
        }
    } else {
        p.lineTo(x0, bottomY);
    }
    // The right side mirrors the rounded left: 30 px of curve, then 12 px of straight line at bar
    // height. With x0 = 0 and a width of 200, the curve runs from 158 to 188. The width has to be
    // at least 84 when the left is rounded, else 42, or the bottom edge would run backwards.
    const float right = x0 + width - 42.0f;
    p.lineTo(right, bottomY);
    for (int i = 1; i <= steps; ++i) {
        const float t = static_cast<float>(i) / steps;
        p.lineTo(right + 30.0f * t, bottomY - (bottomY - barY) * smoothStep(t));
    }
    p.lineTo(x0 + width, barY);
    return p;
}

void BrandBlister::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth());
    auto shape = outline(0.0f, w, barHeight_, static_cast<float>(getHeight()), roundedLeft_);
    shape.lineTo(w, 0.0f);
    shape.lineTo(0.0f, 0.0f);
    shape.closeSubPath();
    g.setColour(theme_.background);
    g.fillPath(shape);
}

void BrandBlister::resized()
{
    mark_.setBounds(getLocalBounds());
}

ChromeUnderline::ChromeUnderline(BrandBlister& blister, const ChromeTheme& theme, float barHeight)
    : blister_(blister)
    , theme_(theme)
    , barHeight_(barHeight)
{
    setInterceptsMouseClicks(false, false);
    // The blister must already exist here and still exist in the destructor, so it has to be
    // declared before the underline in a class that holds both.
    blister_.addComponentListener(this);
}

ChromeUnderline::~ChromeUnderline()
{
    blister_.removeComponentListener(this);
}

juce::Path ChromeUnderline::path() const
{
    // These bounds are in the parent's coordinates, so the line fits only while the underline's
    // own origin is the parent's origin, as resized sets it.
    const auto b = blister_.getBounds().toFloat();
    const bool rounded = blister_.isRoundedLeft();
    const auto edge = BrandBlister::outline(b.getX(), b.getWidth(), barHeight_, b.getBottom() - 1.0f, rounded);
    juce::Path p;
    if (rounded || b.getX() > 0.0f) {
        // Begins at the header's left edge, or further left when the blister itself starts at a
        // negative x.
        p.startNewSubPath(std::min(b.getX(), 0.0f), barHeight_);
        p.lineTo(b.getX(), barHeight_);
        for (juce::Path::Iterator i(edge); i.next();)
            if (i.elementType == juce::Path::Iterator::lineTo)
                p.lineTo(i.x1, i.y1);
    } else {
        // Flush with the left edge and square: from the blister's bottom left corner.
        p.startNewSubPath(b.getX(), b.getBottom() - 1.0f);
        bool drop = true;
        for (juce::Path::Iterator i(edge); i.next();) {
            if (i.elementType != juce::Path::Iterator::lineTo)
                continue;
            // The first line of a square outline leads down to the bottom left corner, where this
            // path already starts, so it is skipped and no line is drawn down the left side.
            if (!std::exchange(drop, false))
                p.lineTo(i.x1, i.y1);
        }
    }
    p.lineTo(static_cast<float>(getWidth()), barHeight_);
    return p;
}

void ChromeUnderline::paint(juce::Graphics& g)
{
    g.setColour(theme_.line);
    g.strokePath(path(), juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

ProductHeader::ProductHeader(const Product& product, BrandMark::Painter painter, const ChromeTheme& theme,
                             Metrics metrics, int registers)
    : theme_(withBrandFont(theme))
    , metrics_(metrics)
    , mark_(product, std::move(painter))
    , blister_(mark_, theme_, metrics.barHeight, metrics.markHeight, metrics.roundedLeft != 0)
    , compare_(registers, theme_)
    , presets_(theme_)
    , underline_(blister_, theme_, metrics.barHeight)
    , menuLook_(theme_)
{
    mark_.setLineColours(juce::Colour(0xffac93ff), juce::Colours::white);
    mark_.setHoverColours(juce::Colour(0xffac93ff), juce::Colour(0xffff8a3d));
    mark_.setLogoTint(juce::Colours::white);
    mark_.setCompact(true);
    // With a rounded left side the logo starts 42 px further in, past the 12 px of straight line
    // and 30 px of curve.
    mark_.logoLeft = 5.0f + (metrics.roundedLeft != 0 ? 42.0f : 0.0f);
    addAndMakeVisible(blister_);
    addAndMakeVisible(compare_);
    addAndMakeVisible(presets_);
    addAndMakeVisible(underline_);
}

ProductHeader::~ProductHeader()
{
    for (auto& s : slots_)
        if (s.component != nullptr)
            release(std::exchange(s.component, nullptr));
}

void ProductHeader::setSlot(int slot, juce::Component* component, int width)
{
    if (slot < 0 || slot >= kSlots)
        return;
    auto& s = slots_[static_cast<std::size_t>(slot)];
    // Setting the same component again skips both the release and the adding, and just updates the
    // width. A null component empties the slot.
    if (s.component != component && s.component != nullptr)
        release(std::exchange(s.component, nullptr));
    if (component != nullptr && s.component != component) {
        addAndMakeVisible(component);
        component->addComponentListener(this);
    }
    s.component = component;
    s.width = width;
    resized();
}

void ProductHeader::release(juce::Component* component)
{
    const bool elsewhere = std::any_of(slots_.begin(), slots_.end(), [component](const Slot& s) {
        return s.component == component;
    });
    // One component may stand in several slots; it is detached only when the last of them lets go.
    if (elsewhere)
        return;
    component->removeComponentListener(this);
    removeChildComponent(component);
}

void ProductHeader::componentBeingDeleted(juce::Component& component)
{
    for (auto& s : slots_)
        if (s.component == &component)
            s = {};
    resized();
}

bool ProductHeader::slotShown(int slot) const
{
    const auto* c = slots_[static_cast<std::size_t>(slot)].component;
    return c != nullptr && c->isVisible();
}

void ProductHeader::paint(juce::Graphics& g)
{
    g.setColour(theme_.background);
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(getWidth()), metrics_.barHeight));
}

bool ProductHeader::hitTest(int x, int y)
{
    // Below the bar only the blister's rectangle counts as part of the header, so clicks beside it
    // reach whatever lies underneath.
    return static_cast<float>(y) < metrics_.barHeight || blister_.getBounds().contains(x, y);
}

void ProductHeader::resized()
{
    const int width = getWidth();
    const int rowHeight = juce::roundToInt(metrics_.barHeight);
    // The 42 or 84 px are the room the outline's curved sides take, which keeps the bottom edge
    // from getting a negative length.
    const int brandWidth = (metrics_.roundedLeft != 0 ? 84 : 42) + 10
        + mark_.widthForHeight(juce::roundToInt(metrics_.markHeight));

    const bool leading = slotShown(0);
    int room = width - 8;
    for (int i = 1; i < kSlots; ++i)
        if (slotShown(i))
            room -= slotWidth(i) + 6;
    // The 16 px are the 2 px before the leading component and the 14 px kept free after it.
    const int reserve = leading ? slotWidth(0) + brandWidth + 16 : brandWidth;
    const int keep = leading ? 14 : 0; // the centre group's distance from what stands left of it

    // The preset list gets what is left, but never less than 48: a bar too
    // narrow for its items starts its row left of the header instead.
    const int u = room - 26 * compare_.registerCount() - reserve - 126;
    // With square corners, no slots, 2 registers and a brand width of 152, a header 360 wide gives
    // u = 352 - 52 - 152 - 126 = 22. The list still gets 48, and left becomes 22 - 48 = -26.
    const int listWidth = std::max(std::min(presets_.listWidth(), u), 48);
    if (listWidth != presets_.givenWidth())
        presets_.setGivenWidth(listWidth);
    int left = std::min(u - listWidth, 0);
    int right = width - 8;

    blister_.setBounds(left, 0, brandWidth, juce::roundToInt(metrics_.markHeight));
    left += brandWidth;
    const int brandRight = left;
    if (leading) {
        slotComponent(0)->setBounds(left + 2, 0, slotWidth(0), rowHeight);
        left += 2 + slotWidth(0);
    }
    bool rightPlaced = false;
    // Runs from the last slot down, so the highest number stands furthest right. Hidden components
    // are passed over and take no room.
    for (int i = kSlots - 1; i >= 1; --i) {
        if (!slotShown(i))
            continue;
        const int w = slotWidth(i);
        slotComponent(i)->setBounds(right - w + 2, 4, w - 4, rowHeight - 8);
        right -= w + 6;
        rightPlaced = true;
    }

    // The compare cell (taking its room even when hidden) and the preset cell,
    // centred between the sides with a gap of 14 to 40 px.
    const int compareWidth = compare_.wantedWidth();
    // The 48 px beyond the name are the 40 px before it in the cell, arrows included, and 8 px for
    // the modified dot after it.
    const int presetWidth = listWidth + 48;
    const int sum = compareWidth + presetWidth;
    const int span = right - left;
    int wanted = sum + 14;
    if (span >= wanted)
        wanted = std::min(sum + 40, span);
    // With a span of sum + 30 and keep at 0, wanted is sum + 30, but the 8 px kept free at the
    // right cut the gap to 22. It stops at 0, so the two cells never overlap.
    const int gap = std::max(std::min(right - 8 - keep - left, wanted) - sum, 0);
    const int group = sum + gap;
    const int half = (right - left - group) / 2;
    // With a leading component the group stays at least 14 px away from it; without one it may
    // start right at the brand's edge. half can be negative when space is short, hence the lower
    // limits.
    int start = brandRight < left + keep ? left + std::max(half, keep) : std::max(left + half, brandRight);
    // Staying 8 px clear of the right-hand slots comes last and wins, even if it pushes the group
    // back over what stands to its left.
    if (rightPlaced && right - 8 - group < start)
        start = right - 8 - group;
    compare_.setBounds(start, 0, compareWidth, rowHeight);
    presets_.setBounds(start + compareWidth + gap, 0, presetWidth, rowHeight);

    underline_.setBounds(getLocalBounds());
}

} // namespace korvex::appkit::chrome
