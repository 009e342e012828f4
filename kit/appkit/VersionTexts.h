#pragma once

// How the version badge and its panel write versions and build times.

#include <juce_core/juce_core.h>

namespace korvex::appkit {

// A version as the badge shows it: trimmed; empty stays empty; a leading "v"
// or "V" becomes "v"; a text that starts with a digit gets a "v" in front;
// anything else is left as it is ("dev").
juce::String displayVersion(const juce::String& version);

// The release tag within a version: displayVersion cut before its first "-"
// and then its first "+", when that is an optional "v" and three groups of 1
// to 6 digits; otherwise the whole displayVersion ("v0.4" stays "v0.4").
juce::String releaseTagOf(const juce::String& version);

// A build stamp YYYYMMDDhhmmss in UTC as local time with its zone,
// "2026-12-21 23:23 (UTC+1)"; a stamp of any other length, or one naming no
// real time, as its plain number.
juce::String buildDateText(juce::int64 stamp);

} // namespace korvex::appkit
