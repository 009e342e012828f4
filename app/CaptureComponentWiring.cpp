// The callbacks that the constructor installs on the pages, panels and header,
// one group per construction step.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

// The device rule's changes and the setup panel's device controls.
void CaptureComponent::wireDeviceSetup()
{
    deviceRule.onChange = [this] { refreshNotes(); };
    setupPanel.onPick = [this](const juce::String& type, const juce::String& input, const juce::String& output,
                               const std::vector<int>& outputs) { deviceRule.pick(type, input, output, outputs); };
    setupPanel.onUseCurrent = [this] { deviceRule.useCurrent(); };
    setupPanel.onAskAgain = [this] {
        // The device may be asked for the best rate once more.
        deviceRule.lastError = {};
        deviceRule.rateLog.set(deviceRule.current(), 0.0, false, false);
        deviceRule.applyRateRule();
        if (deviceRule.onChange)
            deviceRule.onChange();
    };
    setupPanel.onTest = [this] { deviceManager.playTestSound(); };
    setupPanel.onDriverPanel = [this] {
        // Neither ALSA nor JACK devices have a panel of their own, so this
        // runs only for a type that brings one.
        if (auto* device = openDevice(); device != nullptr && device->hasControlPanel()) {
            const auto choice = deviceRule.current();
            const auto outputs = deviceRule.activeOutputs();
            if (device->showControlPanel()) {
                deviceManager.closeAudioDevice();
                if (deviceRule.open(choice, outputs))
                    deviceRule.applyRateRule();
            }
        }
        if (deviceRule.onChange)
            deviceRule.onChange();
    };
    setupPanel.onRemoved = [this] {
        deviceRule.lastError = {};
        refreshNotes();
    };
}

// The setup panel's three feature switches; each is stored at once.
void CaptureComponent::wireFeatureSwitches()
{
    auto& settings = update.settings;
    setupPanel.onIrImport = [this, &settings](bool on) {
        features.irImport = on;
        settings.setValue("irImport", on);
        settings.save();
        applyOptionalFeatures();
    };
    setupPanel.onPacks = [this](bool on) { setPacksEnabled(on); };
    setupPanel.onRadiusScan = [this, &settings](bool on) {
        features.radiusScan = on;
        settings.setValue("radiusScan", on);
        settings.save();
        statusText = {};
        clipWarningShown = {};
        refreshCaptureTab();
    };
}

// The Capture page's own controls.
void CaptureComponent::wireCaptureTab()
{
}

// The header's session menu and arrows, its gear menu, device line and
// version.
void CaptureComponent::wireHeader()
{
    header.onSessionChosen = [this](int row) { openSessionAt(row); };
    header.onSessionMenuOpening = [this](juce::Component&) { refreshSession(true); };
    header.onNewSession = [this] { newSession(); };
    header.onRenameSession = [this] {
        if (blockedByCapture() || library() == nullptr || !session)
            return;
        showPrompt(dialogSlot, tarn::tr("Rename the session"), juce::String::fromUTF8(session->name.c_str()),
                   [this, asked = session->id](const juce::String& text) { renameSession(asked, text); });
    };
    header.onDeleteSession = [this] { deleteSession(); };
    header.onOpenPack = [this] { openPackChooser(); };
    header.onOpenPackReport = [this] {
        if (const auto failure = openPackReport(); failure.isNotEmpty())
            showStatus(failure);
    };
    header.onSetup = [this] { showSetup(); };
    header.onDeviceClicked = [this] { showSetup(); };
    header.onExportLibrary = [this] { exportLibrary(); };
    header.onOpenAnotherLibrary = [this] { openAnotherLibrary(); };
    header.onDeletedSessions = [this] { showDeletedSessions(); };
    header.recentLibraries = [this] { return recentForMenu(); };
    header.onOpenRecent = [this](int index) { openRecentLibrary(index); };
    header.onVersionClicked = [this] { badge.showAbout(this, korvex::appkit::VersionBadge::Page::main); };
}

// The distance unit box.
void CaptureComponent::wireDistanceUnit()
{
}

// The rig form on the Session page.
void CaptureComponent::wireRigForm()
{
}

// The Mix page's controls, with their texts and tooltips.
void CaptureComponent::wireMixPage()
{
}

// The Capture page's "Retry saving" and "Discard".
void CaptureComponent::wireCaptureButtons()
{
}

// The Export page's editors and actions, with their texts.
void CaptureComponent::wireExportPage()
{
    auto& page = exportTab;
    page.authorEditor.onTextChange = [this] {
        // A code never chosen follows the author's initials.
        showExportCode();
        refreshNamesPreview();
    };
    page.authorEditor.onReturnKey = [this] { saveAuthor(); };
    page.authorEditor.onFocusLost = [this] { saveAuthor(); };

    // The code is kept on this computer as typed, for every session.
    const auto storeCode = [this] {
        update.settings.setValue("exportCode", exportTab.codeEditor.getText());
        update.settings.saveIfNeeded();
        refreshNamesPreview();
    };
    page.codeEditor.onTextChange = storeCode;
    page.codeEditor.onReturnKey = storeCode;
    page.codeEditor.onFocusLost = storeCode;

    page.cabEditor.onTextChange = [this] { refreshNamesPreview(); };
    page.cabEditor.onReturnKey = [this] { saveExportCab(); };
    page.cabEditor.onFocusLost = [this] { saveExportCab(); };

    // The page's own texts stay; the actions get the page's violet.
    for (auto* button : { &page.filesButton, &page.bundleButton, &page.packButton }) {
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff9778ff).darker(0.2f));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    }

    page.gateList.onUseCurrentRig = [this](tarn::library::Id<tarn::library::TakeTag> take) {
        useSessionRigForTake(take);
    };
    page.packButton.onClick = [this] { makePack(); };
}

// A click on a step of the navigation chain.
void CaptureComponent::wireNavigation()
{
    nav.onStep = [this](int step) {
        const auto& s = nav.steps[static_cast<std::size_t>(step)];
        if (s.open)
            showPage(s.page);
    };
}

// The Session page and the deleted-sessions panel.
void CaptureComponent::wireSessionPage()
{
}

// The previous/next arrows of the four pages.
void CaptureComponent::wireStepBars()
{
    exportTab.foot.previous.onClick = [this] { showPage(mixPage); };
}

// A click on a step of the Capture page's readiness line.
void CaptureComponent::wireReadiness()
{
}

// The pack-open panel's "Cancel".
void CaptureComponent::wirePackOpenPanel()
{
}
