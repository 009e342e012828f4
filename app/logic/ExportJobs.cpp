/*
 * Runs the two export jobs and words the outcome of the first. writeTakeFiles writes a prepared
 * take into a folder; makeBundle writes the reports into a temporary folder and zips them, with
 * the take's files supplied through a callback. Both hand the run's cancel flag and a progress
 * callback down through controlOf, which refers to the run and does not copy it, so the run must
 * outlive the work. bundleFolder and bundleTarget give the place and name for the zip.
 */
#include "app/logic/ExportJobs.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Paths.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "platform/Files.h"

#include <fcntl.h>

#include <filesystem>

namespace tarn::exportjob {

namespace {

namespace fs = std::filesystem;

// Progress from `from` to `to` by the share done.
tarn::takeexport::Control controlOf(tarn::ui::JobRun& run, double from, double to)
{
    tarn::takeexport::Control control;
    control.cancel = &run.cancel;
    control.progress = [&run, from, to](std::uint64_t done, std::uint64_t total) {
        // A total of 0 counts as finished. Over the range 0.5 to 1, 25 of 100 done stores 0.625.
        const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
        run.progress.store(from + (to - from) * share);
    };
    return control;
}

// A new file with exactly these bytes; false when any step failed.
bool writeNew(const fs::path& file, const std::string& bytes)
{
    // O_EXCL makes an existing file an error instead of overwriting it, O_NOFOLLOW refuses a
    // symbolic link, and 0600 leaves the file to its owner.
    korvex::platform::Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The close is part of the result because some file systems report a failed write only then.
    return fd.isOpen() && korvex::platform::writeAll(fd.get(), bytes.data(), bytes.size()) && fd.close();
}

std::string withCrLf(const juce::String& text)
{
    // Everything becomes "\n" first; otherwise an existing "\r\n" would end up as "\r\r\n".
    return text.replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
}

} // namespace

DeliverableTally writeTakeFiles(const juce::File& folder, tarn::takeexport::Prepared prepared,
                                tarn::ui::JobRun& run, const Phase& phase)
{
    run.progress.store(0.0);
    if (phase)
        phase("files", run);
    try {
        return tarn::takeexport::writeFiles(folder, std::move(prepared), controlOf(run, 0.0, 1.0));
    } catch (const std::exception& error) {
        // Out of memory for a long take's buffers: the run ends as a failure
        // rather than ending the program; what was written stays.
        tarn::logLine(std::string("export: stopped: ") + error.what());
        DeliverableTally stopped;
        stopped.failed = 1;
        return stopped;
    }
}

juce::String filesOutcome(const DeliverableTally& tally, const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // Cancelling is tested first, so a cancelled run is reported as such even if a file had failed
    // before.
    if (tally.cancelled)
        return korvex::core::fill(tarn::tr("Export cancelled: {n} file(s) written to {folder}."),
                                  { { "n", juce::String(tally.written) }, { "folder", path } });
    if (tally.failed > 0)
        return korvex::core::fill(
                   tarn::tr("Export incomplete: {failed} file(s) could not be made, {n} written to {folder}."),
                   { { "failed", juce::String(tally.failed) }, { "n", juce::String(tally.written) },
                     { "folder", path } })
            + " " + tarn::takeexport::failureText(tally);
    if (tally.written == 0)
        return tarn::tr("Nothing exported - check the boxes (and capture first).");
    return korvex::core::fill(tarn::tr("{n} files exported to {folder}"),
                              { { "n", juce::String(tally.written) }, { "folder", path } });
}

BundleMade makeBundle(BundleJob job, tarn::ui::JobRun& run, const Phase& phase)
{
    BundleMade made;
    run.progress.store(0.0);
    const auto folder = tarn::makeBundleFolder();
    if (!folder)
        return made;
    const fs::path reports = korvex::core::pathFrom(folder->getFullPathName());
    // Declared before the first write, so each return below and an exception alike remove the
    // folder. The error_code overload keeps a failed removal from throwing out of the destructor.
    struct Removal {
        fs::path folder;
        ~Removal()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removal { reports };
    if (!writeNew(reports / "report.md", withCrLf(job.reportMd))
        || !writeNew(reports / "report.html", withCrLf(job.reportHtml)))
        return made;
    made.reportsWritten = true;

    const bool withTake = job.take.has_value();
    // With a take the files fill the first half of the progress and the zip the second; without
    // one the zip has the whole range.
    const double filesEnd = withTake ? 0.5 : 0.0;
    const auto deliverables = [&](const juce::File& into) {
        DeliverableTally tally;
        if (withTake) {
            if (phase)
                phase("files", run);
            // Moves the take out of the job, so this callback can deliver it only once.
            tally = tarn::takeexport::writeFiles(into, std::move(*job.take), controlOf(run, 0.0, filesEnd));
        }
        // The zip follows at once, unless the files failed or were cancelled.
        if (phase && tally.failed == 0 && !tally.cancelled)
            phase("zip", run);
        return tally;
    };
    made.zip = tarn::writeBundleZip(*folder, job.target, deliverables, controlOf(run, filesEnd, 1.0));
    return made;
}

std::optional<juce::File> bundleFolder()
{
    for (const auto where : { juce::File::userDesktopDirectory, juce::File::userHomeDirectory })
        if (const auto folder = juce::File::getSpecialLocation(where); folder.isDirectory())
            return folder;
    return std::nullopt;
}

juce::File bundleTarget(const juce::File& desktop, const juce::String& sessionName)
{
    static constexpr std::size_t kMaxNameBytes = 255;
    const std::string suffix = "_bundle.zip";
    // 255 less the 11 bytes of the suffix and the 7 of " (9999)" leaves 237 bytes for the name.
    const std::size_t room = kMaxNameBytes - suffix.size() - std::string(" (9999)").size();
    const std::string legal = korvex::core::withoutControls(
        juce::File::createLegalFileName(sessionName).trimCharactersAtStart(".").toStdString());
    const std::string name(korvex::core::cutBytes(legal, room));
    // fromUTF8 is needed because juce::String's plain char constructor expects ASCII.
    return desktop.getChildFile(juce::String::fromUTF8(name.c_str()) + juce::String(suffix));
}

} // namespace tarn::exportjob
