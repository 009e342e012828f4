#pragma once

// The session bundle's zip: the reports, then the deliverables of the take in
// view under "deliverables/", written beside the target and never over an
// existing file.

#include "export/TakeExport.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>

namespace tarn {

struct BundleZip
{
    bool ok = false;              // the zip was written and put in place
    std::int32_t deliverables = 0; // the tally's written count
    DeliverableTally tally;
    juce::File file;              // where the zip now stands, when ok
    bool cancelled = false;
    std::error_code error;        // the system's error when the zip could not be made or put in place
};

// Zips every file under reportFolder (recursively, by relative path in byte
// order), then the files `deliverables` writes into a fresh folder beside
// reportFolder's name with "_deliv" under the program's temporary base, as
// "deliverables/" + their relative paths, in byte order; level 6. A failed
// deliverable writes no zip. A taken target name is never replaced: the zip
// takes "<name> (2).zip", "(3)" and on. The deliverables folder is removed on
// every path. `control` cancels the zip and follows its bytes. Runs on any
// thread, `deliverables` with it: that never calls the library (the take is
// prepared on the library's thread first, see takeexport::prepare).
BundleZip writeBundleZip(const juce::File& reportFolder, const juce::File& target,
                         const std::function<DeliverableTally(const juce::File&)>& deliverables,
                         const takeexport::Control& control = {});

// A new folder for a bundle's reports under the program's temporary base:
// "ferrow-bundle", or "ferrow-bundle-2", "-3" ... when the name is taken.
// None when the base or the folder cannot be made.
std::optional<juce::File> makeBundleFolder();

} // namespace tarn
