#pragma once

#include <juce_core/juce_core.h>

namespace korvex::appkit {

// What a build stamp text such as "v0.4.0-3-gabc1234-dirty (local)" says.
struct BuildStamp {
    juce::String version; // "v0.4.0"
    juce::String state;   // "", "dirty", "local" or "local+dirty"
    juce::String commit;  // "gabc1234"
    juce::String date;    // never read from the text: the version panel fills it
};

BuildStamp parseBuildStamp(const juce::String& text);

} // namespace korvex::appkit
