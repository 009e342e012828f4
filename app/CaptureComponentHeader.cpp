// The header row, the Setup window and the pack switch.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>

void CaptureComponent::layoutNav()
{
    const auto bar = header.getBounds();
    auto& top = header.productHeader;
    // The right edge of the brand's blister, from the header's left edge.
    const int brand = top.getX() + top.blister().getRight();
    const int room = std::max(bar.getWidth() - brand - 46, 0);
    const int preferred = nav.neededWidth(tarn::ui::NavChain::fullSizes);
    const int least = nav.neededWidth(tarn::ui::NavChain::compactSizes);
    const int y = bar.getY() + 34;
    const int height = std::max(bar.getHeight() - 34, 0);

    auto& checkRow = captureTab.toolbarHolder;
    int width = std::min(preferred, room);
    if (pages.index == capturePage && pages.isVisible() && !startWaits) {
        float items = 0.0f;
        for (const auto& item : captureTab.toolbarItems())
            items += item.textWidth + 28.0f;
        const int wanted = static_cast<int>(std::ceil(items));
        width = std::clamp(room - 24 - wanted, std::min(least, room), std::min(preferred, room));
        const int x = bar.getX() + brand + width + 42;
        const int rowWidth = bar.getRight() - 28 - x;
        checkRow.setBounds(rowWidth > 0 ? juce::Rectangle<int>(x, y, rowWidth, height) : juce::Rectangle<int>());
        checkRow.setVisible(true);
    } else {
        checkRow.setVisible(false);
    }
    nav.setBounds(bar.getX() + brand + 18, y, std::max(width, 0), height);
}

void CaptureComponent::showSetup()
{
    // Devices plugged in since the last look show up.
    if (deviceRule.started)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            type->scanForDevices();
    refreshNotes();
    stopAllSound();
    showSideWindow(tarn::tr("Setup"), setupPanel);
}

void CaptureComponent::showSideWindow(const juce::String& title, juce::Component& content)
{
    if (auto* shown = content.findParentComponentOfClass<juce::DialogWindow>()) {
        shown->toFront(true);
        return;
    }
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour(0xff23252b);
    options.content.setNonOwned(&content);
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.resizable = false;
    // The window fits its content, which it follows when that changes size;
    // the desktop's frame lies outside it. It comes to the front, above the
    // main window, wherever the window manager put it.
    if (auto* window = options.launchAsync())
        window->toFront(true);
}

void CaptureComponent::setPacksEnabled(bool on)
{
    features.packs = on;
    update.settings.setValue("packs", on);
    update.settings.saveIfNeeded();
    setupPanel.packs.setToggleState(on, juce::dontSendNotification);
    applyOptionalFeatures();
}
