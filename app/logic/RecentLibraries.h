#pragma once

// The library in use and the last five libraries used, as the settings file
// keeps them: "library.path" names the library in use unless it is the
// default library, "library.recent.1" to "library.recent.5" the recent ones,
// newest first. Path texts are UTF-8 and are compared byte for byte.

#include <juce_data_structures/juce_data_structures.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarn::recents {

inline constexpr int kCount = 5;

// Every non-empty "library.recent." + n, n from 1 to 5, in key order.
std::vector<std::string> read(const juce::PropertiesFile& settings);

// The list with the text first and no other entry equal to it, cut to five.
std::vector<std::string> recentsWith(std::vector<std::string> list, const std::string& text);

// Records the library in use: "library.path" set to its text, or removed when
// it is the default library's file (by file identity; an error counts as
// another file); the text moved to the front of the recent list, the keys
// rewritten without gaps and those beyond the list removed; the file saved
// when it changed.
void remember(juce::PropertiesFile& settings, const std::filesystem::path& inUse,
              const std::filesystem::path& defaultLibrary);

// The entries the menu offers: every non-empty entry while the list read
// differs from the list last checked, else those the check found present.
std::vector<std::string> offered(const std::vector<std::string>& read, const std::vector<std::string>& lastChecked,
                                 const std::vector<std::string>& present);

// The entries whose path names anything, a dangling link included (by its
// status without following links); an unreadable status counts as missing.
// Runs on any thread: it touches only the file system.
std::vector<std::string> present(const std::vector<std::string>& list);

} // namespace tarn::recents
