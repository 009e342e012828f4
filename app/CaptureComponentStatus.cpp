// Status lines, held status, notices, the dialog slot, file choosers and
// deferred calls.

#include "app/CaptureComponent.h"

#include "app/logic/Product.h"
#include "kit/appkit/ui/TextPrompt.h"
#include "kit/core/AppTexts.h"

// Brings messages from the hub to the user, as status text or as dialog boxes, and runs calls
// later on the message thread. While a StatusHold lives, libraryFailed collects its texts instead
// of showing them, and the end of the outermost hold shows them together. They therefore land on
// the page in view at the end of an operation, even if it changed pages on the way. Boxes belong
// to the slot they are shown in, and deferred calls are dropped once the hub is gone.
CaptureComponent::StatusHold::StatusHold(CaptureComponent& hub)
    : hub_(hub)
    , wasHolding_(hub.held.holding)
{
    hub_.held.holding = true;
}

// Only the outermost hold releases. When createSession calls openSession, the inner hold finds
// `holding` already set and leaves the texts to the outer one.
CaptureComponent::StatusHold::~StatusHold()
{
    if (!wasHolding_)
        hub_.releaseHeldStatus();
}

void CaptureComponent::libraryFailed(const juce::String& what, const tarn::library::detail::Refusal& why)
{
    const auto text = tarn::library::failureText(what, why);
    // Later refusals do not replace the first, which is usually the one the others follow from.
    if (!held.firstRefusal)
        held.firstRefusal = why;
    if (held.holding) {
        if (held.collected.isNotEmpty())
            held.collected << "\n";
        held.collected << text;
        return;
    }
    showStatus(text);
}

void CaptureComponent::releaseHeldStatus()
{
    held.holding = false;
    // Emptied as it is taken, so that a text is not shown twice. When nothing was collected, the
    // status in view is left alone.
    const auto text = std::exchange(held.collected, {});
    if (text.isNotEmpty())
        showStatus(text);
}

void CaptureComponent::showStatus(const juce::String& text)
{
    switch (pages.index) {
    case capturePage:
        showResult(text, 0);
        break;
    case mixPage:
        reviewTab.statusLabel.setText(text, juce::dontSendNotification);
        break;
    case exportPage:
        exportTab.statusLabel.setText(text, juce::dontSendNotification);
        break;
    default:
        sessionTab.statusLabel.setText(text, juce::dontSendNotification);
        break;
    }
}

void CaptureComponent::showResult(const juce::String& text, int level)
{
    statusText = text;
    statusLevel = level;
    statusHeld = false;
    // The clip warning moves along with this result and is cleared, so it accompanies one result
    // only.
    clipWarningShown = std::exchange(clipWarning, {});
    refreshReadiness();
}

void CaptureComponent::showLastingStatus(const juce::String& text)
{
    // Held on the Capture page, where the device's and the rig's hints would
    // hide it at once.
    if (pages.index == capturePage)
        showHeldResult(text, 1);
    else
        showStatus(text);
}

void CaptureComponent::showHeldResult(const juce::String& text, int level)
{
    showResult(text, level);
    // Set after showResult, which clears it. The readiness is refreshed again because its first
    // refresh ran without the hold.
    statusHeld = true;
    refreshReadiness();
}

std::unique_ptr<juce::AlertWindow> CaptureComponent::makeBox(juce::MessageBoxIconType icon, const juce::String& title,
                                                             const juce::String& message,
                                                             const juce::StringArray& buttons)
{
    // JUCE returns an empty string for an index past the end of a StringArray, so a single "OK"
    // gives a count of 1 and two unused texts.
    const int count = std::clamp(buttons.size(), 1, 3);
    return std::unique_ptr<juce::AlertWindow>(getLookAndFeel().createAlertWindow(
        title, message, buttons[0], buttons[1], buttons[2], icon, count, this));
}

void CaptureComponent::showBox(tarn::ui::OwnedAlert& slot, std::unique_ptr<juce::AlertWindow> box,
                               tarn::ui::OwnedAlert::Answer answer)
{
    slot.show(std::move(box), std::move(answer));
    if (seams.boxShown)
        if (auto* shown = slot.window())
            seams.boxShown(*shown);
}

void CaptureComponent::showNotice(const juce::String& text)
{
    showBox(dialogSlot,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::productText(tarn::kProduct.name), text,
                    { tarn::tr("OK") }),
            {});
}

void CaptureComponent::showPrompt(tarn::ui::OwnedAlert& slot, const juce::String& title, const juce::String& initial,
                                  std::function<void(const juce::String&)> done)
{
    auto box = korvex::appkit::detail::promptBox(title, initial);
    // Built while `box` still owns the window; the move on the next line leaves it null.
    auto answer = tarn::ui::promptAnswer(box.get(), std::move(done));
    showBox(slot, std::move(box), std::move(answer));
}

void CaptureComponent::chooseFiles(std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                                   std::function<void(const juce::Array<juce::File>&)> done)
{
    if (seams.chooseFiles) {
        // Deferred so that `done` runs after this function has returned, as it does with the real
        // chooser.
        later([done = std::move(done), files = seams.chooseFiles(request)] { done(files); });
        return;
    }
    // JUCE's own chooser, where no desktop chooser is installed, opens inside
    // this window rather than as a window of its own that may open behind.
    slot = std::make_unique<juce::FileChooser>(request.title, request.start, request.patterns, true, false, this);
    juce::Component::SafePointer<CaptureComponent> hub(this);
    // The chooser must outlive this call, so the caller's slot keeps it. A cancelled chooser also
    // calls `done`, with an empty array.
    slot->launchAsync(request.flags, [hub, done = std::move(done)](const juce::FileChooser& chooser) {
        if (hub != nullptr)
            done(chooser.getResults());
    });
}

void CaptureComponent::later(std::function<void()> call)
{
    // The pointer turns null when the hub is deleted, so a call still in the queue is skipped and
    // does not reach a destroyed object.
    juce::Component::SafePointer<CaptureComponent> hub(this);
    juce::MessageManager::callAsync([hub, call = std::move(call)] {
        if (hub != nullptr)
            call();
    });
}
