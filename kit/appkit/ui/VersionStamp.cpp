/*
 * Builds the version text once in the constructor, then polls the checker on a timer and caches
 * its answer in updateKnown_. That flag decides the tooltip, the room left for text and the dot,
 * so painting works from the cached answer and doesn't ask the checker itself.
 */
#include "kit/appkit/ui/VersionStamp.h"

#include "kit/appkit/Texts.h"
#include "kit/appkit/UpdateRules.h"
#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"

namespace korvex::appkit {

VersionStamp::VersionStamp(UpdateChecker& checker, const juce::String& format)
    : checker_(checker)
{
    const auto running = checker_.configuration().currentVersion.trim();
    auto shown = running.startsWithIgnoreCase("v") ? running.substring(1) : running;
    // "v0.4.0-dev" becomes "0.4.0" here. Empty text, or text starting with "-", leaves nothing and
    // takes the fallback below.
    shown = shown.upToFirstOccurrenceOf("-", false, false);
    if (shown.isEmpty())
        shown = "0.0.0";
    // Tests the whole trimmed version, not the shortened one, so a suffix missing from the display
    // still counts.
    release_ = isStrictVersion(running.toStdString());
    versionText_ = "v" + shown + (release_ ? "" : "+");
    fullText_ = versionText_ + juce::String::fromUTF8(" \xc2\xb7 ") + format;

    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Must be set before showTooltip, which reads it.
    updateKnown_ = checker_.updateAvailable();
    showTooltip();
    startTimerHz(2);
}

VersionStamp::~VersionStamp()
{
    stopTimer();
}

void VersionStamp::showTooltip()
{
    setTooltip(updateKnown_ ? tr("A newer release is available. Click for version and updates")
                            : tr("Version, build stamp and updates"));
}

juce::Font VersionStamp::stampFont() const
{
    return fontOf(typeface, 11.0f);
}

float VersionStamp::textWidth(const juce::String& text) const
{
    return spacedTextWidth(stampFont(), text, tracking);
}

juce::String VersionStamp::shownText() const
{
    const float room = static_cast<float>(getWidth()) - (updateKnown_ ? 13.0f : 0.0f);
    return room >= textWidth(fullText_) ? fullText_ : versionText_;
}

void VersionStamp::timerCallback()
{
    const bool known = checker_.updateAvailable();
    // Without this return the parent would lay out again on every tick.
    if (known == updateKnown_)
        return;
    updateKnown_ = known;
    showTooltip();
    // The stamp's width changes with the dot.
    if (auto* parent = getParentComponent())
        parent->resized();
    repaint();
}

void VersionStamp::mouseUp(const juce::MouseEvent& e)
{
    // Releasing the button outside the stamp cancels the click.
    if (onClick && getLocalBounds().contains(e.getPosition()))
        onClick();
}

void VersionStamp::paint(juce::Graphics& g)
{
    auto bounds = getLocalBounds();
    const auto text = shownText();
    if (updateKnown_) {
        const int w = juce::roundToInt(textWidth(text));
        // The text is right-aligned, so the left edge moves to where it starts: width 100 and text
        // 60 give a shift of 40, with the dot from 31 to 37.
        const int shift = juce::jlimit(0, bounds.getWidth(), bounds.getWidth() - w);
        bounds.setLeft(bounds.getX() + shift);
        g.setColour(dotColour);
        g.fillEllipse(static_cast<float>(bounds.getX() - 9), static_cast<float>(bounds.getY() + bounds.getHeight() / 2 - 3),
                      6.0f, 6.0f);
    }
    g.setColour(isMouseOver(false) ? hoverColour : textColour);
    drawSpacedText(g, text, bounds.toFloat(), stampFont(), tracking, juce::Justification::right);
}

} // namespace korvex::appkit
