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
    auto& form = sessionTab.form;
    // The catalog menus' prompts and questions share the hub's dialog slot.
    form.showBox = [this](std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer) {
        showBox(dialogSlot, std::move(box), std::move(answer));
    };
    form.onChange = [this] {
        StatusHold hold(*this);
        saveRig();
        sessionTab.form.validate();
        refreshExportGate();
        refreshReadiness();
        // The places follow the rig; the scans of the places it moved are
        // stored with the Capture page's radius scans.
        rigChanged();
        refreshPageGates();
    };
    form.onAddModel = [this](CabForm::Gear gear, juce::String name) { addCatalogModel(gear, name); };
    form.onRenameModel = [this](CabForm::Gear gear, std::int64_t id, juce::String name) {
        renameCatalogModel(gear, id, name);
    };
    form.onRemoveModel = [this](CabForm::Gear gear, std::int64_t id) { removeCatalogModel(gear, id); };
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
    sessionTab.onRename = [this](const juce::String& text) { renameSessionTo(text); };
    sessionTab.onNotesChanged = [this](const juce::String& text) { saveNotes(text); };
    sessionTab.sessions.onOpen = [this](int row) {
        if (header.onSessionChosen)
            header.onSessionChosen(row);
    };
    sessionTab.sessions.onDelete = [this](int row) { deleteSessionAt(row); };
    sessionTab.newSessionButton.onClick = [this] { newSession(); };
    sessionTab.cloneButton.onClick = [this] {
        if (blockedByCapture() || library() == nullptr)
            return;
        saveAuthor();
        const auto name = session ? juce::String::fromUTF8(session->name.c_str()) : juce::String();
        showPrompt(dialogSlot, tarn::tr("Clone the session"), name + " 2",
                   [this](const juce::String& text) { cloneSession(text); });
    };
    sessionTab.deletedButton.onClick = [this] { showDeletedSessions(); };
    deletedPanel.onRestore = [this](int row) { restoreDeletedAt(row); };
    deletedPanel.onForget = [this](int row) { forgetDeleted(row); };
    deletedPanel.onEmpty = [this] { emptyDeleted(); };
}

// The previous/next arrows of the four pages.
void CaptureComponent::wireStepBars()
{
    sessionTab.foot.setTargets({}, tarn::tr("Capture"));
    sessionTab.foot.next.onClick = [this] { showPage(capturePage); };
}

// A click on a step of the Capture page's readiness line.
void CaptureComponent::wireReadiness()
{
}

// The pack-open panel's "Cancel".
void CaptureComponent::wirePackOpenPanel()
{
}
