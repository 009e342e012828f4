// The callbacks that the constructor installs on the pages, panels and header,
// one group per construction step.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "kit/core/AppTexts.h"

// The device rule's changes and the setup panel's device controls.
void CaptureComponent::wireDeviceSetup()
{
    // The handlers below that change the device rule directly end by calling this same callback,
    // so the notes are refreshed through one path.
    deviceRule.onChange = [this] { refreshNotes(); };
    setupPanel.onPick = [this](const juce::String& type, const juce::String& input, const juce::String& output,
                               const std::vector<int>& outputs) { deviceRule.pick(type, input, output, outputs); };
    setupPanel.onUseCurrent = [this] { deviceRule.useCurrent(); };
    setupPanel.onAskAgain = [this] {
        // The device may be asked for the best rate once more.
        deviceRule.lastError = {};
        // The log entry of the current device is reset before applyRateRule runs, so that the rule
        // doesn't meet the earlier result there.
        deviceRule.rateLog.set(deviceRule.current(), 0.0, false, false);
        deviceRule.applyRateRule();
        // Calling an empty std::function throws, hence the test before the call.
        if (deviceRule.onChange)
            deviceRule.onChange();
    };
    setupPanel.onTest = [this] { deviceManager.playTestSound(); };
    setupPanel.onDriverPanel = [this] {
        // Neither ALSA nor JACK devices have a panel of their own, so this
        // runs only for a type that brings one.
        if (auto* device = openDevice(); device != nullptr && device->hasControlPanel()) {
            // Choice and outputs are read while the device is still open, because the reopening
            // below needs both after closeAudioDevice.
            const auto choice = deviceRule.current();
            const auto outputs = deviceRule.activeOutputs();
            // JUCE returns true here when the device has to be opened again for the panel's
            // changes to take effect; otherwise the running device is left alone. The rate rule is
            // applied only to a device that did reopen.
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
        // The error goes before the refresh, so the notes are built without it.
        deviceRule.lastError = {};
        refreshNotes();
    };
}

// The setup panel's three feature switches; each is stored at once.
void CaptureComponent::wireFeatureSwitches()
{
    // The lambdas capture this by reference, which binds them to the settings object itself and
    // not to the local name. They stay valid after the function returns, for as long as that
    // object lives.
    auto& settings = update.settings;
    setupPanel.onIrImport = [this, &settings](bool on) {
        // The flag in memory changes before the setting is written, and the features are applied
        // last, when both already agree.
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
        // The old status and clip warning are dropped before the refresh, so that texts from the
        // previous mode don't stay on the page.
        statusText = {};
        clipWarningShown = {};
        refreshCaptureTab();
    };
}

// The Capture page's own controls.
void CaptureComponent::wireCaptureTab()
{
    captureTab.captureButton.onClick = [this] { startCapture(); };
    for (int i = 0; i < tarn::capture::placeCount; ++i) {
        auto& card = captureTab.cards[static_cast<std::size_t>(i)];
        // The index is captured by value: the loop variable is gone by the time a control calls
        // back.
        card.inputBox.onChange = [this, i] { chooseInput(i); };
        // The three rows are the ones valueText and setPlaceValue count: 0 is the radius, 1 the
        // distance, 2 the aim.
        for (int row = 0; row < 3; ++row) {
            auto& editor = card.rows[static_cast<std::size_t>(row)].editor;
            editor.onReturnKey = [this, i, row] { commitValueRow(i, row); };
            // Return and a loss of focus both commit. When focus leaves after Return, the field
            // already holds the text that commitValueRow wrote back, so the value isn't set a
            // second time.
            editor.onFocusLost = [this, i, row] { commitValueRow(i, row); };
        }
    }
    wirePlaceControls();
    wireFigure();
}

// The header's session menu and arrows, its gear menu, device line and
// version.
void CaptureComponent::wireHeader()
{
    // The header deals in plain integers; the typed id is made here, so that it can't be mixed up
    // with the id of a take further on.
    header.onSessionChosen = [this](std::int64_t id) {
        openChosenSession(tarn::library::Id<tarn::library::SessionTag>(id));
    };
    header.onSessionMenuOpening = [this](juce::Component&) { refreshSession(true); };
    header.onNewSession = [this] { newSession(); };
    header.onRenameSession = [this] {
        // All three conditions are tested before the prompt opens, and the session must exist
        // because its name and id are read below.
        if (blockedByCapture() || library() == nullptr || !session)
            return;
        // The id is taken when the prompt opens. If another session is in view by the time the
        // user answers, the name still goes to the session that was asked about.
        showPrompt(dialogSlot, tarn::tr("Rename the session"), juce::String::fromUTF8(session->name.c_str()),
                   [this, asked = session->id](const juce::String& text) { renameSession(asked, text); });
    };
    header.onDeleteSession = [this] { deleteSession(); };
    header.onOpenPack = [this] { openPackChooser(); };
    // An empty string means that the report opened; any other text is the reason it didn't, and is
    // shown as it is.
    header.onOpenPackReport = [this] {
        if (const auto failure = openPackReport(); failure.isNotEmpty())
            showLastingStatus(failure);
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
    distanceUnitBox.onChange = [this] { onDistanceUnitChanged(); };
}

// The rig form on the Session page.
void CaptureComponent::wireRigForm()
{
    auto& form = sessionTab.form;
    // The catalog menus' prompts and questions share the hub's dialog slot.
    form.showBox = [this](std::unique_ptr<juce::AlertWindow> box, tarn::ui::OwnedAlert::Answer answer) {
        // The box is owned by a unique_ptr, so it has to be moved on; after this call the form no
        // longer holds it.
        showBox(dialogSlot, std::move(box), std::move(answer));
    };
    form.onChange = [this] {
        // A named object, so the hold lasts until the handler ends; an unnamed temporary would be
        // gone before saveRig runs.
        StatusHold hold(*this);
        // The rig is stored before the form is validated and the export gate and readiness are
        // refreshed, so these work on a rig that has already gone through saveRig.
        saveRig();
        sessionTab.form.validate();
        refreshExportGate();
        refreshReadiness();
        // The places follow the rig; the scans of the places it moved are
        // stored with the Capture page's radius scans.
        const auto moved = rigChanged();
        for (int i = 0; i < tarn::capture::placeCount; ++i) {
            const auto& place = places[static_cast<std::size_t>(i)];
            // A scan is stored only if its place moved, is on and is scanning. A place that moved
            // while switched off, or without a scan, causes no write.
            if (moved[static_cast<std::size_t>(i)] && place.on && place.scanOn)
                saveScan(i);
        }
        // Comes last, so the gates are judged after the places have followed the rig.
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
    // Only a short name for the set-up in this function. The handlers below capture the component
    // and reach the page as reviewTab, so none of them depends on this local reference.
    auto& page = reviewTab;
    for (auto* label : { &page.takesLabel, &page.mixLabel }) {
        label->setFont(juce::Font(11.0f, juce::Font::bold));
        label->setColour(juce::Label::textColourId, juce::Colour(0xffb9a6ff));
        label->setJustificationType(juce::Justification::centredLeft);
    }
    page.takesLabel.setText(tarn::tr("TAKES"), juce::dontSendNotification);
    page.mixLabel.setText(tarn::tr("MIX"), juce::dontSendNotification);
    page.takeBox.setTextWhenNothingSelected(tarn::tr("takes"));
    page.newIrMixButton.setTooltip(tarn::tr("New IR mix: an empty take you name, then fill with IR files (+ IRs)."));
    page.deleteTakeButton.setTooltip(tarn::tr("Delete the current take (its files are removed)."));
    page.addIrsButton.setButtonText(tarn::tr("+ IRs"));
    page.renameButton.setButtonText(tarn::tr("Rename"));
    page.renameButton.setTooltip(tarn::tr("Name the take in view (its number stays)."));
    page.cloneButton.setButtonText(tarn::tr("Clone take..."));
    page.cloneButton.setTooltip(tarn::tr("Copy the take in view as a new take: its audio, its mic places and its "
                                         "mixes. The original stays as it is."));
    page.mixButton.setTooltip(tarn::tr("The take's mix in view: pick another, or make, rename or delete your own. A "
                                       "pack's mixes are the author's: an edit is saved as a mix of your own."));
    page.addIrButton.setTooltip(
        tarn::tr("Add IR files to this IR mix (onset-aligned to its first IR; eight at most)."));
    page.statusLabel.setFont(juce::Font(12.0f));
    page.statusLabel.setColour(juce::Label::textColourId, juce::Colour(0xff808080));
    page.statusLabel.setJustificationType(juce::Justification::centredLeft);
    page.statusLabel.setText(
        tarn::tr("Capture a cab on the Capture page, then play a DI riff through it here to check the sound."),
        juce::dontSendNotification);
    page.loadFileButton.setButtonText(tarn::tr("Load file..."));
    page.deleteSampleButton.setTooltip(tarn::tr("Delete the selected USER sample from disk (factory samples stay)."));
    page.bypassButton.setTooltip(
        tarn::tr("Bypass the cab - audition/monitor the DI dry. Toggle it live while playing to A/B (level-matched)."));
    page.playStopButton.setTooltip(
        tarn::tr("Play the sample through the current mix / stop. Live monitoring has its own toggle."));
    page.playLiveButton.setButtonText(tarn::tr("Play live"));
    page.playLiveButton.setClickingTogglesState(true);
    page.playLiveButton.setColour(juce::TextButton::buttonColourId, tarn::ui::palette::orange.withAlpha(0.1f));
    page.playLiveButton.setColour(juce::TextButton::buttonOnColourId, tarn::ui::palette::orange);
    page.playLiveButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    page.playLiveButton.setTooltip(tarn::tr("Monitor the selected input live through the current mix."));
    page.inputBox.setTextWhenNothingSelected(tarn::tr("input"));
    // With this on, JUCE flips the button before it calls onClick. The click handler therefore
    // reads the new state: on means start recording, off means finish it.
    page.recButton.setClickingTogglesState(true);
    page.recButton.setColour(juce::TextButton::buttonColourId, tarn::ui::palette::accent.withAlpha(0.1f));
    page.recButton.setColour(juce::TextButton::buttonOnColourId, tarn::ui::palette::accent);
    page.recButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    page.recButton.setTooltip(tarn::tr("Record the DRY live input into your own sample (saved to the User group). "
                                       "Starts Play live if it isn't running."));
    // Only the texts are set here; the clicks of both arrows are connected in wireStepBars.
    page.stepBar.setTargets(tarn::tr("Capture"), tarn::tr("Export"));

    page.deleteSampleButton.onClick = [this] { deleteSelectedUserSample(); };
    // The audition's toggles: bypass swaps the IR of a running audition for
    // the dry signal (and back); loop and the input go straight to the engine.
    page.bypassButton.onClick = [this] {
        if (recorder.auditioning())
            reloadLiveIr();
    };
    // onClick runs only on a click, so the engine gets the button's initial state here. Without it
    // the two could disagree until the first click.
    engine.loop.store(page.loopButton.getToggleState());
    page.loopButton.onClick = [this] { engine.loop.store(reviewTab.loopButton.getToggleState()); };
    page.playStopButton.onClick = [this] {
        // Kind 1 is the sample audition: a click stops it, while any other kind, live monitoring
        // included, leads to playing the sample.
        if (recorder.currentKind() == 1)
            stopSampleAudition(true);
        else
            playSampleThroughMix();
        // Refreshed after both branches, so the button shows what the recorder really does, even
        // if playing didn't start.
        refreshPlayButton();
    };
    page.playLiveButton.onClick = [this] { liveMonitoringClicked(); };
    page.recButton.onClick = [this] {
        if (reviewTab.recButton.getToggleState())
            startSampleRecording();
        else
            finishSampleRecording();
    };
    // Combo box ids start at 1, because 0 means that nothing is selected. Id 3 gives channel 2;
    // with no selection, 0 - 1 is raised to channel 0, so the engine never gets a negative channel
    // from here.
    page.inputBox.onChange
        = [this] { engine.liveInputChannel.store(std::max(reviewTab.inputBox.getSelectedId() - 1, 0)); };
    page.loadFileButton.onClick = [this] {
        // The chooser answers later, through the callback. A cancelled dialog hands over an empty
        // list, which leaves the loaded DI track as it is.
        chooseFiles(diChooser,
                    { tarn::tr("Load a DI track"), {}, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg",
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                    [this](const juce::Array<juce::File>& files) {
                        if (!files.isEmpty())
                            loadDiFile(files.getFirst());
                    });
    };
    page.mixButton.onClick = [this] { showMixMenu(reviewTab.mixButton); };
    // Id 1 stands for take 0, so the index is one less than the id. An id of 0 means no selection,
    // as when the box is cleared, and loads nothing.
    page.takeBox.onChange = [this] {
        if (const int id = reviewTab.takeBox.getSelectedId(); id > 0)
            loadTake(id - 1);
    };
    page.deleteTakeButton.onClick = [this] { deleteTake(); };
    // The two filter callbacks divide the work: onFilterChange passes each new set of values on,
    // and this one, at the end of an edit, refreshes the curves and saves the mix.
    page.spectrum.onFilterCommit = [this] {
        refreshSpectrum();
        saveMix(true);
    };
    page.spectrum.onFilterChange = [this](double hpfHz, int hpfSlope, double lpfHz, int lpfSlope) {
        filterEdited(hpfHz, hpfSlope, lpfHz, lpfSlope);
    };
    page.spectrum.onCurvePick = [this](int index) { pickStrip(index); };
    page.spectrum.onLegendPick = [this](int index) { pickStrip(index); };
    page.spectrum.onMenuRequest = [this](juce::Rectangle<int> area) {
        // The menu answers asynchronously, and the component may have been deleted by then. The
        // SafePointer turns null in that case, where a captured this would dangle. A menu closed
        // without a choice also answers, with item 0, and that is passed on too.
        juce::Component::SafePointer<CaptureComponent> hub(this);
        spectrumMenu().showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea(area), [hub](int item) {
            if (hub != nullptr)
                hub->spectrumMenuAnswered(item);
        });
    };
    page.renameButton.onClick = [this] { renameTake(); };
    page.cloneButton.onClick = [this] { cloneTake(); };
    // Both buttons run the same action, and so does the import button of the Session page once it
    // has switched to this page.
    page.addIrButton.onClick = [this] { addIrFiles(); };
    page.addIrsButton.onClick = [this] { addIrFiles(); };
    page.newIrMixButton.onClick = [this] { newIrMix(); };
}

// The Capture page's "Retry saving" and "Discard", and the store that
// quitting with "Save and quit" uses.
void CaptureComponent::wireCaptureButtons()
{
    captureTab.retryButton.setButtonText(tarn::tr("Retry saving"));
    captureTab.discardButton.setButtonText(tarn::tr("Discard"));
    // The button may be clicked when no capture is kept, so the pointer is tested first. A retry
    // goes through the same commitCapture as storeCapture below, which keeps both ways of saving
    // alike.
    captureTab.retryButton.onClick = [this] {
        if (keptCapture != nullptr)
            commitCapture(keptCapture);
    };
    captureTab.discardButton.onClick = [this] { discardUnsaved(); };
    // The result of commitCapture is handed back, so the caller can learn whether the capture was
    // stored before it goes on to quit.
    storeCapture = [this](const std::shared_ptr<PendingCapture>& pending) { return commitCapture(pending); };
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
    // Typing only updates what is shown; the author is stored on Return or when the focus leaves,
    // not for each letter. The cab editor below works the same way.
    page.authorEditor.onReturnKey = [this] { saveAuthor(); };
    page.authorEditor.onFocusLost = [this] { saveAuthor(); };

    // The code is kept on this computer as typed, for every session; only
    // typing chooses one, so a code never typed still follows the author. The
    // file is written once the editing ends (or by the settings' own timer).
    page.codeEditor.onTextChange = [this] {
        update.settings.setValue("exportCode", exportTab.codeEditor.getText());
        refreshNamesPreview();
    };
    // saveIfNeeded writes only when a value has changed since the last write, so Return followed
    // by a loss of focus doesn't write the file twice.
    page.codeEditor.onReturnKey = [this] { update.settings.saveIfNeeded(); };
    page.codeEditor.onFocusLost = [this] { update.settings.saveIfNeeded(); };

    page.cabEditor.onTextChange = [this] { refreshNamesPreview(); };
    page.cabEditor.onReturnKey = [this] { saveExportCab(); };
    page.cabEditor.onFocusLost = [this] { saveExportCab(); };

    // The page's own texts stay; the actions get the page's violet.
    for (auto* button : { &page.filesButton, &page.bundleButton, &page.packButton }) {
        button->setColour(juce::TextButton::buttonColourId, tarn::ui::palette::accent.withAlpha(0.2f));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    }

    page.gateList.onUseCurrentRig = [this](tarn::library::Id<tarn::library::TakeTag> take) {
        useSessionRigForTake(take);
    };

    // Blocked actions only refresh the rows that say why.
    page.filesButton.onClick = [this] {
        // Zero means that nothing blocks the action. Index 0 asks for the files and index 1,
        // below, for the bundle, so the two can be blocked for different reasons.
        if (exportBlocker(0) != 0)
            refreshExportChoices();
        else
            chooseExportFolder(juce::File::getSpecialLocation(juce::File::userDesktopDirectory));
    };
    page.bundleButton.onClick = [this] {
        if (exportBlocker(1) != 0)
            refreshExportChoices();
        else
            exportBundle();
    };
    // Unlike the two actions above, this one has no exportBlocker test here, so makePack receives
    // every click.
    page.packButton.onClick = [this] { makePack(); };
}

// A click on a step of the navigation chain.
void CaptureComponent::wireNavigation()
{
    nav.onStep = [this](int step) {
        // The step is looked up at the time of the click, so its present state decides; a closed
        // step does nothing. The index is used unchecked and has to lie within the steps.
        const auto& s = nav.steps[static_cast<std::size_t>(step)];
        if (s.open)
            showPage(s.page);
    };
}

// The Session page and the deleted-sessions panel.
void CaptureComponent::wireSessionPage()
{
    sessionTab.openPackButton.onClick = [this] { openPackChooser(); };
    sessionTab.onRename = [this](const juce::String& text) { renameSessionTo(text); };
    sessionTab.onNotesChanged = [this](const juce::String& text) { saveNotes(text); };
    sessionTab.sessions.onOpen = [this](int row) { openSessionAt(row); };
    sessionTab.sessions.onDelete = [this](int row) { deleteSessionAt(row); };
    sessionTab.newSessionButton.onClick = [this] { newSession(); };
    // Needs a library but, unlike renaming, no open session. The suggested name is the present one
    // with a 2 added: "Blues" becomes "Blues 2".
    sessionTab.cloneButton.onClick = [this] {
        if (blockedByCapture() || library() == nullptr)
            return;
        // Stores an author name that is still being edited before the clone is made.
        saveAuthor();
        const auto name = session ? juce::String::fromUTF8(session->name.c_str()) : juce::String();
        showPrompt(dialogSlot, tarn::tr("Clone the session"), name + " 2",
                   [this](const juce::String& text) { cloneSession(text); });
    };
    sessionTab.deletedButton.onClick = [this] { showDeletedSessions(); };
    sessionTab.importButton.onClick = [this] {
        // The page changes first, so the file dialog opens over the page where the added IRs will
        // appear.
        showPage(mixPage);
        addIrFiles();
    };
    // The panel reports rows, not ids, so its list and the component's list of deleted sessions
    // must be in the same order.
    deletedPanel.onRestore = [this](int row) { restoreDeletedAt(row); };
    deletedPanel.onForget = [this](int row) { forgetDeleted(row); };
    deletedPanel.onEmpty = [this] { emptyDeleted(); };
}

// The previous/next arrows of the four pages.
void CaptureComponent::wireStepBars()
{
    // Session is the first page, so it gets no text for a previous one and only its next arrow is
    // connected. The order is Session, Capture, Mix, Export; moving a page means changing the
    // texts and the clicks of its neighbours together.
    sessionTab.foot.setTargets({}, tarn::tr("Capture"));
    sessionTab.foot.next.onClick = [this] { showPage(capturePage); };
    captureTab.stepBar.setTargets(tarn::tr("Session"), tarn::tr("Mix"));
    captureTab.stepBar.previous.onClick = [this] { showPage(sessionPage); };
    captureTab.stepBar.next.onClick = [this] { showPage(mixPage); };
    reviewTab.stepBar.previous.onClick = [this] { showPage(capturePage); };
    reviewTab.stepBar.next.onClick = [this] { showPage(exportPage); };
    exportTab.foot.previous.onClick = [this] { showPage(mixPage); };
}

// A click on a step of the Capture page's readiness line.
void CaptureComponent::wireReadiness()
{
    // The line reports only steps that aren't done yet. Steps 2 and 3 share the last branch,
    // because both fail on a particular place.
    captureTab.readyLine.onStepClicked = [this](int step) {
        if (step == 0)
            showSetup();
        else if (step == 1)
            showPage(sessionPage);
        else
            selectPlace(readiness.place); // the place the Mics or Levels step fails on
    };
}

// The panel's "Cancel": the running job's flag, by an atomic exchange.
void CaptureComponent::wirePackOpenPanel()
{
    packOpenPanel.onCancel = [this] {
        // Both flags are set before the job is cancelled, so whatever handles its end finds them
        // in place. They are assigned, not just raised: cancelling a job of another kind sets
        // openCancelled to false.
        openCancelled = jobKind == JobKind::opening;
        importCancelled = packImport != nullptr;
        job.cancel();
    };
}
