#pragma once

#include "kit/appkit/ui/VersionBadge.h"

#include <juce_core/juce_core.h>

namespace tarn {

// The versions of what the program is built from, for the version panel.
struct BuildVersions {
    juce::String core;
    juce::String appkit;
    juce::String sql;
    juce::String sqlite;
    juce::int64 buildStamp = 0; // YYYYMMDDhhmmss, UTC
};

// This build's: the kits' versions, the SQLite linked in, the build's time.
BuildVersions buildVersions();

// The version badge's configuration: the product, its edition and system,
// and its components (the kits, SQLite and JUCE).
korvex::appkit::VersionBadge::Config badgeConfig(const BuildVersions& versions);

} // namespace tarn
