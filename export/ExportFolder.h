#pragma once

// The emptiness test of an export folder.

#include <juce_core/juce_core.h>

namespace tarn::exportplan {

// How many direct entries of the folder count against its emptiness: every
// file, folder or link but those whose name is empty, begins with ".", is
// "Icon" followed by a carriage return, or is "thumbs.db", "ehthumbs.db" or
// "desktop.ini" in any letter case. A folder that cannot be listed counts 0:
// the files written into it never replace anything.
int countItems(const juce::File& folder);

} // namespace tarn::exportplan
