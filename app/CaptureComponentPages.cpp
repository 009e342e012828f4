// Page switching, the page keys, the hub's layout and the page gates.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/appkit/ui/ChromeTheme.h"
#include "kit/core/AppTexts.h"

#include <utility>

// Switches between the pages and decides which of them can be reached. showPage keeps a single
// page attached to the holder, while refreshPageGates carries the answer of reachablePages to the
// navigation and the step bars. The page keys ask reachablePages too, so keys and buttons follow
// the same rule. An overlay takes the keys away from the pages, and the first paint of a waiting
// start sets off the opening of the library.
void CaptureComponent::showPage(int index)
{
    // An index out of range gives no page: the holder is emptied and its index becomes -1.
    auto* page = index >= 0 && index < static_cast<int>(pages.pages.size())
                     ? pages.pages[static_cast<std::size_t>(index)]
                     : nullptr;
    if (page == pages.shown)
        return;
    if (pages.shown != nullptr) {
        pages.shown->setVisible(false);
        // The page is only detached, not deleted, so its state is there when it is shown again.
        pages.removeChildComponent(pages.shown);
    }
    pages.shown = page;
    pages.index = page != nullptr ? index : -1;
    if (page != nullptr) {
        pages.addAndMakeVisible(page);
        page->toFront(true);
    }
    pages.resized();
    pages.repaint();
    if (pages.onChange)
        pages.onChange();
}

juce::Component* CaptureComponent::overlayInView() const
{
    for (auto* child : getChildren()) {
        // These children belong to the window itself. A new permanent child has to be added here,
        // or it counts as an overlay and blocks the page keys.
        if (!child->isVisible() || child == &header || child == &pages || child == &nav
            || child == &captureTab.toolbarHolder || child == &tooltips)
            continue;
        return child;
    }
    return nullptr;
}

bool CaptureComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    if (auto* overlay = overlayInView()) {
        if (code == juce::KeyPress::escapeKey) {
            // Escape counts as used whatever the overlay makes of it, so it goes no further.
            overlay->keyPressed(key);
            return true;
        }
        // Digits would switch the page under the overlay.
        return code >= '0' && code <= '9' && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    }
    if (code < '1' || code > '4' || mods.isCtrlDown() || !nav.isVisible())
        return false;
    // The keys 1 to 4 become the page indices 0 to 3, so key 3 asks for page 2.
    const int page = code - '1';
    const auto reach = reachablePages();
    if (page == sessionPage || (page == capturePage && reach.capture) || (page >= mixPage && reach.mixAndExport))
        showPage(page);
    return true; // also for a page that cannot be reached
}

CaptureComponent::Reach CaptureComponent::reachablePages() const
{
    // A session from a pack opens the Capture page even when its rig is incomplete. Review and
    // export need at least one take.
    return { fromPack || tarn::library::isRigComplete(sessionTab.form.rig()), !takes.empty() };
}

void CaptureComponent::refreshPageGates()
{
    const auto reach = reachablePages();
    // One entry for each navigation step, in page order; a further step needs its own entry here.
    const bool open[] = { true, reach.capture, reach.mixAndExport, reach.mixAndExport };
    const int current = pages.index >= 0 ? pages.index : 0;
    bool changed = false;
    for (std::size_t i = 0; i < nav.steps.size(); ++i) {
        const tarn::ui::NavChain::Step step { static_cast<int>(i) == current, open[i], static_cast<int>(i) };
        // Each step is stored, but the repaint comes only when at least one of them differs.
        changed = changed || !(nav.steps[i] == step);
        nav.steps[i] = step;
    }
    if (changed)
        nav.repaint();

    // The Session page's step bar leads on once the cabinet is described.
    auto& sessionFoot = sessionTab.foot;
    const auto noRig = tarn::tr("Describe the cabinet on the Session page first");
    enableWithReason(sessionFoot.next, reach.capture, noRig);
    const auto hint = reach.capture ? juce::String() : tarn::tr("Fill in the fields in red to go on to Capture.");
    // The bar is laid out again only when its text or visibility really changes.
    if (sessionFoot.label.getText() != hint || sessionFoot.label.isVisible() != hint.isNotEmpty()) {
        sessionFoot.label.setText(hint, juce::dontSendNotification);
        sessionFoot.label.setVisible(hint.isNotEmpty());
        sessionFoot.resized();
    }

    // The other step bars lead where the navigation does.
    const auto noTake = tarn::tr("Capture a take first");
    enableWithReason(captureTab.stepBar.next, reach.mixAndExport, noTake);
    enableWithReason(reviewTab.stepBar.next, reach.mixAndExport, noTake);
    enableWithReason(reviewTab.stepBar.previous, reach.capture, noRig);
}

void CaptureComponent::paint(juce::Graphics& g)
{
    const korvex::appkit::chrome::ChromeTheme theme;
    g.fillAll(theme.background);
    if (!startWaits)
        return;
    // The first frame of a start that opens its library afterwards.
    g.setColour(tarn::ui::palette::greyText);
    g.setFont(juce::Font(16.0f));
    g.drawText(tarn::tr("Opening the library..."), getLocalBounds(), juce::Justification::centred);
    // Paint can run many times before the start is finished, so the flag lets only the first one
    // ask for it.
    if (!std::exchange(startAsked, true))
        later([this] { finishStart(); });
}

void CaptureComponent::resized()
{
    auto area = getLocalBounds();
    // The header never gets more than the window's height, and the pages take what is left.
    header.setBounds(area.removeFromTop(std::min(header.preferredHeight(), getHeight())));
    pages.setBounds(area);
    layoutNav();
    // The panel covers the header as well, so it gets the whole window and not the remaining area.
    packOpenPanel.setBounds(getLocalBounds());
}
