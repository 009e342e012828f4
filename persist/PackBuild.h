#pragma once

// The deliverable of a guitarist's pack: one zip holding a folder named after
// the pack with its pack file, IR files, report page, licence and placement
// pictures. Built on a worker thread from a job that needs nothing of the
// library. Every piece is made in a build folder under the program's
// temporary base, the pack file is read back as a stranger's pack and
// compared with what was written, and the zip is checked as the opener reads
// it before it is moved onto its target; the build folder goes however the
// build ends, and a failed or cancelled build leaves the target as it was.

#include "export/PackPlan.h"
#include "export/TakeExport.h"
#include "model/PackModel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tarn::packexport {

// What the pack maker hands to a build; read only here.
struct Job
{
    pack::Contents contents;
    std::vector<exportplan::PlannedFile> files; // the plan's files of the pack's takes
    std::string reportHtml;
    std::string licence;
    // (name, SVG text): "placement/take-<n>.svg", one a take.
    std::vector<std::pair<std::string, std::string>> pictures;
    // The user answered "Replace" for this very target: only then may the
    // finished zip take the place of a file standing there.
    bool replaceConfirmed = false;
};

struct Progress
{
    std::function<void(double)> report;     // 0 to 1, growing; called on the build's thread; may be empty
    const std::atomic<bool>* cancel = nullptr; // set by the owner to stop the build; may be null
};

namespace kinds {
inline constexpr int made = 0;
inline constexpr int cancelled = 1;
inline constexpr int planMismatch = 2;  // the plan does not fit the contents
inline constexpr int fileMissing = 3;   // a planned file is missing
inline constexpr int packRefused = 4;   // by the writer or on reading it back
inline constexpr int differs = 5;       // the pack read back, or the zip, is not what was written
inline constexpr int notMade = 6;       // a file or folder could not be made
} // namespace kinds

struct Built
{
    int kind = kinds::made;
    std::string text; // what failed; empty when made or cancelled
    // The system's error behind a file or folder that could not be made
    // (kinds 3 and 6), when there was one.
    std::error_code error;
    DeliverableTally tally; // of the IR files, over all takes
    std::optional<pack::detail::Refused> refusal; // kind 4
    bool refusedOnReadBack = false;               // false: the writer refused
    std::int32_t files = 0;                       // entries in the zip
    std::int64_t bytes = 0;                       // the zip's size
};

// Builds the job's zip at `target`. Never throws.
Built build(const Job& job, const juce::File& target, const Progress& progress);

// A pack's file stem from its title: file-name safe, without control bytes,
// at most 120 bytes (cut at a character's start), without blanks and dots at
// either end; "pack" when nothing is left, and for "__MACOSX", which
// archivers of another system use for their resource twins.
std::string stemOf(std::string_view title);

namespace detail {

// Points at which tests step into a build.
struct Seams
{
    // The IR files are written into this folder, not yet counted.
    std::function<void(const std::filesystem::path&)> afterIrFiles;
    std::function<void()> duringPackFile; // the pack file is written, not yet in place
    // The zip is written under this hidden name, not yet checked or in place.
    std::function<void(const std::filesystem::path&)> zipWritten;
};

Built build(const Job& job, const juce::File& target, const Progress& progress, const Seams& seams);

} // namespace detail

} // namespace tarn::packexport
