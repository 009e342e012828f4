#include "app/CaptureComponent.h"

#include "app/start/AppData.h"
#include "app/start/BadgeConfig.h"
#include "app/widgets/Palette.h"
#include "app/Resources.h"
#include "app/logic/Version.h"
#include "kit/appkit/ui/Brand.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "persist/PrivateFolder.h"
#include "platform/Folders.h"

CaptureComponent::CaptureComponent(std::filesystem::path defaultLibrary)
    : CaptureComponent(std::move(defaultLibrary), Seams {})
{
}

CaptureComponent::CaptureComponent(std::filesystem::path defaultLibrary, Seams seamsIn, LibraryStart libraryStart)
    : seams(std::move(seamsIn))
    , libraries { std::move(defaultLibrary) }
    , update(tarn::appdata::dataFolder(), tarn::kVersionText, seams.makeRequest)
    , deviceRule(deviceManager, update.settings, seams.clock)
    , badge(update.checker, tarn::badgeConfig(tarn::buildVersions()), "Standalone")
{
    // 1. The device rule and the setup panel's device controls.
    wireDeviceSetup();

    // 2. The feature switches.
    readFeatureSwitches();
    wireFeatureSwitches();

    // 3. The library: the remembered one, else the default. The program's
    // window opens it once it has painted its first frame (finishStart);
    // until then the hub is built as without a library.
    if (libraryStart == LibraryStart::inConstructor) {
        openStartLibrary();
        if (library() != nullptr)
            rememberLibrary();
        checkRecents();
    } else {
        startWaits = true;
    }

    {
        // 4. From here on failures are collected and shown together at the end.
        StatusHold hold(*this);

        // 5. The places' inputs and the Capture page.
        loadInputs();
        wireCaptureTab();

        // 6. The header; the version badge joins hidden, with the brand
        // typeface, and the header's version click opens its about overlay.
        wireHeader();
        addChildComponent(badge);
        badge.typeface = korvex::appkit::brandTypeface();

        // 7. The distance unit box, shown by the Session page.
        for (int i = 0; i < static_cast<int>(tarn::ui::distanceUnits.size()); ++i)
            distanceUnitBox.addItem(tarn::ui::distanceUnits[static_cast<std::size_t>(i)], i + 1);
        distanceUnitBox.setSelectedId(1, juce::dontSendNotification);
        wireDistanceUnit();
        sessionTab.setUnitBox(&distanceUnitBox);

        // 8. The rig form and the catalogs.
        wireRigForm();
        loadCatalog();

        // 9. Meters from silence, the header, the Capture page's controls.
        for (auto& peak : engine.inputPeaks)
            peak.exchange(0.0f);
        addAndMakeVisible(header);
        refreshModelCombos();
        refreshNoiseButton();
        refreshCaptureTab();

        // 10 and 11. The factory DI clips and the playback slots; the
        // program's window has them after its first frame, with its library.
        if (libraryStart == LibraryStart::inConstructor)
            loadAuditionSources();

        // 12. The audio formats DI files are read with, and the user's DI clips.
        formats.registerBasicFormats();
        loadUserSamples();
        rebuildDiChoices({});

        // 13 to 15. The Mix page, the Capture page's buttons, the Export page.
        wireMixPage();
        wireCaptureButtons();
        wireExportPage();
        showExportCode();

        // 16. The page stack, in page order.
        pages.add(sessionTab);
        pages.add(captureTab);
        pages.add(reviewTab);
        pages.add(exportTab);
        pages.onChange = [this] {
            resized();
            refreshPageGates();
            layoutNav();
            refreshExportChoices();
        };
        addAndMakeVisible(pages);

        // 17. The navigation chain.
        const char* const names[] = { "Session", "Capture", "Mix", "Export" };
        const char* const tips[] = { "The Session page: its name, the cabinet and amp, a new session, a pack, IR files",
                                     "The Capture page", "The Mixer", "The Export page" };
        const char* const reasons[] = { nullptr, "Describe the cabinet on the Session page first",
                                        "Capture a take first", "Capture a take first" };
        for (std::size_t i = 0; i < 4; ++i) {
            nav.names[i] = tarn::tr(names[i]);
            nav.tooltips[i] = tarn::tr(tips[i]);
            nav.reasons[i] = reasons[i] != nullptr ? tarn::tr(reasons[i]) : juce::String();
        }
        wireNavigation();

        // 18. The Session page, the step bars, the deleted sessions.
        wireSessionPage();
        wireStepBars();

        // 19. The readiness line's steps.
        const char* const steps[] = { "Device (Setup)", "Rig described", "Mics configured", "Levels set" };
        for (std::size_t i = 0; i < 4; ++i)
            captureTab.readyLine.names[i] = tarn::tr(steps[i]);
        wireReadiness();

        // 20. The chain and the Capture page's check row sit in the header row.
        addAndMakeVisible(nav);
        addAndMakeVisible(captureTab.toolbarHolder);
        showPage(capturePage);
        refreshNotes();

        // 21. The first session; without a library only the fault dialog will
        // show, and while the start waits only its line.
        if (library() != nullptr) {
            openFirstSession();
        } else {
            header.setVisible(false);
            pages.setVisible(false);
            nav.setVisible(false);
            layoutNav();
        }

        // 22. The pack-open panel stays hidden until a pack opens.
        addChildComponent(packOpenPanel);
        wirePackOpenPanel();
        tarn::pack::sweepStaleFolders(korvex::platform::temporaryBase(), 3600, tarn::logLine);
    }

    // 23. The end of a sweep: the audio thread only raises a flag, which the
    // timer turns into the asynchronous update.
    engine.captureDone = [this] { captureFinished.store(true, std::memory_order_release); };
    deviceManager.addAudioCallback(&engine);
    applyOptionalFeatures();
    startTimerHz(20);
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
}

