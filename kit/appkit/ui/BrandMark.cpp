/*
 * Lays out and paints a logo, two lines of text and an optional badge, all sized from the
 * component's height. The constructor measures both texts once at font height 100, and layoutFor
 * scales those measures to the height asked for. Painting and the width calculation both call
 * layoutFor, so they agree as long as the compact flag and the logo position stay the same between
 * them. Mouse events switch the hover colours and open the page.
 */
#include "kit/appkit/ui/BrandMark.h"

#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"
#include "platform/Desktop.h"

#include <algorithm>
#include <cmath>

namespace korvex::appkit::chrome {

namespace {

juce::String textOf(std::string_view utf8)
{
    return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
}

// The baseline lies at y = 0 and y grows downwards, so ink above it has a negative top; callers
// negate getY() to get an ascent.
juce::Rectangle<float> inkAt100(const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(brandFont(100.0f), text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath(outline);
    return outline.getBounds();
}

bool usable(float v)
{
    return std::isfinite(v) && std::abs(v) < 1e30f;
}

} // namespace

// The text members are declared before the ink members, and that order matters because measure
// reads the finished strings.
BrandMark::BrandMark(const Product& product, Painter painter)
    : openLink([](const juce::URL& url) { platform::openInDesktop(url.toString(true).toStdString()); })
    , name_(curlyApostrophes(textOf(product.maker)))
    , product_(curlyApostrophes(textOf(product.name)))
    , page_(textOf(product.page))
    , painter_(std::move(painter))
    , nameInk_(measure(name_))
    , productInk_(measure(product_))
{
    // Both are fractions of the font height, taken from tall and hanging letters rather than from
    // the two names. If the typeface draws no ink they are zero, and layoutFor then returns
    // nothing.
    ascender_ = -inkAt100(juce::String::fromUTF8("Hbdfhklt\xe2\x80\x99")).getY() / 100.0f;
    descender_ = inkAt100("gjpqy").getBottom() / 100.0f;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

BrandMark::Ink BrandMark::measure(const juce::String& text)
{
    const auto ink = inkAt100(text);
    // Text without hanging letters may end on or above the baseline; its descent counts as 0.
    return { ink.getWidth(), -ink.getY(), std::max(0.0f, ink.getBottom()) };
}

void BrandMark::setLineColours(juce::Colour name, juce::Colour product)
{
    nameColour_ = name;
    productColour_ = product;
    repaint();
}

void BrandMark::setHoverColours(std::optional<juce::Colour> name, std::optional<juce::Colour> product)
{
    nameHover_ = name;
    productHover_ = product;
    repaint();
}

void BrandMark::setLogoTint(juce::Colour tint)
{
    logoTint_ = tint;
    repaint();
}

void BrandMark::setCompact(bool compact)
{
    compact_ = compact;
    repaint();
}

std::optional<BrandMark::Layout> BrandMark::layoutFor(int height) const
{
    // Five pixels stay free above the square and six below it: a height of 64 gives a side of 53.
    const float a = std::max(0.0f, static_cast<float>(height) - 1.0f - 10.0f);
    const float left = logoLeft.value_or(47.0f);
    // The tests are written as a negated "all good" so that a NaN, which fails every comparison,
    // is turned away too.
    if (!(a > 0.0f && ascender_ > 0.0f && descender_ >= 0.0f && lineScaleMax_ >= 0.8f && lineScaleMax_ < 1e30f))
        return std::nullopt;
    if (!(nameInk_.width > 0.0f && productInk_.width > 0.0f && nameInk_.ascent > 0.0f && productInk_.ascent > 0.0f
          && productInk_.descent >= 0.0f))
        return std::nullopt;

    Layout l {};
    l.logoSide = a;
    l.logoLeft = left;
    // Sized for the worst case, a product line at the largest scale with full ascenders and
    // descenders. With an ascender of 0.75, a descender of 0.25 and a scale of 1.6 the divisor is
    // 1.6 + 0.75 + 0.3 = 2.65, so a side of 53 gives size 20.
    l.nameSize = a / ((ascender_ + descender_) * lineScaleMax_ + ascender_ + 0.3f);
    const float ratio = nameInk_.width / productInk_.width;
    // The ratio makes both lines equally wide: inks of 300 and 250 give 1.2, so sizes 20 and 24
    // both come out 60 wide. Beyond the clamp the widths differ.
    l.productSize = l.nameSize * std::clamp(ratio, 0.8f, lineScaleMax_);
    const float block = (productInk_.ascent + productInk_.descent) / 100.0f * l.productSize
        + (0.3f + nameInk_.ascent / 100.0f) * l.nameSize;
    // Glyphs taller than the sampled letters can still overflow the square; the small factor only
    // forgives float rounding.
    if (!(block <= a * 1.00001f))
        return std::nullopt;
    // The block is centred in the square, which starts at y = 5, and the name's ascent leads from
    // the block's top to its baseline.
    l.nameBaseline = 5.0f + (a - block) / 2.0f + l.nameSize * nameInk_.ascent / 100.0f;
    l.productBaseline = l.nameBaseline + 0.3f * l.nameSize + l.productSize * productInk_.ascent / 100.0f;
    l.textLeft = left + a + (compact_ ? 10.0f : 18.0f);
    l.textWidth = std::max(nameInk_.width / 100.0f * l.nameSize, productInk_.width / 100.0f * l.productSize);
    l.badge = compact_ ? juce::Rectangle<float>(left, 5.0f, a, a)
                       : juce::Rectangle<float>(l.textLeft + l.textWidth + 18.0f, 5.0f, a, a);
    for (float v : { l.nameSize, l.productSize, l.nameBaseline, l.productBaseline, l.textLeft, l.textWidth,
                     l.badge.getRight() })
        if (!usable(v))
            return std::nullopt;
    return l;
}

int BrandMark::widthForHeight(int height) const
{
    const float a = std::max(0.0f, static_cast<float>(height) - 1.0f - 10.0f);
    // Logo, badge and an 18 px gap on each side of the text; with a side of 53 that is 142, or 63
    // when compact, before the text and 2 spare pixels. The logo's left offset is not included.
    float width = compact_ ? a + 10.0f : 2.0f * (a + 18.0f);
    if (const auto l = layoutFor(height))
        width += l->textWidth + 2.0f;
    return juce::roundToInt(width);
}

juce::Colour BrandMark::shownNameColour() const
{
    return hovered_ ? nameHover_.value_or(nameColour_.brighter(0.3f)) : nameColour_;
}

juce::Colour BrandMark::shownProductColour() const
{
    return hovered_ ? productHover_.value_or(productColour_.brighter(0.3f)) : productColour_;
}

void BrandMark::mouseEnter(const juce::MouseEvent&)
{
    if (!hovered_) {
        hovered_ = true;
        repaint();
    }
}

void BrandMark::mouseExit(const juce::MouseEvent&)
{
    if (hovered_) {
        hovered_ = false;
        repaint();
    }
}

void BrandMark::mouseUp(const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that was pressed, even when the pointer has left it,
    // so letting go outside cancels the click.
    if (getLocalBounds().contains(e.getPosition()) && openLink)
        openLink(juce::URL(page_));
}

void BrandMark::paint(juce::Graphics& g)
{
    const auto l = layoutFor(getHeight());
    if (!l)
        return;
    // A logo that could not be read is left out while the text is still drawn.
    if (const auto* logo = makerLogo(logoTint_))
        logo->drawWithin(g, { l->logoLeft, 5.0f, l->logoSide, l->logoSide }, juce::RectanglePlacement::centred, 1.0f);
    if (!compact_ && painter_)
        painter_(g, l->badge, hovered_);
    drawBrandText(g, name_, l->nameSize, l->textLeft, l->nameBaseline, shownNameColour());
    drawBrandText(g, product_, l->productSize, l->textLeft, l->productBaseline, shownProductColour());
}

} // namespace korvex::appkit::chrome
