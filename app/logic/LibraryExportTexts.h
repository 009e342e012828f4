#pragma once

// The library copy's file name, its target and the texts of its outcome.

#include "library/LibraryCopy.h"
#include "library/Refusal.h"

#include <juce_core/juce_core.h>

namespace tarn::libraryexport {

// "Ferrow", a blank, the local date as "%Y-%m-%d" and ".ferrowlibrary".
juce::String defaultName(const juce::Time& now);

struct Target
{
    juce::File file;
    bool replace = false; // the user confirmed overwriting the file there
};

// The chosen file when its extension is ".ferrowlibrary" or ".db" in any
// letter case, replaced when it exists (the chooser asked); otherwise the
// chosen name with ".ferrowlibrary" appended, never replaced.
Target targetFor(const juce::File& chosen);

// The status line of a copy in place: the longer line when the drive did not
// confirm it, then one sentence per partial copy left and per other file
// found.
juce::String exportedText(const juce::File& target, const tarn::library::ExportOutcome& outcome);

// The notice of a refused copy: the reason (its place's wording for a copy
// target, else by its code) and the target, then the same sentences, each
// after an empty line.
juce::String notExportedText(const juce::File& target, const tarn::library::detail::Refusal& refusal,
                             const tarn::library::ExportOutcome& outcome);

} // namespace tarn::libraryexport
