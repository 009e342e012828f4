#pragma once

#include "app/logic/Job.h"
#include "app/widgets/OwnedAlert.h"
#include "app/panels/PackDialog.h"
#include "export/PackPlan.h"
#include "export/ReportHtml.h"
#include "library/AppStore.h"
#include "persist/PackBuild.h"
#include "persist/SessionSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class ExportTab;

namespace tarn::ui {

// Makes a guitarist's pack of the open session in its own "Make pack"
// window: it loads the session into its dialog, plans the pack again after
// every edit and shows what holds it back, asks where the zip goes, keeps
// the pack's card and the author in the library, and builds the zip on a
// thread of its own while the dialog shows progress and offers Cancel. The
// main component reaches it only through open() and openReport(); it
// reaches the main component only through its Host. Everything runs on the
// message thread but the build, which shares only its Run and a constant job.
class PackMaker {
public:
    using SessionId = tarn::library::Id<tarn::library::SessionTag>;
    using TakeId = tarn::library::Id<tarn::library::TakeTag>;
    using MicModelId = tarn::library::Id<tarn::library::MicModelTag>;

    // What the maker asks of the main component. Each callback may be left
    // empty: no library, no session, numbers for titles, nothing ticked, no
    // rates line, no capture running.
    struct Host {
        std::function<tarn::library::AppStore*()> library;
        std::function<std::optional<SessionId>()> session;
        std::function<juce::String(const tarn::library::Take&)> takeTitle;
        std::function<juce::String(std::optional<MicModelId>)> micModelName;
        std::function<tarn::exportplan::Selection()> selection;
        std::function<juce::String()> ratesLine;
        std::function<bool()> captureBusy;
        std::function<void(TakeId)> useSessionRig;
        std::function<void(const std::string& author)> authorSaved;
        std::function<std::optional<std::string>()> exportCode;
        std::string version; // "v0.4.0": into the pack's card and its licence
    };

    // One build's shared state: the flag that stops it, and its progress
    // (0 to 1) that the dialog polls.
    using Run = JobRun;

    // The outside world, as a test puts it in place; each one left empty is
    // the real thing.
    struct Seams {
        // Answers the save chooser in place of the desktop's dialog: the
        // chosen file, or none. The answer arrives by a posted call.
        std::function<juce::File(const juce::String& title, const juce::File& initial, const juce::String& patterns)>
            chooseSave;
        // Told of every box the maker shows, once it is up.
        std::function<void(juce::AlertWindow& box)> boxShown;
        // Hands a file to the desktop (the platform's opener).
        std::function<std::error_code(const std::string& path)> openInDesktop;
        // Called on the build's thread before the build begins.
        std::function<void(const Run& run)> buildStarts;
    };


    // The dialog's texts as the maker reads them: title and author trimmed;
    // the licence as typed, empty when blank; credits and notes as typed,
    // absent when blank.
    struct Fields {
        std::string title;
        std::string author;
        std::string licence;
        std::optional<std::string> credits;
        std::optional<std::string> notes;
    };

    explicit PackMaker(Host host, Seams seams = {});
    // Cancels a build and waits for its thread, closes the question, the
    // chooser and the window.
    ~PackMaker();
    PackMaker(const PackMaker&) = delete;
    PackMaker& operator=(const PackMaker&) = delete;

    // Shows the window over the parent, loading the open session, or
    // keeping the ticks and texts when it is the session loaded before
    // (and the outcome of a build that ended, or still ends, unseen).
    void open(juce::Component* parent);

    // "Save pack...": asks where the zip goes, unless a problem is listed.
    void askWhere();
    // The chooser's answer: a target that exists is replaced only after
    // the user says so.
    void picked(const juce::File& file);
    // Keeps the card and the author, then builds the pack at the target on
    // the build's thread (with `wait`, here and now: for tests). Only
    // `replaceConfirmed` lets the zip take the place of a file there.
    void saveTo(const juce::File& target, bool wait, bool replaceConfirmed = false);

    // The report look of the application's colours and words.
    static tarn::packreport::Look reportLook();
    // Writes the open pack session's report page into the temporary folder
    // and opens it in the browser; the failure's text, empty on success.
    juce::String openReport();

