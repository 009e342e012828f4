#pragma once

// The main component: the window's one content component and the hub of the
// whole program. It owns, for the whole run, the audio device manager, the
// open library, the audio engine and the device rule, the settings with the
// update checker, the four pages, the header and the navigation, the pack
// panels, and the state of the session, takes, mixes and captures in view.
// Pages and panels never reach the library or the engine: they raise
// std::function callbacks that the constructor installs, and the hub acts.
// Everything runs on the message thread; the audio thread enters only the
// engine, and reaches the hub only through lock-free words.
//
// The definitions are split by concern, one file each:
//   CaptureComponent.cpp          members, construction and teardown
//   CaptureComponentStatus.cpp    status lines, held status, notices, the
//                                 dialog slot, file choosers, deferred calls
//   CaptureComponentPages.cpp     page switching, page keys, layout, page gates
//   CaptureComponentLibrary.cpp   opening libraries
//   CaptureComponentSwitch.cpp    switching to another library
//   CaptureComponentRecents.cpp   the library in use and the recent ones
//   CaptureComponentFault.cpp     the library fault dialog
//   CaptureComponentLibraryExport.cpp  the library copy
//   CaptureComponentDevice.cpp    opening the audio device, the device notes
//   CaptureComponentTimer.cpp     the 20 Hz tick
//   CaptureComponentWiring.cpp    the callbacks of the pages and panels
//   CaptureComponentSessions.cpp, CaptureComponentTakes.cpp,
//   CaptureComponentMixer.cpp, CaptureComponentDi.cpp, CaptureComponentExport.cpp,
//   CaptureComponentHeader.cpp, CaptureComponentPacks.cpp
//                                 what the sessions, takes and catalogs, the
//                                 mixer, the DI audition,
//                                 the Export page, the header and the packs
//                                 need of the hub
//   CaptureComponentPrepare.cpp   preparing a capture, the capture guard
//   CaptureComponentReadiness.cpp the ready line, the Capture button, its hint
//   CaptureComponentStart.cpp     starting a capture, the problems dialog
//   CaptureComponentFinish.cpp    the end of a sweep: gates, peaks, rejection
//   CaptureComponentStore.cpp     storing a capture, the replace question,
//                                 "Retry saving" and "Discard"
//   CaptureComponentScans.cpp     after a stored take: curves and scans
//   CaptureComponentAudition.cpp  the live audition's IR, the timer's
//                                 audition retries
//   CaptureComponentQuit.cpp      quitting without losing a capture
//   CaptureComponentExportRuns.cpp  the Export page's runs: IR files into
//                                 an empty folder, the session bundle
//   CaptureComponentMixes.cpp     the take in view and its mixes, the mix menu
//   CaptureComponentPlaces.cpp    the microphone places: a take's, a
//                                 session's set-up, on and off, radius scans
//   CaptureComponentFigure.cpp    the placement figure and its mouse
//   CaptureComponentImport.cpp    IR files into IR mixes
//   CaptureComponentAlign.cpp     the master strip's "Auto" and "Reset"
//   CaptureComponentChannels.cpp  the channel editor
//   CaptureComponentSessionPage.cpp  the session lists on the pages, the open
//                                 session's name, rig and cab name
//   CaptureComponentSpectrum.cpp  the Mix page's spectra, their legend, the
//                                 filter overlay's target, the live analyser
//
// Tests build the hub in-process with FERROW_DATA_DIR on a scratch folder
// (the settings file lives there) and give the constructor a library path and
// Seams: every box the hub shows reaches Seams::boxShown, which may answer it;
// every file chooser is answered by Seams::chooseFiles; the update check asks
// Seams::makeRequest; the fault dialog's "Quit" calls Seams::quit. The program
// passes none of them.

#include "app/widgets/AppHeader.h"
#include "app/logic/CaptureReadiness.h"
#include "app/logic/CaptureRecords.h"
#include "app/pages/CaptureTab.h"
#include "app/panels/ChannelEditor.h"
#include "app/panels/DeletedSessionsPanel.h"
#include "app/logic/DiClips.h"
#include "app/pages/ExportTab.h"
#include "app/logic/Job.h"
#include "app/widgets/KnobLNF.h"
#include "app/logic/MixModel.h"
#include "app/widgets/NavChain.h"
#include "app/widgets/OwnedAlert.h"
#include "app/panels/PackMaker.h"
#include "app/panels/PackOpenPanel.h"
#include "app/Pages.h"
#include "app/pages/ReviewTab.h"
#include "app/pages/SessionTab.h"
#include "app/panels/SetupPanel.h"
#include "app/start/UpdateCheck.h"
#include "audio/AudioEngine.h"
#include "audio/DeviceRule.h"
#include "audio/LiveAudition.h"
#include "export/ReportRows.h"
#include "export/TakeExport.h"
#include "export/Verdict.h"
#include "kit/appkit/ui/VersionBadge.h"
#include "library/OpenLibrary.h"
#include "library/PackImport.h"
#include "library/Rig.h"
#include "library/Sessions.h"
#include "library/Takes.h"
#include "persist/PackOpen.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

