#pragma once

// The worker's half of the Export page's two long jobs: the take in view into
// an empty folder, and the session bundle. The message thread reads the
// library first (the take prepared, the reports made); these run from that
// alone, on the job thread, with the run's cancel flag and progress.

#include "app/logic/Job.h"
#include "export/Bundle.h"
#include "export/TakeExport.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>

namespace tarn::exportjob {

// Called as a job enters a phase ("files", "zip"); a test may hold it there.
using Phase = std::function<void(const char* phase, tarn::ui::JobRun& run)>;

// The take's files into the folder; progress runs from 0 to 1 by files.
DeliverableTally writeTakeFiles(const juce::File& folder, tarn::takeexport::Prepared prepared,
                                tarn::ui::JobRun& run, const Phase& phase = {});

// The Export page's status after the take's files were written into the
// folder: cancelled, incomplete with the first failure and why, nothing
// ticked, or the count written.
juce::String filesOutcome(const DeliverableTally& tally, const juce::File& folder);

// What the bundle is made of.
struct BundleJob {
    juce::String reportMd;   // "\n" line ends; written with CR LF
    juce::String reportHtml; // one line
    // The take in view, prepared; none writes no deliverables.
    std::optional<tarn::takeexport::Prepared> take;
    juce::File target; // "<name>_bundle.zip" on the desktop
};

struct BundleMade {
    bool reportsWritten = false; // the report folder was made and both reports written
    BundleZip zip;
};

// The reports into a new folder under the temporary base, then the zip with
// the take's files (progress to 0.5 by files, then to 1 by the zip's bytes).
// The report folder is removed on every path.
BundleMade makeBundle(BundleJob job, tarn::ui::JobRun& run, const Phase& phase = {});

// The bundle's file on the desktop: the session's name made a legal file
// name, without leading dots and cut at a character boundary so that the
// name with "_bundle (9999).zip" still fits 255 bytes, then "_bundle.zip".
juce::File bundleTarget(const juce::File& desktop, const juce::String& sessionName);

// The folder the bundle goes to: the desktop folder (XDG_DESKTOP_DIR from
// user-dirs.dirs, as JUCE resolves it) where it exists, else the home folder;
// none when neither exists.
std::optional<juce::File> bundleFolder();

} // namespace tarn::exportjob