    // Plans the pack from the dialog and the source again, and shows its
    // problems and the rates line.
    tarn::exportplan::Plan replan();
    // The words of one problem of the plan.
    ExportGateList::Row problemRow(const tarn::exportplan::Problem& problem) const;
    // "Rates: ... Lengths: ... As ticked on the Export page."
    static juce::String ratesLine(ExportTab& tab);
    // The text of the pack's "LICENCE.txt".
    juce::String licenceText(const Fields& fields) const;
    // The debugger line of a build's outcome; empty when there is nothing to say.
    static std::string outcomeLog(const tarn::packexport::Built& outcome);
    // Shows the outcome of the build of the zip; a build the maker let go of
    // (by load or its end) never gets here.
    void finished(const tarn::packexport::Built& outcome, const juce::File& zip);

    // The fields as the dialog holds them now.
    Fields fields() const;
    // The full load of the open session, dropping what was typed. A session
    // whose read takes longer than one slice is read a slice of takes per
    // turn of the message loop, the dialog saying so and its controls off.
    void load();
    // The session read again, keeping the ticks and texts, in slices as load.
    void reloadKeepingPicks();
    // The session is being read.
    bool reading() const noexcept { return read_ != nullptr || filling_; }
    // The time each slice of the read may take.
    int readSliceMs = 20;
    // The dialog's ticks into the source.
    void keepPicks();
    // What the pack's contents are made of: the ticked takes with their
    // ticked channels and mixes.
    static std::vector<tarn::library::PackTakeIds> picksOf(const tarn::packexport::Source& source);
    void setStatus(const juce::String& text, bool good);
    void showLoadFailure(const juce::String& text);

    PackDialog& dialog() noexcept { return dialog_; }
    const tarn::packexport::Source& source() const noexcept { return source_; }
    // A build runs.
    bool building() const noexcept { return job_.running(); }

    static constexpr const char* reportsFolder = "ferrow-reports";

private:
    std::vector<PackDialog::TakeRow> takeRows() const;
    // Lets go of the build: it is asked to stop and its thread waited for,
    // and the dialog leaves its building state.
    void dropRun();
    // The dialog is in its window: an answer that comes after it closed
    // starts nothing.
    bool windowOpen() const;
    juce::String takeWords(std::int32_t number) const;
    // Starts reading the open session; `keeping` keeps the ticks and texts.
    void startRead(tarn::library::AppStore& store, SessionId session, bool keeping);
    // One slice of the read, and the next one scheduled.
    void readSlice();
    void dropRead();
    // The dialog's take list filled from the source, a slice at a time.
    void showRows();
    void fillSlice();
    void showReading(std::size_t taken, std::size_t total);
    void nextSlice();
    void loaded(tarn::library::Result<tarn::packexport::Source> read, tarn::library::AppStore& store);
    void reloaded(tarn::library::Result<tarn::packexport::Source> read);

    Host host_;
    Seams seams_;
    PackDialog dialog_;
    tarn::packexport::Source source_;
    std::unique_ptr<juce::FileChooser> chooser_;
    OwnedAlert replaceQuestion_;
    tarn::library::AppStore* loadedFrom_ = nullptr;
    // The read under way, of this library and session; each slice checks
    // that both still stand.
    std::unique_ptr<tarn::packexport::SourceRead> read_;
    tarn::library::AppStore* readFrom_ = nullptr;
    SessionId readSession_;
    bool readKeeping_ = false;
    // The rows the take list is being filled with, and how many are in.
    std::vector<PackDialog::TakeRow> rows_;
    std::size_t rowsShown_ = 0;
    int fillSlices_ = 0;
    bool filling_ = false;
    juce::String heldStatus_;
    bool heldGood_ = true;
    // Counts the reads, so that a slice of one that was dropped does nothing.
    int readRun_ = 0;
    // The last build ended while the window was closed: its outcome is
    // still to be seen.
    bool unseenOutcome_ = false;
    // Answers posted to the message loop check it: the maker is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The build's thread, stopped and joined before anything else goes.
    Job job_;
};

} // namespace tarn::ui