CaptureComponent::~CaptureComponent()
{
    stopTimer();
    cancelPendingUpdate();
    // The audio thread no longer enters the engine once this returns.
    deviceManager.removeAudioCallback(&engine);
    // The side windows do not own their panels.
    setupPanel.onRemoved = nullptr;
    for (auto* panel : { static_cast<juce::Component*>(&deletedPanel), static_cast<juce::Component*>(&setupPanel) })
        if (auto* dialog = panel->findParentComponentOfClass<juce::DialogWindow>())
            delete dialog;
    delete problemsDialog.getComponent();
    // A long job is asked to stop and joined while the library is still open,
    // and so is the check of another library.
    job.stop();
    road.check.stop();
    // A pack being taken in is rolled back: the library stays as it was.
    packImport.reset();
    // The members go in reverse order: the pack maker (which cancels a build
    // first), ..., the settings (written), the library (closed), and last the
    // device manager (which closes the device).
}

void CaptureComponent::readFeatureSwitches()
{
    auto& settings = update.settings;
    features.radiusScan = settings.getBoolValue("radiusScan", false);
    features.irImport = settings.getBoolValue("irImport", false);
    features.packs = settings.getBoolValue("packs", false);
    setupPanel.radiusScan.setToggleState(features.radiusScan, juce::dontSendNotification);
    setupPanel.irImport.setToggleState(features.irImport, juce::dontSendNotification);
    setupPanel.packs.setToggleState(features.packs, juce::dontSendNotification);
}

void CaptureComponent::loadAuditionSources()
{
    // The factory DI clips, from the program's embedded files.
    for (auto& clip : loadFactoryClips(&tarn::resources::factoryClip))
        factoryClips.push_back(std::move(clip));
    // The playback slots: the DI source sized once, here.
    resetPlaybackSlots();
}

void CaptureComponent::resetPlaybackSlots()
{
    recorder.stopAudition();
    struct Sizing {
        tarn::AudioEngine::Slot& slot;
        std::size_t samples;
    };
    const Sizing slots[] = { { engine.secondPlayback, 0 },
                             { engine.source, static_cast<std::size_t>(sourceCapacity) } };
    for (const auto& s : slots) {
        // Only while the audio thread does not hold the slot.
        if ((s.slot.take() & tarn::AudioEngine::busyBit) == 0) {
            s.slot.length = 0;
            s.slot.samples.resize(s.samples);
        }
    }
}
