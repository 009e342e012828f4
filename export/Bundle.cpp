/*
 * Zips a folder of reports together with files that a callback produces during the call.
 * writeBundleZip gives the callback an empty scratch folder, lists both folders through filesUnder
 * and passes the joined entries to the zip writer, with alternativeName supplying other names for
 * a taken target. The scratch folder belongs to a Removal object, so it goes away on early returns
 * and exceptions too. makeBundleFolder separately claims a new folder under the same temporary
 * base. Both functions turn exceptions into a failed result instead of letting them out.
 */
#include "export/Bundle.h"

#include "kit/core/Paths.h"
#include "kit/zip/ZipWriter.h"
#include "platform/Folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace tarn {

namespace {

namespace fs = std::filesystem;

constexpr int kMaxAlternatives = 9999;

// The regular files under the folder, links not followed, as zip entries
// named prefix + their relative path, in byte order of those names.
std::vector<korvex::zip::Entry> filesUnder(const fs::path& folder, const std::string& prefix)
{
    std::vector<korvex::zip::Entry> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->symlink_status(error).type() != fs::file_type::regular)
            continue;
        const std::string name = prefix + korvex::core::utf8Path(it->path().lexically_relative(folder));
        entries.push_back(korvex::zip::Entry::file(name, it->path()));
    }
    std::sort(entries.begin(), entries.end(),
              [](const korvex::zip::Entry& a, const korvex::zip::Entry& b) { return a.name < b.name; });
    return entries;
}

// "<stem> (n)<extension>" beside the target.
fs::path alternativeName(const fs::path& target, int n)
{
    // The empty path stands for "no further name", which bounds the search for a free one.
    if (n > kMaxAlternatives)
        return {};
    // "session.zip" with n = 2 becomes "session (2).zip". Only the last extension is split off, so
    // "a.b.zip" becomes "a.b (2).zip".
    std::string name = korvex::core::utf8Path(target.stem());
    name += " (" + std::to_string(n) + ")";
    name += korvex::core::utf8Path(target.extension());
    return target.parent_path() / korvex::core::pathFrom(name);
}

// Removes the folder with everything in it when it goes out of scope.
struct Removal
{
    fs::path folder;
    ~Removal()
    {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

} // namespace

BundleZip writeBundleZip(const juce::File& reportFolder, const juce::File& target,
                         const std::function<DeliverableTally(const juce::File&)>& deliverables,
                         const takeexport::Control& control)
{
    BundleZip out;
    try {
        const fs::path reports = korvex::core::pathFrom(reportFolder.getFullPathName());
        const fs::path base = korvex::platform::temporaryBase();
        if (korvex::platform::ensurePrivateFolder(base))
            return out;
        // Set up before the folder exists, so every later exit cleans up. Reports in
        // "ferrow-bundle-2" get the scratch folder "ferrow-bundle-2_deliv".
        const Removal removal{base / korvex::core::pathFrom(korvex::core::utf8Path(reports.filename()) + "_deliv")};
        std::error_code error;
        fs::remove_all(removal.folder, error);
        // create_directory returns false without an error when the folder already exists, so a
        // folder that turned up after the removal is refused rather than shared.
        if (error || !fs::create_directory(removal.folder, error) || error)
            return out;

        if (deliverables)
            out.tally = deliverables(juce::File(korvex::core::pathText(removal.folder)));
        out.deliverables = out.tally.written;
        // Stops before any zip is started. ok stays false, and the caller tells the two cases
        // apart by cancelled and the tally.
        if (out.tally.failed > 0 || out.tally.cancelled) {
            out.cancelled = out.tally.cancelled;
            return out;
        }

        // Each list is sorted on its own and then joined, so "session.html" still stands before
        // "deliverables/a.wav".
        std::vector<korvex::zip::Entry> entries = filesUnder(reports, "");
        if (out.tally.written > 0) {
            auto files = filesUnder(removal.folder, "deliverables/");
            entries.insert(entries.end(), std::make_move_iterator(files.begin()),
                           std::make_move_iterator(files.end()));
        }
        const fs::path zip = korvex::core::pathFrom(target.getFullPathName());
        korvex::zip::Options options;
        options.replace = false;
        options.level = 6;
        options.cancel = control.cancel;
        options.progress = control.progress;
        options.alternative = [&zip](int n) { return alternativeName(zip, n); };
        const auto written = korvex::zip::writeZip(zip, entries, options);
        out.cancelled = written.failure == korvex::zip::Failure::cancelled;
        out.error = written.error;
        if (written.ok()) {
            out.ok = true;
            // Taken from the writer's result, not from target, as an alternative name may have
            // been used.
            out.file = juce::File(korvex::core::pathText(written.file));
        }
    } catch (...) {
        out.ok = false;
    }
    return out;
}

std::optional<juce::File> makeBundleFolder()
{
    try {
        const fs::path base = korvex::platform::temporaryBase();
        if (korvex::platform::ensurePrivateFolder(base))
            return std::nullopt;
        for (int n = 1; n <= kMaxAlternatives; ++n) {
            const fs::path folder = base / (n == 1 ? std::string("ferrow-bundle") : "ferrow-bundle-" + std::to_string(n));
            // mkdir checks and claims the name in one step, so two callers cannot get the same
            // folder. Only EEXIST moves on to the next number; another error would most likely
            // repeat for every name, so it ends the search.
            if (::mkdir(folder.c_str(), 0700) == 0)
                return juce::File(korvex::core::pathText(folder));
            if (errno != EEXIST)
                return std::nullopt;
        }
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace tarn