class CaptureComponent final : public juce::Component,
                               public juce::FileDragAndDropTarget,
                               public juce::Timer,
                               public juce::AsyncUpdater {
public:
    // What a file chooser asks for (juce::FileChooser's arguments).
    struct ChooserRequest {
        juce::String title;
        juce::File start;
        juce::String patterns; // "*.ferrowlibrary;*.db"
        int flags = 0;         // juce::FileBrowserComponent::FileChooserFlags
    };

    // The outside world, as a test puts it in place. Each one left empty is
    // the real thing.
    struct Seams {
        // Makes the update checker's request instead of the network's.
        korvex::appkit::UpdateChecker::MakeRequest makeRequest {};
        // Called with every box the hub shows, as soon as it is up (modal,
        // with its buttons). It may answer it then or later, as the user
        // would: a button's triggerClick, the Escape key, or
        // exitModalState(result) with a button's result.
        std::function<void(juce::AlertWindow& box)> boxShown {};
        // Answers every file chooser in place of the desktop's dialog: the
        // chosen files, none for a cancelled chooser. The answer reaches the
        // hub by a posted call, as a dialog's would.
        std::function<juce::Array<juce::File>(const ChooserRequest& request)> chooseFiles {};
        // Called on the worker as a long job enters each of its phases
        // ("open", "files", "zip"), with the run's words; it may hold the job
        // there until the run is cancelled.
        std::function<void(const char* phase, tarn::ui::JobRun& run)> jobPhase {};
        // Called on the worker that checks another library before a switch,
        // before it reads the file; it may hold the check there until the
        // run is cancelled.
        std::function<void(tarn::ui::JobRun& run)> switchCheckStarts {};
        // Ends the program in place of JUCE's quit (the library fault
        // dialog's "Quit").
        std::function<void()> quit {};
        // The device rule's millisecond clock in place of the system's.
        tarn::DeviceRule::Clock clock {};
    };

    // Held while several library steps run: their failures are collected and
    // shown together, once, when the outermost hold ends.
    class StatusHold {
    public:
        explicit StatusHold(CaptureComponent& hub);
        ~StatusHold();
        StatusHold(const StatusHold&) = delete;
        StatusHold& operator=(const StatusHold&) = delete;

    private:
        CaptureComponent& hub_;
        bool wasHolding_;
    };

    // One microphone place of the Capture page, and a capture not stored yet
    // (app/logic/CaptureRecords.h).
    using MicPlace = tarn::capture::MicPlace;
    using PendingCapture = tarn::capture::PendingCapture;

    // The page indices; -1 is no page.
    enum Page : int { sessionPage = 0, capturePage = 1, mixPage = 2, exportPage = 3 };

    // When the constructor's library is opened: in the constructor itself,
    // or, for the program's window, once the window has painted its first
    // frame (making a new library takes a while, and the window shows first).
    enum class LibraryStart { inConstructor, afterFirstPaint };

    // Takes the default library's path ("library.db" in the data folder).
    explicit CaptureComponent(std::filesystem::path defaultLibrary);
    CaptureComponent(std::filesystem::path defaultLibrary, Seams seams,
                     LibraryStart start = LibraryStart::inConstructor);
    ~CaptureComponent() override;

    // --- called by the application ---

    // After the window shows: with no library open the library fault dialog;
    // otherwise the update check when it is due, and the device the device
    // rule names, else the system's default device. While the start waits
    // for the first frame it does nothing: the start opens the device itself.
    void openAudioDevice();
    // Opens the file as a pack.
    void openPackFile(const juce::File& file);
    // The start's arguments that were not opened as a pack, each named on the
    // status line with what it holds.
    void startArgumentsLeft(const std::vector<juce::File>& files);
    // "{file} is a Ferrow pack: open it with Open pack..." for a file that
    // holds a pack by its first bytes, whatever its name; else empty.
    static juce::String packUnderOtherName(const juce::File& file);
    // The chooser "Open a pack"; a chosen file is opened as a pack.
    void openPackChooser();
    // Writes and opens the open session's pack report; a failure text, empty
    // on success.
    juce::String openPackReport();
    // The message thread's end of an opening: the pack becomes a session of
    // the library and opens on the Mix page, or the user reads why not.
    void packOpened(tarn::packopen::Outcome outcome);
    // The next slice of the pack being taken into the library, then the loop
    // turns; its end opens the session or says why not.
    void importSlice();
    // Ends the pack's import, taken in or not, and hides the panel.
    void endImport();
    // The library refused the opened pack: its import ends and the box says why.
    void packNotTaken(const tarn::library::detail::Refusal& refusal);
    // The box that says why a pack was not opened, its file named as shown.
    void showPackFailure(const juce::String& reason, const juce::String& shownName);
    // The end of a pack taken into the library: its session on the Mix page.
    void packTaken(tarn::library::ImportedPack imported, std::size_t packTakes);
    // The text with the note that packs were switched on, once; the note
    // alone for an empty text.
    juce::String withPacksNote(const juce::String& text);
    // Re-reads the sessions and opens the one a pack became; false when it
    // could not (it said why).
    bool openImportedSession(tarn::library::Id<tarn::library::SessionTag> id);
    // Shows the panel over the window for the job that starts.
    void showJobPanel(const juce::String& title, const juce::String& file, bool measured);

    // --- library ---

    // The open library, or null when none is open.
    tarn::library::Library* library() const noexcept
    {
        return holder.store != nullptr ? &holder.store->library : nullptr;
    }
    // The remembered "library.path", else the default library.
    void openStartLibrary();
    // The rest of a start that waited for the window's first frame: the
    // factory DI clips and the playback slots, the start library with the
    // pages that show it, the recent libraries' check, the device (or the
    // library fault dialog), then a pack that was asked for meanwhile. Does
    // nothing once the start is done.
    void finishStart();
    // Opens the file in that mode. On success it replaces the library held
    // (which closes); on refusal the refusal and the path become the last
    // fault and the failed path, and the library held stays.
    bool openLibrary(const std::filesystem::path& path, tarn::library::OpenKind kind);
    // Remembers the open library in the settings.
    void rememberLibrary();
    // Checks the recent libraries in the background.
    void checkRecents();
    // The dialog shown when no library could be opened.
    void showLibraryFault();

    // --- status lines, notices, deferred calls ---

    // "what: reason." on the status line of the page in view, or collected
    // while status is held; the first refusal reported is kept.
    void libraryFailed(const juce::String& what, const tarn::library::detail::Refusal& why);
    // Ends holding and shows what was collected, all lines at once.
    void releaseHeldStatus();
    // The text on the status line of the page in view: the Capture page's
    // through showResult (plain), else the Mix, Export or Session page's label
    // (the Session page's also when no page is in view).
    void showStatus(const juce::String& text);
    // The Capture page's status line: the text and its level (0 plain, 1
    // warning); the clip warning waiting moves to the shown one.
    void showResult(const juce::String& text, int level);
    // A warning for the page in view; held on the Capture page (see below).
    void showLastingStatus(const juce::String& text);
    // The same, held: the line reads it before the device's and the rig's
    // hints until the next result replaces it or the user clears it.
    void showHeldResult(const juce::String& text, int level);
    // A warning box titled with the product's name and one "OK", in the
    // dialog slot.
    void showNotice(const juce::String& text);
    // Runs the call later on the message thread, unless the hub is gone by then.
    void later(std::function<void()> call);

    // A box as the look makes them, tied to the hub: one button answers 0;
    // two answer 1 and 0 (Return, Escape); three answer 1, 2 and 0 (Escape).
    std::unique_ptr<juce::AlertWindow> makeBox(juce::MessageBoxIconType icon, const juce::String& title,
                                               const juce::String& message, const juce::StringArray& buttons);
    // Shows the box in the slot (closing the one there, which does not
    // answer) and tells Seams::boxShown.
    void showBox(tarn::ui::OwnedAlert& slot, std::unique_ptr<juce::AlertWindow> box,
                 tarn::ui::OwnedAlert::Answer answer);
    // Asks for one line of text in the slot (the kit's text prompt: an editor
    // holding `initial`, "OK" on Return, "Cancel" on Escape); `done` gets the
    // text trimmed, only for "OK" with a text that is not empty.
    void showPrompt(tarn::ui::OwnedAlert& slot, const juce::String& title, const juce::String& initial,
                    std::function<void(const juce::String&)> done);
    // Asks for files with the desktop's chooser, kept in the slot, or through
    // Seams::chooseFiles; `done` gets the chosen files (none when cancelled).
    void chooseFiles(std::unique_ptr<juce::FileChooser>& slot, const ChooserRequest& request,
                     std::function<void(const juce::Array<juce::File>&)> done);

    // --- pages ---

    // Shows that page; an index outside 0..3 shows none. The only way the
    // page in view changes.
    void showPage(int index);
    int pageInView() const noexcept { return pages.index; }
    struct Reach {
        bool capture = false;      // the rig is described, or the session came from a pack
        bool mixAndExport = false; // the session has a take
    };
    Reach reachablePages() const;
    // The navigation chain's steps from the page in view and the reach.
    void refreshPageGates();
    // The header row: the navigation chain and, on the Capture page, its check row.
    void layoutNav();

    // --- the Capture page ---

    // Readies the engine for a capture of the Capture page's places, the rig
    // form's rig and the chosen sweep, and keeps the capture's records in
    // `capture`. The start calls it (without sharing inputs) while no
    // capture runs, then raises the capturing flags.
    void prepareCapture(bool allowSharedInput);
    // True, after telling the user why in a box, while a capture runs or one
    // is not stored yet: the action asking must wait.
    bool blockedByCapture();
    // A sweep started whose result is not handled yet, or a capture waiting
    // for its answer or kept after a failed store.
    bool captureRunning() const noexcept;
    bool captureUnsaved() const noexcept { return keptCapture != nullptr || questionCapture != nullptr; }

    // A capture counts as running while the engine's end-of-sweep flag waits
    // for the timer or the update it triggers is pending.
    bool captureEndPending() const noexcept
    {
        return captureFinished.load(std::memory_order_acquire) || isUpdatePending();
    }
    // --- finishing and storing a capture, and what follows a stored take ---

    // Each recorded channel's peak on its place card; the warnings of clipped
    // inputs wait in clipWarning for the next status text.
    void showPeaks(const std::vector<tq::GateReport>& reports);
    // Empties every card's result line and both clip warnings.
    void clearPlaceResults();
    // A capture that ran out of memory on its way to the library: nothing is
    // kept, the user is told.
    void captureOutOfMemory();
    // The timer's step for a sweep that the device stopped or restarted.
    void noteInterruptedCapture();
    // A good set of IRs becomes the pending capture; it is stored at once,
    // unless it repeats the last captured take's set-up: then the user is
    // asked first whether it replaces that take.
    void saveTakeToSession(const std::vector<std::vector<double>>& recordings, const tarn::CaptureResult& result,
                           const juce::String& line);
    // The answer to "Replace {take}?" about that capture; nothing once the
    // question no longer holds it.
    void replaceAnswered(std::shared_ptr<PendingCapture> pending,
                         tarn::library::Id<tarn::library::TakeTag> last, const juce::String& title, int result);
    // Stores the capture (in place of its replaced take, or as a new take);
    // true when stored. A busy library or a failed write keeps it for "Retry
    // saving"; another refusal drops it. Held by value: the capture stays
    // alive while keptCapture, which may be the argument, lets go of it.
    bool commitCapture(std::shared_ptr<PendingCapture> pending);
    // "Discard": asks, then drops the kept capture (discardAnswer).
    void discardUnsaved();
    // "Retry saving" and "Discard" show exactly while a capture is kept.
    void showKeptButtons();
    // The level curves and SNRs of a stored capture on its places' cards.
    void noteResponses(const PendingCapture& pending);
    // Moves each grille place whose scan is on to its next stop and stores the
    // scan; the lines that say where to, each after a line break.
    juce::String advanceScans(const PendingCapture& pending);

    // --- microphone places and their inputs ---

    // The places the hub starts with: grille A on, the others off.
    static std::array<MicPlace, tarn::capture::placeCount> defaultPlaces();
    // The rig form's back is "open", so that the rear place is used.
    bool hasOpenBack() const;
    // The six places a take's channels were captured from: only the places
    // the channels name are on, with their models (by id in `modelNames`)
    // and placements, the rest as at start. None when no channel names a place.
    static std::optional<std::array<MicPlace, tarn::capture::placeCount>>
    placesOfChannels(const std::vector<tarn::library::TakeChannel>& channels,
                     const std::map<tarn::library::Id<tarn::library::MicModelTag>, std::string>& modelNames);
    void loadInputs();
    // The question to ask when the input is chosen for the place and another
    // place that is on holds it.
    std::optional<juce::MessageBoxOptions> inputQuestion(int place, int input) const;
    // The place card's input box changed: applies the choice, or first asks
    // when another place holds the input.
    void chooseInput(int place);
    // Applies an input choice (below 0: none), writes the settings, resets
    // the meters of the places whose input changed and tells of a move.
    void setInput(int place, int input);
    // Refills the place's input box when its items changed, and selects its
    // input without notification.
    void refreshInputs(int place);
    // A place was changed by the user: the last capture no longer shows the
    // set-up, the status line empties and the page is refreshed.
    void setupChanged();

    // --- the distance unit and the place values ---

    // "in" or "cm", the code stored with a session.
    juce::String distanceUnitCode() const;
    // Shows every value in the new unit and stores it with the open session.
    void onDistanceUnitChanged();
    // The radius limit: the cone radius of the rig form's speaker size.
    double coneLimitMm() const;
    // The editor text of a place's value: row 0 radius, 1 distance, 2 aim.
    juce::String valueText(int place, int row) const;
    // Stores a value given in the display unit, when valid and changed.
    void setPlaceValue(int place, int row, double value);
    // Takes a value typed into the row's editor, then shows the stored one.
    void commitValueRow(int place, int row);
    // A scan end typed in millimetres: -1 when empty, the current one kept
    // when the text is no number.
    double scanEdgeFromText(const juce::String& text, double current) const;
    // Stores the grille place's scan with the session, or removes it when
    // the scan is off.
    void saveScan(int place);
    void wireCaptureTab();
    // The model boxes of the six place cards, from the places.
    void refreshModelCombos();
    // All model names of the catalog, in its order.
    juce::StringArray micModelNames() const;
    // Fills one model box: "Factory" and "Added" in natural order, the wanted
    // name (else the box's text) chosen, or shown as text when the catalog
    // holds no such model.
    void fillModelCombo(juce::ComboBox& box, const juce::String& wanted) const;
    void refreshNoiseButton();
    void refreshCaptureTab();

    // --- capture readiness and starting a capture ---

    using Readiness = tarn::capture::Readiness;
    // The ready line, the Capture button (enabled, and its text) and the
    // hint line under it, from the places, the device, the rig and the
    // status text; keeps the readiness for the ready line's clicks.
    void refreshReadiness();
    // The hint for the readiness.
    juce::String readinessText(const Readiness& result) const;
    // The Capture button: a refusal on the status line, the set-up's
    // problems in the problems dialog, or the sweep starts.
    void startCapture();
    // What keeps the places from being captured, one line each; empty when
    // nothing does.
    juce::StringArray checkMicSetup() const;
    // The problem lines in a small dialog with "Copy" and "OK".
    void showProblemsDialog(const juce::StringArray& problems);
    // Stops the test noise before a sweep.
    void stopNoise();

    // --- the 20 Hz tick's Capture page steps (CaptureComponentMeters.cpp) ---

    // The test noise stops when its button is not on screen.
    void stopHiddenNoise();
    // Lists the running device's leading active inputs when they or the
    // device changed, and gives unset places the free ones.
    void listInputs();
    // Takes the engine's input peaks into the six meters.
    void readMeters();
    // Shows the meters, the level labels and the level zones on the cards.
    void updateMeters();
    // Every meter and level zone back to silence.
    void resetMeters();
    // Each place's input meter from its own input again (its input changed).
    void resetMeter(int place);
    // The blink of the fields still missing, while the Capture page shows.
    void pulseStep();
    // One step of giving the library's free pages back, when nothing of a
    // capture is under way.
    void reclaimStep();

    // --- refreshing the Capture page (CaptureComponentRefresh.cpp) ---

    // Sets the card's Radius, Distance and Angle rows.
    void refreshValueRows(int place);
    // Stores the pulse level and tints the boxes of places that lack a model
    // or an input.
    void pulseMissing(double level);

    // --- the placement figure and the place controls
    // (CaptureComponentFigure.cpp, CaptureComponentPlaces.cpp) ---

    // The Capture page's scene and its labels, from the places.
    tarn::placement::Scene currentScene() const;
    tarn::placement::Labels figureLabels() const;
    // Lays the figure out again (not while a drag holds it) and gives the
    // figure view its SVG text, which it reads only when the text changed.
    void refreshScene();
    // Selects the place when it is active, else none; marks its card and
    // scrolls the card list to it.
    void selectPlace(int place);
    // The place card's model box changed, and the prompt of "Add model...".
    void chooseModel(int place);
    void addModelPrompt(int place);
    // The model box refilled with the place's model after "Add model...".
    void resetModelCombo(juce::ComboBox& box, const juce::String& model);
    // The place is valid, on, and not the last usable place.
    bool canSwitchOff(int place) const;
    void switchPlaceOff(int place);
    void switchPlaceOn(int place);
    // The scan row of a grille place: its toggle, its step and its end edited.
    void scanToggled(int place);
    void scanStepEdited(int place);
    void scanEndEdited(int place);
    // The figure's mouse, in the figure view's pixels.
    void figureDown(juce::Point<float> point);
    void figureDrag(juce::Point<float> point);
    void figureUp(juce::Point<float> point);
    void figureMove(juce::Point<float> point);
    void figureExit();
    juce::MouseCursor figureCursor(juce::Point<float> point) const;

    // --- the library road: another library, the recent ones, the fault
    // dialog and the library copy ---

    // What the status line showed before a long operation, to put back when
    // it fails: the page in view, its status text, and on the Capture page
    // the text's level.
    struct StatusSnapshot {
        int page = -1;
        juce::String text;
        int level = 0;
    };
    StatusSnapshot statusSnapshot() const;
    void restoreStatus(const StatusSnapshot& snapshot);
    // The text on the status line of the page in view, painted at once: the
    // window may not paint again until a blocking step is done.
    void showBusyStatus(const juce::String& text);

    // The gear menu's "Open another library...": a chooser, then the check.
    void openAnotherLibrary();
    // The gear menu's recent entry of that index into the menu list.
    void openRecentLibrary(int index);
    // Checks the other library in the background (one check at a time: a
    // later request waits, the newest only), then asks.
    void askToSwitch(const std::filesystem::path& path);
    void askAfterCheck(const std::filesystem::path& path, const tarn::library::Result<std::filesystem::path>& result);
    // Saves the edits made so far (or asks whether to switch without them),
    // then switches.
    void switchLibrary(const std::filesystem::path& path);
    // Opens the library and, when it opened, makes it the library in use;
    // otherwise the library in use and its pages stay as they were.
    void useLibrary(const std::filesystem::path& path);
    // Empties and reads again everything that shows library data; the first
    // refusal met, if any.
    std::optional<tarn::library::detail::Refusal> reloadLibrary();
    // After the fault dialog opened a library: the pages come back.
    void libraryReady();
    void showNotOpened(const std::filesystem::path& path, const tarn::library::detail::Refusal& refusal);
    // Stops the test noise, live monitoring and DI playback.
    void stopAllSound();
    // The guards of the library road; true when they refused (and said why).
    bool blockedByRecording();
    bool blockedByDialog();

    // The recent libraries as the settings keep them.
    std::vector<std::string> readRecents() const;
    // The gear menu's recent libraries: those the last check found, or all
    // while the list changed since; then a new check starts.
    std::vector<tarn::ui::AppHeader::RecentLibrary> recentForMenu();
    // The fault dialog's answer.
    void libraryFaultAnswer(int answer);

    // The gear menu's "Export library...", and the save chooser's answer.
    void exportLibrary();
    void exportLibraryTo(const juce::File& chosen);

    // --- sessions ---

    // Makes a session (the rig form's rig kept with it when saveRig) and
    // opens it; true when it was made and opened.
    bool createSession(const juce::String& name, bool saveRig);
    // Asks for a name, then makes that session.
    void newSession();
    bool openSession(tarn::library::Id<tarn::library::SessionTag> id);
    void openFirstSession();
    // The session of that row of the session list, chosen on the Session
    // page; a session chosen in the header, by its id. Nothing while a
    // capture is in the way, for a session not in the live list or the open
    // one, or while a mix edit cannot be stored.
    void openSessionAt(int row);
    void openChosenSession(tarn::library::Id<tarn::library::SessionTag> id);
    // Ask, then move the session to Deleted sessions.
    void deleteSession();
    void deleteSessionAt(int row);
    // Ask, then delete one, or every, deleted session for good.
    void forgetDeleted(int row);
    void emptyDeleted();
    void showDeletedSessions();
    // The answer to the question whether to discard the capture not stored:
    // 1 drops it.
    void discardAnswer(int answer);
    // Stores the Session page's notes; true when they were stored.
    bool saveNotes(const juce::String& text);

    // The open session's takes; the wanted one in view when it is there,
    // else the last.
    void readTakes(std::optional<tarn::library::Id<tarn::library::TakeTag>> wanted);
    // Refills the Mix page's take box.
    void refreshTakes();
    // Stores the Export page's author as the open session's when it changed;
    // the refusal, which it has reported, if any.
    std::optional<tarn::library::detail::Refusal> saveAuthor();

    // --- takes, rigs and catalog models ---

    // The rig form's lists from the library's catalog.
    void loadCatalog();
    // The rig form's model commands; kind 0 speaker, 1 cabinet, 2 amp.
    void addCatalogModel(int kind, const juce::String& name);
    void renameCatalogModel(int kind, std::int64_t id, const juce::String& name);
    void removeCatalogModel(int kind, std::int64_t id);
    // The open session's current rig with its id, if it has one.
    std::optional<tarn::library::SessionRig> sessionRig();
    // The rig of a captured take, if it has one.
    std::optional<tarn::library::Rig> takeRig(const tarn::library::Take& take);
    void useSessionRigForTake(tarn::library::Id<tarn::library::TakeTag> take);
    // Fits the microphone places to the rig form's rig (one place at least
    // on, the grille places inside the speaker); which places changed.
    std::array<bool, tarn::capture::placeCount> rigChanged();
    // Forgets the take in view: its channels, IRs and mixes; the mixer empty.
    void clearTake();
    // The Mix page's take commands.
    void cloneTake();
    void renameTakeTo(const tarn::library::Take& take, const juce::String& text);
    void deleteTake();
    // The answers of the session prompts.
    void renameSession(tarn::library::Id<tarn::library::SessionTag> asked, const juce::String& text);
    void cloneSession(const juce::String& text);

    // --- what opening a session or a library asks of the Capture page ---

    // The six places from the open session: its last captured take's places
    // and its stored radius scans.
    void restoreCaptureSetup();
    // Reads the microphone catalog.
    void loadMicModels();

    // --- the Session page's records (CaptureComponentSessionPage.cpp) ---

    // The live sessions, then the deleted ones, from the library; a refused
    // read keeps the list as it was.
    void readSessions();
    void readDeletedSessions();
    // Refreshes what shows the sessions (the header's menu, the Session
    // page's title, notes and list), reading them again first when asked.
    void refreshSession(bool reread);
    // Stores what was typed on the Session page and not stored yet (a rename
    // still in the title, the notes): before the session or the library is
    // left.
    void flushSessionNotes();
    // The Session page's title edited: renames the open session. A refused,
    // empty or unchanged name, or a capture in the way, shows the old one again.
    void renameSessionTo(const juce::String& text);
    // "Restore" of that row of the deleted sessions.
    void restoreDeletedAt(int row);
    // The open session's rig, distance unit, author and cab name on the pages.
    void showSession();
    // Stores the rig form's rig as the open session's.
    void saveRig();
    // A session from a pack is shown, not changed: the rig form is locked.
    void setReadOnly(bool fromPackIn);

    // --- the Mix page, the DI audition and the Export page ---

    // The IR of the take in view at the device rate: the mix in view when the
    // strips match its channels, else its first channel; empty without one.
    std::vector<float> playbackIr();
    // Gives the live convolver the audition's IR (the unit impulse with
    // bypass on), level-matched; an IR it cannot take yet waits for the
    // timer. False when the IR is too long: the audition is then stopped and
    // the Mix page says so.
    bool reloadLiveIr();
    // The mixer's share of the audition (the mixer fills them in): the
    // channel strips, the mix they make with or without the master, the
    // master strip's gain, and the level match of an IR at the device rate.
    std::size_t channelStripCount() const;
    std::vector<float> computeMixIr(bool withMaster);
    std::optional<double> masterGainDb() const;
    float monitorGain(const std::vector<float>& ir);
    void loadUserSamples();
    void rebuildDiChoices(const juce::String& keep);
    // The user clips, then the factory clips: the DI chooser's ids less 1.
    std::vector<const DiClip*> allSamples() const;
    // The selected DI clip at the device rate (empty without one).
    std::vector<float> resampledClip() const;
    const DiClip* selectedClip() const;
    // What the status line adds when a clip of that many frames is longer
    // than the DI source slot, which plays its start; empty when it fits.
    juce::String clipCutNote(std::int64_t frames) const;
    // Stores a DI sample (channels interleaved) and selects its clip; true
    // when stored. A refusal is reported.
    bool addUserSample(const juce::String& name, const std::optional<juce::String>& sourceFileName, int channels,
                       int sampleRate, const std::vector<float>& samples);
    // The "×" of the DI row: asks, then deletes the selected user sample.
    void deleteSelectedUserSample();
    // The DI row's play button (the selected clip through the mix), "Play
    // live" turned on or off, and Rec turned on or off (or the timer ending
    // a recording): the riff is trimmed, named and stored as a user sample.
    void playSampleThroughMix();
    void liveMonitoringClicked();
    void startSampleRecording();
    void finishSampleRecording();
    // Ends the audition (the play/stop button also stops the play slot).
    void stopSampleAudition(bool playSlotToo);
    // A step of a drag while the audition runs: the timer gives the live
    // convolver the mix once per tick, not once per step.
    void markLiveIrStale();
    void applyOptionalFeatures();
    // Names, colours and captions for the channels of the take in view.
    void labelChannels();

    // --- the take in view and its mixes (app/logic/MixModel.h) ---

    using ChannelStrip = tarn::mixes::ChannelStrip;
    using MixState = tarn::mixes::MixState;
    using Mix = tarn::mixes::Mix;
    using TakeMixes = tarn::mixes::TakeMixes;

    // Opens that take of the session in the mixer with its mixes.
    void loadTake(int index);
    // Opens the take of that id, when the session has it, and refills the
    // take box.
    void selectTake(tarn::library::Id<tarn::library::TakeTag> take);
    // The index of the take in view names a take of the session.
    bool hasTakeInView() const;
    // ... and that take is the one the mixer holds; the take the mixer holds
    // is one of the session's takes (in view or not: the list may have been
    // read again for a new take that is about to be loaded).
    bool mixerTakeInView() const;
    bool mixerTakeListed() const;
    // The take actions' tooltips and enabled states, and the page gates.
    void refreshIrImport();
    // Leaves a page that can no longer be reached.
    void leaveUnreachablePage();
    // The library's mixes of the take in view replace the mixer's list; the
    // wanted one, else the rule's choice, is in view.
    void setTakeMixes(const std::vector<tarn::library::Mix>& mixes,
                      std::optional<tarn::library::Id<tarn::library::MixTag>> wanted);
    void rememberShownMix();
    // Stores the mixer's settings as the mix in view, or as a mix of the
    // user's own beside an author's mix (allowFork); the refusal, reported
    // already, or none.
    std::optional<tarn::library::detail::Refusal> saveMix(bool allowFork);
    // "{name} (the author's, locked)" for an author's mix, else its name;
    // "Main" for an index out of range.
    juce::String mixTitle(int index) const;
    juce::String shownMixName() const;
    // Empty when nothing waits or the save succeeds; else why not.
    juce::String saveUnsavedMix();
    // The take in view was made from IR files.
    bool isIrMix() const;
    juce::String mixNameProblem(const juce::String& name, int leaveOut) const;
    // The mix chooser button's title and enabled state.
    void refreshMixButton();

    // --- the mixer ---

    void rebuildMixer();
    void relabelStrips();
    void wireStrip(MixStrip& strip);
    void setSelectedStrip(MixStrip* strip);
    std::vector<korvex::blend::Strip> gatherStripSettings() const;
    std::vector<ChannelStrip> copyStrips() const;
    MixState copyMixState() const;
    void applyMixState(const std::optional<MixState>& state);
    // Every strip and the master flat, without notifications.
    void flattenMixer();
    void confirmDeleteChannel(int index);
    // While a DI clip or the live input plays, the live audition takes the
    // mixer's settings.
    void reloadIfPlaying();

    // --- the mix menu ---

    // The mix menu: the take's mixes (items 100 on), then "New mix..." (1),
    // "Clone mix..." (4), "Rename the mix..." (2) and "Delete the mix..." (3).
    juce::PopupMenu mixMenu() const;
    void showMixMenu(juce::Component& at);
    // What a chosen item of the mix menu does (0: nothing).
    void mixMenuAnswered(int item);
    void makeMix(const juce::String& title, const juce::String& initial, bool flat);
    void renameMix();
    void deleteMix();

    // "Rename": asks for the take's name and stores it.
    void renameTake();

    // --- IR files into IR mixes (CaptureComponentImport.cpp) ---

    // "+ IRs", "+" and the Session page's "Import IRs...": the file chooser,
    // unless the IR mix in view is full.
    void addIrFiles();
    // Reads, fits and stores the files into the IR mix in view, else into a
    // new one; the Mix page's status line tells what was added and skipped.
    void importIrFiles(const juce::Array<juce::File>& files);
    // The new-IR-mix button: asks for a name, then makes the empty IR mix.
    void newIrMix();
    void makeIrMix(const juce::String& name);
    // Stores the import (now, this version) as a new take of the session and
    // puts it into the mixer; false after a refusal, which it reported.
    bool storeIrMix(const char* notStored, tarn::library::Import import);
    // The first catalog model of exactly that name.
    std::optional<tarn::library::Id<tarn::library::MicModelTag>> micModelIdOf(const std::string& name) const;

    // --- the master strip's "Auto" and "Reset" (CaptureComponentAlign.cpp) ---

    // Aligns the channels in time and polarity to the selected channel, else
    // the loudest, and saves.
    void autoAlign();
    // Asks, then sets every strip and the master flat, and saves.
    void confirmResetMixer();

    // --- what the Mix page calls of other pages' work ---

    void showChannelEditor(int channel);
    // Stores the channel editor's model and setup for the channel
    // (CaptureComponentChannels.cpp).
    void applyChannelEdit(tarn::library::Id<tarn::library::ChannelTag> channel, const juce::String& modelText,
                          tarn::library::ChannelSetup setup);
    // "Load file...": a DI track from a file.
    void loadDiFile(const juce::File& file);

    // --- the spectra (CaptureComponentSpectrum.cpp) ---

    // The curves of the channels and of the mix into the spectrum view.
    void renderSpectra();
    // With a channel IR: the curves, and the target strip's filters into the
    // overlay.
    void refreshSpectrum();
    // The legend of the channels and "MIX", as the channel-legend switch says.
    void updateSpectrumLegend();
    // One step of the live analyser (the 20 Hz timer's).
    void updateSpectrum();
    // The overlay's edit of the four filter values of the target strip.
    void filterEdited(double hpfHz, int hpfSlope, double lpfHz, int lpfSlope);
    // A picked curve or legend entry: that channel strip, else the master.
    void pickStrip(int index);
    // The spectrum's menu with its two switches, and what its answer does.
    juce::PopupMenu spectrumMenu() const;
    void spectrumMenuAnswered(int item);
    // The selected strip's place among the channel strips (-1: the master
    // or none), and the strip whose filters the overlay shows.
    int selectedChannelStrip() const;
    MixStrip* filterTarget() const;
    void showTargetFilters(const MixStrip& target);

    // --- the Export page ---

    // Whether the take may leave the program, against the session's rig: its
    // channels and rig are read through the library (a failed read holds it
    // back as unreadable, and is not shown).
    tarn::exportplan::Verdict verdictOfTake(const tarn::library::Take& take,
                                            const std::optional<tarn::library::Rig>& sessionRig);
    // One verdict per listed take of the open session, in list order, against
    // the rig the cabinet form states; none without a library or a session.
    std::vector<tarn::exportplan::Verdict> sessionVerdicts();
    // Why the take in view is held back; empty when it is not, or none is in view.
    juce::String heldBackInView();
    // Why an export kind (0 IR files, 1 bundle, 2 pack) cannot be offered now:
    // 0 it can, 1 no take in view, 2 nothing to bundle, 3 the take in view is
    // held back, 4 no captured take for a pack.
    int exportBlocker(int kind);
    // The Export page's status line and list of held-back takes, then its choices.
    void refreshExportGate();
    // The three action rows and the rig line, then the names preview.
    void refreshExportChoices();
    // The stored "exportCode" setting: none when it was never chosen, else as
    // stored (possibly empty: no code).
    std::optional<std::string> exportCode() const;
    // Loads the code editor from the stored code, else the author's initials.
    void showExportCode();
    // The cab model's name the file names use when the session names no cab:
    // the take in view's, else the cabinet form's; may be empty.
    std::string shownCabName();
    // The names preview of the take in view, and the cab editor following its default.
    void refreshNamesPreview();
    // The name of that microphone model; empty for none or one not listed.
    std::string micModelName(const std::optional<tarn::library::Id<tarn::library::MicModelTag>>& model) const;
    // The report rows of the listed positions of the session's takes. A take
    // whose channels or rig cannot be read gets its row without them (the
    // failure is reported), and its title goes to `unread` when given.
    std::vector<tarn::report::TakeRow> reportRows(const std::vector<std::size_t>& takePositions,
                                                  juce::StringArray* unread = nullptr);
    // Stores the Export page's cab name as the session's cab name for files
    // when it changed, then refreshes the names preview.
    void saveExportCab();
    // The distance-unit choice reads "in".
    bool usesInches() const;

    // --- the Export page's runs (on the job thread, under the panel) ---

    // The folder chooser of "Export to folder..."; a chosen folder is exported to.
    void chooseExportFolder(const juce::File& start);
    // The take in view into the folder, which must be empty.
    void exportIrFiles(const juce::File& folder);
    // The status text and the question for a folder holding n items.
    void refuseFullFolder(const juce::File& folder, int n);
    // The session's reports and the take in view's files in a zip on the desktop.
    void exportBundle();
    // The rig form's words for the current rig, with the Export page's author
    // and the distance unit.
    tarn::SessionMeta exportMeta();
    // What writing the take in view needs, read through the library with the
    // page's choices: null with no take in view; none after a refusal, which
    // was reported ("The take could not be opened").
    std::optional<std::shared_ptr<tarn::takeexport::Prepared>> prepareTakeInView();

    // --- the audio device, the Setup window and the header ---

    // The open device, or null.
    juce::AudioIODevice* openDevice() const;
    // The note on the rate the device runs at, by the rule's rate state;
    // empty when there is nothing to say.
    juce::String captureRateNote();
    // What the Setup panel shows of the device manager and the rule, with the note.
    tarn::ui::SetupPanel::View deviceView(const juce::String& note, bool attention);
    // Rebuilds the Setup panel's view with its note, and the header's device line.
    void refreshNotes();
    // The header's device line: the chosen device and its rate, else
    // "Choose audio device" with attention.
    void refreshDevice();
    // The Setup panel in its window, after every device type looked for its
    // devices again.
    void showSetup();
    // A side window (Setup, Deleted sessions) with the content, which it does
    // not own; Escape closes it. The one already showing the content comes to
    // the front instead.
    void showSideWindow(const juce::String& title, juce::Component& content);
    // The pack feature on or off, stored in the settings.
    void setPacksEnabled(bool on);
    // What the pack maker asks of the hub, and the hub's seams for its boxes
    // and chooser.
    tarn::ui::PackMaker::Host packHost();
    tarn::ui::PackMaker::Seams packSeams();
    // The Export page's "Make pack...": the pack maker over the window, unless
    // the session has no captured take to pack.
    void makePack();

    // --- quitting ---

    // Calls `quit` at once unless a capture is not stored yet; then asks
    // first (Save and quit, Discard and quit, Cancel) in the dialog slot.
    void askBeforeQuit(std::function<void()> quit);

    // --- component ---
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // ------------------------------------------------------------------
    // Members, in the order they are built (and the reverse of the order
    // they go). Small groups belong to the operations that use them.

    Seams seams;

    juce::AudioDeviceManager deviceManager;

    // The open library (no store: none is open), and why the last start-up or
    // fault-dialog open failed, with the path it failed on.
    tarn::library::OpenLibrary holder;
    tarn::library::detail::Refusal lastFault;
    std::filesystem::path failedPath;

    std::optional<tarn::library::Session> session;
    // The session whose notes the Session page's editor holds (-1: no
    // session); none before the first refresh and once another library opened.
    std::optional<std::int64_t> notesSessionId;

    // Held status: while holding, failures are collected one per line.
    struct HeldStatus {
        bool holding = false;
        juce::String collected;
        std::optional<tarn::library::detail::Refusal> firstRefusal;
    } held;

    struct Libraries {
        std::filesystem::path defaultPath;
    } libraries;

    struct LibraryRoad {
        // The check of another library: one runs at a time; one request
        // waits meanwhile, the newest.
        bool checking = false;
        std::optional<std::filesystem::path> waiting;
        // Its thread, stopped and joined when the hub goes.
        tarn::ui::Job check;
        // The recent libraries: the texts the menu last offered, the list as
        // the last check saw it and those of it that it found; whether a
        // check runs, and whether another was asked for meanwhile.
        std::vector<std::string> menuList;
        std::vector<std::string> lastChecked;
        std::vector<std::string> present;
        bool recentsChecking = false;
        bool recentsAgain = false;
    } road;

    // The chooser shared by "Open another library" and "Export library", and
    // the library fault dialog's own.
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::FileChooser> faultChooser;

    // The dialog slot: notices, the library fault dialog and the library
    // switch questions.
    tarn::ui::OwnedAlert dialogSlot;

    std::vector<tarn::library::Session> sessions;
    std::vector<tarn::library::DeletedSession> deletedSessions;

    DeletedSessionsPanel deletedPanel;

    // The session's takes (a take opens the Mix and Export pages), the take
    // in view, and the captures not stored yet.
    std::vector<tarn::library::Take> takes;
    double speakerInches = 12.0;
    int selectedTake = -1;
    std::shared_ptr<PendingCapture> keptCapture;     // after a failed store: "Retry saving" / "Discard"
    std::shared_ptr<PendingCapture> questionCapture; // waiting for the replace answer
    // The replace question about questionCapture.
    tarn::ui::OwnedAlert replaceQuestion;
    // The question before quitting with a capture not stored.
    tarn::ui::OwnedAlert quitQuestion;
    // Stores a pending capture as its replace choice says; true when stored.
    // commitCapture, unless a test scripts it.
    std::function<bool(const std::shared_ptr<PendingCapture>&)> storeCapture;
    // A sweep was started and its result is not handled yet.
    bool capturing = false;
    // The level curve of each place's last IR (dB per point), shown on its
    // card while the noise is off; and whether the set-up as it stands was
    // captured (the Capture button then reads "Capture again").
    std::array<std::vector<double>, tarn::capture::placeCount> responses;
    bool setupCaptured = false;

    // The six microphone places (grille A to D, room, rear) and the input of
    // each, from 0 (-1: none); the microphone models of the catalog.
    std::array<MicPlace, tarn::capture::placeCount> places = defaultPlaces();
    std::array<std::int32_t, tarn::capture::placeCount> inputOf { -1, -1, -1, -1, -1, -1 };
    // Where "No input" was chosen, or the place lost its input to another.
    std::array<bool, tarn::capture::placeCount> noInputChosen {};
    // The input channels of the running device; 0 when none runs.
    int inputCount = 0;
    // Each place's level while the noise plays (tarn::placement::Level: 0 none
    // yet, 1 low, 2 in range, 3 hot), and the readiness computed last.
    tarn::capture::PlaceZones levelZones {};
    Readiness readiness;
    // The problems dialog while it shows.
    juce::Component::SafePointer<juce::DialogWindow> problemsDialog;
    // The input items last put into each place's box, joined by line breaks.
    std::array<juce::String, tarn::capture::placeCount> inputItemsText;
    // The question about an input another place holds; a new one replaces it.
    tarn::ui::OwnedAlert inputAsk;
    std::vector<tarn::library::CatalogEntry<tarn::library::MicModelTag>> micModels;

    // The running device's leading active inputs as last listed (at most 64
    // names; inputCount is their number), the count when they were listed,
    // the device's name, and its key: type, input and output device names,
    // one a line.
    juce::StringArray inputNames;
    int listedInputs = 0;
    juce::String interfaceName;
    juce::String deviceKey;
    // Each place's input meter: the smoothed level and the held peak in dB,
    // and the ticks since the peak was last reached.
    struct Meter {
        float levelDb = -120.0f;
        float holdDb = -120.0f;
        int holdTicks = 0;
    };
    std::array<Meter, tarn::capture::placeCount> meters {};
    // The noise state the last meter update saw, and the blink level of the
    // missing fields (0, 0.5 or 1).
    bool noiseSeen = false;
    double pulseLevel = 0.0;
    // The library may hold free pages to give back, and the ticks to wait
    // before the next step.
    bool reclaimWanted = true;
    int reclaimWait = 0;

    // A start that waits for the window's first frame: nothing reaches the
    // library until it is done; the ticks it has waited (after a second it
    // goes on without the frame), whether the frame asked for the rest, and
    // the pack to open once the library is open.
    bool startWaits = false;
    int startWaitTicks = 0;
    bool startAsked = false;
    std::optional<juce::File> packAfterStart;

    // The place selected on the Capture page and the one under the pointer
    // in the figure (-1: none); the press in the figure: its place (-1: no
    // press), the part it hit, whether it selected another place, whether the
    // pointer moved far enough to drag, where it was, and a body drag's
    // distance from the pointer to the microphone's side-view anchor.
    int selectedPlace = -1;
    int hoveredPlace = -1;
    int pressedPlace = -1;
    tarn::placement::HitPart pressPart = tarn::placement::HitPart::body;
    bool pressChangedSelection = false;
    bool dragging = false;
    juce::Point<float> pressPoint;
    float grabOffset = 0.0f;

    // The Capture page's status line: its text and level (0 plain, 1
    // warning), the clip warning waiting for the next line and the one shown.
    juce::String statusText;
    int statusLevel = 0;
    bool statusHeld = false;
    juce::String clipWarning;
    juce::String clipWarningShown;

    juce::ComboBox distanceUnitBox;

    // The feature switches of the Setup page.
    struct Features {
        bool radiusScan = false;
        bool irImport = false;
        bool packs = false;
    } features;

    tarn::ui::SetupPanel setupPanel;

    // The capture prepared last: its microphones, their records and models,
    // the rig, the time and the sweep it plays.
    tarn::capture::PreparedCapture capture;
    tarn::AudioEngine engine;

    // The DI audition's hold on the engine's slots (a clip or a source kind
    // waiting for a busy source slot, the DI recorder), and the live IR that
    // waits for the convolver's change to end.
    tarn::SampleRecorder recorder { engine };
    // The device rate when the riff being recorded was armed (0: none yet).
    double recordingRate = 0.0;
    tarn::LiveIr liveIr;
    // The mix changed since the live IR was last made; the device rate the
    // clip in the source slot was made for (0: none handed over yet).
    bool liveIrStale = false;
    double clipRate = 0.0;

    KnobLNF knobLook;

    tarn::UpdateCheck update;
    tarn::DeviceRule deviceRule;
    // Hidden: the header's version click opens its about overlay.
    korvex::appkit::VersionBadge badge;

    CaptureTab captureTab;
    ReviewTab reviewTab;
    SessionTab sessionTab;
    ExportTab exportTab;

    double mixRate = 48000.0;
    // The channel IRs of the take in view, at mixRate.
    std::vector<std::vector<float>> channelIrs;
    // The channels of the take in view, and what the strips and the legend
    // call them: the short name, the colour and the long caption of each.
    std::vector<tarn::library::TakeChannel> takeChannels;
    std::vector<juce::String> channelNames;
    std::vector<juce::Colour> channelColours;
    std::vector<juce::String> channelCaptions;

    // The mixes of the take in view; the settings the mixer held when a mix
    // was last put into it; the mix last in view of each take, for the run.
    TakeMixes takeMixes;
    MixState appliedState;
    std::map<std::int64_t, tarn::library::Id<tarn::library::MixTag>> rememberedMixes;
    // The mixer holds changes not stored yet; settings are being put into it.
    bool mixEdited = false;
    // The take whose channels and mixes the mixer holds (none after
    // clearTake): its edits are never stored into another take.
    std::optional<tarn::library::Id<tarn::library::TakeTag>> mixerTake;
    bool applyingMix = false;
    // The selected strip (a channel strip, the master or none), and the top
    // of the spectrum's scale (NaN: set by the next drawing).
    MixStrip* selectedStrip = nullptr;
    double spectrumTop = std::numeric_limits<double>::quiet_NaN();
    // The spectrum menu's switches, on for the run.
    bool liveAnalyserOn = true;
    bool channelLegendOn = true;
    // The boxes of the mixer and the mix menu ("Delete the mix", "Remove
    // the IR"), and the DI file chooser.
    tarn::ui::OwnedAlert mixQuestion;
    std::unique_ptr<juce::FileChooser> diChooser;
    // The name prompt of a recorded riff.
    tarn::ui::OwnedAlert samplePrompt;
    // The chooser of IR files for an IR mix, and the channel editor's window.
    std::unique_ptr<juce::FileChooser> irChooser;
    ChannelEditorWindow channelEditor;

    tarn::ui::AppHeader header { update.checker };
    juce::TooltipWindow tooltips { this, 700 };
    tarn::ui::Pages pages;
    tarn::ui::NavChain nav;

    std::vector<DiClip> factoryClips;
    std::vector<DiClip> userClips;
    // The one long job at a time (a pack being opened, files being exported,
    // a bundle being made), and what it is.
    tarn::ui::Job job;
    enum class JobKind { none, opening, exporting, bundling } jobKind = JobKind::none;
    // Cancel was pressed while a pack was being opened: the pack is not taken,
    // even when the opener had already read it.
    bool openCancelled = false;

    tarn::ui::PackOpenPanel packOpenPanel;
    // The opened pack being taken into the library a slice at a time while
    // the loop turns, under the panel, in its one transaction (a pack opened
    // before, or a small one, is taken at once). The outcome holds the
    // contents the import writes from; "Cancel" or the end of the hub rolls
    // it back.
    std::unique_ptr<tarn::packopen::Outcome> importedPack;
    std::unique_ptr<tarn::library::PackImport> packImport;
    bool importCancelled = false;
    int importRun = 0; // the slices of an earlier import do not run on
    // How long one slice of an import may write before the loop turns.
    int importSliceMs = 20;
    // Opening packs: the last "Open a pack" chooser, the last failure box,
    // and the note, used once, that opening a pack switched packs on.
    std::unique_ptr<juce::FileChooser> packChooser;
    tarn::ui::OwnedAlert packFailureBox;
    bool packsNote = false;
    // The last "Export to folder..." chooser.
    std::unique_ptr<juce::FileChooser> exportChooser;

    bool fromPack = false; // the session in view came from a pack
    juce::AudioFormatManager formats;

    tarn::ui::PackMaker packMaker { packHost(), packSeams() };

    // The end of a sweep, set by the audio thread (which must not post) and
    // turned into the asynchronous update by the timer.
    std::atomic<bool> captureFinished { false };

    // The source slot holds up to 62 s at 96 kHz.
    static constexpr int sourceCapacity = 5952000;

private:
    // The construction steps that install callbacks, one group each.
    void wireDeviceSetup();
    void wireFeatureSwitches();
    void wireHeader();
    void wireDistanceUnit();
    void wireRigForm();
    void wireMixPage();
    void wireCaptureButtons();
    // The Capture page's place controls and its figure (the page's own files).
    void wirePlaceControls();
    void wireFigure();
    void wireExportPage();
    void wireNavigation();
    void wireSessionPage();
    void wireStepBars();
    void wireReadiness();
    void wirePackOpenPanel();

    void readFeatureSwitches();
    // An export job starts (the page's actions wait) or has ended.
    void startExportJob(JobKind kind);
    void endExportJob();
    // The job's thread could not start: the panel goes, and the status says why.
    void jobNotStarted(const std::system_error& error);
    // A question in the dialog slot, tied to the hub: `yes` answers 1,
    // "Cancel" 0. On 1 the call runs posted, once the box has closed.
    void confirm(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                 const juce::String& yes, std::function<void()> onYes);
    // The guards of the library road, in their order.
    bool blockedForSwitch();
    // The checks' results, back on the message thread.
    void switchChecked(const std::filesystem::path& path, const tarn::library::Result<std::filesystem::path>& result);
    void recentsChecked(std::vector<std::string> list, std::vector<std::string> present);
    // The fault dialog's chosen file.
    void openChosenLibrary(const juce::Array<juce::File>& files);
    // The factory DI clips decoded, and the playback slots with the DI
    // source sized once.
    void loadAuditionSources();
    void resetPlaybackSlots();
    // The 20 Hz timer's audition duties: a recording still being taken, the
    // IR again after a device start or a drag, what waited for the audio
    // thread (clip, source kind, recorder, IR), the recording's clock and end.
    void tickAudition();
    // The play/stop button's flag follows the clip playing.
    void refreshPlayButton();
    // After a device start during an audition: the IR again, and a clip made
    // for another rate again at the new one.
    void restartAudition();
    // The first visible child that is neither the header, the pages, the
    // chain, the check row nor the tooltip window: an overlay.
    juce::Component* overlayInView() const;
};

// A microphone model added to the catalog (the Capture page's add-model
// prompt and the channel editor).
tarn::library::Result<tarn::library::Id<tarn::library::MicModelTag>> addMicModel(tarn::library::Library& library,
                                                                                const juce::String& name);
// The session's current rig, as the session is shown.
tarn::library::Result<std::optional<tarn::library::SessionRig>>
readSessionRig(tarn::library::Library& library, tarn::library::Id<tarn::library::SessionTag> session);

