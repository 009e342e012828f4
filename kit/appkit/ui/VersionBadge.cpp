/*
 * Draws the version badge and opens its panel in one of two places. A click puts the panel in a
 * call-out box; `showAbout` puts it in an overlay that the badge keeps in `overlay_`. Both routes
 * get a newly built panel from `makePanel`. Dismissing the overlay runs a callback that posts the
 * deletion to the message loop. The overlay keeps to its parent's size and centres the panel, and
 * it lets go of the parent whichever of the two goes first.
 */
#include "kit/appkit/ui/VersionBadge.h"

#include "kit/appkit/Texts.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/core/Template.h"

namespace korvex::appkit {

namespace {

// A view need not end in a null, so the byte count goes along with the pointer.
juce::String textOf(std::string_view utf8) { return juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size())); }

} // namespace

VersionBadge::Config::Config()
    : makerSite(textOf(kMakerSite))
    , supportLink(textOf(kMakerSite) + "/feed-the-vorlane")
{
}

// ------------------------------------------------------------------- the badge

VersionBadge::VersionBadge(UpdateChecker& checker, Config config, juce::String format)
    : checker_(checker)
    , config_(std::move(config))
    , format_(std::move(format))
{
    // Comes before the tooltip, which reads the name from `config_`; the parameter `config` has
    // been moved from by now.
    if (config_.product && config_.productName.isEmpty())
        config_.productName = curlyApostrophes(textOf(config_.product->name));
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    setTooltip(core::fill(tr("{product} {version} ({format}). Click for updates"),
                          { { "product", config_.productName },
                            { "version", displayVersion(checker_.configuration().currentVersion) },
                            { "format", format_ } }));
}

VersionBadge::~VersionBadge()
{
    overlay_.reset();
}

void VersionBadge::mouseUp(const juce::MouseEvent& e)
{
    // A press that is dragged off the badge before the release opens nothing.
    if (getLocalBounds().contains(e.getPosition()))
        openCallOut(Page::main);
}

void VersionBadge::paint(juce::Graphics& g)
{
    const bool update = checker_.updateAvailable();
    const auto bounds = getLocalBounds().toFloat();
    // The version gets the upper 56 % and the format the rest: 16.8 and 13.2 px in a badge 30 px
    // high.
    auto versionLine = bounds.withHeight(bounds.getHeight() * 0.56f);
    const auto formatLine = bounds.withTop(versionLine.getBottom());
    const auto version = displayVersion(checker_.configuration().currentVersion);
    const juce::Font versionFont(14.0f, juce::Font::bold);

    g.setFont(versionFont);
    g.setColour(update ? config_.link : juce::Colour(0xff8a8a92));
    g.drawText(version, versionLine, juce::Justification::centredLeft, false);

    g.setFont(juce::Font(10.0f, juce::Font::bold));
    g.setColour(config_.accent.withAlpha(0.9f));
    g.drawText(format_, formatLine, juce::Justification::centredLeft, false);

    if (update) {
        // The dot is 6 px across and its centre lies 7 px past the text, which leaves a gap of 4
        // px.
        const float centreX = versionLine.getX() + textWidthOf(versionFont, version) + 7.0f;
        g.setColour(config_.highlight);
        g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre({ centreX, versionLine.getCentreY() }));
    }
}

std::unique_ptr<VersionBadge::Panel> VersionBadge::makePanel(Page page)
{
    // The panel takes `typeface` as it is now; setting another one later shows only in panels made
    // after that.
    auto panel = std::make_unique<Panel>(*this, config_, format_, typeface);
    panel->setPage(page);
    return panel;
}

void VersionBadge::openCallOut(Page page)
{
    auto panel = makePanel(page);
    auto* top = getTopLevelComponent();
    juce::Component* parent = nullptr;
    // `area` is in screen coordinates while `parent` is null and in the parent's own coordinates
    // otherwise, so the two have to change together.
    auto area = getScreenBounds();
    if (top != nullptr && top != this) {
        parent = top;
        area = top->getLocalArea(this, getLocalBounds());
    }
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(panel), area, parent);
    box.setLookAndFeel(&getLookAndFeel());
}

