#pragma once

#include "kit/appkit/UpdateChecker.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tarn {

// The program's settings file, "settings.xml" in the data folder, and the
// update checker that keeps its three values there. The one settings object
// of the program: the device, library and feature keys live in it too.
class UpdateCheck {
public:
    // `makeRequest` is the checker's request seam; the program leaves it
    // empty, so that the checker asks the network itself.
    UpdateCheck(const juce::File& dataFolder, juce::String version, korvex::appkit::UpdateChecker::MakeRequest makeRequest = {});

    // The checker goes first (its thread stops), then the settings file, which
    // writes what it has not saved yet.
    ~UpdateCheck() = default;

    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    juce::PropertiesFile settings;
    korvex::appkit::UpdateChecker checker;
};

} // namespace tarn