void VersionBadge::showAbout(juce::Component* parent, Page page)
{
    if (parent == nullptr) {
        parent = getTopLevelComponent();
        if (parent == this) {
            openCallOut(page);
            return;
        }
    }
    auto overlay = std::make_unique<AboutOverlay>(makePanel(page), *parent);
    // The assignment has to come before `close` is made, since that captures the overlay through
    // `overlay_`.
    overlay_ = std::move(overlay); // an earlier overlay goes now

    // Closing is posted, so that the overlay never dies inside one of its own
    // handlers; a second dismissal of the same overlay finds it gone, and one
    // that comes after a newer overlay opened leaves that one alone.
    const auto close = [badge = juce::Component::SafePointer<VersionBadge>(this),
                        shown = juce::Component::SafePointer<AboutOverlay>(overlay_.get())] {
        juce::MessageManager::callAsync([badge, shown] {
            if (badge != nullptr && shown != nullptr && badge->overlay_.get() == shown.getComponent())
                badge->overlay_.reset();
        });
    };
    auto& panel = overlay_->panel();
    panel.onClose = close;
    overlay_->onDismiss = close;
    panel.setCloseable(true);

    overlay_->setLookAndFeel(&getLookAndFeel());
    parent->addAndMakeVisible(*overlay_);
    overlay_->toFront(true);
    // A component can take the keyboard only while it is showing, so this follows
    // `addAndMakeVisible`; without the focus Escape would not reach `keyPressed`.
    overlay_->grabKeyboardFocus();
}

// ------------------------------------------------------------------- the overlay

VersionBadge::AboutOverlay::AboutOverlay(std::unique_ptr<Panel> panel, juce::Component& parent)
    : panel_(std::move(panel))
    , parent_(&parent)
{
    addAndMakeVisible(*panel_);
    setWantsKeyboardFocus(true);
    // Setting the bounds calls `resized`, which needs `panel_` and the size the panel gave itself
    // in its constructor.
    setBounds(parent.getLocalBounds());
    parent.addComponentListener(this);
}

VersionBadge::AboutOverlay::~AboutOverlay()
{
    if (parent_ != nullptr)
        parent_->removeComponentListener(this);
    // Emptied first, so that nothing the panel does while it is destroyed can start another
    // dismissal.
    onDismiss = nullptr;
    panel_.reset();
}

void VersionBadge::AboutOverlay::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this && onDismiss)
        onDismiss();
}

void VersionBadge::AboutOverlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.22f));
}

bool VersionBadge::AboutOverlay::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown()) {
        if (onDismiss)
            onDismiss();
        // Escape counts as used even with no `onDismiss` set, so it goes no further up to the
        // window.
        return true;
    }
    return false;
}

void VersionBadge::AboutOverlay::resized()
{
    // A panel larger than the window gets a negative offset and is cut evenly on both sides: 560
    // px in 500 starts at -30.
    panel_->setTopLeftPosition((getWidth() - panel_->getWidth()) / 2, (getHeight() - panel_->getHeight()) / 2);
}

void VersionBadge::AboutOverlay::parentSizeChanged()
{
    resized();
}

void VersionBadge::AboutOverlay::componentMovedOrResized(juce::Component& c, bool, bool)
{
    if (&c == parent_)
        setBounds(c.getLocalBounds());
}

void VersionBadge::AboutOverlay::componentBeingDeleted(juce::Component& c)
{
    // The parent is going before the overlay: with the pointer cleared, the destructor does not
    // touch it again.
    if (&c == parent_) {
        c.removeComponentListener(this);
        parent_ = nullptr;
    }
}

} // namespace korvex::appkit
